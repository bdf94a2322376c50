/*
 * Decides which RPG dialect a source member is written in and supplies the texts that name or
 * explain a dialect. Detect asks the **FREE marker, then the member type, and at last a count of
 * evidence in the lines, each step consulted only when the one before gave no answer. The device
 * words serve that count, which looks for them in the columns of both fixed layouts. No function
 * keeps state between calls; the function-local tables are filled once and then only read.
 */
#include "loupe/analysis/source_language_detector.h"

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/rpg_source_parser.h"

#include "platform/text.h"

namespace loupe {

SourceLanguage SourceLanguageDetector::Detect(const QString& memberType, const QStringList& lines)
{
    // **FREE has to be asked first: such a member can carry the type RPGLE too, and the type table
    // would then answer IleRpg, the fixed-form dialect.
    if (RpgSourceParser::IsFullyFree(lines))
        return SourceLanguage::IleRpgFree;
    const SourceLanguage byType = FromMemberType(memberType);
    if (byType != SourceLanguage::Unknown)
        return byType;
    return FromContent(lines);
}

SourceLanguage SourceLanguageDetector::FromMemberType(const QString& memberType)
{
    // SEU member types (IBM i Application Development ToolSet).
    static const std::pair<const char*, SourceLanguage> types[] = {
        {"RPG", SourceLanguage::RpgIII},
        {"RPG36", SourceLanguage::RpgII},
        {"RPT36", SourceLanguage::RpgII},
        {"RPG38", SourceLanguage::RpgIII},
        {"RPGLE", SourceLanguage::IleRpg},
        {"RPG400", SourceLanguage::RpgIII},
        {"SQLRPG", SourceLanguage::RpgIII},
        {"SQLRPGLE", SourceLanguage::IleRpg},
    };
    const QString type = platform::ToUpperInvariant(memberType.trimmed());
    // Whole names are compared, so RPG does not swallow RPGLE and the order of the table has no
    // effect.
    for (const auto& [name, language] : types) {
        if (type == QLatin1String(name))
            return language;
    }
    return SourceLanguage::Unknown;
}

SourceLanguage SourceLanguageDetector::FromContent(const QStringList& lines)
{
    int ile = 0;
    int rpgIII = 0;
    for (const QString& line : lines) {
        if (RpgSourceParser::IsSkippable(line, false))
            continue;
        const QChar specification = FixedColumnText::CharAt(line, 6);
        if (specification == u'D') {
            ++ile;
        } else if (line.trimmed().startsWith(QLatin1String("CTL-OPT"), Qt::CaseInsensitive)) {
            ++ile;
        } else if (specification == u'F') {
            // The two device fields overlap in columns 40-42, so each F line is tested in turn and
            // counts once at most. DISK written from column 40 shows up in 36-42 as DIS, which is
            // no device word, and only the second test, on 40-46, finds it. A line without a
            // device in either place counts for neither side.
            if (IsDeviceWord(FixedColumnText::Columns(line, 36, 42).trimmed()))
                ++ile;
            else if (IsDeviceWord(FixedColumnText::Columns(line, 40, 46).trimmed()))
                ++rpgIII;
        }
    }
    // Here 2 against 1 gives IleRpg. A tie such as 1 against 1 falls through to RpgIII, and only 0
    // against 0 reaches Unknown.
    if (ile > rpgIII)
        return SourceLanguage::IleRpg;
    if (rpgIII == 0)
        return SourceLanguage::Unknown;
    return SourceLanguage::RpgIII;
}

bool SourceLanguageDetector::HasFixedColumns(SourceLanguage language)
{
    // Unknown answers false as well as IleRpgFree, so a caller cannot take false to mean free
    // form.
    return language == SourceLanguage::RpgII || language == SourceLanguage::RpgIII
        || language == SourceLanguage::IleRpg;
}

QString SourceLanguageDetector::LanguageLabel(SourceLanguage language)
{
    // The switches over the dialect have no default, which lets a compiler warn about an
    // enumerator added without a case. Unknown and any out-of-range number leave the switch and
    // get the last return.
    switch (language) {
    case SourceLanguage::RpgII:
        return QStringLiteral("RPG II (System/36)");
    case SourceLanguage::RpgIII:
        return QStringLiteral("RPG III (RPG/400)");
    case SourceLanguage::IleRpg:
        return QStringLiteral("ILE RPG (RPG IV, fixed form)");
    case SourceLanguage::IleRpgFree:
        return QStringLiteral("ILE RPG (RPG IV, **FREE form)");
    case SourceLanguage::Unknown:
        break;
    }
    return QStringLiteral("Unknown source");
}

platform::LocalizedMessage SourceLanguageDetector::LanguageName(SourceLanguage language)
{
    // The result carries a key, not a display text. The key is the enumerator's name behind a
    // fixed prefix, so renaming one means renaming it wherever its translations are kept.
    switch (language) {
    case SourceLanguage::RpgII:
        return platform::LocalizedMessage::Create(QStringLiteral("SourceLanguage.RpgII"));
    case SourceLanguage::RpgIII:
        return platform::LocalizedMessage::Create(QStringLiteral("SourceLanguage.RpgIII"));
    case SourceLanguage::IleRpg:
        return platform::LocalizedMessage::Create(QStringLiteral("SourceLanguage.IleRpg"));
    case SourceLanguage::IleRpgFree:
        return platform::LocalizedMessage::Create(QStringLiteral("SourceLanguage.IleRpgFree"));
    case SourceLanguage::Unknown:
        break;
    }
    return platform::LocalizedMessage::Create(QStringLiteral("SourceLanguage.Unknown"));
}

QString SourceLanguageDetector::LanguageGuidance(SourceLanguage language)
{
    switch (language) {
    case SourceLanguage::RpgII:
        return QStringLiteral(
            "This member is System/36 RPG II. Every specification is fixed form: H, F, E, L, I, C and O lines, "
            "with indicators 01-99 conditioning the calculations and the cycle reading primary and secondary "
            "files. There are no named data structures, no sub-procedures and no free form. Judge it by the "
            "rules of the System/36 environment and say what a move to ILE RPG would change.");
    case SourceLanguage::RpgIII:
        return QStringLiteral(
            "This member is RPG III (RPG/400) in fixed form. File lines hold the file name in columns 7-14 and "
            "the device in 40-46; K continuation lines carry RENAME and SFILE options. Calculations hold the "
            "operation code in columns 28-32 between factor 1, factor 2 and the result field, conditioned by "
            "indicators. There are no D specifications and no free form; names have at most six characters. "
            "Watch for indicator misuse, the cycle, file operations without error indicators and PARM lists "
            "that differ.");
    case SourceLanguage::IleRpg:
        return QStringLiteral(
            "This member is ILE RPG (RPG IV) in fixed form, possibly with /FREE blocks. Read F, D, P and C "
            "specifications by their columns and free-form statements between /FREE and /END-FREE. Prefer the "
            "built-in functions and %ERROR to indicators.");
    case SourceLanguage::IleRpgFree:
        return QStringLiteral(
            "This member is fully free ILE RPG (**FREE): every line is free form and columns carry no meaning. "
            "Read DCL-F, DCL-DS, DCL-PR and DCL-PROC statements; check the data types, MONITOR/ON-ERROR and "
            "embedded SQL.");
    case SourceLanguage::Unknown:
        break;
    }
    return QStringLiteral(
        "The dialect of this member could not be decided. Read it as ILE RPG in fixed form where column 6 holds "
        "a specification letter and as free form elsewhere. If the source is not RPG at all, say so in your "
        "summary, name the language you find, and analyse it by the usual rules and conventions of that "
        "language on IBM i host systems.");
}

const QStringList& SourceLanguageDetector::DeviceWords()
{
    static const QStringList words = {
        QStringLiteral("DISK"),
        QStringLiteral("WORKSTN"),
        QStringLiteral("PRINTER"),
        QStringLiteral("SEQ"),
        QStringLiteral("SPECIAL"),
    };
    return words;
}

bool SourceLanguageDetector::IsDeviceWord(const QString& word)
{
    // An empty word matches none of the entries, so an F line with blank device columns adds
    // nothing to either count in FromContent.
    for (const QString& device : DeviceWords()) {
        if (platform::EqualsOrdinalIgnoreCase(device, word))
            return true;
    }
    return false;
}

} // namespace loupe
