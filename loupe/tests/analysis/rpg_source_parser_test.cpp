// The RPG parser over the fixture members (golden entry lists), and the constructs whose
// handling is easy to get wrong.

#include "fixture_files.h"

#include "loupe/ai/message_exception.h"
#include "loupe/analysis/rpg_source_parser.h"
#include "loupe/analysis/source_language_detector.h"

#include <testsupport/golden_file.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Entries become one line of text, so the golden files and the literal expectations of the copy
// directive test compare the same form. Optional parts are added only when they hold something: a
// call with no keywords and no location is just the line number, the kind and the name. A change
// of this format needs the golden files and those literals changed with it.
QString Describe(const ParsedSpecEntry& e)
{
    // Indexed by the numeric value of Kind() with no range check, so the labels must stay in the
    // order of the ParsedEntryKind values and a further kind needs its own label here.
    static const char* const kinds[] = {"File", "CopyMember", "ExternalStructure", "CalledProgram"};
    QStringList keywords;
    for (const ParsedKeyword& k : e.KeywordList())
        keywords << k.ToString();
    QString text = QStringLiteral("%1 %2 %3").arg(e.Line(), 3).arg(QLatin1String(kinds[qint32(e.Kind())]), e.Name());
    // The arg calls with two strings fill two places at once, and each later call fills the lowest
    // place left, so the order of the calls must follow the numbering of the places.
    if (e.Kind() == ParsedEntryKind::File) {
        text += QStringLiteral(" device=%1 usage=%2(%3) designation=%4 external=%5 keyed=%6")
                    .arg(e.DeviceLabel(), e.UsageLabel())
                    .arg(qint32(e.Usage()))
                    .arg(e.Designation())
                    .arg(e.ExternallyDescribed() ? "yes" : "no", e.Keyed() ? "yes" : "no");
    }
    if (!keywords.isEmpty())
        text += QStringLiteral(" keywords=") + keywords.join(u' ');
    // One filled part is enough to show the location, and empty parts stay visible as gaps: a
    // member without library and source file reads at=/(OTHER).
    if (!e.Library().isEmpty() || !e.SourceFile().isEmpty() || !e.Member().isEmpty())
        text += QStringLiteral(" at=%1/%2(%3)").arg(e.Library(), e.SourceFile(), e.Member());
    return text;
}

// Entries keep the order the parser returned, so a golden comparison fails on a changed order as
// well as on a changed entry.
QByteArray DescribeAll(const QList<ParsedSpecEntry>& entries)
{
    QString text;
    for (const ParsedSpecEntry& e : entries)
        text += Describe(e) + u'\n';
    return text.toUtf8();
}

// Without a language the parser gets Unknown and has to work out the dialect from the lines.
QList<ParsedSpecEntry> ParseFixture(const char* name, SourceLanguage language = SourceLanguage::Unknown)
{
    return RpgSourceParser().Parse(fixtures::Lines(QString::fromLatin1(name)), language);
}

// Returns a copy of the first match, so the result outlives a temporary list, and a later
// duplicate goes unseen. The kind is part of the search because one name can stand for two things:
// CUSTMAST is both a file and an external structure in ordent_fixed.rpgle. The comparison respects
// case, so names must be given in upper case, as the parser returns them.
std::optional<ParsedSpecEntry> Find(const QList<ParsedSpecEntry>& entries, ParsedEntryKind kind, const char* name)
{
    for (const ParsedSpecEntry& e : entries) {
        if (e.Kind() == kind && e.Name() == QLatin1String(name))
            return e;
    }
    return std::nullopt;
}

} // namespace

TEST(RpgSourceParser, EachFixtureParsesToItsGoldenEntries)
{
    const std::pair<const char*, SourceLanguage> members[] = {
        {"ordent_fixed.rpgle", SourceLanguage::IleRpg}, {"cusinq.rpg", SourceLanguage::Unknown}, // detected as RPG III
        {"ordpost_blocks.rpgle", SourceLanguage::IleRpg},
        {"custupd_free.sqlrpgle", SourceLanguage::IleRpg}, // **FREE wins over the given dialect
    };
    // A mismatch is recorded without ending the loop, so one run reports every member that
    // differs. The golden file name keeps the extension of the fixture, as in
    // golden/cusinq.rpg.entries.txt.
    for (const auto& [name, language] : members) {
        EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("golden/%1.entries.txt").arg(QLatin1String(name)),
            DescribeAll(ParseFixture(name, language))))
            << name;
    }
}

