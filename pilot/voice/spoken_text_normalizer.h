#pragma once
// Turns the raw transcript of one utterance into the text of a question: bracketed
// annotations and transcripts that count as nothing heard go, and for Spanish, the language
// its word lists belong to, spoken digit runs and years become digits and a sentence that
// opens with a question word gets its question marks. Other languages only lose the noise,
// so they never gain Spanish punctuation or years. An empty result means nothing usable was
// heard. Pure functions over lists built once; callable from any thread.

#include "pilot/pilot_export.h"
#include <QString>
#include <QStringList>

#include <optional>

namespace pilot {

class PILOT_EXPORT SpokenTextNormalizer {
public:
    // The language whose word lists the normalizer holds.
    static QString WordListLanguage();
    // Whether a two-letter code (or a code with a region, "es-MX") is that language.
    static bool IsWordListLanguage(const QString& language);

    // Never null; a null text gives empty text.
    static QString Normalize(const QString& text, const QString& language);

    // Brackets and what they hold removed, spaces collapsed; empty when nothing but
    // punctuation is left or the whole text is a phrase that counts as nothing heard.
    static QString StripNoise(const QString& text);
    // The word without its surrounding punctuation, in invariant lower case.
    static QString CleanWord(const QString& word);
    // The number 1 to 30 a cleaned word names, or none.
    static std::optional<int> NumberWordValue(const QString& cleanedWord);
    // Runs of two or more digit words become one word of digits.
    static QString JoinDigitRuns(const QString& text);
    // "dos mil" and "dos mil" + a number word of 1 to 30 become 2000 to 2030.
    static QString JoinYears(const QString& text);
    // A sentence opening with a question word gets the opening and closing question marks.
    static QString MarkQuestion(const QString& text);

    SpokenTextNormalizer() = delete;
};

} // namespace pilot
