// The layout checks of display and printer files: where each field and constant of a record
// lands, and what it collides with.

#include "testing/ddslint/dds_lint.h"

#include <QMap>

namespace ddslint {
namespace {

// Rows, columns and print positions count from 1, so each limit is itself the last usable
// position.
constexpr int ScreenRows = 24;
constexpr int ScreenColumns = 80;
constexpr int PrintWidth = 132;

// A keyword of a statement: its name and the text between its parentheses.
struct Keyword {
    // Kept in upper case, because Find compares exactly.
    QString name;
    QString argument;
    bool hasArgument = false;
};

// The keywords of a text, or the literal when it starts with an apostrophe (name empty).
QList<Keyword> Keywords(const QString& text)
{
    QList<Keyword> keywords;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        Keyword keyword;
        if (text[i] == u'\'') {
            qsizetype j = i + 1;
            while (j < text.size()) {
                // A doubled apostrophe stands for one and does not end the literal. In 'IT''S' the
                // scan jumps over the pair at 3 and 4 and stops at 6; the argument becomes IT'S, 4
                // characters, which is the width a constant takes later. An unclosed literal runs
                // to the end of the text.
                if (text[j] == u'\'' && j + 1 < text.size() && text[j + 1] == u'\'')
                    j += 2;
                else if (text[j] == u'\'')
                    break;
                else
                    ++j;
            }
            keyword.argument = text.mid(i + 1, j - i - 1).replace(QStringLiteral("''"), QStringLiteral("'"));
            keyword.hasArgument = true;
            keywords.append(keyword);
            i = j + 1;
            continue;
        }
        while (i < text.size() && text[i] != u' ' && text[i] != u'(')
            keyword.name.append(text[i++]);
        if (i < text.size() && text[i] == u'(') {
            // The loop starts on the opening parenthesis itself, which raises depth to 1, so the
            // matching one brings it back to 0. Parentheses within apostrophes do not count:
            // COLHDG('A)') gives 'A)' with its apostrophes kept. A doubled apostrophe flips the
            // flag twice and so changes nothing.
            int depth = 0;
            bool quoted = false;
            const qsizetype start = i + 1;
            for (; i < text.size(); ++i) {
                if (text[i] == u'\'')
                    quoted = !quoted;
                else if (!quoted && text[i] == u'(')
                    ++depth;
                else if (!quoted && text[i] == u')' && --depth == 0)
                    break;
            }
            keyword.argument = text.mid(start, i - start);
            keyword.hasArgument = true;
            ++i;
        }
        keyword.name = keyword.name.toUpper();
        keywords.append(keyword);
    }
    return keywords;
}

// Returns the first match as a pointer into the list, so it must not be used after the list
// changes or goes away. The name has to be given in upper case.
const Keyword* Find(const QList<Keyword>& keywords, const char* name)
{
    for (const Keyword& keyword : keywords) {
        if (keyword.name == QLatin1String(name))
            return &keyword;
    }
    return nullptr;
}

// All or nothing: one part that is not a number empties the result. WINDOW(*DFT 10 40) therefore
// yields no numbers, and the caller sees a size other than 4.
QList<int> Numbers(const QString& text)
{
    QList<int> numbers;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            return {};
        numbers.append(n);
    }
    return numbers;
}

// Digits, decimals and whether the field is numeric.
struct Shape {
    int length = 0;
    int decimals = 0;
    bool numeric = false;
    bool known = false;
};

// One field, constant or keyword field of a record.
struct Item {
    int line = 0;
    QString what; // the name, or the constant's text
    int row = 0;  // 0 when the line has none
    int column = 0;
    int width = 0;
    // Tells only that the line carries indicators, not which ones.
    bool conditioned = false;
    bool placed = true; // hidden and program-to-system fields take no room
    bool field = false;
    Shape shape;
    // Grows while parsing, as keyword lines below the item add to it.
    QList<Keyword> keywords;
};

// Items stay in source order, which the print check needs to follow the line spacing. Spans point
// into the items, so the list must not change while a record is checked.
struct Record {
    int line = 0;
    QString name;
    QList<Keyword> keywords;
    QList<Item> items;
};

