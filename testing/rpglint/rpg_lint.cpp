/*
 * Turns the lines of an RPG program in one of three layouts into a common list of operations, then
 * checks that list, so the checks after parsing hardly depend on the layout. Parse picks the
 * parser for the form, and the parser fills a Program with operations, file lines, declared names
 * and the findings it made on the way. CheckProgram passes that Program to CheckBlocks, which adds
 * findings on nesting and subroutine calls to the same list. CheckNames parses again and compares
 * the names and indicators used with the data file and the display members, returning a list of
 * its own. A statement whose operation is not recognised is reported and left out of the list, so
 * the later checks do not see it.
 */
#include "testing/rpglint/rpg_lint.h"

#include "testing/ddslint/dds_lint.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace rpglint {
namespace {

// Applies to the two column layouts; ParseFree does not measure its lines.
constexpr int Width = 80;

// Columns from..to, blank-padded.
QString Columns(const QString& line, int from, int to)
{
    // Columns count from 1 and both ends are included, so 28..32 becomes mid(27, 5). A line that
    // ends early still gives a field of full width, which RightAligned and GoodFactor depend on
    // when they judge where text sits in its field.
    return line.mid(from - 1, to - from + 1).leftJustified(to - from + 1, u' ');
}

QChar At(const QString& line, int column)
{
    // A column past the end reads as a blank, so short lines need no length check at the call. The
    // column must be at least 1.
    return column <= line.size() ? line[column - 1] : QChar(u' ');
}

bool IsDigits(const QString& text)
{
    // Empty text is not a number. CheckNames relies on this when it cuts indicator pairs out of
    // text that may be shorter than three pairs.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

bool RightAligned(const QString& field)
{
    const QString digits = field.trimmed();
    // The number must touch the right edge of the field: '  5' passes, '5  ' fails because the
    // field does not end with '5', and '1 2' fails as not all digits. A blank field passes, since
    // a length is optional.
    return digits.isEmpty() || (field.endsWith(digits) && IsDigits(digits));
}

// What an operation needs in factor 1, factor 2 and the result: R required, - empty, ? either.
struct Needs {
    const char* code;
    char factor1;
    char factor2;
    char result;
};

// The older layout; xx stands for EQ, NE, LT, LE, GT and GE.
constexpr Needs OlderOperations[] = {
    {"ADD", '?', 'R', 'R'},
    {"SUB", '?', 'R', 'R'},
    {"Z-ADD", '-', 'R', 'R'},
    {"Z-SUB", '-', 'R', 'R'},
    {"MOVE", '-', 'R', 'R'},
    {"MOVEL", '-', 'R', 'R'},
    {"KLIST", 'R', '-', '-'},
    {"KFLD", '-', '-', 'R'},
    {"EXSR", '-', 'R', '-'},
    {"BEGSR", 'R', '-', '-'},
    {"ENDSR", '?', '-', '-'},
    {"CASxx", 'R', 'R', 'R'},
    {"END", '-', '?', '-'},
    {"IFxx", 'R', 'R', '-'},
    {"DOWxx", 'R', 'R', '-'},
    {"DOUxx", 'R', 'R', '-'},
    {"ANDxx", 'R', 'R', '-'},
    {"ORxx", 'R', 'R', '-'},
    {"ELSE", '-', '-', '-'},
    {"SETLL", 'R', 'R', '-'},
    {"READ", '-', 'R', '?'},
    {"READC", '-', 'R', '-'},
    {"CHAIN", 'R', 'R', '?'},
    {"WRITE", '-', 'R', '?'},
    {"UPDAT", '-', 'R', '?'},
    {"DELET", '?', 'R', '-'},
    {"EXFMT", '-', 'R', '-'},
    {"UNLCK", '-', 'R', '-'},
    {"SETON", '-', '-', '-'},
    {"SETOF", '-', '-', '-'},
};

// The wider layout; E marks the operations whose expression fills the extended factor 2.
struct WiderNeeds {
    const char* code;
    char factor1;
    char factor2;
    char result;
    // When true, ParseWider takes everything from column 36 on as the expression and leaves factor
    // 2, result and resulting indicators empty.
    bool expression;
};

// Expression operations carry '-' in all three places. Factor 2 and result are left empty for
// them, so in practice this only makes CheckNeeds report text found in factor 1.
constexpr WiderNeeds WiderOperations[] = {
    {"EVAL", '-', '-', '-', true},
    {"IF", '-', '-', '-', true},
    {"ELSEIF", '-', '-', '-', true},
    {"DOW", '-', '-', '-', true},
    {"DOU", '-', '-', '-', true},
    {"WHEN", '-', '-', '-', true},
    {"ELSE", '-', '-', '-', false},
    {"ENDIF", '-', '-', '-', false},
    {"ENDDO", '-', '-', '-', false},
    {"SELECT", '-', '-', '-', false},
    {"OTHER", '-', '-', '-', false},
    {"ENDSL", '-', '-', '-', false},
    {"END", '-', '-', '-', false},
    {"KLIST", 'R', '-', '-', false},
    {"KFLD", '-', '-', 'R', false},
    {"EXSR", '-', 'R', '-', false},
    {"BEGSR", 'R', '-', '-', false},
    {"ENDSR", '?', '-', '-', false},
    {"SETLL", 'R', 'R', '-', false},
    {"READ", '-', 'R', '?', false},
    {"READC", '-', 'R', '-', false},
    {"CHAIN", 'R', 'R', '?', false},
    {"WRITE", '-', 'R', '?', false},
    {"UPDATE", '-', 'R', '?', false},
    {"DELETE", '?', 'R', '-', false},
    {"EXFMT", '-', 'R', '-', false},
    {"UNLOCK", '-', 'R', '-', false},
    {"RETURN", '-', '-', '-', false},
};

// Statements of the free form, by their first word.
const QSet<QString>& FreeOperations()
{
    // Built once and returned by reference. ParseFree tries a first word that is not listed here
    // as the start of an assignment, and reports it only if that fails too.
    static const QSet<QString> operations = {QStringLiteral("CTL-OPT"), QStringLiteral("DCL-F"),
        QStringLiteral("DCL-S"), QStringLiteral("DCL-C"), QStringLiteral("BEGSR"), QStringLiteral("ENDSR"),
        QStringLiteral("EXSR"), QStringLiteral("DOW"), QStringLiteral("DOU"), QStringLiteral("ENDDO"),
        QStringLiteral("IF"), QStringLiteral("ELSEIF"), QStringLiteral("ELSE"), QStringLiteral("ENDIF"),
        QStringLiteral("SELECT"), QStringLiteral("WHEN"), QStringLiteral("OTHER"), QStringLiteral("ENDSL"),
        QStringLiteral("CHAIN"), QStringLiteral("READ"), QStringLiteral("READC"), QStringLiteral("SETLL"),
        QStringLiteral("WRITE"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("UNLOCK"),
        QStringLiteral("EXFMT"), QStringLiteral("RETURN"), QStringLiteral("LEAVE"), QStringLiteral("ITER")};
    return operations;
}

// Each entry is two letters long; FindOlder and CheckBlocks both count on that when they compare a
// code's size with its stem plus 2.
const QStringList Relations = {QStringLiteral("EQ"), QStringLiteral("NE"), QStringLiteral("LT"), QStringLiteral("LE"),
    QStringLiteral("GT"), QStringLiteral("GE")};

// The table entry of an older operation: CASEQ is CASxx.
const Needs* FindOlder(const QString& code)
{
    QString key = code;
    // IFEQ starts with IF, is 2 + 2 letters long and ends in a known relation, so it is looked up
    // as IFxx. A plain IF has no relation, keeps its own name and finds no entry. The comparison
    // is case-sensitive.
    for (const char* stem : {"CAS", "IF", "DOW", "DOU", "AND", "OR"}) {
        const QString s = QString::fromLatin1(stem);
        if (code.startsWith(s) && code.size() == s.size() + 2 && Relations.contains(code.mid(s.size())))
            key = s + QStringLiteral("xx");
    }
    for (const Needs& needs : OlderOperations) {
        if (key == QLatin1String(needs.code))
            return &needs;
    }
    // Null tells ParseOlder to report the operation and drop the line.
    return nullptr;
}

const WiderNeeds* FindWider(const QString& code)
{
    QString base = code;
    // An extender in parentheses is cut off for the lookup, so EVAL(H) finds EVAL. A code that
    // begins with a parenthesis is left whole and finds nothing.
    if (const qsizetype paren = base.indexOf(u'('); paren > 0)
        base = base.left(paren);
    for (const WiderNeeds& needs : WiderOperations) {
        if (base == QLatin1String(needs.code))
            return &needs;
    }
    return nullptr;
}

// One operation of a program, whatever its form.
struct Op {
    // Counted from 1, as it is printed in findings.
    int line = 0;
    QString code; // upper case
    QString factor1;
    // In free form this is the last word of the statement, which for CHAIN, READ or EXSR is the
    // file, record or subroutine. Conditions and the declarations of files and fields leave it
    // empty.
    QString factor2;
    QString result;
    QString expression; // extended factor 2, or the rest of a free-form statement
    // Up to three pairs of two columns with their blanks kept, so that the pair k starts at offset
    // 2 * k.
    QString resulting;
    // Stays 0 when the length columns are blank. ParseOlder declares the result field when this is
    // above 0.
    int length = 0;   // a result field defined here
    // Kept up to date by ParseWider only; the other two parsers leave it at 0.
    int lastLine = 0; // where a continued expression ends
};

struct FileSpec {
    int line = 0;
    QString name;
    // This and the record number stay empty for a file without a subfile, and CheckNames then
    // skips both.
    QString subfileRecord;
    QString subfileNumber;
};

struct Program {
    QList<Op> ops;
    QList<FileSpec> files;
    // Upper-cased on insertion, as the lookups expect. Key list names are added too, so a CHAIN by
    // a KLIST name counts as defined.
    QSet<QString> declared; // fields the program defines
    // Parser findings come first and those of CheckBlocks after them, so the whole list is not in
    // line order.
    QList<Finding> findings;
};

// A line of 0 stands for the program as a whole; CheckNames uses it for indicators, which belong
// to no single line.
void Report(QList<Finding>& findings, int line, const char* rule, const QString& detail)
{
    findings.append({line, QString::fromLatin1(rule), detail});
}

// A factor holds one name or literal: no blank outside apostrophes, apostrophes closed.
bool GoodFactor(const QString& factor)
{
    const QString text = factor.trimmed();
    // Blank passes here; whether the operation needs the factor is decided in CheckNeeds.
    if (text.isEmpty())
        return true;
    if (text.startsWith(u'\'')) {
        // The size test keeps a lone apostrophe from counting as both the opening and the closing
        // one. Blanks inside the literal are allowed.
        return text.size() >= 2 && text.endsWith(u'\'');
    }
    // The name must start in the first column of its field: ' CUSTNO' fails because the field does
    // not begin with the trimmed text. The caller therefore has to pass the field before trimming
    // it.
    return !text.contains(u' ') && factor.startsWith(text);
}

bool Balanced(const QString& text)
{
    // Parentheses inside apostrophes do not count, and a doubled apostrophe switches the state
    // twice and so changes nothing. In ('(') the depth goes to 1, the quoted parenthesis is passed
    // over, and the last one brings the depth back to 0. A closing parenthesis with no open one
    // fails at once, so )( is not accepted although its counts match.
    bool quoted = false;
    int depth = 0;
    for (QChar c : text) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')' && --depth < 0)
            return false;
    }
    return !quoted && depth == 0;
}

void CheckNeeds(Program& p, const Op& op, char f1, char f2, char result)
{
    // A need of '?' meets neither test, so that operand may be present or absent.
    auto check = [&](char need, const QString& value, const char* what) {
        if (need == 'R' && value.trimmed().isEmpty())
            Report(p.findings, op.line, "factor", QStringLiteral("%1 needs %2").arg(op.code, QLatin1String(what)));
        if (need == '-' && !value.trimmed().isEmpty())
            Report(p.findings, op.line, "factor",
                QStringLiteral("%1 takes no %2, but has %3").arg(op.code, QLatin1String(what), value.trimmed()));
    };
    check(f1, op.factor1, "factor 1");
    check(f2, op.factor2, "factor 2");
    check(result, op.result, "result");
}

// The position of a letter in letters is its rank, and last holds the highest rank met so far,
// kept by the caller from line to line. With HFELICO, F is 1 and C is 5, so an F line after a C
// line is reported.
void CheckSpecOrder(Program& p, const QString& letters, QChar spec, int number, int& last)
{
    const qsizetype index = letters.indexOf(spec);
    if (index < 0) {
        Report(p.findings, number, "spec", QStringLiteral("column 6 holds '%1'").arg(spec));
        // An unknown letter leaves last alone, so one bad line does not disturb the order check of
        // the lines after it. A line shorter than six columns arrives here as a blank.
        return;
    }
    if (index < last)
        Report(p.findings, number, "spec", QStringLiteral("a %1 specification after a later kind").arg(spec));
    // The highest rank is kept rather than the latest one. After H, C, F the rank stays 5, so a
    // further F is reported as well.
    last = qMax(last, int(index));
}

Program ParseOlder(const QStringList& lines)
{
    Program p;
    int last = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int number = int(i) + 1;
        if (line.size() > Width)
            Report(p.findings, number, "width", QStringLiteral("%1 characters").arg(line.size()));
        const QChar spec = At(line, 6);
        // Runs before the test for a comment, so comment lines too need a valid letter in column 6
        // and take part in the order.
        CheckSpecOrder(p, QStringLiteral("HFELICO"), spec, number, last);
        if (At(line, 7) == u'*')
            continue;
        if (spec == u'F') {
            FileSpec file;
            file.line = number;
            if (At(line, 53) == u'K') {
                // A continuation belongs to the file line before it. The test for an empty list
                // comes first in effect, since last() below must not be called without a file.
                if (Columns(line, 54, 59).trimmed() != QLatin1String("SFILE") || p.files.isEmpty())
                    Report(p.findings, number, "spec", QStringLiteral("a continuation other than SFILE"));
                else {
                    p.files.last().subfileRecord = Columns(line, 60, 67).trimmed();
                    p.files.last().subfileNumber = Columns(line, 47, 52).trimmed();
                }
                continue;
            }
            file.name = Columns(line, 7, 14).trimmed();
            const QString device = Columns(line, 40, 46).trimmed();
            // The device is trimmed before it is compared, so the test of column 40 is what makes
            // it start in the right place. A blank is accepted where the letter list begins with
            // one, as in columns 16, 31 and 66, but not in columns 15 and 19.
            if (At(line, 40) == u' ' || file.name.isEmpty() || !QStringLiteral("IOUC").contains(At(line, 15))
                || !QStringLiteral(" PSRTF").contains(At(line, 16)) || !QStringLiteral("EF").contains(At(line, 19))
                || !QStringLiteral(" K").contains(At(line, 31)) || !QStringLiteral(" A").contains(At(line, 66))
                || !QStringList{QStringLiteral("DISK"), QStringLiteral("WORKSTN"), QStringLiteral("PRINTER")}.contains(
                    device))
                Report(p.findings, number, "spec", QStringLiteral("file line out of its columns: %1").arg(line));
            // Added even when the line was reported, so that an SFILE continuation still attaches
            // to its own file and CheckNames can check the name.
            p.files.append(file);
            continue;
        }
        if (spec != u'C')
            continue;
        Op op;
        op.line = number;
        // The factors and the result keep their blanks until the position checks below are done.
        op.factor1 = Columns(line, 18, 27);
        op.code = Columns(line, 28, 32).trimmed();
        op.factor2 = Columns(line, 33, 42);
        op.result = Columns(line, 43, 48);
        op.resulting = Columns(line, 54, 59);
        const QString length = Columns(line, 49, 51);
        if (!RightAligned(length) || !(At(line, 52) == u' ' || At(line, 52).isDigit()))
            Report(p.findings, number, "factor", QStringLiteral("length or decimals out of place"));
        // toInt gives 0 for a blank or unreadable length, and the result is then not taken as a
        // definition.
        op.length = length.trimmed().toInt();
        // With blanks and N removed only digits may remain: ' 50N51   ' becomes '5051' and passes.
        // A blank field needs the second test because IsDigits is false for empty text, while a
        // lone N is still reported.
        if (!IsDigits(Columns(line, 9, 17).remove(u' ').remove(u'N')) && !Columns(line, 9, 17).trimmed().isEmpty())
            Report(p.findings, number, "factor",
                QStringLiteral("conditioning indicators in 9-17 read '%1'").arg(Columns(line, 9, 17)));
        // The pairs are columns 54-55, 56-57 and 58-59. A half-filled pair such as '5 ' is
        // reported, because the blank is not a digit.
        for (int k = 0; k < 3; ++k) {
            const QString pair = Columns(line, 54 + 2 * k, 55 + 2 * k);
            if (!pair.trimmed().isEmpty() && !IsDigits(pair))
                Report(p.findings, number, "factor", QStringLiteral("resulting indicator '%1'").arg(pair));
        }
        for (const QString* factor : {&op.factor1, &op.factor2, &op.result}) {
            if (!GoodFactor(*factor))
                Report(p.findings, number, "factor", QStringLiteral("'%1' does not keep to its columns").arg(*factor));
        }
        const Needs* needs = FindOlder(op.code);
        if (!needs) {
            Report(p.findings, number, "operation", QStringLiteral("unknown operation '%1' in 28-32").arg(op.code));
            // The operation does not reach p.ops, so an unknown block operation neither opens nor
            // closes anything in CheckBlocks.
            continue;
        }
        CheckNeeds(p, op, needs->factor1, needs->factor2, needs->result);
        // These need their indicators in the older layout.
        if ((op.code == QLatin1String("READ") || op.code == QLatin1String("READC"))
            && Columns(line, 58, 59).trimmed().isEmpty())
            Report(p.findings, number, "factor", QStringLiteral("%1 without an end-of-file indicator").arg(op.code));
        if (op.code == QLatin1String("CHAIN") && Columns(line, 54, 55).trimmed().isEmpty())
            Report(p.findings, number, "factor", QStringLiteral("CHAIN without a not-found indicator"));
        // Trimmed only now, since GoodFactor needed the original columns. The later checks compare
        // these values as plain names.
        op.factor1 = op.factor1.trimmed();
        op.factor2 = op.factor2.trimmed();
        op.result = op.result.trimmed();
        if (op.length > 0)
            p.declared.insert(op.result.toUpper());
        // The name of a key list counts as declared, which lets CheckNames accept it as factor 1
        // of CHAIN.
        if (op.code == QLatin1String("KLIST"))
            p.declared.insert(op.factor1.toUpper());
        p.ops.append(op);
    }
    return p;
}

