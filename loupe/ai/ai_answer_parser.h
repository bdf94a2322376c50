#pragma once
// Turns a model's reply text into an AnalysisAnswer. The reply must hold one JSON object (prose
// and code fences around it are ignored) with the member names below, matched without regard
// to case; the prompt (analysis_prompt_builder.h) asks for exactly this object and these
// severity words.
//
// Every failure is a MessageException with one of the Ai.Answer* messages.

#include "loupe/ai/analysis_answer.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QStringList>

#include <optional>

namespace loupe {

// The member names of the answer object and of each finding in it.
struct LOUPE_EXPORT AiAnswerJson {
    static constexpr const char* Summary = "summary";
    static constexpr const char* Findings = "issueList";
    static constexpr const char* Recommendations = "recommendedSteps";
    static constexpr const char* Severity = "riskLevel";
    static constexpr const char* Member = "mbrName";
    static constexpr const char* Line = "lnNbr";
    static constexpr const char* Title = "header";
    static constexpr const char* Description = "analysis";
    static constexpr const char* Rationale = "reasons";
    static constexpr const char* Fix = "correction";
};

class LOUPE_EXPORT AiAnswerParser {
public:
    // The largest output-token limit the truncation message suggests.
    static constexpr qint32 MaximumSuggestedLimit = 64000;

    // truncated: the service cut the reply off at outputTokenLimit, which fails before the text
    // is read. Findings come ordered by severity (high first), then by line, keeping the model's
    // order among equals. Token counts are 0 and the model empty.
    static AnalysisAnswer Parse(const QString& text, bool truncated, qint32 outputTokenLimit);

    // From the first '{' to the last '}', or nothing when there is no such span.
    static std::optional<QString> ExtractJson(const QString& text);
    static AnalysisSeverity ParseSeverity(const QString& word);
    // Trimmed, the acute-accented capital vowels made plain, lower case.
    static QString NormalizeWord(const QString& word);
    static QString TrimOrEmpty(const QString& text);
    // Ai.AnswerTruncated (limit, min(2 x limit, 64000)), or Ai.AnswerTruncatedNoLimit below 1.
    static platform::LocalizedMessage TruncationMessage(qint32 limit);

    // The words that mean high and medium severity, normalised; the first of each is the word
    // the prompt asks for.
    static const QStringList& HighSeverityWords();
    static const QStringList& MediumSeverityWords();
};

} // namespace loupe