// The referenced field gives the base, and the statement's own length and decimals then replace
// it. A blank data type turns numeric only through a decimals entry: length 5 with decimals 2 is a
// number, length 5 alone is text. With neither a match nor a length, the length stays 0.
Shape ShapeOf(const Statement& s, const QList<Keyword>& keywords, const ReferenceResolver& reference)
{
    Shape shape;
    if (s.reference && reference) {
        QString field = s.name;
        if (const Keyword* ref = Find(keywords, "REFFLD")) {
            // The first word names the field, and a record format before the slash is cut off:
            // REC/FLD LIB/FILE gives FLD. Without a slash lastIndexOf returns -1, so the whole
            // word stays.
            field = ref->argument.split(u' ', Qt::SkipEmptyParts).value(0);
            field = field.mid(field.lastIndexOf(u'/') + 1);
        }
        if (const auto known = reference(field)) {
            shape = {known->length, known->decimals, known->numeric, true};
        }
    }
    if (s.length) {
        shape.length = *s.length;
        shape.known = true;
        shape.numeric = s.dataType != u'A' && s.dataType != u' ';
    }
    if (s.decimals) {
        shape.decimals = *s.decimals;
        shape.numeric = shape.numeric || s.dataType == u' ';
    }
    return shape;
}

// An empty argument gives a blank, which is in none of the edit code lists, so such a number gets
// no commas and no sign.
QChar FirstCharacter(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QChar(u' ') : trimmed[0].toUpper();
}

// The printed width of a number under an edit code.
int EditedWidth(const Shape& shape, QChar code)
{
    // At least 1, so that more decimals than digits cannot lead to a negative count of commas.
    // Three digits need none, four need one, seven need two.
    const int integerDigits = qMax(1, shape.length - shape.decimals);
    const int commas = (integerDigits - 1) / 3;
    const int point = shape.decimals > 0 ? 1 : 0;
    static const QString withCommas = QStringLiteral("12ABJKNO");
    static const QString minusSign = QStringLiteral("JKLMNOPQ");
    static const QString creditSign = QStringLiteral("ABCD");
    // Z and Y leave early because they add neither point, commas nor sign. Y puts in date slashes:
    // 6 digits become 8, 5 digits become 6.
    if (code == u'Z')
        return shape.length;
    if (code == u'Y')
        return shape.length + (shape.length >= 6 ? 2 : 1);
    int width = shape.length + point;
    if (withCommas.contains(code))
        width += commas;
    if (minusSign.contains(code))
        width += 1;
    if (creditSign.contains(code))
        width += 2;
    return width;
}

