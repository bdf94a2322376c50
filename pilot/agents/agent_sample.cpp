// The built-in sample agent. Its texts are data shipped with the library, one agent file per
// language (samples/), so that the sample reads in the user's language and no text of it
// lives in code.

#include "pilot/agents/agent_chat_text.h"
#include "pilot/agents/agent_definition.h"
#include "pilot/agents/agent_file_format.h"
#include "pilot/agents/agent_file_store.h"
#include "pilot/agents/bounded_file.h"

#include "platform/errors.h"

#include <QFile>

namespace pilot {
namespace {

// Loads both languages on the first call and later only picks one, so a fault in either file stops
// the sample for both. If a load throws, its static stays uninitialised and the next call tries
// again.
const AgentDefinition& SampleTemplate(bool primaryLanguage)
{
    static const auto load = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            throw platform::InvalidOperationError(
                QStringLiteral("The sample agent %1 is missing.").arg(file.fileName()));
        // Bytes that do not decode become an empty text, which Parse rejects, so this fault also
        // ends in the throw below.
        const AgentLoadResult result
            = AgentFileFormat::Parse(detail::DecodeFileText(file.readAll()).value_or(QString()));
        if (!result.Succeeded())
            throw platform::InvalidOperationError(QStringLiteral("The sample agent %1 cannot be read: %2")
                                                      .arg(file.fileName(), result.Error().ToString()));
        return *result.Agent();
    };
    static const AgentDefinition primary = load(":/pilot/agents/samples/sample_agent_es.json");
    static const AgentDefinition other = load(":/pilot/agents/samples/sample_agent_en.json");
    return primaryLanguage ? primary : other;
}

bool IsZero(const QDateTime& time)
{
    // Midnight on 1 January of year 1 counts as no time given, whatever its offset, since date()
    // and time() return the fields as written.
    return !time.isValid() || (time.date() == QDate(1, 1, 1) && time.time() == QTime(0, 0));
}

} // namespace

AgentDefinition AgentDefinition::CreateSample(
    const QString& author, const QString& hostName, const QDateTime& time, const QString& language)
{
    QDateTime when = time;
    if (IsZero(when)) {
        const QDateTime now = QDateTime::currentDateTime();
        // Swaps the time zone for its current fixed offset without moving the instant: 14:00 in a
        // zone two hours ahead of UTC becomes 14:00 at +02:00.
        when = now.toOffsetFromUtc(now.offsetFromUtc());
    }
    // The With calls build copies, so the shared template stays as loaded. The new identifier
    // gives each sample its own file in the store, and both times take the same instant, so a new
    // sample does not look edited.
    return SampleTemplate(AgentChatText::IsPrimaryLanguage(language))
        .WithId(AgentFileStore::NewId())
        .WithAuthor(author)
        .WithHostName(hostName)
        .WithCreatedAt(when)
        .WithModifiedAt(when);
}

} // namespace pilot
