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
#include "keel/automation/host_screen_automation.h"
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

// The text as a sentence: a period added where it ends without one.
QString Sentence(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(u'.') || trimmed.endsWith(u'!') || trimmed.endsWith(u'?'))
        return trimmed;
    return trimmed + u'.';
}

} // namespace

bool SourceGeneratorViewModel::SessionGone() const
{
    // An automation of its own (a test's) keeps its own connection.
    if (m_automation != static_cast<keel::ISessionAutomation*>(m_session.data()) && m_session)
        return false;
    return !m_session || !m_session->IsConnected();
}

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
        std::function<QString()> why;
        // Without the session no removal can run: that is the reason, whatever the
        // automation's own state says.
        const QString shown = ShownName(member);
        if (SessionGone()) {
            AppendErrorDetail([shown, command] {
                return FormatText(
                    QLatin1String(RemoveFailedKey), shown, Text(QLatin1String(SessionEndedShortKey)), command);
            });
            continue;
        }
        try {
            // No token: the user's cancel must not cut the clean-up short.
            const keel::FieldTextMatch line = co_await m_automation->RemoveMemberAsync(
                member.Library(), member.SourceFile(), member.Member(), platform::CancellationToken());
            // The host keeps a command it refuses on the line.
            if (line != keel::FieldTextMatch::Empty)
                why = [] { return Text(QLatin1String(RemoveRefusedKey)); };
        } catch (...) {
            why = [failure = std::current_exception()] { return FullText(failure); };
        }
        if (!self)
            co_return removed;
        if (!why)
            removed.append(shown);
        else
            AppendErrorDetail([shown, why, command] {
                return FormatText(QLatin1String(RemoveFailedKey), shown, Sentence(why()), command);
            });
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
    QString current;
    // The libraries and source files the host made for this run: they stay whatever happens.
    auto created = std::make_shared<QStringList>();
    std::exception_ptr failure;
    try {
        existing = co_await FindExistingMembersAsync(members, token);
        for (qsizetype i = 0; existing.isEmpty() && i < members.size(); ++i) {
            const loupe::GeneratedMember& member = members.at(i);
            current = ShownName(member);
            ShowSelectedMember(&member);
            SetStatus(Say(Message(WritingKey, {ShownName(member)})));
            const keel::AutomationProgress progress = [self, created](const LocalizedMessage& step) {
                const QVariantList arguments = step.Arguments();
                if (step.Key() == QLatin1String(keel::HostScreenAutomation::MemberCreatedLibraryKey))
                    created->append(arguments.value(0).toString());
                else if (step.Key() == QLatin1String(keel::HostScreenAutomation::MemberCreatedFileKey))
                    created->append(arguments.value(0).toString() + u'/' + arguments.value(1).toString());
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
    // A session that ended under the run is the reason, whatever the step that met it says.
    const bool sessionEnded = failure && !cancelled && SessionGone();
    const LocalizedMessage ended
        = current.isEmpty() ? Message(SessionEndedShortKey) : Message(SessionEndedKey, {current});
    if (failure && !cancelled)
        SetErrorDetail(Say([sessionEnded, ended, failure] {
            return sessionEnded ? MessageText(ended) + QChar(IssueSeparator) + FullText(failure) : FullText(failure);
        }));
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
        // The reason, then what the roll-back removed and what it had to leave.
        const LocalizedMessage carried = sessionEnded ? ended : CarriedMessage(failure);
        const QStringList made = *created;
        SetResult(Say([failure, carried, removed, left, made] {
            QString text = carried.IsEmpty() ? FormatText(QLatin1String(PublishFailedKey), DescribeResult(failure))
                                             : FormatText(QLatin1String(PublishFailedKey), MessageText(carried));
            if (!removed.isEmpty())
                text += QChar(IssueSeparator) + FormatText(QLatin1String(RemovedAgainKey), JoinNames(removed));
            if (!left.isEmpty())
                text += QChar(IssueSeparator) + FormatText(QLatin1String(LeftOnHostKey), JoinNames(left));
            if (!made.isEmpty())
                text += QChar(IssueSeparator) + FormatText(QLatin1String(CreatedLeftKey), JoinNames(made));
            return text;
        }),
            true);
    } else if (existing.size() == 1) {
        SetResult(Say(Message(OneExistsKey, {existing.front()})), true);
    } else if (!existing.isEmpty()) {
        SetResult(Say([existing] { return FormatText(QLatin1String(SeveralExistKey), JoinNames(existing)); }), true);
    } else {
        QStringList names;
        QList<LocalizedMessage> fitted;
        for (const loupe::GeneratedMember& member : std::as_const(written)) {
            names.append(ShownName(member));
            // The host's change command holds little of a text and no apostrophe: what the
            // member got instead is said.
            const QString text = keel::HostCommandText::FittedMemberText(
                member.Library(), member.SourceFile(), member.Member(), member.Description());
            if (text != member.Description().simplified())
                fitted.append(Message(TextFittedKey,
                    {ShownName(member), text, qint32(keel::HostCommandText::MaxChangeTextCommandLength)}));
        }
        SetResult(Say([names, library, fitted] {
            QString text = FormatText(QLatin1String(PublishedKey), JoinNames(names), library);
            for (const LocalizedMessage& note : fitted)
                text += QChar(IssueSeparator) + MessageText(note);
            return text;
        }),
            false);
        SetStatus(m_result);
    }
    ShowSelectedMember(nullptr);
    EndOperation();
}

} // namespace vitrine
