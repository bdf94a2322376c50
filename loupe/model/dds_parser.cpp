/*
 * Turns fixed-column DDS lines into file keywords and record formats. Each statement is first
 * joined with its continuation lines, then sorted by its name type: R opens a format, K adds a
 * key, H, J, O and S leave a marker keyword, and other lines become fields or extend what came
 * before. One open format gathers all this until the next R or the end of the source closes it, so
 * the order of the lines decides where each keyword lands.
 */
#include "loupe/model/dds_parser.h"

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/model/dds_keyword_text.h"
#include "loupe/model/model_names.h"

#include <optional>

namespace loupe {
namespace {

// Columns of a specification (one-based, inclusive).
constexpr int FormTypeColumn = 6;
constexpr int CommentColumn = 7;
// The groups start at columns 8, 11 and 14, each with one column for N and two for the number.
constexpr int FirstIndicatorColumn = 8;
constexpr int IndicatorGroups = 3;
constexpr int IndicatorWidth = 3;
constexpr int NameTypeColumn = 17;
constexpr int NameFrom = 19;
constexpr int NameTo = 28;
constexpr int ReferenceColumn = 29;
constexpr int LengthFrom = 30;
constexpr int LengthTo = 34;
constexpr int DataTypeColumn = 35;
constexpr int DecimalsFrom = 36;
constexpr int DecimalsTo = 37;
constexpr int UsageColumn = 38;
constexpr int RowFrom = 39;
constexpr int RowTo = 41;
constexpr int PositionFrom = 42;
constexpr int PositionTo = 44;
constexpr int KeywordFrom = 45;
constexpr int KeywordTo = 80;

constexpr int MaxIndicator = 99;

// Lines that fail this test are skipped by Parse, and they also end a continuation.
bool IsSpecification(const QString& line)
{
    return FixedColumnText::CharAt(line, FormTypeColumn) == u'A'
        && FixedColumnText::CharAt(line, CommentColumn) != u'*';
}

// Blank, malformed and too large numbers all become 0, so callers read 0 as not given.
int Number(const QString& line, int from, int to)
{
    return DdsKeywordText::WholeNumber(FixedColumnText::Columns(line, from, to)).value_or(0);
}

QList<DdsIndicator> ReadIndicators(const QString& line)
{
    QList<DdsIndicator> indicators;
    for (int group = 0; group < IndicatorGroups; ++group) {
        const int column = FirstIndicatorColumn + group * IndicatorWidth;
        if (FixedColumnText::Columns(line, column, column + IndicatorWidth - 1).trimmed().isEmpty())
            continue;
        // N03 gives indicator 3, negated.
        const bool negated = FixedColumnText::CharAt(line, column) == u'N';
        const int number = Number(line, column + 1, column + IndicatorWidth - 1);
        // A group without a number from 1 to 99 is dropped, and the others keep their order.
        if (number >= 1 && number <= MaxIndicator)
            indicators.append(DdsIndicator(number, negated));
    }
    return indicators;
}

// clang-format off
DdsUsage UsageOf(QChar letter)
{
    switch (letter.unicode()) {
    case u'I': return DdsUsage::Input;
    case u'O': return DdsUsage::Output;
    case u'B': return DdsUsage::Both;
    case u'H': return DdsUsage::Hidden;
    case u'M': return DdsUsage::Message;
    case u'P': return DdsUsage::Program;
    default:   return DdsUsage::Default;
    }
}
// clang-format on

// The marker keyword an H, J, O or S statement leaves among its format's keywords.
QString MarkerName(QChar type)
{
    switch (type.unicode()) {
    case u'H':
        return QStringLiteral("HELP");
    case u'J':
        return QStringLiteral("JOIN");
    case u'O':
        return QStringLiteral("OMIT");
    case u'S':
        return QStringLiteral("SELECT");
    default:
        // The empty name tells Parse that the statement is no marker.
        return QString();
    }
}

// A record format while its statements are read.
struct OpenFormat {
    QString name;
    QList<DdsKeyword> keywords;
    QList<DdsField> fields;
    QStringList keys;
    int line = 0;
    // Grows together with keys, one list per K statement, empty if it has no keywords. Parse fills
    // this struct by position, so the order of the members matters.
    QList<QList<DdsKeyword>> keyKeywords;