TEST(RpgSourceParser, FreeFormFileDeclarationsReadUsageDeviceAndDescription)
{
    const QList<ParsedSpecEntry> entries = ParseFixture("custupd_free.sqlrpgle");
    const auto custmast = Find(entries, ParsedEntryKind::File, "CUSTMAST");
    ASSERT_TRUE(custmast);
    EXPECT_EQ(custmast->Device(), FileDevice::Disk);
    // Compared as a number, the same one that Describe prints in brackets after the usage label.
    EXPECT_EQ(qint32(custmast->Usage()), 12);
    EXPECT_TRUE(custmast->ExternallyDescribed());
    EXPECT_TRUE(custmast->Keyed());
    EXPECT_EQ(custmast->Line(), 4); // the first of its two declarations

    const auto printer = Find(entries, ParsedEntryKind::File, "QSYSPRT");
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->Device(), FileDevice::Printer);
    EXPECT_FALSE(printer->ExternallyDescribed());
    EXPECT_EQ(printer->DeviceLabel(), QStringLiteral("PRINTER"));

    const auto display = Find(entries, ParsedEntryKind::File, "ORDDSPF");
    ASSERT_TRUE(display);
    EXPECT_EQ(display->Line(), 6); // a statement over three lines
    EXPECT_EQ(display->Subfiles(), (QList<QPair<QString, QString>>{{QStringLiteral("ORDSFL"), QStringLiteral("RRN")}}));

    // Never a fixed-form file in a fully free member, never a built-in function, never a
    // statement that the member leaves unclosed.
    EXPECT_FALSE(Find(entries, ParsedEntryKind::File, "FNOTFIXED"));
    EXPECT_FALSE(Find(entries, ParsedEntryKind::File, "NOTFIXED"));
    EXPECT_FALSE(Find(entries, ParsedEntryKind::CalledProgram, "%SUBST"));
    EXPECT_FALSE(Find(entries, ParsedEntryKind::CalledProgram, "NEVERCLOSED"));
}

// In free form the extender of CALLP belongs to the operation: the prototype after it is
// what is called.
TEST(RpgSourceParser, AFreeFormCallsExtenderBelongsToItsOperation)
{
    const QList<ParsedSpecEntry> entries
        = RpgSourceParser().Parse({QStringLiteral("**FREE"), QStringLiteral("callp(e) sendmail(addr:text);"),
                                      QStringLiteral("CALLP(E) PGM(parm1"), QStringLiteral("   : parm2);"),
                                      QStringLiteral("callp(em) %subst(x:1:2);")},
            SourceLanguage::IleRpgFree);
    QStringList called;
    for (const ParsedSpecEntry& e : entries) {
        if (e.Kind() == ParsedEntryKind::CalledProgram)
            called.append(e.Name() + u'@' + QString::number(e.Line()));
    }
    EXPECT_EQ(called, (QStringList{QStringLiteral("SENDMAIL@2"), QStringLiteral("PGM@3")}));
}

TEST(RpgSourceParser, FixedFormCallsAndContinuations)
{
    const QList<ParsedSpecEntry> ile = ParseFixture("ordent_fixed.rpgle", SourceLanguage::IleRpg);
    EXPECT_TRUE(Find(ile, ParsedEntryKind::CalledProgram, "PRICECHK"));
    EXPECT_TRUE(Find(ile, ParsedEntryKind::CalledProgram, "ORDLOG"));
    // Entries of every kind are checked, by prefix, so the name may not slip in with its arguments
    // attached either.
    for (const ParsedSpecEntry& e : ile)
        EXPECT_FALSE(e.Name().startsWith(QLatin1String("SENDMAIL"))) << "CALLP(E) is no call operation";
    const auto ordhdr = Find(ile, ParsedEntryKind::File, "ORDHDR");
    ASSERT_TRUE(ordhdr);
    // The keyword is asked for in lower case to show that the lookup ignores case.
    EXPECT_TRUE(ordhdr->HasKeyword(QStringLiteral("rename")));
    EXPECT_EQ(ordhdr->FindKeyword(QStringLiteral("EXTFILE"))->FirstArgument(), QStringLiteral("ORDLIB/ORDHDR"));
    EXPECT_EQ(Find(ile, ParsedEntryKind::File, "CUSTMAST")->NamedArgument(), QStringLiteral("CUSTINF"));
    const auto custrec = Find(ile, ParsedEntryKind::ExternalStructure, "CUSTMAST");
    ASSERT_TRUE(custrec);
    EXPECT_EQ(custrec->Library(), QStringLiteral("ORDLIB"));

    const QList<ParsedSpecEntry> rpgIII = ParseFixture("cusinq.rpg");
    const auto display = Find(rpgIII, ParsedEntryKind::File, "CUSDSP");
    ASSERT_TRUE(display);
    EXPECT_EQ(display->Subfiles(), (QList<QPair<QString, QString>>{{QStringLiteral("CUSSFL"), QStringLiteral("RRN")}}));
    // The whole list is compared, so RENAME must be the only keyword of the file and CUSREC its
    // only argument.
    EXPECT_EQ(Find(rpgIII, ParsedEntryKind::File, "CUSTMAST")->KeywordList(),
        QList<ParsedKeyword>{ParsedKeyword(QStringLiteral("RENAME"), {QStringLiteral("CUSREC")})});
    EXPECT_FALSE(Find(rpgIII, ParsedEntryKind::ExternalStructure, "NEVER")) << "RPG III has no D specifications";
}

