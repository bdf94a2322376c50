/*
 * Cleans a recognizer's transcript in a chain of string-to-string steps. StripNoise runs first for
 * any language; only Spanish text goes on through JoinDigitRuns, JoinYears and MarkQuestion. The
 * steps after the first work on what the one before wrote, so their order shapes the result. Words
 * are matched by way of CleanWord against tables built on first use and only read afterwards.
 */
#include "pilot/voice/spoken_text_normalizer.h"

#include "platform/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace pilot {
namespace {

constexpr QChar OpeningQuestionMark(0x00BF);
constexpr QChar ClosingQuestionMark(u'?');

// Removed from both ends of a word before it is looked up.
constexpr char16_t WordTrimCharacters[] = u".,;:!\u00A1?\u00BF\"'\u00AB\u00BB";
// Removed from both ends of the transcript before it is compared with the spurious phrases.
constexpr char16_t PhraseTrimCharacters[] = u" .,!\u00A1?\u00BF";
// Removed from the end of a question before its closing mark.
constexpr char16_t QuestionEndTrimCharacters[] = u".?!";

// Words the year rule joins: "dos mil" is 2000.
constexpr const char16_t* YearTwoWord = u"dos";
// This and the word above are compared with the output of CleanWord, so both must stay in lower
// case.
constexpr const char16_t* YearThousandWord = u"mil";
constexpr int YearBase = 2000;
// Number words are 3 to 12 characters long ("uno" to "veinticuatro").
constexpr qsizetype ShortestNumberWord = 3;
constexpr qsizetype LongestNumberWord = 12;

bool IsOneOf(QChar c, const char16_t* set)
{
    // The zero that ends the literal ends the scan, so a set needs no length.
    for (const char16_t* p = set; *p; ++p) {
        if (c == QChar(*p))
            return true;
    }
    return false;
}

// With start false only the end is trimmed, which MarkQuestion needs to keep the opening of the
// sentence.
QString Trim(const QString& text, const char16_t* set, bool start)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (start && begin < end && IsOneOf(text[begin], set))
        ++begin;
    // Stopping at begin keeps the length from going negative: text made only of trimmed characters
    // comes out empty.
    while (end > begin && IsOneOf(text[end - 1], set))
        --end;
    return text.mid(begin, end - begin);
}

// Lowers one UTF-16 unit at a time, so the length stays the same and the user's locale plays no
// part.
QString ToLowerInvariant(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower)
        c = c.toLower();
    return lower;
}

