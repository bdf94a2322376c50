/*
 * Turns the bytes of a source file into an analysis request: DecodeLines makes lines of them,
 * FromFile names and classifies the member, ReferencedNames lists the objects it mentions,
 * MissingReferences those not loaded yet, and BuildRequest packs the member and its related
 * members together. Classify judges by content first and turns to the file name only where the
 * content leaves doubt. The rules draw their keywords from one table, built on first use and not
 * changed afterwards. Column positions count in these rules, so leading blanks have to survive
 * from decoding on.
 */
#include "loupe/analysis/source_member_workflow.h"

#include "loupe/analysis/cobol_member_types.h"
#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/object_name_list_parser.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_selection_checks.h"
#include "loupe/analysis/source_text.h"

#include "platform/text.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace loupe {

using source_text::TrimEnd;
using source_text::TrimStart;

namespace {

bool IsCommentColumn(const QString& line)
{
    return FixedColumnText::CharAt(line, 7) == u'*';
}

const SourceMarkers& M()
{
    return SourceMemberWorkflow::Markers();
}

bool AnyLineHasMarker(const QStringList& lines, const QStringList& markers)
{
    for (const QString& line : lines) {
        for (const QString& marker : markers) {
            if (SourceMemberWorkflow::ContainsMarker(line, marker))
                return true;
        }
    }
    return false;
}

// The file name's parts, upper-cased, split at full stops, underscores, hyphens and blanks.
QStringList FileNameParts(const QString& path)
{
    QStringList parts;
    QString current;
    for (QChar c : platform::ToUpperInvariant(QFileInfo(path).fileName())) {
        if (c == u'.' || c == u'_' || c == u'-' || c == u' ') {
            if (!current.isEmpty())
                parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

bool IsDigits(const QString& text)
{
    // Empty counts as no number, which DdsKind relies on: blank location columns trim to an empty
    // text and must not pass for a row.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString ClFirstWord(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(M().ClCommentOpener))
        return QString();
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed[end] != u' ' && trimmed[end] != u'\t' && trimmed[end] != u'(')
        ++end;
    return platform::ToUpperInvariant(trimmed.left(end));
}

// The order matters. Printer files can hold a line number in columns 39-41 just as display files
// do, so their keywords are looked for before the columns; otherwise such a report would be taken
// for a screen. Physical files have no keyword of their own here and are what remains.
SourceMemberKind DdsKind(const QStringList& codeLines)
{
    if (AnyLineHasMarker(codeLines, M().LogicalFile))
        return SourceMemberKind::LogicalFile;
    if (AnyLineHasMarker(codeLines, M().PrinterFile))
        return SourceMemberKind::PrinterFile;
    for (const QString& line : codeLines) {
        if (!IsCommentColumn(line) && IsDigits(FixedColumnText::Columns(line, 39, 41).trimmed()))
            return SourceMemberKind::DisplayFile;
    }
    if (AnyLineHasMarker(codeLines, M().DisplayFile))
        return SourceMemberKind::DisplayFile;
    return SourceMemberKind::PhysicalFile;
}

// Needs at least one line, since it reads the first; Classify returns early when there is none.
// The letter test is loose: CREATE TABLE from column 1 has its second E in column 6 and passes,
// which is why Classify still separates SQL from RPG afterwards.
bool IsRpgLike(const QStringList& codeLines)
{
    if (TrimStart(codeLines.first()).startsWith(QLatin1String("**FREE"), Qt::CaseInsensitive))
        return true;
    static const QString specificationLetters = QStringLiteral("CDEFHILOP");
    for (const QString& line : codeLines) {
        if (specificationLetters.contains(FixedColumnText::CharAt(line, 6)) && !IsCommentColumn(line))
            return true;
    }
    return AnyLineHasMarker(codeLines, M().Rpg);
}

// Free-form RPG: **FREE on the first line, a dcl- declaration, or an RPG ILE extension over
// code with no fixed-form specification. It has none of the fixed-form lines the SQL rule
// below looks for, so it is told apart first.
bool IsFreeFormRpg(const QStringList& nameParts, const QStringList& codeLines)
{
    if (TrimStart(codeLines.first()).startsWith(QLatin1String("**FREE"), Qt::CaseInsensitive))
        return true;
    if (AnyLineHasMarker(codeLines, M().FreeFormRpg))
        return true;
    if (nameParts.isEmpty() || !M().FreeFormRpgExtensions.contains(nameParts.last()))
        return false;
    static const QString specificationLetters = QStringLiteral("CDEFHILOP");
    for (const QString& line : codeLines) {
        if (specificationLetters.contains(FixedColumnText::CharAt(line, 6)) && !IsCommentColumn(line))
            return false;
    }
    return true;
}

bool HasRpgLine(const QStringList& codeLines)
{
    // C is the only letter accepted here, a narrower test than in IsRpgLike: a fixed-form
    // candidate without a calculation line or one of the markers is taken for SQL.
    for (const QString& line : codeLines) {
        if (IsCommentColumn(line))
            continue;
        if (FixedColumnText::CharAt(line, 6) == u'C')
            return true;
        for (const QString& marker : M().RpgLines) {
            if (SourceMemberWorkflow::ContainsMarker(line, marker))
                return true;
        }
    }
    return false;
}

// The text of a parameter after the keyword's first occurrence, up to its closing parenthesis;
// of a qualified value, the object after the last slash.
QString ParameterValue(const QString& line, const QString& keyword)
{
    // The search is case-sensitive, so ClReferences upper-cases the line first. From CALL
    // PGM(MYLIB/ORD100) PARM(&A) the value is cut to MYLIB/ORD100 at the parenthesis and then to
    // ORD100 at the slash. Without a closing parenthesis the rest of the line is the value.
    const qsizetype at = line.indexOf(keyword);
    if (at < 0)
        return QString();
    QString value = line.mid(at + keyword.size());
    const qsizetype close = value.indexOf(u')');
    if (close >= 0)
        value.truncate(close);
    value = value.trimmed();
    const qsizetype slash = value.lastIndexOf(u'/');
    if (slash >= 0)
        value = value.mid(slash + 1).trimmed();
    return value;
}

} // namespace

// ---- SourceMarkers --------------------------------------------------------------------------

const SourceMarkers& SourceMemberWorkflow::Markers()
{
    static const SourceMarkers markers = [] {
        const auto list = [](std::initializer_list<const char*> texts) {
            QStringList l;
            for (const char* t : texts)
                l.append(QString::fromLatin1(t));
            return l;
        };
        SourceMarkers m;
        // DDS keywords of logical, printer and display files (IBM DDS Reference).
        m.LogicalFile = list({"PFILE(", "JFILE("});
        m.PrinterFile = list({"SPACEA(", "SPACEB(", "SKIPA(", "SKIPB(", "PAGNBR", "ENDPAGE"});
        m.DisplayFile = list({"DSPSIZ(", "SFLCTL(", "SFLEND", "SFLPAG(", "SFLSIZ(", "OVERLAY", "SFLDSP", "ERRMSG("});
        m.Cobol = list({"IDENTIFICATION DIVISION", "PROGRAM-ID", "PROCEDURE DIVISION", "WORKING-STORAGE SECTION",
            "DATA DIVISION"});
        m.ClProgramWords = list({"PGM", "ENDPGM"});
        // The blanks at the end of DCLF, CHGVAR and others are part of the marker: markers match
        // anywhere in a line, and the blank keeps a longer word from matching.
        m.ClCommands
            = list({"SNDPGMMSG", "DCLF ", "CHGVAR ", "MONMSG ", "RTVDTAARA", "CHGDTAARA", "OVRDBF ", "SBMJOB"});
        m.Rpg = list({"CTL-OPT", "DCL-DS", "DCL-PR", "EXTPGM(", "EXTPROC", "/END-FREE"});
        m.RpgLines = list({"/END-FREE", "DCL-DS", "DCL-F", "CTL-OPT"});
        m.SqlNames = list({"SQL", "DDLS", "QSQLSRC", "PLSQL"});
        m.FreeFormRpg = list({"DCL-"});
        m.FreeFormRpgExtensions = list({"RPGLE", "SQLRPGLE"});
        // The names are taken by position: 0 and 1 stand for RPG here, 2 for DDS and 3 for CL, and
        // UsualSourceFile uses 4 for COBOL and 5 for SQL. A change to that list's order shifts
        // both places.
        const QStringList& files = ObjectNameRules::SourceFileNames();
        m.FileNames = {
            {QStringLiteral("RPGLE"), SourceMemberKind::Rpg},
            {QStringLiteral("RPG38"), SourceMemberKind::Rpg},
            {QStringLiteral("RPG36"), SourceMemberKind::Rpg},
            {QStringLiteral("SQLRPGLE"), SourceMemberKind::Rpg},
            {QStringLiteral("RPG"), SourceMemberKind::Rpg},
            {files[1], SourceMemberKind::Rpg},
            {files[0], SourceMemberKind::Rpg},
            {QString(CobolMemberTypes::ModernSourceType), SourceMemberKind::Cobol},
            {QStringLiteral("COBOL"), SourceMemberKind::Cobol},
            {QStringLiteral("SQLCBLLE"), SourceMemberKind::Cobol},
            {QString(CobolMemberTypes::ClassicSourceType), SourceMemberKind::Cobol},
            {QString(CobolMemberTypes::ClassicSourceFile), SourceMemberKind::Cobol},
            {QString(CobolMemberTypes::ModernSourceFile), SourceMemberKind::Cobol},
            {QStringLiteral("CLP"), SourceMemberKind::Cl},
            {QStringLiteral("CL"), SourceMemberKind::Cl},
            {QStringLiteral("CLLE"), SourceMemberKind::Cl},
            {files[3], SourceMemberKind::Cl},
            {QStringLiteral("DSPF"), SourceMemberKind::DisplayFile},
            {QStringLiteral("DDS"), SourceMemberKind::PhysicalFile},
            {QStringLiteral("PF"), SourceMemberKind::PhysicalFile},
            {files[2], SourceMemberKind::PhysicalFile},
            {QStringLiteral("LF"), SourceMemberKind::LogicalFile},
            {QStringLiteral("PRTF"), SourceMemberKind::PrinterFile},
            {QStringLiteral("SQL"), SourceMemberKind::Sql},
            {QStringLiteral("QSQLSRC"), SourceMemberKind::Sql},
            {QStringLiteral("DDLS"), SourceMemberKind::Sql},
        };
        m.CobolCall = QStringLiteral("CALL ");
        m.CobolAssign = QStringLiteral("ASSIGN TO ");
        m.CobolFormatCopy = QStringLiteral("COPY DDS");
        m.CobolCopyOf = QStringLiteral(" OF ");
        // CALL PGM( as typed, and PGM( after the blanks of the command prompt's aligned columns.
        m.ClParameters = list({"CALL PGM(", "FILE(", "      PGM(", "CALLPRC PRC(", "DTAARA("});
        m.ClCall = QStringLiteral("CALL ");
        m.ClProgramParameter = QStringLiteral("PGM");
        m.ClCommentOpener = QStringLiteral("/*");
        return m;
    }();
    return markers;
}

// ---- SourceMemberRef -------------------------------------------------------------------------

SourceMemberRef::SourceMemberRef(QString path, QString memberName, SourceMemberKind kind, QStringList lines)
    : m_path(std::move(path))
    , m_memberName(std::move(memberName))
    , m_kind(kind)
    , m_lines(std::move(lines))
{
}

QualifiedObjectName SourceMemberRef::QualifiedName() const
{
    return QualifiedObjectName::ForMember(m_memberName, QString());
}

QString SourceMemberRef::ToString() const
{
    return QStringLiteral("SourceMemberRef { Path = %1, MemberName = %2, Kind = %3, Lines = %4 }")
        .arg(m_path, m_memberName)
        .arg(qint32(m_kind))
        .arg(m_lines.size());
}

// ---- AnalysisTextTables ----------------------------------------------------------------------

const QList<SourceMemberKind>& AnalysisTextTables::MemberKinds()
{
    static const QList<SourceMemberKind> kinds = {
        SourceMemberKind::Rpg,
        SourceMemberKind::Cobol,
        SourceMemberKind::Cl,
        SourceMemberKind::DisplayFile,
        SourceMemberKind::PhysicalFile,
        SourceMemberKind::LogicalFile,
        SourceMemberKind::PrinterFile,
        SourceMemberKind::Sql,
        SourceMemberKind::Unknown,
    };
    return kinds;
}

QString AnalysisTextTables::KindLabel(SourceMemberKind kind)
{
    // BuildRequest sends this label along with each related member, so rewording it alters the
    // request too.
    switch (kind) {
    case SourceMemberKind::Rpg:
        return QStringLiteral("RPG programs");
    case SourceMemberKind::Cobol:
        return QStringLiteral("COBOL programs");
    case SourceMemberKind::Cl:
        return QStringLiteral("CL programs");
    case SourceMemberKind::DisplayFile:
        return QStringLiteral("Display file (DDS, screens)");
    case SourceMemberKind::PhysicalFile:
        return QStringLiteral("Physical file (DDS, table data)");
    case SourceMemberKind::LogicalFile:
        return QStringLiteral("Logical file (DDS, LF)");
    case SourceMemberKind::PrinterFile:
        return QStringLiteral("Printer file (DDS, printout)");
    case SourceMemberKind::Sql:
        return QStringLiteral("SQL script files");
    case SourceMemberKind::Unknown:
        break;
    }
    return QStringLiteral("Unknown kind of source");
}

QString AnalysisTextTables::KindHint(SourceMemberKind kind)
{
    switch (kind) {
    case SourceMemberKind::Rpg:
        return QStringLiteral("RPGLE, RPG");
    case SourceMemberKind::Cobol:
        return QStringLiteral("CBLLE, COBOL");
    case SourceMemberKind::Cl:
        return QStringLiteral("CLLE, CLP");
    case SourceMemberKind::DisplayFile:
        return QStringLiteral("DSPF (screens)");
    case SourceMemberKind::PhysicalFile:
        return QStringLiteral("PF (tables)");
    case SourceMemberKind::LogicalFile:
        return QStringLiteral("LF (key views)");
    case SourceMemberKind::PrinterFile:
        return QStringLiteral("PRTF (reports)");
    case SourceMemberKind::Sql:
        return QStringLiteral("SQL scripts");
    case SourceMemberKind::Unknown:
        break;
    }
    return QStringLiteral("Set it by hand");
}

AnalysisKind AnalysisTextTables::ToAnalysisKind(SourceMemberKind kind)
{
    // RPG, the DDS kinds, SQL and Unknown share the general analysis; only COBOL and CL have one
    // of their own.
    switch (kind) {
    case SourceMemberKind::Cobol:
        return AnalysisKind::Cobol;
    case SourceMemberKind::Cl:
        return AnalysisKind::Cl;
    default:
        return AnalysisKind::SourceMember;
    }
}

// ---- SourceMemberWorkflow --------------------------------------------------------------------

QStringList SourceMemberWorkflow::DecodeLines(const QByteArray& bytes)
{
    QByteArrayView body(bytes);
    // The flag below keeps a byte order mark as a character. Left in place, it would sit in column
    // 1 and push every column of the first line one to the right.
    if (body.size() >= 3 && body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    // Stateless: a sequence cut off at the end is an error, not input to wait for.
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    // decode converts lazily, so the result must be stored as a QString before hasError is asked;
    // with auto nothing would have been decoded by then.
    QString text = utf8.decode(body);
    // Latin-1 gives every byte a character and so cannot fail. A lone 0xE4 before an n is broken
    // UTF-8 and reads as a-umlaut here.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList lines = SourceSelectionChecks::SplitLines(text);
    // Only the right end is trimmed; leading blanks hold the columns in place.
    for (QString& line : lines)
        line = TrimEnd(line);
    return lines;
}

SourceMemberRef SourceMemberWorkflow::FromFile(const QString& path, const QStringList& lines)
{
    return SourceMemberRef(path, MemberNameFromPath(path), Classify(path, lines), lines);
}

QString SourceMemberWorkflow::MemberNameFromPath(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // Cuts at the first full stop, so ord100.sql.rpgle is member ORD100, while Classify still sees
    // SQL and RPGLE as parts of the name. A name that begins with a full stop gives an empty
    // member name.
    const qsizetype stop = name.indexOf(u'.');
    if (stop >= 0)
        name.truncate(stop);
    return platform::ToUpperInvariant(name.trimmed());
}

SourceMemberKind SourceMemberWorkflow::Classify(const QString& path, const QStringList& lines)
{
    QStringList codeLines;
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            codeLines.append(line);
    }
    if (codeLines.isEmpty())
        return SourceMemberKind::Unknown;

    qsizetype ddsLines = 0;
    for (const QString& line : codeLines) {
        if (FixedColumnText::CharAt(line, 6) == u'A')
            ++ddsLines;
    }
    // More than half of the non-blank lines must carry the A: 6 of 10 is DDS (12 > 10), 5 of 10 is
    // not. Doubling avoids the rounding of a division.
    if (ddsLines * 2 > codeLines.size())
        return DdsKind(codeLines);

    if (AnyLineHasMarker(codeLines, M().Cobol))
        return SourceMemberKind::Cobol;

    bool opensOrClosesProgram = false;
    for (const QString& line : codeLines) {
        if (M().ClProgramWords.contains(ClFirstWord(line)))
            opensOrClosesProgram = true;
    }
    // Both signs are needed: PGM or ENDPGM as a first word, and a typical command. With only one
    // of them the member goes on and can still be recognised by its file name.
    if (opensOrClosesProgram && AnyLineHasMarker(codeLines, M().ClCommands))
        return SourceMemberKind::Cl;

    const QStringList nameParts = FileNameParts(path);
    if (IsRpgLike(codeLines)) {
        if (IsFreeFormRpg(nameParts, codeLines))
            return SourceMemberKind::Rpg;
        bool sqlName = false;
        for (const QString& part : nameParts)
            sqlName = sqlName || M().SqlNames.contains(part);
        // An SQL name part outweighs RPG-looking lines. ORDERS.SQL with CREATE TABLE in column 1
        // is RPG-like by the E in column 6, is not free form, and ends here as SQL. The extension
        // SQLRPGLE is a different part and does not count as SQL.
        if (sqlName || !HasRpgLine(codeLines))
            return SourceMemberKind::Sql;
        return SourceMemberKind::Rpg;
    }

    // The earliest part that is in the table decides: DSPF_ORD.CL is a display file, as DSPF is
    // met before CL. Only members whose content matched no rule get here.
    for (const QString& part : nameParts) {
        for (const auto& [name, kind] : M().FileNames) {
            if (part == name)
                return kind;
        }
    }
    return SourceMemberKind::Unknown;
}

QStringList SourceMemberWorkflow::ReferencedNames(const SourceMemberRef& member)
{
    // The collectors return raw candidates, possibly repeated; the loop below normalises, checks
    // and thins them out for all kinds alike.
    QStringList candidates;
    switch (member.Kind()) {
    case SourceMemberKind::Cobol:
        candidates = CobolReferences(member.Lines());
        break;
    case SourceMemberKind::Cl:
        candidates = ClReferences(member.Lines());
        break;
    default:
        for (const ObjectNameEntry& entry : ObjectNameListParser::Parse(member.Lines(), member.QualifiedName()))
            candidates.append(entry.Name());
        break;
    }
    QStringList names;
    QSet<QString> seen;
    for (const QString& candidate : candidates) {
        const QString name = ObjectNameRules::Normalize(candidate);
        // Drops a member's mention of itself. Duplicates are judged after Normalize, and the list
        // keeps the order of first mention, which the set could not.
        if (!ObjectNameRules::IsValid(name) || SameName(name, member.MemberName()) || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }
    return names;
}

QStringList SourceMemberWorkflow::MissingReferences(const SourceMemberRef& member, const QList<SourceMemberRef>& loaded)
{
    QStringList missing;
    for (const QString& name : ReferencedNames(member)) {
        // Only names are compared, so a loaded member of any kind satisfies the reference.
        const bool found = std::any_of(
            loaded.begin(), loaded.end(), [&](const SourceMemberRef& m) { return SameName(m.MemberName(), name); });
        if (!found)
            missing.append(name);
    }
    return missing;
}

SourceAnalysisRequest SourceMemberWorkflow::BuildRequest(const SourceMemberRef& member,
    const QList<SourceMemberRef>& related, const QString& instructions, const QString& background, const QString& focus,
    const QString& constraints, const QStringList& remarks)
{
    QList<AnalysisSourceMember> relatedMembers;
    for (const SourceMemberRef& ref : related)
        relatedMembers.append(
            AnalysisSourceMember(ref.QualifiedName(), ref.Lines(), AnalysisTextTables::KindLabel(ref.Kind())));
    return SourceAnalysisRequest(member.QualifiedName(), RelatedTarget(member.MemberName(), member.Kind()),
        instructions, background, member.Lines(), focus, constraints, relatedMembers, remarks)
        .WithKind(AnalysisTextTables::ToAnalysisKind(member.Kind()));
}

QualifiedObjectName SourceMemberWorkflow::RelatedTarget(const QString& memberName, SourceMemberKind kind)
{
    const QString name = ObjectNameRules::Normalize(memberName);
    // The name is tested after Normalize; one that is still no valid object name gives way to the
    // placeholder member, so it never reaches the target.
    return QualifiedObjectName(ObjectNameRules::PlaceholderLibrary(), UsualSourceFile(kind),
        ObjectNameRules::IsValid(name) ? name : ObjectNameRules::PlaceholderMember(), QString());
}

QString SourceMemberWorkflow::UsualSourceFile(SourceMemberKind kind)
{
    const QStringList& files = ObjectNameRules::SourceFileNames();
    // Unknown shares the default with RPG. The four DDS kinds have one source file in common, so
    // the target does not tell a screen from a table.
    switch (kind) {
    case SourceMemberKind::Cobol:
        return files[4];
    case SourceMemberKind::Cl:
        return files[3];
    case SourceMemberKind::DisplayFile:
    case SourceMemberKind::PhysicalFile:
    case SourceMemberKind::LogicalFile:
    case SourceMemberKind::PrinterFile:
        return files[2];
    case SourceMemberKind::Sql:
        return files[5];
    default:
        return files[0];
    }
}

bool SourceMemberWorkflow::SameName(const QString& a, const QString& b)
{
    return platform::EqualsOrdinalIgnoreCase(a, b);
}

bool SourceMemberWorkflow::ContainsMarker(const QString& line, const QString& marker)
{
    if (IsCommentColumn(line))
        return false;
    // Finds the marker anywhere in the line, not only as a word: DCL- covers dcl-ds and Dcl-Pr
    // alike. Both sides are upper-cased, so callers may pass lines as they were typed.
    return platform::ToUpperInvariant(line).contains(platform::ToUpperInvariant(marker));
}

QString SourceMemberWorkflow::WordAfter(const QString& line, const QString& keyword)
{
    // Case counts here, so the collectors pass upper-cased lines. From ASSIGN TO DATABASE-ORDERS.
    // the word is DATABASE-ORDERS, since the hyphen is no separator. A single quote is one, which
    // makes the result empty for a name in such quotes.
    const qsizetype at = line.indexOf(keyword);
    if (at < 0)
        return QString();
    const QString rest = TrimStart(line.mid(at + keyword.size()));
    static const QString separators = QStringLiteral(" \t.,;()'");
    qsizetype end = 0;
    while (end < rest.size() && !separators.contains(rest[end]))
        ++end;
    return rest.left(end);
}

QStringList SourceMemberWorkflow::CobolReferences(const QStringList& lines)
{
    QStringList names;
    for (const QString& original : lines) {
        if (IsCommentColumn(original))
            continue;
        const QString line = platform::ToUpperInvariant(original);
        const qsizetype call = line.indexOf(M().CobolCall);
        if (call >= 0) {
            const QString rest = TrimStart(line.mid(call + M().CobolCall.size()));
            // Only a quoted name is a program known from the source; CALL with a data item settles
            // the name at run time and is passed over.
            if (!rest.isEmpty() && (rest[0] == u'\'' || rest[0] == u'"')) {
                const qsizetype close = rest.indexOf(rest[0], 1);
                // For 'ORD100' the closing quote is at 7 and the six characters from 1 are taken.
                // An empty literal closes at 1 and an unclosed one gives -1, and both add nothing.
                if (close > 1)
                    names.append(rest.mid(1, close - 1));
            }
        }
        const QStringList assigned = WordAfter(line, M().CobolAssign).split(u'-', Qt::SkipEmptyParts);
        // DATABASE-ORDERS splits into device and file, and the file is taken; a lone word such as
        // PRINTER names no file. Without ASSIGN TO the list is empty.
        if (assigned.size() >= 2)
            names.append(assigned[1]);
        if (line.contains(M().CobolFormatCopy)) {
            // COPY DDS-ALL-FORMATS OF ORDERS. gives ORDERS; OF must stand on the same line.
            const QString file = WordAfter(line, M().CobolCopyOf);
            if (!file.isEmpty())
                names.append(file);
        }
    }
    return names;
}

QStringList SourceMemberWorkflow::ClReferences(const QStringList& lines)
{
    QStringList names;
    for (const QString& original : lines) {
        const QString line = platform::ToUpperInvariant(original);
        if (TrimStart(line).startsWith(M().ClCommentOpener))
            continue;
        // Every keyword is tried on the line, so one line can yield several names, or the same
        // name twice, which ReferencedNames evens out.
        for (const QString& keyword : M().ClParameters) {
            const QString value = ParameterValue(line, keyword);
            if (!value.isEmpty())
                names.append(value);
        }
        // CALL ORD100 PARM(&A) gives ORD100, while CALL PGM(ORD100) stops at the parenthesis and
        // gives PGM. CALLPRC does not match, because the keyword ends in a blank.
        const QString called = WordAfter(line, M().ClCall);
        // CALL PGM(...) is read by the parameter keywords; a program whose name merely starts
        // with PGM is called positionally and stays.
        if (!called.isEmpty() && called != M().ClProgramParameter)
            names.append(called);
    }
    return names;
}

} // namespace loupe
