#pragma once
// The base of every view model: a QObject with the shortcuts into the translation service and
// the compare-then-notify setters that keep one observable property to one line.
//
//   class ExampleViewModel : public vitrine::ViewModelBase {
//       Q_OBJECT
//       BRIDGE_PROPERTY(QString, status, Status)                 // read/write from QML and C++
//       BRIDGE_PROPERTY(bool, isKeyboardLocked, IsKeyboardLocked, true)   // with an initial value
//       BRIDGE_READONLY_PROPERTY(int, screenVersion, ScreenVersion)       // QML reads, C++ sets
//       BRIDGE_COMMAND(zoomInCommand, ZoomInCommand, SetZoom(m_zoom + 0.25))      // a command
//       BRIDGE_ASYNC_COMMAND(connectCommand, ConnectCommand, ConnectAsync())     // a coroutine's
//       BRIDGE_FORWARD(double, zoom, Zoom, displayChanged, m_display->Zoom())    // another's value
//       BRIDGE_FORWARD_CONSTANT(Command*, openCommand, OpenCommand, m_panels->OpenCommand(id))
//   public:
//       ...
//   };
//
// Each line declares Q_PROPERTY(name), the getter Name(), the setter SetName() (protected for
// the read-only form), the signal nameChanged() and the field m_name. The setter notifies
// only when the value really changes (operator==; two NaNs count as equal). A command line
// declares Q_PROPERTY(name), the getter Name() that makes the command on first use, and its
// field; the action (the rest of the line) sees the command's QVariant `parameter`. A forward
// declares Q_PROPERTY(name) and the getter Name() that returns the rest of the line, for a
// member that another object (a feature's) holds; its owner emits the NOTIFY signal. The macros leave
// the access at private, so put them at the top of the class. A type with a comma in it needs
// an alias. For a property whose change also changes others, write the setter by hand with
// SetField() and emit the dependent signals after the source's own.

#include "platform/localized_message.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vitrine {

class AsyncCommand;
class Command;

class VITRINE_EXPORT ViewModelBase : public QObject {
    Q_OBJECT
    // Known to the QML tooling as the view models' base, so the views' bindings that read them compile ahead.
    QML_ANONYMOUS

public:
    explicit ViewModelBase(QObject* parent = nullptr);
    ~ViewModelBase() override;

    // The key's text in the current language.
    static QString Text(const QString& key);
    // The key's text filled with the arguments under the current culture.
    static QString FormatText(const QString& key, const QVariantList& arguments);
    // FormatText(key, host, port): each argument becomes one QVariant (C strings as QString).
    template <typename... Args>
        requires(sizeof...(Args) > 0 && !(std::is_same_v<std::remove_cvref_t<Args>, QVariantList> || ...))
    static QString FormatText(const QString& key, Args&&... arguments)
    {
        return FormatText(key, QVariantList{ToArgument(std::forward<Args>(arguments))...});
    }
    // The message's text; the empty message gives the empty text.
    static QString MessageText(const platform::LocalizedMessage& message);
    // The user-facing text of a failure: its message when it carries one with a key (see
    // platform::IMessageSource), else its own message text. A null failure is an ArgumentNullError.
    static QString DescribeResult(const std::exception_ptr& failure);
    static QString DescribeResult(const std::exception& failure);

    // A command's whole-number parameter; anything else is an ArgumentOutOfRangeError.
    static qint32 IntegerParameter(const QVariant& parameter);

    // Assigns and returns true when the value differs; two NaNs count as equal.
    template <typename T, typename U>
    static bool SetField(T& field, U&& value)
    {
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(field) && std::isnan(static_cast<T>(value)))
                return false;
        }
        if (field == value)
            return false;
        field = std::forward<U>(value);
        return true;
    }

    template <typename T>
    static QVariant ToArgument(T&& value)
    {
        using Plain = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<Plain, QVariant>)
            return value;
        else if constexpr (std::is_convertible_v<T, const char*>)
            return QString::fromUtf8(value);
        else
            return QVariant::fromValue(std::forward<T>(value));
    }