Program ParseWider(const QStringList& lines)
{
    Program p;
    int last = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int number = int(i) + 1;
        if (line.size() > Width)
            Report(p.findings, number, "width", QStringLiteral("%1 characters").arg(line.size()));
        const QChar spec = At(line, 6);
        CheckSpecOrder(p, QStringLiteral("HFDICOP"), spec, number, last);
        if (At(line, 7) == u'*')
            continue;
        if (spec == u'H') {
            // mid(6) starts at column 7. A parenthesis or apostrophe must close on the same line.
            if (!Balanced(line.mid(6)))
                Report(p.findings, number, "factor", QStringLiteral("control keywords unbalanced"));
            continue;
        }
        if (spec == u'F') {
            FileSpec file;
            file.line = number;
            file.name = Columns(line, 7, 16).trimmed();
            const QString device = Columns(line, 36, 42).trimmed();
            // Keywords start in column 44. Column 43 has to be blank, which the condition below
            // tests along with the balance.
            const QString keywords = line.mid(43);
            if (At(line, 36) == u' ' || file.name.isEmpty() || !QStringLiteral("IOUC").contains(At(line, 17))
                || !QStringLiteral(" PSRTF").contains(At(line, 18)) || !QStringLiteral(" A").contains(At(line, 20))
                || !QStringLiteral("EF").contains(At(line, 22)) || !QStringLiteral(" K").contains(At(line, 34))
                || !QStringList{QStringLiteral("DISK"), QStringLiteral("WORKSTN"), QStringLiteral("PRINTER")}.contains(
                    device)
                || At(line, 43) != u' ' || !Balanced(keywords))
                Report(p.findings, number, "spec", QStringLiteral("file line out of its columns: %1").arg(line));
            static const QRegularExpression sfile(
                QStringLiteral("SFILE\\(\\s*(\\w+)\\s*:\\s*(\\w+)\\s*\\)"), QRegularExpression::CaseInsensitiveOption);
            // SFILE(CUSTSFL : RRN) gives the record CUSTSFL and the record number field RRN.
            // Without the keyword both stay empty.
            if (const auto m = sfile.match(keywords); m.hasMatch()) {
                file.subfileRecord = m.captured(1);
                file.subfileNumber = m.captured(2);
            }
            p.files.append(file);
            continue;
        }
        if (spec == u'D') {
            const QString name = Columns(line, 7, 21).trimmed();
            // Only standalone definitions pass, with S in column 24 and a blank in 25. Length and
            // decimals must sit at the right of 33-39 and 41-42.
            if (name.isEmpty() || Columns(line, 24, 25) != QLatin1String("S ") || !RightAligned(Columns(line, 33, 39))
                || !RightAligned(Columns(line, 41, 42)))
                Report(p.findings, number, "spec", QStringLiteral("definition out of its columns: %1").arg(line));
            // Declared even after a finding, so that uses of the name are not reported by
            // CheckNames as well.
            p.declared.insert(name.toUpper());
            continue;
        }
        if (spec != u'C')
            continue;
        const QString code = Columns(line, 26, 35).trimmed();
        if (code.isEmpty()) {
            // A continued expression: nothing but the extended factor 2.
            const bool continues = !p.ops.isEmpty() && p.ops.last().lastLine == number - 1
                && FindWider(p.ops.last().code) && FindWider(p.ops.last().code)->expression;
            if (!continues || !Columns(line, 7, 35).trimmed().isEmpty()) {
                Report(p.findings, number, "operation", QStringLiteral("a line without an operation"));
            } else {
                // The added blank keeps the last word of one line from running into the first word
                // of the next, which NamesIn would read as one name.
                p.ops.last().expression += u' ' + line.mid(35).trimmed();
                p.ops.last().lastLine = number;
            }
            continue;
        }
        Op op;
        op.line = number;
        op.lastLine = number;
        op.code = code.toUpper();
        const WiderNeeds* needs = FindWider(op.code);
        if (!needs) {
            // The message shows the code as written, not the upper-cased form used for the lookup.
            Report(p.findings, number, "operation", QStringLiteral("unknown operation '%1' from 26").arg(code));
            continue;
        }
        op.factor1 = Columns(line, 12, 25);
        if (needs->expression) {
            // Taken from column 36 to the end of the line. Positions inside an expression are
            // free, so GoodFactor is not applied.
            op.expression = line.mid(35).trimmed();
        } else {
            op.factor2 = Columns(line, 36, 49);
            op.result = Columns(line, 50, 63);
            op.resulting = Columns(line, 71, 76);
            const QString length = Columns(line, 64, 68);
            if (!RightAligned(length) || !RightAligned(Columns(line, 69, 70)))
                Report(p.findings, number, "factor", QStringLiteral("length or decimals out of place"));
            op.length = length.trimmed().toInt();
            for (const QString* factor : {&op.factor1, &op.factor2, &op.result}) {
                if (!GoodFactor(*factor))
                    Report(
                        p.findings, number, "factor", QStringLiteral("'%1' does not keep to its columns").arg(*factor));
            }
        }
        // Also runs for expression operations, where it catches text in factor 1 that the branch
        // above did not look at.
        CheckNeeds(p, op, needs->factor1, needs->factor2, needs->result);
        if (needs->expression && op.expression.isEmpty())
            Report(p.findings, number, "factor", QStringLiteral("%1 without an expression").arg(op.code));
        op.factor1 = op.factor1.trimmed();
        op.factor2 = op.factor2.trimmed();
        op.result = op.result.trimmed();
        if (op.code == QLatin1String("KLIST"))
            p.declared.insert(op.factor1.toUpper());
        p.ops.append(op);
    }
    return p;
}