// Works in two passes. The first hangs each statement on the record or item above it; the second
// sets the fields' widths, which must wait because an EDTCDE may stand on a later keyword line.
QList<Record> ParseRecords(const QStringList& lines, const ReferenceResolver& reference, bool printer)
{
    QList<Record> records;
    const QList<Statement> statements = ParseStatements(lines);
    for (const Statement& s : statements) {
        const QList<Keyword> keywords = Keywords(s.keywords);
        if (s.type == u'R') {
            records.append({s.line, s.name, keywords, {}});
            continue;
        }
        // Statements before the first record belong to the file as a whole and have no place in a
        // layout.
        if (records.isEmpty())
            continue;
        // The reference is taken anew for each statement, since appending a record can move the
        // earlier ones.
        Record& record = records.last();
        // An unnamed line with a position is a constant or a keyword field; without one it only
        // carries keywords. On a printer line the column alone is enough.
        const bool positioned = s.row || s.column;
        if (s.name.isEmpty() && !positioned) {
            // A keyword line: it belongs to the item above, or to the record.
            if (record.items.isEmpty())
                record.keywords.append(keywords);
            else
                record.items.last().keywords.append(keywords);
            continue;
        }
        Item item;
        item.line = s.line;
        item.row = s.row.value_or(0);
        item.column = s.column.value_or(0);
        item.conditioned = !s.indicators.trimmed().isEmpty();
        item.keywords = keywords;
        if (s.name.isEmpty()) {
            if (!keywords.isEmpty() && keywords.first().name.isEmpty()) {
                // The width counts the inner blanks as written; only the text for the message is
                // simplified.
                item.width = int(keywords.first().argument.size());
                const QString text = keywords.first().argument.simplified();
                item.what = text.isEmpty() ? QStringLiteral("a constant of %1 blanks").arg(item.width)
                                           : QLatin1Char('\'') + text + QLatin1Char('\'');
            } else if (!keywords.isEmpty()) {
                // DATE, TIME or PAGNBR on a printer line.
                item.what = keywords.first().name;
                const Keyword* edit = Find(keywords, "EDTCDE");
                // PAGNBR counts as 4 digits and the others as 6. EDTCDE(1) makes a page number 4 +
                // 1 comma = 5 wide, and EDTCDE(Y) makes a date 6 + 2 = 8.
                if (item.what == QLatin1String("PAGNBR"))
                    item.width = edit ? EditedWidth({4, 0, true, true}, FirstCharacter(edit->argument)) : 4;
                else
                    item.width = edit ? EditedWidth({6, 0, true, true}, FirstCharacter(edit->argument)) : 8;
            }
        } else {
            item.what = s.name;
            item.placed = s.usage != u'H' && s.usage != u'P';
            item.field = true;
            item.shape = ShapeOf(s, keywords, reference);
        }
        record.items.append(item);
    }
    // A field's width, once the keyword lines after it are read.
    for (Record& record : records) {
        for (Item& item : record.items) {
            if (!item.field)
                continue;
            item.width = item.shape.length;
            // On the screen the decimal point takes a position of its own: 5 digits with 2
            // decimals are 6 wide. In print it counts only through an edit code.
            if (!printer && item.shape.numeric && item.shape.decimals > 0)
                item.width += 1;
            const Keyword* edit = Find(item.keywords, "EDTCDE");
            if (printer && item.shape.numeric && edit)
                item.width = EditedWidth(item.shape, FirstCharacter(edit->argument));
        }
    }
    return records;
}

void Report(QList<Finding>& findings, int line, const char* rule, const QString& detail)
{
    findings.append({line, QString::fromLatin1(rule), detail});
}

// Spans [from, to] on one line of positions, with what holds them.
struct Span {
    int from;
    int to;
    const Item* item;
};

// Compares each pair once, as j stays below i, and reports it on the line of the later item,
// naming the earlier one.
void CheckOverlaps(const QList<Span>& spans, const QString& where, QList<Finding>& findings)
{
    for (qsizetype i = 0; i < spans.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            const Span& a = spans[j];
            const Span& b = spans[i];
            // Positions 5-9 and 10-12 lie side by side and pass; 5-9 and 9-12 share position 9 and
            // go on.
            if (a.to < b.from || b.to < a.from)
                continue;
            // Two conditioned items may be alternatives for the same place, so the pair is passed
            // over. Their indicators are not compared. One conditioned item over an unconditioned
            // one is still reported.
            if (a.item->conditioned && b.item->conditioned)
                continue;
            Report(findings, b.item->line, "overlap",
                QStringLiteral("%1 at %2 takes positions of %3 (line %4) in %5")
                    .arg(b.item->what)
                    .arg(b.item->column)
                    .arg(a.item->what)
                    .arg(a.item->line)
                    .arg(where));
        }
    }
}

