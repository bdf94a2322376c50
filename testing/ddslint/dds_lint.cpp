/*
 * Checks DDS source, a fixed-column format, and turns it into statements. CheckLines walks a
 * member line by line, tests the column rules and carries one flag from line to line: whether the
 * line above asked to be continued. It then runs ParseStatements over the same lines, because
 * quotes and parentheses can only be balanced once continuation lines are joined. Both use the
 * same small helpers, which count columns from 1 and read columns beyond a line's end as blanks,
 * so lines with their trailing blanks cut need no special case. Faults are collected as findings
 * and do not stop the check.
 */
#include "testing/ddslint/dds_lint.h"

namespace ddslint {
namespace {

constexpr int Width = 80;
constexpr int KeywordColumn = 45;

// Columns from..to of the line, blank-padded to their full width.
QString Columns(const QString& line, int from, int to)
{
    QString text = line.mid(from - 1, to - from + 1);
    return text.leftJustified(to - from + 1, u' ');
}

QChar At(const QString& line, int column)
{
    return column <= line.size() ? line[column - 1] : QChar(u' ');
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsComment(const QString& line)
{
    return At(line, 7) == u'*';
}

// Blank, or digits that end in the field's last column with only blanks before them.
bool IsRightAligned(const QString& field)
{
    const QString digits = field.trimmed();
    if (digits.isEmpty())
        return true;
    // '5    ' in columns 30-34 fails here, because the digits must end in column 34. '4 2' ends in
    // the right place and fails in the loop below on its inner blank.
    if (!field.endsWith(digits))
        return false;
    for (QChar c : digits) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

// Gives no number both for a blank field and for one that is not right-aligned digits;
// CheckStatementColumns reports the second kind. '  9' gives 9.
std::optional<int> NumberIn(const QString& line, int from, int to)
{
    const QString field = Columns(line, from, to);
    if (IsBlank(field) || !IsRightAligned(field))
        return std::nullopt;
    return field.trimmed().toInt();
}

bool IsNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || IsDigit(c) || c == u'#' || c == u'$' || c == u'@' || c == u'_';
}

// The continuation character of a line (- or +) when column 80 holds one.
QChar ContinuationOf(const QString& line)
{
    const QChar last = At(line, Width);
    // QChar() is the null character, not a blank, so callers test for a continuation by comparing
    // with QChar().
    return last == u'-' || last == u'+' ? last : QChar();
}

// Keyword text of the line: columns 45-79 when it continues, else 45-80 (trailing blanks off).
QString KeywordArea(const QString& line)
{
    // Padded to all 35 columns, because blanks between the text and column 80 belong to a
    // continued keyword: 32 characters of text carry 3 blanks into the join.
    if (ContinuationOf(line) != QChar())
        return Columns(line, KeywordColumn, Width - 1);
    return line.mid(KeywordColumn - 1);
}

QString SkipLeadingBlanks(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u' ')
        ++at;
    return text.mid(at);
}

bool IsContinuationLine(const QString& line)
{
    return !IsComment(line) && IsBlank(Columns(line, 7, KeywordColumn - 1));
}

QString CheckBalance(const QString& keywords)
{
    bool quoted = false;
    int depth = 0;
    for (QChar c : keywords) {
        if (c == u'\'') {
            // A doubled apostrophe inside a text flips the flag twice and so leaves it as it was:
            // 'It''s' ends closed.
            quoted = !quoted;
        } else if (!quoted && c == u'(') {
            ++depth;
        } else if (!quoted && c == u')') {
            if (--depth < 0)
                return QStringLiteral("a ')' without its '('");
        }
    }
    // Tested before the depth, since an open text hides the parentheses after it: TEXT('A) also
    // ends with depth 1, but the apostrophe is the cause.
    if (quoted)
        return QStringLiteral("an apostrophe left open");
    if (depth > 0)
        return QStringLiteral("%1 '(' left open").arg(depth);
    return {};
}

void CheckStatementColumns(const QString& line, int number, QList<Finding>& findings)
{
    auto report = [&](const char* rule, const QString& detail) {
        findings.append({number, QString::fromLatin1(rule), detail});
    };
    if (At(line, 7) != u' ')
        report("indicator", QStringLiteral("column 7 holds '%1'").arg(At(line, 7)));
    // Three groups of a mark and two digits: columns 8-10, 11-13 and 14-16. A blank group passes,
    // N alone does not, and '5 ' fails as a single digit.
    for (int k = 0; k < 3; ++k) {
        const QChar mark = At(line, 8 + 3 * k);
        const QString digits = Columns(line, 9 + 3 * k, 10 + 3 * k);
        const bool twoDigits = IsDigit(digits[0]) && IsDigit(digits[1]);
        if ((mark != u' ' && mark != u'N') || (!twoDigits && !IsBlank(digits)) || (mark == u'N' && !twoDigits))
            report("indicator", QStringLiteral("indicator %1 reads '%2%3'").arg(k + 1).arg(mark).arg(digits));
    }
    static const QString types = QStringLiteral(" RKSOJH");
    if (!types.contains(At(line, 17)))
        report("name-type", QStringLiteral("column 17 holds '%1'").arg(At(line, 17)));
    if (At(line, 18) != u' ')
        report("name-column", QStringLiteral("column 18 holds '%1'").arg(At(line, 18)));
    const QString nameArea = Columns(line, 19, 28);
    if (!IsBlank(nameArea)) {
        const QString name = nameArea.trimmed();
        // startsWith fails when the name begins after column 19, as trimmed() dropped the blanks
        // before it. A blank inside the name is kept and fails as a name character below. name[0]
        // exists because the area is not blank.
        bool valid = nameArea.startsWith(name) && !IsDigit(name[0]);
        for (QChar c : name)
            valid = valid && IsNameCharacter(c);
        if (!valid)
            report("name-column", QStringLiteral("the name area reads '%1'").arg(nameArea));
    }
    if (At(line, 29) != u' ' && At(line, 29) != u'R')
        report("name-column", QStringLiteral("column 29 holds '%1' (a name past column 28?)").arg(At(line, 29)));
    const struct {
        int from;
        int to;
        const char* what;
    } numbers[] = {{30, 34, "length"}, {36, 37, "decimals"}, {39, 41, "row"}, {42, 44, "position"}};
    for (const auto& n : numbers) {
        const QString field = Columns(line, n.from, n.to);
        if (!IsRightAligned(field))
            report("number",
                QStringLiteral("the %1 in %2-%3 reads '%4'")
                    .arg(QLatin1String(n.what))
                    .arg(n.from)
                    .arg(n.to)
                    .arg(field));
    }
    const QChar dataType = At(line, 35);
    if (dataType != u' ' && !(dataType >= u'A' && dataType <= u'Z'))
        report("data-type", QStringLiteral("column 35 holds '%1'").arg(dataType));
    static const QString usages = QStringLiteral(" BIOHMPN");
    if (!usages.contains(At(line, 38)))
        report("usage", QStringLiteral("column 38 holds '%1'").arg(At(line, 38)));
}

} // namespace

QString Finding::ToString() const
{
    // rule and detail go in with a single arg call, so a %1 in the quoted source text is not taken
    // for a place to fill.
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
    return lines.join(u'\n');
}

QList<Statement> ParseStatements(const QStringList& lines)
{
    QList<Statement> statements;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (IsComment(line))
            continue;
        Statement s;
        s.line = int(i) + 1;
        s.indicators = Columns(line, 7, 16);
        s.type = At(line, 17);
        s.name = Columns(line, 19, 28).trimmed();
        s.reference = At(line, 29) == u'R';
        s.length = NumberIn(line, 30, 34);
        s.dataType = At(line, 35);
        s.decimals = NumberIn(line, 36, 37);
        s.usage = At(line, 38);
        s.row = NumberIn(line, 39, 41);
        s.column = NumberIn(line, 42, 44);
        s.keywords = KeywordArea(line);
        QChar continuation = ContinuationOf(line);
        // Each line joined here moves i on, so the outer loop does not see it as a statement of
        // its own. A line that is no continuation ends the join and is left to the outer loop;
        // CheckLines reports that case.
        while (continuation != QChar() && i + 1 < lines.size() && IsContinuationLine(lines[i + 1])) {
            ++i;
            QString more = KeywordArea(lines[i]);
            if (continuation == u'+')
                more = SkipLeadingBlanks(more);
            s.keywords += more;
            continuation = ContinuationOf(lines[i]);
        }
        s.keywords = s.keywords.trimmed();
        statements.append(s);
    }
    return statements;
}