// The statement text without its // comments; apostrophes are kept paired.
QString StripComment(const QString& line)
{
    // Two slashes inside a literal, as in 'A//B', are text and do not start a comment. A literal
    // cannot carry over from the line before, because the state starts afresh for each line.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\'')
            quoted = !quoted;
        else if (!quoted && line[i] == u'/' && i + 1 < line.size() && line[i + 1] == u'/')
            return line.left(i);
    }
    return line;
}

Program ParseFree(const QStringList& lines)
{
    Program p;
    // Upper or lower case is accepted. The loop below starts at the second line either way, so the
    // first line is not read as a statement even when the directive is absent.
    if (lines.isEmpty() || lines.first().left(6).toUpper() != QLatin1String("**FREE"))
        Report(p.findings, 1, "directive", QStringLiteral("the first line is not **FREE"));
    // The generators write one statement a line, so each line ends its statement.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int start = int(i) + 1;
        const QString text = StripComment(lines[i]).trimmed();
        if (text.isEmpty())
            continue;
        bool quoted = false;
        // Holds the place of the first semicolon outside a literal, or -1. It must be the last
        // character: 'A = 1; B = 2;' has it at 5 while the last position is 12, so two statements
        // on a line are reported. The text is not empty here, so -1 cannot match either.
        qsizetype end = -1;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (text[k] == u'\'')
                quoted = !quoted;
            else if (!quoted && text[k] == u';') {
                end = k;
                break;
            }
        }
        if (end != text.size() - 1) {
            Report(
                p.findings, start, "terminator", QStringLiteral("a statement not ended by a semicolon: %1").arg(text));
            continue;
        }
        const QString statement = text.left(end).trimmed();
        Op op;
        op.line = start;
        const qsizetype blank = statement.indexOf(u' ');
        // A statement of one word, such as ENDDO, has no blank; it is then the whole first word
        // and the rest is empty.
        const QString first = (blank < 0 ? statement : statement.left(blank)).toUpper();
        const QString rest = blank < 0 ? QString() : statement.mid(blank + 1).trimmed();
        // The groups are the target, the operator and the expression: *INLR = *ON gives *INLR, =
        // and *ON. Both = and += are accepted.
        static const QRegularExpression assignment(QStringLiteral("^(\\*?[A-Za-z#$@][\\w#$@]*)\\s*(\\+?=)\\s*(.+)$"));
        // The operations are tried first, so a statement that begins with one of these words is
        // not read as an assignment.
        if (FreeOperations().contains(first)) {
            op.code = first;
            op.expression = rest;
            const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
            // Conditions and the declarations named here have no single operand at their end, so
            // they keep only the expression. Elsewhere the last word is the operand: CHAIN (ORDNO)
            // ORDERS gives ORDERS.
            if (!words.isEmpty() && first != QLatin1String("DCL-F") && first != QLatin1String("DCL-S")
                && first != QLatin1String("CTL-OPT") && first != QLatin1String("IF") && first != QLatin1String("DOW")
                && first != QLatin1String("WHEN") && first != QLatin1String("DOU")
                && first != QLatin1String("ELSEIF")) {
                op.factor2 = words.last();
                // CheckBlocks and CheckNames read the subroutine name from factor 1, where the
                // column layouts have it.
                if (first == QLatin1String("BEGSR"))
                    op.factor1 = words.last();
            }
            if (first == QLatin1String("DCL-S") && !words.isEmpty())
                p.declared.insert(words.first().toUpper());
            if (first == QLatin1String("DCL-F") && !words.isEmpty()) {
                FileSpec file;
                file.line = start;
                file.name = words.first();
                static const QRegularExpression sfile(QStringLiteral("sfile\\(\\s*(\\w+)\\s*:\\s*(\\w+)\\s*\\)"),
                    QRegularExpression::CaseInsensitiveOption);
                if (const auto m = sfile.match(rest); m.hasMatch()) {
                    file.subfileRecord = m.captured(1);
                    file.subfileNumber = m.captured(2);
                }
                p.files.append(file);
            }
            if (!Balanced(rest))
                Report(p.findings, start, "factor", QStringLiteral("unbalanced: %1").arg(statement));
        } else if (const auto m = assignment.match(statement); m.hasMatch()) {
            op.code = QStringLiteral("EVAL");
            // The target goes into the result, apart from the expression. In the wider layout it
            // is still part of the expression, and CheckNames separates it there.
            op.result = m.captured(1);
            op.expression = m.captured(3);
        } else {
            Report(p.findings, start, "operation", QStringLiteral("unknown statement: %1").arg(statement));
            continue;
        }
        p.ops.append(op);
    }
    return p;
}

