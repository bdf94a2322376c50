/*
 * Flattens an agent definition into one list of candidate words, then joins them into a prompt
 * until the length is used up. The join stops at the first name that does not fit, so the order of
 * the list is its priority: many tables and columns can push out the value labels and hints.
 */
#include "pilot/voice/recognition_prompt_builder.h"

#include "platform/text.h"

#include <QSet>
#include <QStringList>

namespace pilot {
namespace {

QStringList Candidates(const AgentDefinition& definition)
{
    QStringList names;
    for (const AgentTable& table : definition.TableList()) {
        names.append(table.File());
        if (!table.Alias().trimmed().isEmpty())
            names.append(table.Alias());
    }
    // A second pass over the tables, so that every table's names stand before the first column.
    for (const AgentTable& table : definition.TableList()) {
        for (const AgentColumn& column : table.IncludedColumns()) {
            names.append(column.Name());
            if (const QString description = column.Description().trimmed(); !description.isEmpty())
                names.append(description);
        }
    }
    for (const AgentTable& table : definition.TableList()) {
        for (const AgentColumn& column : table.IncludedColumns()) {
            for (const AgentNamedText& value : column.ValueList())
                names.append(value.Label());
        }
    }
    names.append(definition.HintList());
    return names;
}

} // namespace

QString RecognitionPromptBuilder::Build(const AgentDefinition& definition)
{
    const QString separator = QString::fromLatin1(Separator);
    QString prompt;
    prompt.reserve(MaxLength);
    QSet<QString> taken;
    for (const QString& candidate : Candidates(definition)) {
        // An absent text (only a hand-made file has one) counts as empty.
        const QString name = candidate.trimmed();
        if (name.isEmpty())
            continue;
        const QString key = platform::ToUpperInvariant(name);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        // With 590 characters in the prompt, a name of 8 still fits (590 + 8 + 2 = 600) and one of
        // 9 ends the prompt.
        if (prompt.size() + name.size() + separator.size() > MaxLength)
            break;
        if (!prompt.isEmpty())
            prompt += separator;
        prompt += name;
    }
    return prompt;
}

} // namespace pilot
