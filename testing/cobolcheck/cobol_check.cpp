/*
 * Prepares ILE COBOL members for a syntax check with cobc and collects the errors it reports. The
 * copybook functions turn field shapes into fixed-form lines, WriteCopybook stores them under a
 * folder that can then be given to Check, and RewriteForGnuCobol replaces phrases of the host's
 * dialect. The rewriting keeps the number of lines, so the line numbers in Check's errors and in
 * the touched map, both counted from 1, also fit the original member. ReservedNamesDefined needs
 * no compiler: it compares the names a member defines with a word list read from a file.
 */
#include "testing/cobolcheck/cobol_check.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace cobolcheck {
namespace {

// A syntax check of a member of some hundred lines takes well under a second.
constexpr int CompilerTimeoutMs = 60000;
const QString Compiler = QStringLiteral("cobc");

// The length counts all digits, decimals included: length 5 with 2 decimals gives S9(3)V9(2), and
// length 2 with 2 decimals gives SV9(2), as a repeat count of zero is not allowed. A character
// field of length 0 becomes X(1).
QString Picture(int length, int decimals, bool numeric)
{
    if (!numeric)
        return QStringLiteral("PIC X(%1)").arg(std::max(length, 1));
    const int integer = length - decimals;
    QString picture = QStringLiteral("PIC S");
    if (integer > 0)
        picture += QStringLiteral("9(%1)").arg(integer);
    if (decimals > 0)
        picture += QStringLiteral("V9(%1)").arg(decimals);
    return picture;
}

// Places the level number at column 12 for level 5 and at column 16 for others, and ends the entry
// with its period. Item(6, "K1", "PIC X(4)") gives 15 blanks and then "06  K1 PIC X(4)."
QString Item(int level, const QString& name, const QString& rest = {})
{
    const int column = level == 5 ? 12 : 16;
    QString line = QString(column - 1, u' ') + QStringLiteral("%1  %2").arg(level, 2, 10, QChar(u'0')).arg(name);
    if (!rest.isEmpty())
        line += u' ' + rest;
    return line + u'.';
}

struct DeviceField {
    Field shape;
    QChar usage;
};

struct Format {
    QString name;
    bool subfile = false;
    QList<DeviceField> fields;
};

// Compares whole words, so SFLCTL does not pass for SFL.
bool HasKeyword(const QString& keywords, const QString& keyword)
{
    static const QRegularExpression words(QStringLiteral("[A-Z0-9]+"));
    auto it = words.globalMatch(keywords);
    while (it.hasNext()) {
        if (it.next().captured() == keyword)
            return true;
    }
    return false;
}

Field ShapeOf(const ddslint::Statement& s, const ddslint::ReferenceResolver& reference)
{
    const ddslint::FieldShape shape = ddslint::FieldShapeOf(s, reference);
    return {s.name, shape.length, shape.decimals, shape.numeric};
}

// The characters a group takes up: one per digit or letter, as the S of a picture adds no position
// of its own. The minimum of 1 has to agree with the one in Picture.
int Size(const QList<DeviceField>& fields)
{
    int size = 0;
    for (const DeviceField& f : fields)
        size += std::max(f.shape.length, 1);
    return size;
}

// Lays one more view over the storage of the redefined item. A group without fields gets a
// one-character FILLER, because an entry with neither a picture nor subordinate items is not
// valid.
void AddGroup(QStringList& lines, const QString& name, const QString& redefined, const QList<DeviceField>& fields)
{
    lines.append(Item(5, name, QStringLiteral("REDEFINES ") + redefined));
    if (fields.isEmpty())
        lines.append(Item(6, QStringLiteral("FILLER"), QStringLiteral("PIC X(1)")));
    for (const DeviceField& f : fields)
        lines.append(Item(6, f.shape.name, Picture(f.shape.length, f.shape.decimals, f.shape.numeric)));
}

// Lines from `first` up to the one that ends the sentence.
void TouchSentence(const QStringList& lines, int first, const QString& rule, QMap<int, QString>& touched)
{
    // The first line is touched in any case, and without a closing period the marking runs to the
    // end of the member. The keys are line numbers from 1, the index is from 0.
    for (int i = first; i < lines.size(); ++i) {
        touched.insert(i + 1, rule);
        if (lines[i].trimmed().endsWith(u'.'))
            break;
    }
}

} // namespace