void CheckScreenRecord(const Record& record, QList<Finding>& findings)
{
    int rows = ScreenRows;
    int columns = ScreenColumns;
    // Laying the rows end to end turns a place into one number: on the full screen row 2, column 1
    // is 81. A window 60 wide uses 61 per row, because column 0 takes a place too.
    int stride = ScreenColumns;
    int firstAttribute = 1; // a field in row 1, column 1 would have its attribute before the screen
    const QString where = QStringLiteral("record ") + record.name;
    if (const Keyword* window = Find(record.keywords, "WINDOW")) {
        const QList<int> size = Numbers(window->argument);
        // Without four plain numbers there are no edges to measure against, so the record's items
        // are not checked at all.
        if (size.size() != 4) {
            Report(
                findings, record.line, "window", QStringLiteral("WINDOW(%1) has no fixed size").arg(window->argument));
            return;
        }
        const int startLine = size[0];
        const int startPosition = size[1];
        rows = size[2];
        columns = size[3];
        // The border takes a line above and below, and a border and an attribute on each side.
        if (startLine < 1 || startLine + rows + 1 > ScreenRows || startPosition < 1
            || startPosition + columns + 3 > ScreenColumns)
            Report(findings, record.line, "window",
                QStringLiteral("WINDOW(%1) does not fit the %2 x %3 screen")
                    .arg(window->argument)
                    .arg(ScreenRows)
                    .arg(ScreenColumns));
        // Inside a window, column 0 is the border's attribute, which a field in column 1 uses.
        stride = columns + 1;
        firstAttribute = 0;
    }
    QList<Span> spans;
    for (const Item& item : record.items) {
        if (!item.placed)
            continue;
        if (item.row < 1 || item.column < 1) {
            Report(findings, item.line, "position", QStringLiteral("%1 has no row and column").arg(item.what));
            continue;
        }
        const int last = item.column + item.width - 1;
        // The attribute matters only in row 1. In a later row of the full screen, the attribute of
        // a field in column 1 falls on the last column of the row above.
        if (item.row > rows || last > columns || (item.row == 1 && item.column - 1 < firstAttribute))
            Report(findings, item.line, "past-edge",
                QStringLiteral("%1 at row %2, columns %3-%4 (attribute %5) leaves %6 x %7 of %8")
                    .arg(item.what)
                    .arg(item.row)
                    .arg(item.column)
                    .arg(last)
                    .arg(item.column - 1)
                    .arg(rows)
                    .arg(columns)
                    .arg(where));
        // The span starts one position early, for the attribute byte. Row 9, column 7 with width 1
        // gives 8 * 80 + 7 = 647 and the span 646-647, so a field in column 8, whose attribute
        // needs 647, collides with it.
        const int start = (item.row - 1) * stride + item.column;
        spans.append({start - 1, start + item.width - 1, &item});
    }
    CheckOverlaps(spans, where, findings);
}

// A subfile and its control record must be neighbours in that order, and each side looks for the
// other. A record put between them therefore gives two findings, one on each.
void CheckSubfiles(const QList<Record>& records, QList<Finding>& findings)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const bool subfile = Find(record.keywords, "SFL") != nullptr;
        const Keyword* control = Find(record.keywords, "SFLCTL");
        if (subfile) {
            const Keyword* next = i + 1 < records.size() ? Find(records[i + 1].keywords, "SFLCTL") : nullptr;
            if (!next || next->argument.trimmed() != record.name)
                Report(findings, record.line, "subfile",
                    QStringLiteral("subfile %1 is not followed by its control record").arg(record.name));
        }
        if (!control)
            continue;
        const Record* list = i > 0 && Find(records[i - 1].keywords, "SFL") ? &records[i - 1] : nullptr;
        if (!list || list->name != control->argument.trimmed()) {
            Report(findings, record.line, "subfile",
                QStringLiteral("control record %1 does not follow its subfile %2").arg(record.name, control->argument));
            continue;
        }
        const Keyword* page = Find(record.keywords, "SFLPAG");
        const Keyword* size = Find(record.keywords, "SFLSIZ");
        if (!page || !size) {
            Report(findings, record.line, "subfile",
                QStringLiteral("control record %1 lacks SFLPAG or SFLSIZ").arg(record.name));
            continue;
        }
        // Starts below the last row, so the first placed item always lowers it. A lastRow still 0
        // afterwards means that no item has a row, and there is no page to measure.
        int first = ScreenRows + 1;
        int lastRow = 0;
        for (const Item& item : list->items) {
            if (item.placed && item.row > 0) {
                first = qMin(first, item.row);
                lastRow = qMax(lastRow, item.row);
            }
        }
        if (lastRow == 0)
            continue;
        // One subfile record takes the rows from its first to its last item, repeated SFLPAG
        // times. Items on row 9 alone with SFLPAG(12) fill rows 9-20; items on rows 9 and 10 need
        // 24 lines and end on row 32, past the screen.
        const int lines = page->argument.toInt() * (lastRow - first + 1);
        const int end = first + lines - 1;
        if (end > ScreenRows)
            Report(findings, record.line, "past-edge",
                QStringLiteral("a page of subfile %1 takes rows %2-%3").arg(list->name).arg(first).arg(end));
        // Goes by whole rows: a control item within the page's rows is reported whatever its
        // column.
        for (const Item& item : record.items) {
            if (item.placed && item.row >= first && item.row <= end)
                Report(findings, item.line, "overlap",
                    QStringLiteral("%1 of %2 stands on row %3, inside the page of subfile %4 (rows %5-%6)")
                        .arg(item.what, record.name)
                        .arg(item.row)
                        .arg(list->name)
                        .arg(first)
                        .arg(end));
        }
    }
}

