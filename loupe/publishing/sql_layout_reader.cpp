/*
 * Reads a layout with up to three catalogue selects, each run by QueryLinesAsync, which turns a
 * paged result into plain text lines. The names are normalised and checked first; then come the
 * keys, the fields that are matched with them, and the description. Only the field list is
 * essential: a failed key query becomes a note, and a failed description query an empty text.
 * Exceptions are kept as pointers and handled after their catch blocks, because C++ allows no
 * co_await inside a handler.
 */
#include "loupe/publishing/sql_layout_reader.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/model/host_channel.h"
#include "loupe/publishing/layout_lines.h"
#include "loupe/publishing/layout_query_text.h"

#include "ledger/data_access_exception.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// A result longer than the row limit: the read fails rather than use a cut list.
class RowLimitError : public platform::InvalidOperationError {
public:
    RowLimitError()
        : InvalidOperationError(QStringLiteral("The query returned more than %1 rows.").arg(IHostChannel::MaxQueryRows))
    {
    }
};

// Rethrows to find the error's type, as an exception_ptr gives no other access to it. Anything
// that is neither a platform nor a standard exception yields the empty text.
QString ErrorMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

SqlLayoutReader::SqlLayoutReader(std::shared_ptr<ledger::IDataSource> source)
{
    platform::ThrowIfNull(source, "source");
    m_source = std::move(source);
}

QCoro::Task<bool> SqlLayoutReader::TestConnectionAsync(
    QString, qint32, std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    const std::unique_ptr<platform::CancellationSource> limit = platform::CancellationSource::CreateLinked(token);
    // The linked token ends the probe on the caller's cancel or on the time-out, whichever comes
    // first.
    limit->CancelAfter(timeout);
    bool answered = false;
    try {
        // The probe selects no rows by design, so getting through the query without an exception
        // is the whole answer.
        co_await QueryLinesAsync(QString::fromLatin1(ProbeQuery), limit->Token());
        answered = true;
    } catch (const platform::OperationCanceled&) {
        // Both causes arrive as the same exception; the caller's own token tells them apart. If it
        // is not cancelled, the time-out struck and the answer stays false.
        if (token.IsCancellationRequested())
            throw;
    } catch (const platform::Error&) {
        answered = false;
    }
    co_return answered;
}

QCoro::Task<LayoutReadResult> SqlLayoutReader::ReadLayoutAsync(
    LayoutReadRequest request, LayoutProgress progress, platform::CancellationToken token)
{
    const QList<LocalizedMessage>& labels = ObjectNameRules::GenerationLabels();
    const QString library = ObjectNameRules::Normalize(request.Library());
    const QString file = ObjectNameRules::Normalize(request.File());
    // The library is checked first and the file only if the library passes, so one problem is
    // reported at a time and no SQL is built from a refused name.
    LocalizedMessage problem = ObjectNameRules::Validate(library, labels.at(0));
    if (problem.IsEmpty())
        problem = ObjectNameRules::Validate(file, labels.at(1));
    if (!problem.IsEmpty())
        co_return LayoutReadResult::Failed(keel::TransferErrorKind::Server, problem, QString());
    // ReadDescriptionAsync takes its names from the request, so the normalised ones must be put
    // back into it.
    request = request.WithLibrary(library).WithFile(file);

    if (progress)
        progress(Message(ReadingKey, {library, file}));

    QStringList keys;
    QString keyNote;
    std::exception_ptr keyFailure;
    try {
        keys = LayoutLines::ParseKeyValues(co_await QueryLinesAsync(LayoutQueryText::KeyQuery(library, file), token));
    } catch (...) {
        keyFailure = std::current_exception();
    }
    // The keys stay empty here, so the read goes on with the field list and the note says why no
    // keys are marked.
    if (keyFailure)
        keyNote = ErrorMessage(keyFailure);

    std::exception_ptr failure;
    QList<GenerationField> fields;
    QString description;
    try {
        fields = LayoutLines::BuildFieldList(
            co_await QueryLinesAsync(LayoutQueryText::FieldQuery(library, file), token), keys);
        description = co_await ReadDescriptionAsync(request, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString message = ErrorMessage(failure);
        bool tooMany = false;
        try {
            // The pointer keeps the thrown type, so a row limit hit by the field query can be told
            // from other errors and gets its own message with the limit.
            std::rethrow_exception(failure);
        } catch (const RowLimitError&) {
            tooMany = true;
        } catch (...) {
        }
        if (tooMany)
            co_return LayoutReadResult::Failed(
                keel::TransferErrorKind::Server, Message(TooManyRowsKey, {IHostChannel::MaxQueryRows}), message);
        co_return LayoutReadResult::Failed(keel::TransferErrorKind::Server, Message(SqlFailedKey, {message}), message);
    }
    // Counted before the call below moves the fields away, as the order in which arguments are
    // evaluated is not fixed.
    const qint32 fieldCount = qint32(fields.size());
    const qint32 keyCount = qint32(keys.size());
    co_return LayoutReadResult(true, keel::TransferErrorKind::None, Message(ReadKey, {fieldCount, keyCount}), QString(),
        std::move(fields), keyNote, description, QString());
}

QCoro::Task<QStringList> SqlLayoutReader::QueryLinesAsync(QString statement, platform::CancellationToken token)
{
    std::shared_ptr<ledger::IQueryResult> result;
    QStringList lines;
    std::exception_ptr failure;
    try {
        // One row beyond the limit tells a full result from a cut one.
        result = co_await m_source->QueryAsync(statement, IHostChannel::MaxQueryRows + 1, token);
        for (;;) {
            // Reading ends on an empty page or once the result says it is complete.
            const QList<ledger::DataRow> page = co_await result->ReadPageAsync(PageSize, token);
            if (page.isEmpty())
                break;
            for (const ledger::DataRow& row : page) {
                // A row without columns or with a null still adds an empty line, so lines and rows
                // stay one to one.
                const ledger::DataValue value = row.isEmpty() ? ledger::DataValue() : row.front();
                lines.append(
                    value.isValid() && !value.isNull() ? platform::TrimEnd(value.toString()) : QStringLiteral(""));
            }
            // Must come before the completeness check, or an extra row on the last page would slip
            // through. Exactly MaxQueryRows rows pass; one more throws.
            if (lines.size() > IHostChannel::MaxQueryRows)
                throw RowLimitError();
            if (result->IsComplete())
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The result is null if the query itself failed. Otherwise it is released before the failure
    // is passed on.
    if (result)
        co_await result->DisposeAsync();
    if (failure)
        std::rethrow_exception(failure);
    co_return lines;
}

QCoro::Task<QString> SqlLayoutReader::ReadDescriptionAsync(LayoutReadRequest request, platform::CancellationToken token)
{
    if (!ObjectNameRules::IsValid(request.Library()) || !ObjectNameRules::IsValid(request.File()))
        co_return QString();
    QStringList lines;
    std::exception_ptr failure;
    try {
        lines = co_await QueryLinesAsync(LayoutQueryText::TextQuery(request.Library(), request.File()), token);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancel is no missing description: the read ends with it.
    if (failure && platform::IsOperationCanceled(failure))
        std::rethrow_exception(failure);
    // The first line with visible text wins; no rows, blank rows or a failed query all end in the
    // empty text.
    for (const QString& line : std::as_const(lines)) {
        if (!platform::IsNullOrWhiteSpace(line))
            co_return line.trimmed();
    }
    co_return QString();
}

} // namespace loupe