QStringList DatabaseCopybook(const QString& format, const QList<Field>& fields)
{
    QStringList lines = {Item(5, format)};
    for (const Field& f : fields)
        lines.append(Item(6, f.name, Picture(f.length, f.decimals, f.numeric)));
    return lines;
}

// Returns one record item followed by the views of each format that redefine it: an -I group and
// an -O group for a display file, only -O for a printer file.
QStringList DeviceCopybook(
    const QString& file, const QStringList& dds, const ddslint::ReferenceResolver& reference, bool printer)
{
    QList<Format> formats;
    for (const ddslint::Statement& s : ddslint::ParseStatements(dds)) {
        if (s.type == u'R') {
            formats.append({s.name, HasKeyword(s.keywords, QStringLiteral("SFL")), {}});
        } else if (!s.name.isEmpty() && !formats.isEmpty()) {
            // A blank usage means output in a printer file and both directions in a display file.
            const QChar usage = s.usage == u' ' ? (printer ? u'O' : u'B') : s.usage;
            formats.last().fields.append({ShapeOf(s, reference), usage});
        }
    }
    const QString record = file + QStringLiteral("-RECORD");
    QList<QPair<QString, QList<DeviceField>>> groups;
    int size = 1;
    for (const Format& format : formats) {
        QList<DeviceField> input;
        QList<DeviceField> output;
        for (const DeviceField& f : format.fields) {
            // B and H fields go into both groups. An output field is normally only in -O, but in a
            // subfile format it is in -I as well, since reading a subfile record hands it back. A
            // usage other than B, I, O or H goes into neither group.
            const bool in
                = f.usage == u'B' || f.usage == u'I' || f.usage == u'H' || (format.subfile && f.usage == u'O');
            const bool out = f.usage == u'B' || f.usage == u'O' || f.usage == u'H';
            if (in)
                input.append(f);
            if (out)
                output.append(f);
        }
        if (!printer)
            groups.append({format.name + QStringLiteral("-I"), input});
        groups.append({format.name + QStringLiteral("-O"), output});
        // The record must hold the largest group: with a B field of 5 and an O field of 3 in a
        // plain display format, input takes 5, output 8, and the record becomes X(8). Starting
        // from 1 leaves room for the FILLER of an empty group.
        size = std::max({size, Size(input), Size(output)});
    }
    // Has to come first, as REDEFINES can only name an item that is already defined.
    QStringList lines = {Item(5, record, QStringLiteral("PIC X(%1)").arg(size))};
    for (const auto& [name, fields] : groups)
        AddGroup(lines, name, record, fields);
    return lines;
}