protected:
    // Commands created on first use and then reused, owned by the view model.
    Command* EnsureCommand(
        Command*& slot, std::function<void(const QVariant&)> action, std::function<bool()> canExecute = {});
    AsyncCommand* EnsureAsyncCommand(
        AsyncCommand*& slot, std::function<QCoro::Task<void>(QVariant)> action, std::function<bool()> canExecute = {});
};

} // namespace vitrine

#define BRIDGE_PROPERTY(Type, name, Name, ...)                                                                         \
    Q_PROPERTY(Type name READ Name WRITE Set##Name NOTIFY name##Changed FINAL)                                         \
public:                                                                                                                \
    const Type& Name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void Set##Name(const Type& value)                                                                                  \
    {                                                                                                                  \
        if (::vitrine::ViewModelBase::SetField(m_##name, value))                                                       \
            Q_EMIT name##Changed();                                                                                    \
    }                                                                                                                  \
Q_SIGNALS:                                                                                                             \
    void name##Changed();                                                                                              \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name{__VA_ARGS__};

#define BRIDGE_READONLY_PROPERTY(Type, name, Name, ...)                                                                \
    Q_PROPERTY(Type name READ Name NOTIFY name##Changed FINAL)                                                         \
public:                                                                                                                \
    const Type& Name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
Q_SIGNALS:                                                                                                             \
    void name##Changed();                                                                                              \
                                                                                                                       \
protected:                                                                                                             \
    void Set##Name(const Type& value)                                                                                  \
    {                                                                                                                  \
        if (::vitrine::ViewModelBase::SetField(m_##name, value))                                                       \
            Q_EMIT name##Changed();                                                                                    \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name{__VA_ARGS__};

#define BRIDGE_COMMAND(name, Name, ...)                                                                                \
    Q_PROPERTY(vitrine::Command* name READ Name CONSTANT FINAL)                                                        \
public:                                                                                                                \
    ::vitrine::Command* Name()                                                                                         \
    {                                                                                                                  \
        return EnsureCommand(m_##name, [this](const QVariant& parameter) {                                             \
            Q_UNUSED(parameter)                                                                                        \
            __VA_ARGS__;                                                                                               \
        });                                                                                                            \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    ::vitrine::Command* m_##name = nullptr;

#define BRIDGE_ASYNC_COMMAND(name, Name, ...)                                                                          \
    Q_PROPERTY(vitrine::AsyncCommand* name READ Name CONSTANT FINAL)                                                   \
public:                                                                                                                \
    ::vitrine::AsyncCommand* Name()                                                                                    \
    {                                                                                                                  \
        return EnsureAsyncCommand(m_##name, [this](QVariant parameter) -> QCoro::Task<void> {                          \
            Q_UNUSED(parameter)                                                                                        \
            return __VA_ARGS__;                                                                                        \
        });                                                                                                            \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    ::vitrine::AsyncCommand* m_##name = nullptr;

#define BRIDGE_FORWARD(Type, name, Name, notify, ...)                                                                  \
    Q_PROPERTY(Type name READ Name NOTIFY notify FINAL)                                                                \
public:                                                                                                                \
    Type Name() const                                                                                                  \
    {                                                                                                                  \
        return __VA_ARGS__;                                                                                            \
    }                                                                                                                  \
                                                                                                                       \
private:

#define BRIDGE_FORWARD_CONSTANT(Type, name, Name, ...)                                                                 \
    Q_PROPERTY(Type name READ Name CONSTANT FINAL)                                                                     \
public:                                                                                                                \
    Type Name() const                                                                                                  \
    {                                                                                                                  \
        return __VA_ARGS__;                                                                                            \
    }                                                                                                                  \
                                                                                                                       \
private:
