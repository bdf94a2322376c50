// What a transcript becomes before it is a question: noise removed in every language, and in
// Spanish, the language of the word lists, digits, years and question marks.

#include "pilot/voice/spoken_text_normalizer.h"

#include <gtest/gtest.h>

using pilot::SpokenTextNormalizer;

namespace {

struct Case {
    const char16_t* input;
    const char16_t* expected;
};

void ExpectNormalized(const Case* begin, const Case* end, const QString& language)
{
    // One table is run under several languages, so the failure message names the language as well
    // as the input.
    for (const Case* c = begin; c != end; ++c) {
        const QString input = QString::fromUtf16(c->input);
        EXPECT_EQ(SpokenTextNormalizer::Normalize(input, language), QString::fromUtf16(c->expected))
            << language.toStdString() << ": [" << input.toStdString() << "]";
    }
}

TEST(SpokenTextNormalizerTest, NoiseBracketsAndSpuriousTranscriptsGoInEveryLanguage)
{
    // In "ventas [del (mes) pasado) total" the depth runs 1, 2, 1, 0, so everything from the first
    // bracket to the last goes. "gracias por los datos" survives because the spurious phrases are
    // matched against the whole transcript, not its beginning.
    const Case cases[] = {
        {u"", u""},
        {u"   \t ", u""},
        {u"[m\u00FAsica] (aplausos)", u""},
        {u"?!... ,", u""},
        // Brackets share one depth: '[' closed by ')' still closes; a stray closer is dropped.
        {u"ventas [del (mes) pasado) total", u"ventas total"},
        {u"ventas] del mes", u"ventas del mes"},
        {u"a ((b) c) d", u"a d"},
        {u"clientes    de   Madrid ", u"clientes de Madrid"},
        // Whole transcripts that mean nothing was heard, in any case, with punctuation around.
        {u"Gracias.", u""},
        {u"  \u00A1MUCHAS GRACIAS!  ", u""},
        {u"Subt\u00EDtulos realizados por la comunidad de Amara.org", u""},
        {u"gracias por los datos", u"gracias por los datos"},
    };
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("es"));
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("en"));
    EXPECT_EQ(SpokenTextNormalizer::Normalize(QString(), QStringLiteral("es")), QStringLiteral(""));
    // QString equality treats null and empty as the same, so a comparison cannot show that a null
    // input gives a result that is not null.
    EXPECT_FALSE(SpokenTextNormalizer::Normalize(QString(), QStringLiteral("en")).isNull());
}

TEST(SpokenTextNormalizerTest, SpanishDigitRunsBecomeOneNumberAndASingleDigitWordStays)
{
    // Two or more digit words in a row join, across commas too, while one alone stays a word. The
    // "y" ends a run, so "tres cuatro y cinco seis" gives two numbers. The ten-digit case lies
    // above the 32-bit integer range.
    const Case cases[] = {
        {u"cliente cuatro dos siete", u"cliente 427"},
        {u"Cuatro, dos, siete.", u"427"},
        {u"uno una cero", u"110"},
        {u"pedido cinco", u"pedido cinco"},
        {u"cinco y seis", u"cinco y seis"},
        {u"tres cuatro y cinco seis", u"34 y 56"},
        {u"nueve ocho siete seis cinco cuatro tres dos uno cero", u"9876543210"},
    };
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("es"));
}

TEST(SpokenTextNormalizerTest, SpanishYearsFromTwoThousandToTwoThousandThirtyAreWrittenAsDigits)
{
    // A number word up to thirty after "dos mil" is added to 2000: veinticinco gives 2025. Before
    // two digit words the year stays 2000 and they form a run of their own, so "dos mil cinco
    // seis" is "2000 56" and not "2005 seis".
    const Case cases[] = {
        {u"ventas de dos mil veinticinco", u"ventas de 2025"},
        {u"Dos mil uno", u"2001"},
        {u"dos mil diecis\u00E9is y dos mil dieciseis", u"2016 y 2016"},
        {u"dos mil veintid\u00F3s", u"2022"},
        {u"dos mil treinta", u"2030"},
        {u"dos mil", u"2000"},
        {u"en dos mil.", u"en 2000"},
        // Above thirty, or digits, the number is not part of the year.
        {u"dos mil cuarenta", u"2000 cuarenta"},
        {u"dos mil 25", u"2000 25"},
        {u"dos mil cinco seis", u"2000 56"},
    };
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("es"));
    EXPECT_EQ(SpokenTextNormalizer::NumberWordValue(QStringLiteral("veinticuatro")), 24);
    // The lookup expects lower case, so a caller has to fold the word first.
    EXPECT_EQ(SpokenTextNormalizer::NumberWordValue(QStringLiteral("Veinte")), std::nullopt);
    EXPECT_EQ(SpokenTextNormalizer::NumberWordValue(QStringLiteral("un")), std::nullopt);
    EXPECT_EQ(SpokenTextNormalizer::NumberWordValue(QString()), std::nullopt);
}

TEST(SpokenTextNormalizerTest, ASpanishSentenceOpeningWithAQuestionWordBecomesAQuestion)
{
    // The question word must open the sentence, so "dime qué pasó" is left alone. Closing
    // punctuation is replaced, not added to: "?!" becomes one "?". A missing accent or capital
    // letters do not prevent the match, and the spelling is kept.
    const Case cases[] = {
        {u"cu\u00E1ntos clientes hay en Madrid.", u"\u00BFcu\u00E1ntos clientes hay en Madrid?"},
        {u"QUI\u00C9N vendi\u00F3 m\u00E1s", u"\u00BFQUI\u00C9N vendi\u00F3 m\u00E1s?"},
        {u"Cuantos pedidos hay?!", u"\u00BFCuantos pedidos hay?"},
        {u"\u00BFqu\u00E9 pas\u00F3?", u"\u00BFqu\u00E9 pas\u00F3?"},
        {u"dime qu\u00E9 pas\u00F3", u"dime qu\u00E9 pas\u00F3"},
        {u"cu\u00E1ntas ventas en dos mil veinte", u"\u00BFcu\u00E1ntas ventas en 2020?"},
    };
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("es"));
    // The language tag is compared without regard to case, and a region after it does not matter.
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("ES-mx"));
}

TEST(SpokenTextNormalizerTest, OtherLanguagesKeepTheirWordsAndGainNoSpanishPunctuation)
{
    const Case cases[] = {
        {u"what are the sales for two thousand twenty", u"what are the sales for two thousand twenty"},
        {u"que sera sera", u"que sera sera"},
        {u"dos mil veinte", u"dos mil veinte"},
        {u"cuatro dos siete [noise]", u"cuatro dos siete"},
    };
    ExpectNormalized(std::begin(cases), std::end(cases), QStringLiteral("en"));
    // A null language is treated like any non-Spanish one: noise goes, words stay.
    ExpectNormalized(std::begin(cases), std::end(cases), QString());
}

} // namespace
