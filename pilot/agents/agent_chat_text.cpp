/*
 * Chooses and cleans the short texts around an agent chat. A prefix test on the language code
 * picks between two sets of constants, which are joined into one instruction with the number
 * format at its end. AnswerText selects what a finished run shows and passes reasons and full
 * answers through CleanText, where an empty result means there is no line to show. IsGreeting
 * reduces an utterance to letters and spaces before looking it up in a set built once.
 */
#include "pilot/agents/agent_chat_text.h"

#include "pilot/agents/agent_definition.h"
#include "pilot/agents/agent_run_settings.h"

#include "platform/text.h"

#include <algorithm>

namespace pilot {
namespace {

// Model-facing instructions, not shown to the user.
constexpr const char* InstructionOpening = "Answer the user in ";
constexpr const char* PrimaryLanguageText = "Spanish (espa\u00f1ol)";
constexpr const char* OtherLanguageText = "English";
constexpr const char* InstructionCommon
    = ", whatever language the tables, the columns or earlier turns use; keep table and column names as they are. ";
constexpr const char* PrimaryClosing = "Write numbers the Spanish way: a comma before the decimals and a full stop "
                                       "between thousands (1.234,56).";
constexpr const char* OtherClosing = "Write numbers the English way: a full stop before the decimals and a comma "
                                     "between thousands (1,234.56).";

// Said alone or around a greeting, the agent's call word is no question.
constexpr const char* CallWord = "agente";

// Splits at the plain space only, which is why CleanText turns tabs and line breaks into spaces
// first.
QString JoinWords(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

} // namespace

const QSet<QString>& AgentChatText::Greetings()
{
    static const QSet<QString> greetings = [] {
        QSet<QString> set;
        for (const char* phrase : {"hola", "buenas", "buenos d\u00edas", "buenas tardes", "buenas noches",
                 "hola buenas", "hola buenos d\u00edas", "hola buenas tardes", "hola buenas noches", "buen d\u00eda",
                 "qu\u00e9 tal", "hola qu\u00e9 tal", "saludos"})
            set.insert(QString::fromUtf8(phrase));
        return set;
    }();
    return greetings;
}

bool AgentChatText::IsPrimaryLanguage(const QString& languageCode)
{
    const QString code = languageCode.trimmed();
    const QString primary = QString::fromLatin1(AgentRunSettings::DefaultLanguage);
    // Cutting the code to the primary code's length drops a region, so "es-MX" is compared as
    // "es".
    return code.size() >= primary.size() && platform::EqualsOrdinalIgnoreCase(code.left(primary.size()), primary);
}

QString AgentChatText::LanguageInstruction(const QString& languageCode)
{
    return QString::fromUtf8(InstructionOpening)
        + QString::fromUtf8(IsPrimaryLanguage(languageCode) ? PrimaryLanguageText : OtherLanguageText)
        + QString::fromUtf8(InstructionCommon) + ClosingInstruction(languageCode);
}

QString AgentChatText::ClosingInstruction(const QString& languageCode)
{
    return QString::fromUtf8(IsPrimaryLanguage(languageCode) ? PrimaryClosing : OtherClosing);
}

QString AgentChatText::AnswerText(const AgentRunResult& result)
{
    const AgentDecision& decision = result.Decision();
    // Comes before the answer check, so a run that gave up shows its reason even without an
    // answer.
    if (decision.Kind() == AgentDecisionKind::GiveUp)
        return CleanText(decision.Reason());
    if (!result.HasAnswer())
        return QStringLiteral("");
    // The short answer is only trimmed: it keeps its mark-up and is not held to
    // MaxCleanTextLength.
    const QString shortAnswer = decision.DisplayAnswer().trimmed();
    if (!shortAnswer.isEmpty())
        return shortAnswer;
    return CleanText(decision.Answer());
}

QString AgentChatText::CleanText(const QString& text)
{
    if (text.isEmpty() || text.contains(u'|'))
        return QStringLiteral("");
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'#' || u == u'*' || u == u'_' || u == u'`' || u == u'~')
            continue;
        // Control characters become spaces instead of vanishing, so words on two lines stay apart.
        // Mark-up is simply dropped: "**12** rows" gives "12 rows".
        const bool control = u <= 0x1F || (u >= 0x7F && u <= 0x9F);
        plain += control ? QChar(u' ') : c;
    }
    const QString line = JoinWords(plain);
    // Measured after cleaning; exactly 320 characters still pass.
    return line.size() > MaxCleanTextLength ? QStringLiteral("") : line;
}

platform::LocalizedMessage AgentChatText::TimeGreeting(const QDateTime& time)
{
    // An invalid time has hour -1 and so gets the evening greeting.
    const int hour = time.time().hour();
    const char* key = hour >= 6 && hour <= 11 ? MorningGreetingKey
        : hour >= 12 && hour <= 19            ? DayGreetingKey
                                              : EveningGreetingKey;
    return platform::LocalizedMessage::Create(QString::fromLatin1(key));
}

bool AgentChatText::IsGreeting(const QString& text)
{
    if (text.isEmpty())
        return false;
    QString kept;
    for (const QChar c : text) {
        if (c.isLetter() || c.isSpace())
            kept += c;
    }
    kept = kept.trimmed().toLower();
    // Without this, "123?" would leave nothing over and count as a greeting below.
    if (!std::any_of(kept.cbegin(), kept.cend(), [](QChar c) { return c.isLetter(); }))
        return false;
    kept.replace(QString::fromLatin1(CallWord), QString(QChar(AgentColumn::TypeSeparator)));
    const QString words = JoinWords(kept);
    // Text without letters was turned away above, so an empty rest means that only the call word
    // was said.
    return words.isEmpty() || Greetings().contains(words);
}

} // namespace pilot