// Splits at the plain space only; a tab or line break stays inside its word. Skipping empty parts
// is what collapses repeated spaces.
QStringList Words(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Keys upper-cased by unit, so that a lookup ignores case the ordinal way.
struct WordLists {
    QHash<QString, QChar> digitWords;
    QSet<QString> spuriousPhrases;
    QSet<QString> questionWords;
    // The exception to the upper-case keys: these stay in lower case, so a lookup needs a word
    // that has been through CleanWord.
    QHash<QString, int> numberWords;
};

// The static is built by the first call, which C++ guarantees to happen once even when threads
// race for it. Later calls read the same object without a lock, so nothing may change the tables
// after that.
const WordLists& Lists()
{
    static const WordLists lists = [] {
        WordLists l;
        const std::pair<const char16_t*, char16_t> digits[] = {
            {u"cero", u'0'},
            {u"uno", u'1'},
            {u"una", u'1'},
            {u"dos", u'2'},
            {u"tres", u'3'},
            {u"cuatro", u'4'},
            {u"cinco", u'5'},
            {u"seis", u'6'},
            {u"siete", u'7'},
            {u"ocho", u'8'},
            {u"nueve", u'9'},
        };
        for (const auto& [word, digit] : digits)
            l.digitWords.insert(platform::ToUpperInvariant(QString::fromUtf16(word)), QChar(digit));
        // What recognizers write for silence, music or a closing credit.
        const char16_t* spurious[] = {
            u"gracias",
            u"muchas gracias",
            u"gracias por ver",
            u"gracias por ver el video",
            u"gracias por ver el v\u00EDdeo",
            u"subt\u00EDtulos realizados por la comunidad de amara.org",
            u"suscr\u00EDbete al canal",
            u"m\u00FAsica",
            u"silencio",
        };
        // An entry must have no spaces or sentence punctuation at its ends, because StripNoise
        // trims those off the transcript before the lookup. A dot inside a phrase stays.
        for (const char16_t* phrase : spurious)
            l.spuriousPhrases.insert(platform::ToUpperInvariant(QString::fromUtf16(phrase)));
        // With and without their accents, as recognizers write either.
        const char16_t* questions[] = {
            u"qu\u00E9",
            u"que",
            u"cu\u00E1l",
            u"cual",
            u"cu\u00E1les",
            u"cuales",
            u"cu\u00E1nto",
            u"cuanto",
            u"cu\u00E1nta",
            u"cuanta",
            u"cu\u00E1ntos",
            u"cuantos",
            u"cu\u00E1ntas",
            u"cuantas",
            u"c\u00F3mo",
            u"d\u00F3nde",
            u"donde",
            u"cu\u00E1ndo",
            u"qui\u00E9n",
            u"quien",
            u"qui\u00E9nes",
            u"quienes",
        };
        // The lookup does not fold accents, so a spelling counts only when it is listed: "cómo"
        // opens a question, "como" does not.
        for (const char16_t* word : questions)
            l.questionWords.insert(platform::ToUpperInvariant(QString::fromUtf16(word)));
        // NumberWordValue rejects words outside 3 to 12 characters before it looks here, so a
        // longer entry would need the length constants changed too.
        const std::pair<const char16_t*, int> numbers[] = {
            {u"uno", 1},
            {u"dos", 2},
            {u"tres", 3},
            {u"cuatro", 4},
            {u"cinco", 5},
            {u"seis", 6},
            {u"siete", 7},
            {u"ocho", 8},
            {u"nueve", 9},
            {u"diez", 10},
            {u"once", 11},
            {u"doce", 12},
            {u"trece", 13},
            {u"catorce", 14},
            {u"quince", 15},
            {u"diecis\u00E9is", 16},
            {u"dieciseis", 16},
            {u"diecisiete", 17},
            {u"dieciocho", 18},
            {u"diecinueve", 19},
            {u"veinte", 20},
            {u"veintiuno", 21},
            {u"veintid\u00F3s", 22},
            {u"veintidos", 22},
            {u"veintitr\u00E9s", 23},
            {u"veintitres", 23},
            {u"veinticuatro", 24},
            {u"veinticinco", 25},
            {u"veintis\u00E9is", 26},
            {u"veintiseis", 26},
            {u"veintisiete", 27},
            {u"veintiocho", 28},
            {u"veintinueve", 29},
            {u"treinta", 30},
        };
        // Compared exactly with the cleaned (lower-case) word.
        for (const auto& [word, value] : numbers)
            l.numberWords.insert(QString::fromUtf16(word), value);
        return l;
    }();
    return lists;
}

// Cleans and upper-cases the word, so "Cinco," is looked up as "CINCO" and gives 5. A word already
// in figures, such as "5", is not in the table and gives none, which ends a run in JoinDigitRuns.
std::optional<QChar> DigitOf(const QString& word)
{
    const auto& digits = Lists().digitWords;
    const auto it = digits.constFind(platform::ToUpperInvariant(SpokenTextNormalizer::CleanWord(word)));
    if (it == digits.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString SpokenTextNormalizer::WordListLanguage()
{
    return QStringLiteral("es");
}

bool SpokenTextNormalizer::IsWordListLanguage(const QString& language)
{
    // Cuts at the first hyphen and then at the first underscore, so "es-MX" and "es_MX" both leave
    // "es". An empty code leaves nothing and does not match.
    const QString primary = language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return platform::EqualsOrdinalIgnoreCase(primary.trimmed(), WordListLanguage());
}

QString SpokenTextNormalizer::Normalize(const QString& text, const QString& language)
{
    if (platform::IsNullOrWhiteSpace(text))
        return QStringLiteral("");
    const QString kept = StripNoise(text);
    if (kept.isEmpty() || !IsWordListLanguage(language))
        return kept.isNull() ? QStringLiteral("") : kept;
    // "qué pasó en dos mil cinco" passes the digit step unchanged, as its digit words stand alone,
    // becomes "qué pasó en 2005" and ends as "¿qué pasó en 2005?". Digit runs win over years: "dos
    // mil uno dos" turns into "dos mil 12" and then "2000 12".
    return MarkQuestion(JoinYears(JoinDigitRuns(kept)));
}

QString SpokenTextNormalizer::StripNoise(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    // Counts open brackets of both kinds together, so nested ones are dropped whole and either
    // kind closes the other. An opening bracket that is never closed drops the rest of the text.
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            // A stray closing bracket must not take the depth below zero, or the text after it
            // would no longer count as outside.
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            kept.append(c);
        }
    }
    // The split handles only spaces; the final trim also takes tabs and line breaks off the ends.
    const QString joined = Words(kept).join(QLatin1Char(' ')).trimmed();
    const bool hasLetterOrDigit
        = std::any_of(joined.cbegin(), joined.cend(), [](QChar c) { return c.isLetter() || c.isDigit(); });
    if (!hasLetterOrDigit)
        return QStringLiteral("");
    const QString phrase = platform::ToUpperInvariant(Trim(joined, PhraseTrimCharacters, true));
    if (Lists().spuriousPhrases.contains(phrase))
        return QStringLiteral("");
    return joined;
}

// The common form for comparing words. Trimming takes any mix of the listed marks, so "«Mil»,"
// gives "mil"; marks inside the word stay.
QString SpokenTextNormalizer::CleanWord(const QString& word)
{
    return ToLowerInvariant(Trim(word, WordTrimCharacters, true));
}

std::optional<int> SpokenTextNormalizer::NumberWordValue(const QString& cleanedWord)
{
    // Spares the hash lookup for words that cannot be in the table. Passing this test is not
    // enough: "mil" has a fitting length but is not listed.
    if (cleanedWord.size() < ShortestNumberWord || cleanedWord.size() > LongestNumberWord)
        return std::nullopt;
    const auto& numbers = Lists().numberWords;
    const auto it = numbers.constFind(cleanedWord);
    if (it == numbers.constEnd())
        return std::nullopt;
    return *it;
}

QString SpokenTextNormalizer::JoinDigitRuns(const QString& text)
{
    const QStringList words = Words(text);
    QStringList out;
    // The step is left to the body, because a joined run uses up several words at once.
    for (qsizetype i = 0; i < words.size();) {
        QString digits;
        qsizetype end = i;
        // Moves end past consecutive digit words. The digits are gathered as text, so leading
        // zeros survive: "cero cero siete" gives "007".
        while (end < words.size()) {
            const std::optional<QChar> digit = DigitOf(words[end]);
            if (!digit)
                break;
            digits.append(*digit);
            ++end;
        }
        // A lone digit word is more likely a plain quantity and stays a word: "dos mesas" is
        // unchanged, "uno dos mesas" becomes "12 mesas". Punctuation on the words of a joined run
        // goes with them.
        if (end - i >= 2) {
            out.append(digits);
            i = end;
        } else {
            // Also taken when the run is empty, so i moves on and the loop ends.
            out.append(words[i]);
            ++i;
        }
    }
    return out.join(QLatin1Char(' '));
}

QString SpokenTextNormalizer::JoinYears(const QString& text)
{
    const QStringList words = Words(text);
    const QString two = QString::fromUtf16(YearTwoWord);
    const QString thousand = QString::fromUtf16(YearThousandWord);
    QString out;
    for (qsizetype i = 0; i < words.size();) {
        // The bounds test has to come first, as the last word has no successor to read.
        const bool yearStart
            = i + 1 < words.size() && CleanWord(words[i]) == two && CleanWord(words[i + 1]) == thousand;
        // Tries the longer match first. When the third word is missing or names no number, control
        // falls through to the plain 2000 below, and that word is handled on the next pass: "dos
        // mil personas" gives "2000 personas".
        if (yearStart && i + 2 < words.size()) {
            if (const std::optional<int> n = NumberWordValue(CleanWord(words[i + 2]))) {
                out += QString::number(YearBase + *n) + QLatin1Char(' ');
                i += 3;
                continue;
            }
        }
        if (yearStart) {
            out += QString::number(YearBase) + QLatin1Char(' ');
            i += 2;
            continue;
        }
        out += words[i] + QLatin1Char(' ');
        ++i;
    }
    // Each branch above adds a space after its piece; this removes the last one.
    return out.trimmed();
}

QString SpokenTextNormalizer::MarkQuestion(const QString& text)
{
    // Text that already opens with the mark is returned as it is, so a second pass adds nothing.
    if (text.isEmpty() || text.startsWith(OpeningQuestionMark))
        return text;
    const QString first = text.section(QLatin1Char(' '), 0, 0);
    if (!Lists().questionWords.contains(platform::ToUpperInvariant(CleanWord(first))))
        return text;
    // Dots and question marks at the end are replaced rather than doubled: "qué hora es?" and "qué
    // hora es..." both give "¿qué hora es?".
    return OpeningQuestionMark + Trim(text, QuestionEndTrimCharacters, false) + ClosingQuestionMark;
}

} // namespace pilot
