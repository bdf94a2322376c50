// Publishing the members of the last generation through the tab's terminal session:
//
//   check each member (none may exist)   write each, read it back, compare   on any failure
//   or a cancel: remove what this run wrote, in the order written, whatever the token says
//
// A member that existed before the run is never written, changed or removed. The automation
// removes a member whose own write failed; the members written before it, and one that was
// written but reads back otherwise, are removed here.

#include "vitrine/generator/source_generator_view_model.h"

#include "keel/automation/host_command_text.h"
#include "loupe/ai/message_exception.h"
#include "loupe/analysis/source_selection_checks.h"
#include "platform/errors.h"
#include "platform/message_source.h"

namespace vitrine {
namespace {

using platform::LocalizedMessage;

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// The failure's own message, when it carries one; else none.
LocalizedMessage CarriedMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::IMessageSource& source) {
        return source.UserMessage();
    } catch (...) {
        return {};
    }
}

// All there is to say about a failure, for the detail.
QString FullText(const std::exception_ptr& failure)
{
    const LocalizedMessage carried = CarriedMessage(failure);
    if (!carried.IsEmpty())
        return ViewModelBase::MessageText(carried);
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& e) {
        return e.TechnicalText();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

QString SourceGeneratorViewModel::ShownName(const loupe::GeneratedMember& member)
{
    return member.QualifiedName().Format();
}

QString SourceGeneratorViewModel::JoinNames(const QStringList& names)
{
    const QString separator = QChar(NameSeparator) + Text(QLatin1String(ConjunctionKey)) + QChar(NameSeparator);
    return names.join(separator);
}

void SourceGeneratorViewModel::ShowSelectedMember(const loupe::GeneratedMember* member)
{
    if (member == nullptr) {
        m_selectedMemberKind = {};
        m_selectedMemberName.clear();
    } else {
        m_selectedMemberKind = Say(LocalizedMessage::Create(MemberKindKey(member->Kind())));
        m_selectedMemberName = ShownName(*member);
    }
    Q_EMIT selectedMemberChanged();
}

QCoro::Task<QStringList> SourceGeneratorViewModel::FindExistingMembersAsync(
    QList<loupe::GeneratedMember> members, platform::CancellationToken token)
{
    QPointer<SourceGeneratorViewModel> self(this);
    QStringList existing;
    for (const loupe::GeneratedMember& member : std::as_const(members)) {
        ShowSelectedMember(&member);
        SetStatus(Say(Message(CheckingKey, {ShownName(member)})));
        const bool exists = co_await m_automation->RunMemberCommandAsync(
            member.Library(), member.SourceFile(), member.Member(), token);
        if (!self)
            throw platform::OperationCanceled(QStringLiteral("The panel was closed."));
        if (exists)
            existing.append(ShownName(member));
    }
    co_return existing;
}

QCoro::Task<QStringList> SourceGeneratorViewModel::RollBackAsync(QList<loupe::GeneratedMember> written)
{
    QPointer<SourceGeneratorViewModel> self(this);
    QStringList removed;
    for (const loupe::GeneratedMember& member : std::as_const(written)) {
        const QString command
            = keel::HostCommandText::RemoveMember(member.Library(), member.SourceFile(), member.Member());
        QString why;
        try {
            // No token: the user's cancel must not cut the clean-up short.
            const keel::FieldTextMatch line = co_await m_automation->RemoveMemberAsync(
                member.Library(), member.SourceFile(), member.Member(), platform::CancellationToken());
            // The host keeps a command it refuses on the line.
            if (line != keel::FieldTextMatch::Empty)
                why = Text(QLatin1String(RemoveRefusedKey));
        } catch (...) {
            why = FullText(std::current_exception());
        }
        if (!self)
            co_return removed;
        if (why.isNull())
            removed.append(ShownName(member));
        else
            AppendErrorDetail(FormatText(QLatin1String(RemoveFailedKey), ShownName(member), why, command));
    }
    co_return removed;
}

QCoro::Task<void> SourceGeneratorViewModel::PublishAsync()
{
    if (!m_generation || !m_generation->Succeeded()) {
        SetResult(Say(Message(GenerateFirstKey)), true);
        co_return;
    }
    const QList<loupe::GeneratedMember> members = m_generation->Members();
    const QString library = EffectiveDisplayFileLibrary();
    m_cancellation = BeginOperation();
    const platform::CancellationToken token = m_cancellation->Token();
    QPointer<SourceGeneratorViewModel> self(this);

    QList<loupe::GeneratedMember> written;
    QStringList existing;
    std::exception_ptr failure;
    try {
        existing = co_await FindExistingMembersAsync(members, token);
        for (qsizetype i = 0; existing.isEmpty() && i < members.size(); ++i) {
            const loupe::GeneratedMember& member = members.at(i);
            ShowSelectedMember(&member);
            SetStatus(Say(Message(WritingKey, {ShownName(member)})));
            const keel::AutomationProgress progress = [self](const LocalizedMessage& step) {
                if (self)
                    self->SetStatus(Say(step));
            };
            const QStringList readBack
                = co_await m_automation->WriteSourceMemberAsync(member.Library(), member.SourceFile(), member.Member(),
                    member.SourceType(), member.Lines(), member.Description(), progress, token);
            if (!self)
                co_return;
            // Written, whatever it reads back: a difference removes it too.
            written.append(member);
            const LocalizedMessage difference = loupe::SourceSelectionChecks::CompareLines(member.Lines(), readBack);
            if (!difference.IsEmpty())
                throw loupe::MessageException(
                    Message(ReadBackDiffersKey, {ShownName(member), QVariant::fromValue(difference)}));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    const bool cancelled = token.IsCancellationRequested() || platform::IsOperationCanceled(failure);
    if (failure && !cancelled)
        SetErrorDetail(FullText(failure));
    QStringList removed;
    if (failure && !written.isEmpty()) {
        removed = co_await RollBackAsync(written);
        if (!self)
            co_return;
    }
    QStringList left;
    for (const loupe::GeneratedMember& member : std::as_const(written)) {
        if (!removed.contains(ShownName(member)))
            left.append(ShownName(member));
    }

    if (cancelled) {
        // What stays on the host is said, as a failure; what the cancel removed, not as one.
        if (!left.isEmpty())
            SetResult(Say([left] { return FormatText(QLatin1String(CancelledLeftKey), JoinNames(left)); }), true);
        else if (!removed.isEmpty())
            SetResult(
                Say([removed] { return FormatText(QLatin1String(CancelledRemovedKey), JoinNames(removed)); }), false);
        else
            SetResult(Say(Message(CancelledKey)), false);
        SetStatus(m_result);
    } else if (failure) {
        const LocalizedMessage carried = CarriedMessage(failure);
        if (!carried.IsEmpty())
            SetResult(Say(Message(PublishFailedKey, {QVariant::fromValue(carried)})), true);
        else
            SetResult(
                Say([failure] { return FormatText(QLatin1String(PublishFailedKey), DescribeResult(failure)); }), true);
    } else if (existing.size() == 1) {
        SetResult(Say(Message(OneExistsKey, {existing.front()})), true);
    } else if (!existing.isEmpty()) {
        SetResult(Say([existing] { return FormatText(QLatin1String(SeveralExistKey), JoinNames(existing)); }), true);
    } else {
        QStringList names;
        for (const loupe::GeneratedMember& member : std::as_const(written))
            names.append(ShownName(member));
        SetResult(Say([names, library] { return FormatText(QLatin1String(PublishedKey), JoinNames(names), library); }),
            false);
        SetStatus(m_result);
    }
    ShowSelectedMember(nullptr);
    EndOperation();
}

} // namespace vitrine