// The form is the caller's choice and is not detected from the text. Lines read under the wrong
// form show up as findings.
Program Parse(const QStringList& lines, Form form)
{
    switch (form) {
    case Form::Older:
        return ParseOlder(lines);
    case Form::Wider:
        return ParseWider(lines);
    case Form::Free:
        return ParseFree(lines);
    }
    return {};
}

// Opens, the ends that close them, and the operations that only stand inside a block.
enum class Block { Subroutine, Loop, If, Case, Select };

// Used in messages only. DO stands for every kind of loop, since DOW and DOU share one block kind.
QString Name(Block block)
{
    switch (block) {
    case Block::Subroutine:
        return QStringLiteral("BEGSR");
    case Block::Loop:
        return QStringLiteral("DO");
    case Block::If:
        return QStringLiteral("IF");
    case Block::Case:
        return QStringLiteral("CAS");
    case Block::Select:
        return QStringLiteral("SELECT");
    }
    return {};
}

void CheckBlocks(Program& p, Form form)
{
    // A stack of open blocks with the line that opened each; the innermost is last.
    QList<std::pair<Block, int>> open;
    // The code of the operation just before, needed to tell where a run of CASxx lines starts and
    // whether ANDxx or ORxx follows a condition.
    QString previous;
    QMap<QString, int> subroutines;
    // Calls are collected and resolved after the walk, so a subroutine may be called above its
    // BEGSR.
    QList<std::pair<QString, int>> calls;
    auto close = [&](const Op& op, std::initializer_list<Block> allowed) {
        if (open.isEmpty()) {
            Report(p.findings, op.line, "balance", QStringLiteral("%1 closes nothing").arg(op.code));
            return;
        }
        for (Block b : allowed) {
            if (open.last().first == b) {
                open.removeLast();
                return;
            }
        }
        Report(p.findings, op.line, "balance",
            QStringLiteral("%1 closes the %2 of line %3")
                .arg(op.code, Name(open.last().first))
                .arg(open.last().second));
        open.removeLast();
    };
    // True for the stem followed by a relation, as in DOWEQ. The bare words of the other two
    // layouts are compared separately below.
    auto stem = [](const QString& code, const char* s) {
        const QString prefix = QString::fromLatin1(s);
        return code.startsWith(prefix) && code.size() == prefix.size() + 2
            && Relations.contains(code.mid(prefix.size()));
    };
    for (const Op& op : p.ops) {
        const QString& c = op.code;
        if (c == QLatin1String("BEGSR")) {
            if (!open.isEmpty())
                Report(p.findings, op.line, "balance", QStringLiteral("BEGSR inside a block"));
            const QString name = op.factor1.toUpper();
            if (subroutines.contains(name))
                Report(p.findings, op.line, "subroutine", QStringLiteral("%1 defined twice").arg(name));
            subroutines.insert(name, op.line);
            open.append({Block::Subroutine, op.line});
        } else if (c == QLatin1String("ENDSR")) {
            close(op, {Block::Subroutine});
        } else if (c == QLatin1String("EXSR")) {
            calls.append({op.factor2.toUpper(), op.line});
        } else if (stem(c, "CAS")) {
            calls.append({op.result.toUpper(), op.line});
            // Consecutive CASxx lines form one group closed by a single END, so only the first
            // opens a block. The result of each line names the subroutine it calls, and all of
            // them are recorded.
            if (!stem(previous, "CAS"))
                open.append({Block::Case, op.line});
        } else if (stem(c, "DOW") || stem(c, "DOU") || c == QLatin1String("DOW") || c == QLatin1String("DOU")) {
            open.append({Block::Loop, op.line});
        } else if (stem(c, "IF") || c == QLatin1String("IF")) {
            open.append({Block::If, op.line});
        } else if (stem(c, "AND") || stem(c, "OR")) {
            // These lines extend the condition above them and open no block, so a chain such as
            // IFEQ, ANDGT, ORLT needs only one END.
            if (!(stem(previous, "DOW") || stem(previous, "DOU") || stem(previous, "IF") || stem(previous, "AND")
                    || stem(previous, "OR")))
                Report(p.findings, op.line, "balance", QStringLiteral("%1 does not follow a condition").arg(c));
        } else if (c == QLatin1String("ELSE") || c == QLatin1String("ELSEIF")) {
            // Only the innermost block is looked at, so a loop left open inside the IF makes its
            // ELSE count as outside. The IF itself stays open.
            if (open.isEmpty() || open.last().first != Block::If)
                Report(p.findings, op.line, "balance", QStringLiteral("%1 outside an IF").arg(c));
        } else if (c == QLatin1String("SELECT")) {
            open.append({Block::Select, op.line});
        } else if (c == QLatin1String("WHEN") || c == QLatin1String("OTHER")) {
            // As with ELSE, a block left open in one branch makes the next WHEN count as outside
            // the SELECT.
            if (open.isEmpty() || open.last().first != Block::Select)
                Report(p.findings, op.line, "balance", QStringLiteral("%1 outside a SELECT").arg(c));
        } else if (c == QLatin1String("END")) {
            if (form == Form::Free)
                Report(p.findings, op.line, "balance", QStringLiteral("END in free form"));
            // END closes every kind of block except a subroutine, which needs ENDSR.
            close(op, {Block::Loop, Block::If, Block::Case, Block::Select});
        } else if (c == QLatin1String("ENDDO")) {
            close(op, {Block::Loop});
        } else if (c == QLatin1String("ENDIF")) {
            close(op, {Block::If});
        } else if (c == QLatin1String("ENDSL")) {
            close(op, {Block::Select});
        }
        previous = c;
    }
    // What is left on the stack had no end; the outermost block is reported first.
    for (const auto& [block, line] : open)
        Report(p.findings, line, "balance", QStringLiteral("%1 never closed").arg(Name(block)));
    for (const auto& [name, line] : calls) {
        if (!subroutines.contains(name))
            Report(p.findings, line, "subroutine", QStringLiteral("%1 is called but not defined").arg(name));
    }
}