QList<Finding> CheckLines(const QStringList& lines)
{
    QList<Finding> findings;
    bool continues = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int number = int(i) + 1;
        auto report = [&](const char* rule, const QString& detail) {
            findings.append({number, QString::fromLatin1(rule), detail});
        };
        if (line.size() > Width)
            report("width", QStringLiteral("%1 characters").arg(line.size()));
        if (line.endsWith(u' '))
            report("trailing-blank", QStringLiteral("the line ends in a blank"));
        if (!IsBlank(Columns(line, 1, 5)))
            report("sequence-area", QStringLiteral("columns 1-5 read '%1'").arg(Columns(line, 1, 5)));
        if (At(line, 6) != u'A')
            report("form-type", QStringLiteral("column 6 holds '%1'").arg(At(line, 6)));
        // A line after a continued one is not held to the statement columns, even when it proves
        // to be no continuation. A comment in this place is reported too, and it ends the
        // continuation below.
        if (continues) {
            if (!IsContinuationLine(line))
                report("continuation", QStringLiteral("the line above continues, this line is no continuation"));
        } else if (!IsComment(line)) {
            CheckStatementColumns(line, number, findings);
        }
        if (IsComment(line)) {
            continues = false;
            continue;
        }
        continues = ContinuationOf(line) != QChar();
        const QString keywords = line.mid(KeywordColumn - 1).trimmed();
        // TEXT('A' - has its dash in column 54, where it joins nothing: the next line would be
        // read as a statement of its own.
        if (!continues && (keywords.endsWith(u'-') || keywords.endsWith(u'+')))
            report("continuation", QStringLiteral("a continuation character before column 80"));
    }
    if (continues)
        findings.append({int(lines.size()), QStringLiteral("continuation"), QStringLiteral("the last line continues")});
    // Balance is a matter of whole statements, so its findings come after all the line findings
    // and carry the number of the statement's first line.
    for (const Statement& s : ParseStatements(lines)) {
        const QString problem = CheckBalance(s.keywords);
        if (!problem.isEmpty())
            findings.append({s.line, QStringLiteral("balance"), problem + QStringLiteral(" in ") + s.keywords});
    }
    return findings;
}

} // namespace ddslint