// A SKIPB wins over a SPACEB. The flag tells the caller how to read the number: set, it is a line
// to go to; clear, it is a count of lines to move down.
int Spacing(const QList<Keyword>& keywords, bool& newPage)
{
    newPage = false;
    if (const Keyword* skip = Find(keywords, "SKIPB")) {
        newPage = true;
        return skip->argument.toInt();
    }
    if (const Keyword* space = Find(keywords, "SPACEB"))
        return space->argument.toInt();
    return 0;
}

void CheckPrintRecord(const Record& record, QList<Finding>& findings)
{
    // Keyed by print line, so only items on the same line are compared. Without a SKIPB or a row,
    // the numbers count from where the record starts.
    QMap<int, QList<Span>> lines;
    int line = 0;
    bool newPage = false;
    // The flag can be ignored here: the count starts at 0, where going to line n and moving n down
    // come to the same.
    line = Spacing(record.keywords, newPage);
    for (const Item& item : record.items) {
        const int advance = Spacing(item.keywords, newPage);
        line = newPage ? advance : line + advance;
        if (item.row > 0)
            line = item.row;
        if (item.column < 1) {
            Report(findings, item.line, "position", QStringLiteral("%1 has no print position").arg(item.what));
            continue;
        }
        const int last = item.column + item.width - 1;
        if (last > PrintWidth)
            Report(findings, item.line, "past-edge",
                QStringLiteral("%1 takes print positions %2-%3 of %4")
                    .arg(item.what)
                    .arg(item.column)
                    .arg(last)
                    .arg(PrintWidth));
        // Print has no attribute byte, so the span starts at the column itself and items may stand
        // directly side by side.
        lines[line].append({item.column, last, &item});
    }
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        CheckOverlaps(it.value(), QStringLiteral("a print line of record ") + record.name, findings);
}

} // namespace

// Whether the shape was resolved is not passed on: a reference that finds nothing, on a statement
// without its own length, shows as length 0.
FieldShape FieldShapeOf(const Statement& statement, const ReferenceResolver& reference)
{
    const Shape shape = ShapeOf(statement, Keywords(statement.keywords), reference);
    return {shape.length, shape.decimals, shape.numeric};
}

// Findings come grouped by check and not sorted by line: first those of CheckLines, then each
// record's layout, then the subfiles. Records are laid out one by one, so two records on the same
// rows are not compared, save a control record against its subfile's page.
QList<Finding> CheckDisplayFile(const QStringList& lines, const ReferenceResolver& reference)
{
    QList<Finding> findings = CheckLines(lines);
    const QList<Record> records = ParseRecords(lines, reference, false);
    for (const Record& record : records)
        CheckScreenRecord(record, findings);
    CheckSubfiles(records, findings);
    return findings;
}

// The printer flag changes the widths, so records parsed for a display file would not do here.
QList<Finding> CheckPrinterFile(const QStringList& lines, const ReferenceResolver& reference)
{
    QList<Finding> findings = CheckLines(lines);
    for (const Record& record : ParseRecords(lines, reference, true))
        CheckPrintRecord(record, findings);
    return findings;
}

} // namespace ddslint