// Names an expression uses, upper-cased: identifiers and indicators (*INnn), not literals,
// built-in functions, figurative constants or operators.
QStringList NamesIn(const QString& expression)
{
    QString text = expression;
    // Literals go first, so that words inside them are not taken for names. The pattern reads a
    // doubled apostrophe as part of the literal.
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    text.replace(literal, QStringLiteral(" "));
    // The lookbehind stops a match from starting inside a word or after % or *, so *ON yields
    // nothing while *IN50 is taken whole. From %TRIM(NAME) = 'A B' AND *IN50 the names are NAME
    // and *IN50.
    static const QRegularExpression token(QStringLiteral("(?<![\\w#$@%*])(\\*IN\\d\\d|\\*INLR|[A-Za-z#$@][\\w#$@]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> words = {QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT")};
    QStringList names;
    auto matches = token.globalMatch(text);
    while (matches.hasNext()) {
        const auto m = matches.next();
        // A built-in function: the word after %.
        if (m.capturedStart() > 0 && text[m.capturedStart() - 1] == u'%')
            continue;
        const QString name = m.captured(1).toUpper();
        if (!words.contains(name))
            names.append(name);
    }
    // In order of appearance and with repeats kept. CheckNames depends on the order when it takes
    // the first name of an EVAL as the target.
    return names;
}

