#pragma once
// Small pieces of text logic around the agent chat: the language instruction that ends the
// general part of an agent's system prompt, the shown text of a finished run's answer, the
// time-of-day greeting of hands-free voice mode and the test whether an utterance is only a
// greeting. Pure functions, callable from any thread.

#include "pilot/pilot_export.h"
#include "pilot/runtime/agent_run_result.h"

#include "platform/localized_message.h"

#include <QDateTime>
#include <QSet>
#include <QString>

namespace pilot {

class PILOT_EXPORT AgentChatText {
public:
    // A longer cleaned text is no line for the chat: the chat then shows the whole answer its
    // own way.
    static constexpr qsizetype MaxCleanTextLength = 320;

    static constexpr const char* MorningGreetingKey = "Agents.GreetingMorning";
    static constexpr const char* DayGreetingKey = "Agents.GreetingDay";
    static constexpr const char* EveningGreetingKey = "Agents.GreetingEvening";

    // The spoken greetings, lower case, words separated by single spaces.
    static const QSet<QString>& Greetings();

    // The trimmed code starts with the primary language's code (AgentRunSettings::
    // DefaultLanguage), ignoring case; "es-MX" counts. False for a null or empty code.
    static bool IsPrimaryLanguage(const QString& languageCode);
    // Tells the model in which language to answer and how to write numbers there.
    static QString LanguageInstruction(const QString& languageCode);
    static QString ClosingInstruction(const QString& languageCode);

    // The give-up reason cleaned for a give-up; empty for a run without an answer; else the
    // short answer trimmed, or failing that the answer cleaned.
    static QString AnswerText(const AgentRunResult& result);
    // One plain line: mark-up characters (# * _ ` ~) dropped, control characters as spaces,
    // runs of spaces as one. Empty for a text with a vertical bar (a table) or longer than
    // MaxCleanTextLength after cleaning.
    static QString CleanText(const QString& text);

    // The greeting for the hour of the time in its own offset: morning 06-11, day 12-19,
    // evening 20-05.
    static platform::LocalizedMessage TimeGreeting(const QDateTime& time);
    // Only letters and white space count; true when what is left is one of Greetings(), or
    // only the agent's call word.
    static bool IsGreeting(const QString& text);
};

} // namespace pilot
