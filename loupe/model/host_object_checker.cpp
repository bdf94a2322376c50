/*
 * Works out which objects are missing and which authorities the user lacks, by sending check
 * commands over a host channel one at a time and turning the replies into steps, missing names or
 * a failure. RunBatchAsync starts with RunAsync for the library, goes on to the files, takes the
 * source file last and merges the partial results. RunAsync looks in the cache before
 * CheckLibraryAsync, which first asks whether the user is exempt. The commands go through
 * RunCheckAsync, which collects the reply texts in a list owned by its caller. The cache and the
 * remembered exemption are shared between calls, and ClearCache resets both.
 */
#include "loupe/model/host_object_checker.h"

#include "loupe/model/check_command_text.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_names.h"

#include "platform/text.h"

namespace loupe {

using platform::LocalizedMessage;

ObjectCheckStep::ObjectCheckStep(QString object, QString authority, QString alternative)
    : m_object(std::move(object))
    , m_authority(std::move(authority))
    , m_alternative(std::move(alternative))
{
}

// A null output is stored as an empty, non-null text, the same as the default of m_output.
ObjectCheckResult::ObjectCheckResult(QList<ObjectCheckStep> steps, QStringList missing, bool exempt,
    std::optional<LocalizedMessage> failure, QString output)
    : m_steps(std::move(steps))
    , m_missing(std::move(missing))
    , m_exempt(exempt)
    , m_failure(std::move(failure))
    , m_output(output.isNull() ? QStringLiteral("") : std::move(output))
{
}

// With no steps, nothing missing and no failure, an exempt result counts as succeeded, so RunAsync
// caches it like a passed one.
ObjectCheckResult ObjectCheckResult::FromExemption(bool exempt)
{
    return ObjectCheckResult({}, {}, exempt, std::nullopt, QString());
}

// The message must not be empty: HasFailure ignores an empty one, and the result would then read
// as succeeded.
ObjectCheckResult ObjectCheckResult::Fail(LocalizedMessage message, QString output)
{
    return ObjectCheckResult({}, {}, false, std::move(message), std::move(output));
}

// While a failure is held the reference points into this result, so it must not outlive it.
const LocalizedMessage& ObjectCheckResult::Message() const
{
    return m_failure ? *m_failure : LocalizedMessage::Empty();
}

ObjectCheckRequest::ObjectCheckRequest(
    QString library, std::optional<QStringList> files, QString fileLibrary, bool sqlDefined, QString sourceFile)
    : m_library(std::move(library))
    , m_files(std::move(files))
    , m_fileLibrary(std::move(fileLibrary))
    , m_sqlDefined(sqlDefined)
    , m_sourceFile(std::move(sourceFile))
{
}

// Only the pointer is stored, so the channel must outlive the checker. The other methods use it
// without a further null check.
HostObjectChecker::HostObjectChecker(IHostChannel* channel)
    : m_channel(channel)
{
    platform::ThrowIfNull(channel, "channel");
}

QString HostObjectChecker::Normalize(const QString& name)
{
    return ModelNames::Normalize(name);
}

// A reply without an identifier gets a message of its own, since the other text has a placeholder
// to fill.
LocalizedMessage HostObjectChecker::MessageFor(const HostCommandResult& result)
{
    if (result.MessageId().isEmpty())
        return LocalizedMessage::Create(QString::fromLatin1(HostRefusedKey));
    return LocalizedMessage::Create(QString::fromLatin1(HostMessageKey), {result.MessageId()});
}

// Leaving out empty texts matters because RunBatchAsync joins texts that were already joined: A,
// an empty text and B give A, one line feed, B, with no blank line between them.
QString HostObjectChecker::JoinOutput(const QStringList& outputs)
{
    QStringList kept;
    for (const QString& output : outputs) {
        if (!output.isEmpty())
            kept.append(output);
    }
    return kept.join(QLatin1String(OutputSeparator));
}

// Both go together: a cached result may itself come from the exemption, so clearing only one would
// leave answers resting on the old state.
void HostObjectChecker::ClearCache()
{
    m_cache.clear();
    m_exemption = Exemption::Unknown;
}

// The two references are written after a suspension, so they must name objects that live until the
// task ends. The callers pass their own locals and await at once, which keeps those alive in the
// caller's frame.
QCoro::Task<HostObjectChecker::Reply> HostObjectChecker::RunCheckAsync(
    QString command, QStringList& outputs, HostCommandResult& result, platform::CancellationToken token)
{
    // Handed back as well as classified, because a caller needs the identifier to build the
    // message of a failed reply.
    result = co_await m_channel->RunCommandAsync(command, token);
    // Appended before the reply is classified, so refused and failed commands leave their text in
    // the output too.
    outputs.append(result.Response());
    if (result.Succeeded())
        co_return Reply::Passed;
    if (result.IsMissing())
        co_return Reply::Missing;
    if (result.IsDenied())
        co_return Reply::Lacking;
    co_return Reply::Failed;
}

// The name is normalised before the lookup, so spellings that normalise alike share one cache
// entry. An empty name fails here without asking the host anything.
QCoro::Task<ObjectCheckResult> HostObjectChecker::RunAsync(QString library, platform::CancellationToken token)
{
    const QString name = Normalize(library);
    if (name.isEmpty())
        co_return ObjectCheckResult::Fail(LocalizedMessage::Create(QString::fromLatin1(NoLibraryKey)), QString());
    // A hit runs no command; its Output is still the text of the run that filled the entry.
    if (const auto cached = m_cache.find(name); cached != m_cache.end())
        // A copy: QCoro moves from a named lvalue that is co_returned.
        co_return ObjectCheckResult(cached->second);
    ObjectCheckResult result = co_await CheckLibraryAsync(name, token);
    // Only a library that passed is kept: one found missing may be created before the next look.
    if (result.Succeeded())
        m_cache.insert_or_assign(name, result);
    co_return result;
}

// Returns a result only for an exempt user; nullopt tells the caller to go on with the check
// commands. The query runs once, and its answer then serves every library until ClearCache.
QCoro::Task<std::optional<ObjectCheckResult>> HostObjectChecker::CheckExemptionAsync(platform::CancellationToken token)
{
    if (m_exemption == Exemption::Unknown) {
        bool exempt = false;
        try {
            const HostQueryRows rows = co_await m_channel->RunQueryAsync(
                HostQueryTemplates::UserAuthorities(m_channel->UserProfile()), token);
            for (const HostQueryRow& row : rows) {
                // The authorities are in the second column, so a shorter row has nothing to look
                // at.
                if (row.size() < 2)
                    continue;
                // The column holds several authorities parted by blanks. Skipping empty parts
                // copes with runs of blanks, and comparing whole parts keeps a longer word that
                // merely contains the name from matching.
                for (const QString& authority : row[1].split(u' ', Qt::SkipEmptyParts)) {
                    if (platform::EqualsOrdinalIgnoreCase(authority, QString::fromLatin1(ExemptingSpecialAuthority)))
                        exempt = true;
                }
            }
        } catch (const HostChannelException&) {
        } catch (const HostTextError&) {
        } catch (const platform::IoError&) {
        } catch (const platform::SocketError&) {
        }
        // The error types caught above end here with exempt still false, so a user whose
        // authorities can't be read is checked command by command. That answer is remembered as
        // well. An exception of another type leaves the state Unknown, and the next call asks
        // again.
        m_exemption = exempt ? Exemption::Exempt : Exemption::NotExempt;
    }
    if (m_exemption == Exemption::Exempt)
        co_return ObjectCheckResult::FromExemption(true);
    co_return std::nullopt;
}

// Expects a name already normalised by RunAsync, since it goes into the commands and the result as
// it is.
QCoro::Task<ObjectCheckResult> HostObjectChecker::CheckLibraryAsync(QString library, platform::CancellationToken token)
{
    if (const std::optional<ObjectCheckResult> exempt = co_await CheckExemptionAsync(token))
        co_return *exempt;
    QStringList outputs;
    QList<ObjectCheckStep> steps;
    // A lacking authority doesn't end the loop, so one run reports them all: with *EXECUTE refused
    // and *ADD granted the result has one step, and with both refused it has two.
    for (const char* authority : LibraryAuthorities) {
        HostCommandResult result;
        const Reply reply = co_await RunCheckAsync(
            CheckCommandText::LibraryCheck(library, QString::fromLatin1(authority)), outputs, result, token);
        // A library that isn't there has no authorities to report, so steps gathered so far are
        // dropped and only its name is returned.
        if (reply == Reply::Missing)
            co_return ObjectCheckResult({}, {library}, false, LocalizedMessage::Empty(), JoinOutput(outputs));
        if (reply == Reply::Lacking)
            steps.append(ObjectCheckStep(library, QString::fromLatin1(authority), QString()));
        if (reply == Reply::Failed)
            co_return ObjectCheckResult::Fail(MessageFor(result), JoinOutput(outputs));
    }
    co_return ObjectCheckResult(steps, {}, false, LocalizedMessage::Empty(), JoinOutput(outputs));
}

// Merges the parts in the order library, files, source file, and the steps, missing names and
// texts keep that order. Lacking authorities and missing objects are collected to the end; a
// failure cuts the batch short.
QCoro::Task<ObjectCheckResult> HostObjectChecker::RunBatchAsync(
    ObjectCheckRequest request, platform::CancellationToken token)
{
    const ObjectCheckResult library = co_await RunAsync(request.Library(), token);
    // A missing library or a lacking authority is no failure, so the files and the source file are
    // still checked after it. An exempt user needs none of those checks.
    if (library.HasFailure() || library.Exempt())
        co_return library;
    QList<ObjectCheckStep> steps = library.Steps();
    QStringList missing = library.Missing();
    QStringList outputs{library.Output()};
    const auto gather = [&](const ObjectCheckResult& part) {
        steps += part.Steps();
        missing += part.Missing();
        outputs.append(part.Output());
    };
    for (const QString& file : request.AllFiles()) {
        // Gives cancellation a chance between two files, before the next command is sent.
        token.ThrowIfCancellationRequested();
        const ObjectCheckResult checked = co_await CheckFileAsync(request, file, token);
        // Returns the failed part alone: the steps, missing names and texts gathered from earlier
        // parts are not in it.
        if (checked.HasFailure())
            co_return checked;
        gather(checked);
    }
    if (request.HasSourceFile()) {
        const ObjectCheckResult checked = co_await CheckSourceFileAsync(request, token);
        if (checked.HasFailure())
            co_return checked;
        gather(checked);
    }
    co_return ObjectCheckResult(steps, missing, false, LocalizedMessage::Empty(), JoinOutput(outputs));
}

// Sends two or three commands for one file. The request's SqlDefined flag, which holds for all its
// files, picks the second check.
QCoro::Task<ObjectCheckResult> HostObjectChecker::CheckFileAsync(
    ObjectCheckRequest request, QString file, platform::CancellationToken token)
{
    const QString library = Normalize(request.EffectiveFileLibrary());
    const QString object = Normalize(file);
    const QString qualified = library + u'/' + object;
    QStringList outputs;
    QList<ObjectCheckStep> steps;
    HostCommandResult result;
    const auto authority = [](const char* text) { return QString::fromLatin1(text); };
    // Turns a reply that ends the check into its result, and gives nullopt for Passed and Lacking.
    // It reads result and outputs by reference, so it must be called right after a command, before
    // the next one overwrites result.
    const auto stop = [&](Reply reply) -> std::optional<ObjectCheckResult> {
        if (reply == Reply::Missing)
            return ObjectCheckResult({}, {qualified}, false, LocalizedMessage::Empty(), JoinOutput(outputs));
        if (reply == Reply::Failed)
            return ObjectCheckResult::Fail(MessageFor(result), JoinOutput(outputs));
        return std::nullopt;
    };

    Reply reply = co_await RunCheckAsync(
        CheckCommandText::ObjectCheck(library, object, authority(FileAuthority)), outputs, result, token);
    if (auto stopped = stop(reply))
        co_return *stopped;
    if (reply == Reply::Lacking)
        steps.append(ObjectCheckStep(qualified, authority(FileAuthority), QString()));

    if (request.SqlDefined()) {
        reply = co_await RunCheckAsync(
            CheckCommandText::ObjectCheck(library, object, authority(SqlFileAuthority)), outputs, result, token);
        if (auto stopped = stop(reply))
            co_return *stopped;
        if (reply == Reply::Lacking)
            steps.append(ObjectCheckStep(qualified, authority(SqlFileAuthority), QString()));
    } else {
        reply = co_await RunCheckAsync(
            CheckCommandText::ObjectCheck(library, object, authority(PairedAuthority)), outputs, result, token);
        if (auto stopped = stop(reply))
            co_return *stopped;
        // The alternative is asked only when the first of the pair is refused. Refused *OBJMGT
        // with granted *OBJALTER adds no step; both refused add a single step naming the two,
        // because gaining either one would do.
        if (reply == Reply::Lacking) {
            reply = co_await RunCheckAsync(
                CheckCommandText::ObjectCheck(library, object, authority(AlternativeAuthority)), outputs, result,
                token);
            if (auto stopped = stop(reply))
                co_return *stopped;
            if (reply == Reply::Lacking)
                steps.append(ObjectCheckStep(qualified, authority(PairedAuthority), authority(AlternativeAuthority)));
        }
    }
    co_return ObjectCheckResult(steps, {}, false, LocalizedMessage::Empty(), JoinOutput(outputs));
}

// The source file is looked up in the request's library, not in the separate library its files may
// have.
QCoro::Task<ObjectCheckResult> HostObjectChecker::CheckSourceFileAsync(
    ObjectCheckRequest request, platform::CancellationToken token)
{
    const QString library = Normalize(request.Library());
    const QString object = Normalize(request.SourceFile());
    const QString qualified = library + u'/' + object;
    QStringList outputs;
    QList<ObjectCheckStep> steps;
    HostCommandResult result;
    for (const char* required : SourceFileAuthorities) {
        const Reply reply = co_await RunCheckAsync(
            CheckCommandText::ObjectCheck(library, object, QString::fromLatin1(required)), outputs, result, token);
        if (reply == Reply::Missing)
            co_return ObjectCheckResult({}, {qualified}, false, LocalizedMessage::Empty(), JoinOutput(outputs));
        if (reply == Reply::Failed)
            co_return ObjectCheckResult::Fail(MessageFor(result), JoinOutput(outputs));
        if (reply == Reply::Lacking)
            steps.append(ObjectCheckStep(qualified, QString::fromLatin1(required), QString()));
    }
    // Advice only: a refusal other than not-authorised ends the pair without a step.
    const QString paired = QString::fromLatin1(PairedAuthority);
    const QString alternative = QString::fromLatin1(AlternativeAuthority);
    // Missing and Failed are treated like Passed here and never reach the result as such, though
    // the reply texts are still added to the output.
    if (co_await RunCheckAsync(CheckCommandText::ObjectCheck(library, object, paired), outputs, result, token)
        == Reply::Lacking) {
        if (co_await RunCheckAsync(CheckCommandText::ObjectCheck(library, object, alternative), outputs, result, token)
            == Reply::Lacking)
            steps.append(ObjectCheckStep(qualified, paired, alternative));
    }
    co_return ObjectCheckResult(steps, {}, false, LocalizedMessage::Empty(), JoinOutput(outputs));
}

} // namespace loupe