TEST(RpgSourceParser, ColumnSixDecidesOutsideFreeBlocks)
{
    // Only the second declaration is lost: its column 6 holds '-' as in the first, but the block
    // has ended by then. The third has a blank in column 6 and is read as free form without a
    // block. In the last, columns 7-16 hold "    dcl-f ", which is trimmed and put in upper case
    // to give DCL-F.
    const QStringList lines = {
        QStringLiteral("      /free"),
        QStringLiteral("  dcl-f inblock;"), // column 6 is '-': read only inside a block
        QStringLiteral("      /end-free"),
        QStringLiteral("  dcl-f outside;"),
        QStringLiteral("           dcl-f blank6;"),
        QStringLiteral("     F    dcl-f fixed6;"),
    };
    QStringList names;
    for (const ParsedSpecEntry& e : RpgSourceParser().Parse(lines, SourceLanguage::IleRpg))
        names << e.Name();
    // Column 6 F outside the block is a file specification named by columns 7-16.
    EXPECT_EQ(names, (QStringList{QStringLiteral("INBLOCK"), QStringLiteral("BLANK6"), QStringLiteral("DCL-F")}));
}

TEST(RpgSourceParser, CopyDirectivesAndDuplicates)
{
    // Five lines give three entries. The second /COPY repeats MYMBR and is dropped although it
    // names no library, so the first entry keeps its location. A /COPY without an operand gives
    // nothing. OTHER appears twice because duplicates are judged within one kind: it is a copy
    // member and also a called program.
    const QStringList lines = {
        QStringLiteral("      /COPY MYLIB/QRPGLESRC,MYMBR"),
        QStringLiteral("      /COPY MYMBR // the same member again"),
        QStringLiteral("      /INCLUDE OTHER"),
        QStringLiteral("      /COPY"),
        QStringLiteral("     C                   CALL      'OTHER'"),
    };
    const QList<ParsedSpecEntry> entries = RpgSourceParser().Parse(lines, SourceLanguage::IleRpg);
    // Stops the test here on a wrong count, since the lines below index the list directly.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(Describe(entries[0]), QStringLiteral("  1 CopyMember MYMBR at=MYLIB/QRPGLESRC(MYMBR)"));
    EXPECT_EQ(Describe(entries[1]), QStringLiteral("  3 CopyMember OTHER at=/(OTHER)"));
    EXPECT_EQ(Describe(entries[2]), QStringLiteral("  5 CalledProgram OTHER"));
}

TEST(RpgSourceParser, RpgIIHasNoColumnsToReadAndFails)
{
    // The value 9 is labelled like Unknown by the detector, yet the parser refuses it, while
    // Unknown itself is accepted below.
    for (SourceLanguage language : {SourceLanguage::RpgII, SourceLanguage(9)}) {
        try {
            // FAIL returns from the test and throws nothing, so the handler below cannot swallow
            // it.
            RpgSourceParser().Parse({QStringLiteral("     FCUSTMAST IP  F  80            DISK")}, language);
            FAIL() << "no failure";
        } catch (const SourceParseException& e) {
            EXPECT_EQ(e.Message().Key(), QStringLiteral("SourceParse.LanguageNotSupported"));
            // The language travels as a nested message, not as finished text, so it can still be
            // put into words when the whole message is shown. Taking it with value(0) turns a
            // missing argument into a failed comparison.
            EXPECT_EQ(e.Message().Arguments().value(0).value<platform::LocalizedMessage>(),
                SourceLanguageDetector::LanguageName(language));
            // The general conversion must hand back the exception's own message unchanged.
            EXPECT_EQ(ExceptionMessages::ToMessage(e), e.Message());
        }
    }
    EXPECT_FALSE(RpgSourceParser::SupportsLanguage(SourceLanguage::RpgII));
    EXPECT_TRUE(RpgSourceParser::SupportsLanguage(SourceLanguage::Unknown));
    // The exception refuses to be built without a message, so a handler can count on having one to
    // show.
    EXPECT_THROW(SourceParseException(platform::LocalizedMessage::Empty()), platform::ArgumentError);
}