    DdsRecordFormat Close() const
    {
        return DdsRecordFormat(name, keywords, fields, keys, line).WithKeyKeywords(keyKeywords);
    }
};

DdsFileKind KindFromHint(const QString& hint)
{
    const QString kind = ModelNames::Normalize(hint);
    if (kind == u"DSPF")
        return DdsFileKind::Display;
    if (kind == u"PF" || kind == u"PF38")
        return DdsFileKind::Physical;
    if (kind == u"LF" || kind == u"LF38")
        return DdsFileKind::Logical;
    if (kind == u"PRTF")
        return DdsFileKind::Printer;
    // Any other hint leaves the kind to KindFromContent.
    return DdsFileKind::Undetermined;
}

// The order of the tests decides: PFILE or JFILE on any format makes the file logical, even if
// display keywords are present too.
DdsFileKind KindFromContent(const QList<DdsKeyword>& fileKeywords, const QList<DdsRecordFormat>& records)
{
    for (const DdsRecordFormat& record : records) {
        if (record.HasKeyword(QStringLiteral("PFILE")) || record.HasKeyword(QStringLiteral("JFILE")))
            return DdsFileKind::Logical;
    }
    for (const DdsKeyword& keyword : fileKeywords) {
        if (keyword.Name() == u"DSPSIZ" || keyword.Name() == u"INDARA")
            return DdsFileKind::Display;
    }
    for (const DdsRecordFormat& record : records) {
        if (record.IsSubfile() || record.IsSubfileControl() || record.HasKeyword(QStringLiteral("OVERLAY")))
            return DdsFileKind::Display;
    }
    // Physical is what remains for a source with formats but none of the signs above.
    return records.isEmpty() ? DdsFileKind::Undetermined : DdsFileKind::Physical;
}

} // namespace

DdsSource DdsParser::Parse(const QStringList& lines, const QString& kindHint) const
{
    QList<DdsKeyword> fileKeywords;
    QList<DdsRecordFormat> records;
    std::optional<OpenFormat> format;

    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        if (!IsSpecification(line)) {
            ++i;
            continue;
        }
        // Counts from 1 and stays at the statement's first line, even for keywords on continuation
        // lines. DdsModelBuilder pairs marks with comparisons by this number.
        const int number = int(i) + 1;
        // The statement's keyword area with every continuation line it consumes.
        QString area = FixedColumnText::Columns(line, KeywordFrom, KeywordTo);
        while (DdsKeywordText::EndsWithContinuation(area) && i + 1 < lines.size() && IsSpecification(lines[i + 1])) {
            ++i;
            area = DdsKeywordText::AppendContinuation(area, FixedColumnText::Columns(lines[i], KeywordFrom, KeywordTo));
        }
        ++i;

        // line still refers to the statement's first line although i has moved on, so indicators,
        // type, name and the other columns come from there.
        const QList<DdsIndicator> conditions = ReadIndicators(line);
        const QChar type = FixedColumnText::CharAt(line, NameTypeColumn);
        const QString name = ModelNames::Normalize(FixedColumnText::Columns(line, NameFrom, NameTo));
        const QList<DdsKeyword> keywords = DdsKeywordText::ParseKeywords(area, conditions, number);

        if (type == u'R') {
            if (format)
                records.append(format->Close());
            format = OpenFormat{name, keywords, {}, {}, number, {}};
            continue;
        }
        // Before the first R statement keywords belong to the file, whatever the name type.
        if (!format) {
            fileKeywords.append(keywords);
            continue;
        }
        if (type == u'K') {
            format->keys.append(name);
            format->keyKeywords.append(keywords);
            continue;
        }
        const QString marker = MarkerName(type);
        if (!marker.isEmpty()) {
            // The marker goes in ahead of the statement's own keywords and shares their line
            // number; its one argument, if there is a name, is flagged as unquoted.
            format->keywords.append(DdsKeyword(marker, name.isEmpty() ? QStringList() : QStringList{name},
                name.isEmpty() ? QList<bool>() : QList<bool>{false}, conditions, number));
            format->keywords.append(keywords);
            continue;
        }
        const QString constant = DdsKeywordText::ConstantText(area);
        const int row = Number(line, RowFrom, RowTo);
        const int column = Number(line, PositionFrom, PositionTo);
        // A name, a constant or a screen position makes a field. A line with none of them, such as
        // one holding only COLHDG('City'), carries further keywords.
        if (!name.isEmpty() || !constant.isEmpty() || row != 0 || column != 0) {
            format->fields.append(
                DdsField(name, Number(line, LengthFrom, LengthTo), FixedColumnText::CharAt(line, DataTypeColumn),
                    Number(line, DecimalsFrom, DecimalsTo), UsageOf(FixedColumnText::CharAt(line, UsageColumn)), row,
                    column, FixedColumnText::CharAt(line, ReferenceColumn) == u'R', constant, keywords, number));
        } else if (format->fields.isEmpty()) {
            // With no field yet, the keywords belong to the format.
            format->keywords.append(keywords);
        } else {
            // The field is replaced in place by a copy with the longer list; it keeps its own
            // line, and the added keywords keep theirs.
            DdsField& last = format->fields.last();
            last = last.WithKeywords(last.Keywords() + keywords);
        }
    }
    // No R statement follows the last format, so it is closed here.
    if (format)
        records.append(format->Close());

    DdsFileKind kind = KindFromHint(kindHint);
    if (kind == DdsFileKind::Undetermined)
        kind = KindFromContent(fileKeywords, records);
    return DdsSource(kind, fileKeywords, records);
}

} // namespace loupe
