/*
 * Cuts the JSON object out of a reply, reads its members and hands back the findings sorted. Parse
 * drives the rest: it rejects truncated and empty replies, takes the span from ExtractJson, and
 * reads each finding through ReadFinding, which uses ParseSeverity for the severity word.
 * Malformed JSON or a value of the wrong shape surfaces as a FormatError, which Parse turns into a
 * MessageException, so one bad finding fails the whole answer. The functions keep no state beyond
 * constant word tables.
 */
#include "loupe/ai/ai_answer_parser.h"

#include "loupe/ai/message_exception.h"

#include "platform/json.h"
#include "platform/text.h"

#include <algorithm>

namespace loupe {

using platform::Json;
using platform::LocalizedMessage;

namespace {

const Json* FindMember(const Json& object, const char* name)
{
    return platform::FindMemberIgnoringCase(object, name);
}

// A missing member reads as an empty text, so leaving out a title or summary is not an error.
QString ReadText(const Json& object, const char* name)
{
    const Json* value = FindMember(object, name);
    return value == nullptr ? QString() : platform::AsString(*value, name);
}

AnalysisFinding ReadFinding(const Json& item)
{
    if (!item.is_object())
        throw platform::FormatError(QStringLiteral("Each element of '%1' must be an object, found %2.")
                                        .arg(QLatin1String(AiAnswerJson::Findings), QLatin1String(item.type_name())));
    // A finding without a line gets 0, which sorts it ahead of those with a positive line in the
    // same severity.
    const Json* line = FindMember(item, AiAnswerJson::Line);
    return AnalysisFinding(AiAnswerParser::ParseSeverity(ReadText(item, AiAnswerJson::Severity)),
        line == nullptr ? 0 : platform::AsInt32(*line, AiAnswerJson::Line),
        AiAnswerParser::TrimOrEmpty(ReadText(item, AiAnswerJson::Title)),
        AiAnswerParser::TrimOrEmpty(ReadText(item, AiAnswerJson::Description)),
        AiAnswerParser::TrimOrEmpty(ReadText(item, AiAnswerJson::Rationale)),
        AiAnswerParser::TrimOrEmpty(ReadText(item, AiAnswerJson::Fix)),
        AiAnswerParser::TrimOrEmpty(ReadText(item, AiAnswerJson::Member)));
}

} // namespace

AnalysisAnswer AiAnswerParser::Parse(const QString& text, bool truncated, qint32 outputTokenLimit)
{
    // Comes before any look at the text: a reply cut off midway can still hold a '{' and a '}',
    // and would then be reported as invalid JSON instead of as too long.
    if (truncated)
        throw MessageException(TruncationMessage(outputTokenLimit));
    if (text.isEmpty())
        throw MessageException(LocalizedMessage::Create(QStringLiteral("Ai.AnswerEmpty")));
    const std::optional<QString> span = ExtractJson(text);
    if (!span)
        throw MessageException(LocalizedMessage::Create(QStringLiteral("Ai.AnswerWithoutJson")));

    QString summary;
    QList<AnalysisFinding> findings;
    QString recommendations;
    try {
        const Json root = platform::ParseJson(span->toUtf8());
        if (root.is_null())
            throw MessageException(LocalizedMessage::Create(QStringLiteral("Ai.AnswerMissing")));
        platform::RequireObject(root, "answer");
        summary = ReadText(root, AiAnswerJson::Summary);
        recommendations = ReadText(root, AiAnswerJson::Recommendations);
        // Without this member the answer simply has no findings; when present it has to be an
        // array.
        if (const Json* items = FindMember(root, AiAnswerJson::Findings)) {
            for (const Json& item : platform::RequireArray(*items, AiAnswerJson::Findings))
                findings.append(ReadFinding(item));
        }
    } catch (const platform::FormatError& e) {
        // The message carries the parser's own text, and the original error goes along as the
        // cause.
        throw MessageException(LocalizedMessage::Create(QStringLiteral("Ai.AnswerInvalidJson"), {e.Message()}),
            std::make_shared<platform::FormatError>(e));
    }

    std::stable_sort(findings.begin(), findings.end(), [](const AnalysisFinding& a, const AnalysisFinding& b) {
        if (a.Severity() != b.Severity())
            return a.Severity() > b.Severity();
        return a.Line() < b.Line();
    });
    return AnalysisAnswer(TrimOrEmpty(summary), findings, recommendations);
}

std::optional<QString> AiAnswerParser::ExtractJson(const QString& text)
{
    const qsizetype first = text.indexOf(u'{');
    const qsizetype last = text.lastIndexOf(u'}');
    // The last test catches a text such as "} or {", where both braces exist but the closing one
    // comes first.
    if (first < 0 || last < 0 || last < first)
        return std::nullopt;
    return text.mid(first, last - first + 1);
}

AnalysisSeverity AiAnswerParser::ParseSeverity(const QString& word)
{
    const QString normalized = NormalizeWord(word);
    if (HighSeverityWords().contains(normalized))
        return AnalysisSeverity::High;
    if (MediumSeverityWords().contains(normalized))
        return AnalysisSeverity::Medium;
    // Any other word, an empty one included, counts as low instead of failing the answer. The
    // whole word has to match, so "very serious" ends up here too.
    return AnalysisSeverity::Low;
}

QString AiAnswerParser::NormalizeWord(const QString& word)
{
    // Upper case comes first so that the table needs only the capitals: " Crítico " becomes
    // "CRÍTICO", then "CRITICO", then "critico".
    QString upper = platform::ToUpperInvariant(word.trimmed());
    static const std::pair<char16_t, char16_t> accents[]
        = {{u'\u00C1', u'A'}, {u'\u00C9', u'E'}, {u'\u00CD', u'I'}, {u'\u00D3', u'O'}, {u'\u00DA', u'U'}};
    for (const auto& [accented, plain] : accents)
        upper.replace(QChar(accented), QChar(plain));
    // Starts uninitialised, so the loop has to fill every position; lowering one code unit at a
    // time keeps the length equal.
    QString lower(upper.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < upper.size(); ++i)
        lower[i] = upper[i].toLower();
    return lower;
}

QString AiAnswerParser::TrimOrEmpty(const QString& text)
{
    return text.trimmed();
}

LocalizedMessage AiAnswerParser::TruncationMessage(qint32 limit)
{
    if (limit < 1)
        return LocalizedMessage::Create(QStringLiteral("Ai.AnswerTruncatedNoLimit"));
    // Doubled in 64 bits, because twice a large qint32 would overflow; the cap brings it back into
    // range. 5000 suggests 10000, and 40000 suggests 64000.
    const qint32 suggested = qint32(std::min<qint64>(2 * qint64(limit), MaximumSuggestedLimit));
    return LocalizedMessage::Create(QStringLiteral("Ai.AnswerTruncated"), {limit, suggested});
}

const QStringList& AiAnswerParser::HighSeverityWords()
{
    // Compared with the output of NormalizeWord, so entries must be lower case and without acute
    // accents, or they never match.
    static const QStringList words = {QStringLiteral("serious"), QStringLiteral("critical"), QStringLiteral("grave")};
    return words;
}

const QStringList& AiAnswerParser::MediumSeverityWords()
{
    // "mayor" is the Spanish word, for answers written in the user's language.
    static const QStringList words = {QStringLiteral("major"), QStringLiteral("mayor"), QStringLiteral("warn")};
    return words;
}

} // namespace loupe