bool IsName(const QString& operand)
{
    // Literals, numbers and special values such as *BLANKS are no names, but indicators are. The
    // empty test must come first, because the others read the first character.
    return !operand.isEmpty() && operand[0] != u'\'' && !operand[0].isDigit()
        && (operand[0] != u'*' || operand.toUpper().startsWith(QStringLiteral("*IN")));
}

} // namespace

QString Finding::ToString() const
{
    return QStringLiteral("line %1: %2: %3").arg(line).arg(rule, detail);
}

std::ostream& operator<<(std::ostream& out, const Finding& finding)
{
    return out << finding.ToString().toStdString();
}

QString Describe(const QList<Finding>& findings)
{
    QStringList lines;
    for (const Finding& f : findings)
        lines.append(f.ToString());
    // One finding a line with no newline at the end; an empty list gives an empty string.
    return lines.join(u'\n');
}

// Covers what the program text shows by itself: columns, operations, nesting and subroutine calls.
// Names of fields, files and records need CheckNames.
QList<Finding> CheckProgram(const QStringList& lines, Form form)
{
    Program p = Parse(lines, form);
    CheckBlocks(p, form);
    return p.findings;
}

QList<Finding> CheckNames(
    const QStringList& program, Form form, const DatabaseFile& file, const QList<DdsMember>& members)
{
    // Findings made while parsing stay in p and are not returned, so a caller who wants them has
    // to run CheckProgram too.
    Program p = Parse(program, form);
    QList<Finding> findings;
    QSet<QString> fields;
    // The names in these sets are upper-cased, and lookups must be as well. The data file's own
    // record format counts as a record beside those of the members.
    QSet<QString> records = {file.recordFormat.toUpper()};
    QSet<QString> files = {file.name.toUpper()};
    QSet<QString> response;
    QSet<QString> conditioning;
    for (const QString& field : file.fields)
        fields.insert(field.toUpper());
    // Finds the indicator a function key switches on: CF03(03 'Exit') gives 03. A key without an
    // indicator in parentheses gives nothing.
    static const QRegularExpression responseKey(QStringLiteral("C[AF]\\d\\d\\(\\s*(\\d\\d)"));
    for (const DdsMember& member : members) {
        files.insert(member.name.toUpper());
        for (const ddslint::Statement& s : ddslint::ParseStatements(member.lines)) {
            // A named statement of type R defines a record; a named statement of another type
            // counts as a field.
            if (s.type == u'R')
                records.insert(s.name.toUpper());
            else if (!s.name.isEmpty())
                fields.insert(s.name.toUpper());
            auto keys = responseKey.globalMatch(s.keywords);
            while (keys.hasNext())
                response.insert(keys.next().captured(1));
            const QString digits = s.indicators;
            for (int k = 0; k < 3; ++k) {
                // The pairs lie at offsets 2, 5 and 8, with one character skipped before each.
                // From '  50N51' this takes 50 and 51, so a negated indicator counts as used like
                // a plain one.
                const QString pair = digits.mid(2 + 3 * k, 2);
                if (IsDigits(pair))
                    conditioning.insert(pair);
            }
        }
    }
    fields.unite(p.declared);
    QSet<QString> subroutines;
    // Gathered before the main walk, because a CASxx line may stand above the subroutine it names.
    for (const Op& op : p.ops) {
        if (op.code == QLatin1String("BEGSR"))
            subroutines.insert(op.factor1.toUpper());
    }

    for (const FileSpec& spec : p.files) {
        if (!files.contains(spec.name.toUpper()))
            Report(findings, spec.line, "name",
                QStringLiteral("file %1 is neither the data file nor a member").arg(spec.name));
        // The record must come from a member or the data file, and the record number from a field
        // known to either or declared in the program.
        if (!spec.subfileRecord.isEmpty() && !records.contains(spec.subfileRecord.toUpper()))
            Report(findings, spec.line, "name",
                QStringLiteral("subfile record %1 is in no display file").arg(spec.subfileRecord));
        if (!spec.subfileNumber.isEmpty() && !fields.contains(spec.subfileNumber.toUpper()))
            Report(
                findings, spec.line, "name", QStringLiteral("record number %1 is not defined").arg(spec.subfileNumber));
    }

    // Indicator numbers without *IN: those the program assigns, those it tests, and those given as
    // resulting indicators. They are compared once all operations are read.
    QSet<QString> set;
    QSet<QString> tested;
    QSet<QString> resulting;
    // Factor 2 of these must be a record format, while the file operations below accept a file or
    // a record.
    static const QSet<QString> recordOperations = {QStringLiteral("WRITE"), QStringLiteral("EXFMT"),
        QStringLiteral("UPDAT"), QStringLiteral("UPDATE"), QStringLiteral("READC")};
    static const QSet<QString> fileOperations
        = {QStringLiteral("READ"), QStringLiteral("SETLL"), QStringLiteral("CHAIN"), QStringLiteral("UNLCK"),
            QStringLiteral("UNLOCK"), QStringLiteral("DELET"), QStringLiteral("DELETE")};
    static const QSet<QString> skipped = {QStringLiteral("BEGSR"), QStringLiteral("EXSR"), QStringLiteral("ENDSR"),
        QStringLiteral("KLIST"), QStringLiteral("DCL-F"), QStringLiteral("DCL-S"), QStringLiteral("CTL-OPT")};
    // Indicators need no definition. The name must already be upper case, as the sets are.
    auto checkField = [&](const Op& op, const QString& name) {
        if (name.startsWith(QStringLiteral("*IN")))
            return;
        if (!fields.contains(name))
            Report(findings, op.line, "name", QStringLiteral("%1 names %2, which nothing defines").arg(op.code, name));
    };
    for (const Op& op : p.ops) {
        // Done before the skip below, so resulting indicators count on every operation that has
        // them.
        for (int k = 0; k < 3; ++k) {
            const QString pair = op.resulting.mid(2 * k, 2);
            if (IsDigits(pair))
                resulting.insert(pair);
        }
        if (skipped.contains(op.code))
            continue;
        if (recordOperations.contains(op.code) || fileOperations.contains(op.code)) {
            const QString target = op.factor2.toUpper();
            const bool known = recordOperations.contains(op.code) ? records.contains(target)
                                                                  : files.contains(target) || records.contains(target);
            if (!known)
                Report(findings, op.line, "name",
                    QStringLiteral("%1 of %2, which no member defines").arg(op.code, op.factor2));
            if (op.code == QLatin1String("CHAIN") && form == Form::Free) {
                // Drops the last word, which is the file, and keeps the keys: (ORDNO) ORDERS
                // leaves (ORDNO), and ORDNO is then checked as a field.
                const QString keys = op.expression.left(op.expression.lastIndexOf(u' '));
                for (const QString& name : NamesIn(keys))
                    checkField(op, name);
            } else if (op.code == QLatin1String("CHAIN") && IsName(op.factor1)
                && !fields.contains(op.factor1.toUpper())) {
                Report(findings, op.line, "name", QStringLiteral("CHAIN by %1, which is no key list").arg(op.factor1));
            }
            continue;
        }
        const bool casGroup = op.code.startsWith(QStringLiteral("CAS"));
        QStringList operands;
        QString target;
        if (!op.factor1.isEmpty() && IsName(op.factor1))
            operands.append(op.factor1.toUpper());
        if (!op.factor2.isEmpty() && IsName(op.factor2))
            operands.append(op.factor2.toUpper());
        // The result of a CASxx line is a subroutine, not a field that is set; CheckBlocks checks
        // that it exists.
        if (!casGroup && !op.result.isEmpty() && IsName(op.result))
            target = op.result.toUpper();
        QString expression = op.expression;
        // %EOF(FILE) and %FOUND(FILE) name a file.
        static const QRegularExpression status(
            QStringLiteral("%(?:EOF|FOUND)\\(\\s*([\\w#$@]+)\\s*\\)"), QRegularExpression::CaseInsensitiveOption);
        for (auto m = status.globalMatch(expression); m.hasNext();) {
            const QString name = m.next().captured(1).toUpper();
            if (!files.contains(name))
                Report(findings, op.line, "name",
                    QStringLiteral("%1 tests file %2, which is not declared").arg(op.code, name));
        }
        // Removed after the check, since NamesIn would otherwise return the file name and it would
        // be looked up as a field.
        expression.replace(status, QStringLiteral(" "));
        operands.append(NamesIn(expression));
        // In EVAL (or a free-form assignment) the name before the first = is the target.
        if (op.code == QLatin1String("EVAL") && op.result.isEmpty() && !operands.isEmpty() && form == Form::Wider) {
            // EVAL TOTAL = TOTAL + QTY yields TOTAL, TOTAL, QTY; the first becomes the target and
            // the others remain operands. The free form already has its target in the result.
            target = operands.takeFirst();
        }
        if (!target.isEmpty()) {
            checkField(op, target);
            // mid(3) cuts off *IN, so *IN50 is kept as 50. *INLR has no number and takes no part
            // in the indicator checks.
            if (target.startsWith(QStringLiteral("*IN")) && target != QLatin1String("*INLR"))
                set.insert(target.mid(3));
        }
        for (const QString& name : operands) {
            if (subroutines.contains(name) && casGroup)
                continue;
            checkField(op, name);
            if (name.startsWith(QStringLiteral("*IN")) && name != QLatin1String("*INLR"))
                tested.insert(name.mid(3));
        }
    }
    for (const QString& n : set + tested) {
        // An indicator needs no partner in the display file when an operation sets it as a
        // resulting indicator, or when the program both sets and tests it. What remains is only
        // tested, and must come from a key, or only set, and must condition something. With
        // CF03(03) in a member, testing *IN03 passes; setting *IN50 with no line conditioned by 50
        // is reported. The order of these findings is not fixed, since a QSet has none.
        if (resulting.contains(n) || (set.contains(n) && tested.contains(n)))
            continue;
        if (tested.contains(n) && !response.contains(n))
            Report(findings, 0, "indicator",
                QStringLiteral("the program tests %1, which no key of the display file sets").arg(n));
        if (set.contains(n) && !conditioning.contains(n))
            Report(findings, 0, "indicator", QStringLiteral("the program sets %1, which conditions nothing").arg(n));
    }
    return findings;
}

} // namespace rpglint
