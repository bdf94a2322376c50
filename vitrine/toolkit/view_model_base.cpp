/*
 * Gives view models their text lookups, parameter check and lazily made commands. Text, FormatText
 * and MessageText ask the localization service on each call, so they follow its current language;
 * DescribeResult first turns a failure into a message and then takes the same path through
 * MessageText.
 */
#include "vitrine/toolkit/view_model_base.h"

#include "platform/errors.h"
#include "platform/message_source.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"

namespace vitrine {

ViewModelBase::ViewModelBase(QObject* parent)
    : QObject(parent)
{
}

ViewModelBase::~ViewModelBase() = default;

QString ViewModelBase::Text(const QString& key)
{
    return LocalizationService::Instance()->Get(key);
}

QString ViewModelBase::FormatText(const QString& key, const QVariantList& arguments)
{
    return LocalizationService::Instance()->Format(key, arguments);
}

QString ViewModelBase::MessageText(const platform::LocalizedMessage& message)
{
    return LocalizationService::Instance()->Translate(message);
}

QString ViewModelBase::DescribeResult(const std::exception& failure)
{
    return MessageText(FailureDescription(failure));
}

QString ViewModelBase::DescribeResult(const std::exception_ptr& failure)
{
    return MessageText(FailureDescription(failure));
}

qint32 ViewModelBase::IntegerParameter(const QVariant& parameter)
{
    bool ok = false;
    const qint32 value = parameter.toInt(&ok);
    // Text "12" gives 12, while "abc" or an invalid QVariant leaves ok false and throws, so a
    // failed conversion is never mistaken for a real 0.
    if (!ok)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("parameter"), parameter.toString());
    return value;
}

Command* ViewModelBase::EnsureCommand(
    Command*& slot, std::function<void(const QVariant&)> action, std::function<bool()> canExecute)
{
    // The slot is the caller's own field and must start as null, as the command macros ensure.
    // Once it is filled, later calls return the same command and drop the action and canExecute
    // they were given.
    if (!slot)
        slot = new Command(std::move(action), std::move(canExecute), this);
    return slot;
}

AsyncCommand* ViewModelBase::EnsureAsyncCommand(
    AsyncCommand*& slot, std::function<QCoro::Task<void>(QVariant)> action, std::function<bool()> canExecute)
{
    // Same rule as EnsureCommand: the first call fixes the coroutine, and passing this as parent
    // ties the command's lifetime to the view model.
    if (!slot)
        slot = new AsyncCommand(std::move(action), std::move(canExecute), this);
    return slot;
}

} // namespace vitrine