bool WriteCopybook(const QString& folder, const QString& file, const QStringList& lines)
{
    QDir dir(folder);
    // Each file has a subfolder of its own because the copybook's name is the same for all of
    // them. A folder that already exists is fine, and an earlier copybook in it is replaced.
    if (!dir.mkpath(file))
        return false;
    QFile copybook(dir.filePath(file + QStringLiteral("/DDS-ALL-FORMATS.cpy")));
    if (!copybook.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    copybook.write((lines.join(u'\n') + u'\n').toLatin1());
    return copybook.error() == QFileDevice::NoError;
}

// Returns a changed copy of the member along with the rule that touched each line. recordKey is
// the name put in place of EXTERNALLY-DESCRIBED-KEY.
Rewritten RewriteForGnuCobol(const QStringList& member, const QString& recordKey)
{
    // One rule per ILE phrase. A line rule changes its line in place; the subfile rules change
    // what statement the compiler reads, so they touch the rest of the sentence.
    static const QRegularExpression transaction(QStringLiteral("ORGANIZATION IS TRANSACTION"));
    // Anchored at both ends, like the next pattern, because a match empties the whole line; a
    // clause that shares its line with other code must not match.
    static const QRegularExpression formatClause(QStringLiteral("^\\s*FORMAT IS \"[^\"]*\"\\s*$"));
    static const QRegularExpression indicatorsClause(QStringLiteral("^\\s*INDICATORS ARE \\S+\\s*$"));
    static const QRegularExpression subfileRead(QStringLiteral("READ SUBFILE (\\S+) NEXT MODIFIED RECORD"));
    // The group holds RE or nothing, so the replacement turns REWRITE SUBFILE into REWRITE and
    // WRITE SUBFILE into WRITE.
    static const QRegularExpression subfileWrite(QStringLiteral("\\b(RE)?WRITE SUBFILE "));
    static const QRegularExpression describedKey(QStringLiteral("EXTERNALLY-DESCRIBED-KEY"));
    static const QRegularExpression indicatorClause(QStringLiteral("\\s+INDICATOR\\s+\\d+"));

    Rewritten out{member, {}};
    for (int i = 0; i < out.lines.size(); ++i) {
        QString& line = out.lines[i];
        // Index 6 is column 7, where an asterisk marks a comment; its text may mention a phrase
        // without being code.
        if (line.size() > 6 && line[6] == u'*')
            continue;
        const int number = i + 1;
        // At most one rule applies to a line, the first that matches in this order.
        if (line.contains(transaction)) {
            line.replace(transaction, QStringLiteral("ORGANIZATION IS RELATIVE"));
            out.touched.insert(number, QStringLiteral("transaction-file"));
        } else if (line.contains(formatClause)) {
            // The line is emptied, not removed, so that the lines after it keep their numbers.
            line.clear();
            out.touched.insert(number, QStringLiteral("format-clause"));
        } else if (line.contains(indicatorsClause)) {
            line.clear();
            out.touched.insert(number, QStringLiteral("indicators-clause"));
        } else if (line.contains(subfileRead)) {
            // READ SUBFILE DSP NEXT MODIFIED RECORD becomes READ DSP NEXT RECORD.
            line.replace(subfileRead, QStringLiteral("READ \\1 NEXT RECORD"));
            TouchSentence(member, i, QStringLiteral("subfile-read"), out.touched);
        } else if (line.contains(subfileWrite)) {
            line.replace(subfileWrite, QStringLiteral("\\1WRITE "));
            TouchSentence(member, i, QStringLiteral("subfile-write"), out.touched);
        } else if (line.contains(describedKey)) {
            line.replace(describedKey, recordKey);
            out.touched.insert(number, QStringLiteral("externally-described-key"));
        } else if (line.contains(indicatorClause)) {
            // The pattern includes the blanks before the word, so a period after the number moves
            // up to the preceding text.
            line.replace(indicatorClause, QString());
            out.touched.insert(number, QStringLiteral("indicator-clause"));
        }
    }
    return out;
}

// Values for the dialect argument of Check, which passes it to cobc as -std=.
QStringList ReservingDialects()
{
    return {QStringLiteral("ibm"), QStringLiteral("mvs"), QStringLiteral("mf")};
}

const QStringList& HostReservedWords()
{
    // Read once, on the first call, and kept for the life of the process. If the file cannot be
    // opened the list stays empty, and ReservedNamesDefined then finds nothing in any member.
    static const QStringList words = [] {
        QStringList list;
        QFile file(QStringLiteral(COBOLCHECK_RESERVED_WORDS));
        if (!file.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString word = QString::fromLatin1(line).trimmed();
            // Blank lines and lines starting with # are no words. Upper case is needed because the
            // member's code is compared in upper case.
            if (!word.isEmpty() && !word.startsWith(u'#'))
                list.append(word.toUpper());
        }
        return list;
    }();
    return words;
}

// Each reserved name is reported once, in the order of its first definition.
QStringList ReservedNamesDefined(const QStringList& member)
{
    // Fixed form: columns 8 to 72, a '*' or '/' in column 7 a comment. A name is defined by a
    // level number (01-49, 66, 77, 88) before it, by SELECT or FD, or by standing alone in
    // area A of the procedure division as a paragraph or a section.
    static const QRegularExpression level(QStringLiteral("^\\s*(0?[1-9]|[1-4][0-9]|66|77|88)\\s+([A-Z0-9][A-Z0-9-]*)"));
    static const QRegularExpression file(QStringLiteral("^\\s*(?:SELECT|FD|SD)\\s+([A-Z0-9][A-Z0-9-]*)"));
    static const QRegularExpression paragraph(QStringLiteral("^([A-Z0-9][A-Z0-9-]*)(?:\\s+SECTION)?\\s*\\.\\s*$"));
    QStringList found;
    // Once set it stays set. It keeps numbers at the start of a statement from being read as
    // levels, and data division lines from being read as paragraphs.
    bool procedure = false;
    for (const QString& line : member) {
        if (line.size() < 8 || line[6] == u'*' || line[6] == u'/')
            continue;
        // Drops the sequence area and what stands past column 72, so neither can be part of a
        // name.
        const QString code = line.mid(7, 65).toUpper();
        if (code.contains(QLatin1String("PROCEDURE DIVISION")))
            procedure = true;
        QString name;
        // File entries are tried first and count in every division. "05  STATUS PIC X." defines
        // STATUS before the procedure division; after it, a paragraph must start exactly in column
        // 8, the first character of code.
        if (const auto m = file.match(code); m.hasMatch())
            name = m.captured(1);
        else if (const auto l = level.match(code); !procedure && l.hasMatch())
            name = l.captured(2);
        else if (const auto p = paragraph.match(code); procedure && !code.startsWith(u' ') && p.hasMatch())
            name = p.captured(1);
        if (!name.isEmpty() && HostReservedWords().contains(name) && !found.contains(name))
            found.append(name);
    }
    return found;
}

Result Check(const QStringList& member, const QString& copybookFolder, const QString& dialect)
{
    Result result;
    QTemporaryDir folder;
    if (!folder.isValid())
        return result;
    const QString source = folder.filePath(QStringLiteral("member.cbl"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        return result;
    file.write((member.join(u'\n') + u'\n').toLatin1());
    // Closing writes out what is still buffered; cobc opens the file by its path and would
    // otherwise miss the end of it.
    file.close();

    QProcess cobc;
    // cobc reports on standard error; merging lets the one read below get its messages too.
    cobc.setProcessChannelMode(QProcess::MergedChannels);
    cobc.start(Compiler,
        {QStringLiteral("-fsyntax-only"), QStringLiteral("-std=") + dialect, QStringLiteral("-I"), copybookFolder,
            source});
    // False after a timeout and also when cobc could not be started. The result then keeps ran
    // unset, which tells this apart from a member with errors.
    if (!cobc.waitForFinished(CompilerTimeoutMs) || cobc.exitStatus() != QProcess::NormalExit) {
        cobc.kill();
        cobc.waitForFinished(CompilerTimeoutMs);
        return result;
    }
    result.ran = true;
    result.exitCode = cobc.exitCode();
    result.output = QString::fromLocal8Bit(cobc.readAll());
    // Takes ".../member.cbl:12: error: text" apart into 12 and "text". Warnings and errors located
    // in a copybook do not match and are found only in output.
    static const QRegularExpression error(
        QStringLiteral("^[^:\\n]*member\\.cbl:(\\d+): error: (.*)$"), QRegularExpression::MultilineOption);
    auto it = error.globalMatch(result.output);
    while (it.hasNext()) {
        const auto match = it.next();
        result.errors.append({match.captured(1).toInt(), match.captured(2)});
    }
    return result;
}

bool Available()
{
    QProcess cobc;
    cobc.start(Compiler, {QStringLiteral("--version")});
    // The wait comes first because the exit status and code mean something only once cobc has
    // ended.
    return cobc.waitForFinished(CompilerTimeoutMs) && cobc.exitStatus() == QProcess::NormalExit && cobc.exitCode() == 0;
}

} // namespace cobolcheck
