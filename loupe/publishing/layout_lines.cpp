/*
 * Cuts fixed-width text lines into columns and builds key names, an ordered field list and a file
 * description from them. The column widths come from LayoutQueryText, so they must agree with the
 * statements that produce the lines. ParseKeyValues runs first, because its names are an input of
 * BuildFieldList, which reads each line from left to right with a moving cursor. The functions
 * keep no state between calls; the only shared data is a constant list of type prefixes.
 */
#include "loupe/publishing/layout_lines.h"

#include "loupe/publishing/layout_query_text.h"

#include "platform/text.h"

#include <algorithm>
#include <map>

namespace loupe {

const QStringList& LayoutLines::NumericTypePrefixes()
{
    // DECIMAL and DECFLOAT, NUMERIC, INTEGER, SMALLINT, BIGINT, FLOAT, DOUBLE, REAL, and the
    // zoned and packed names DDS tools give.
    static const QStringList prefixes = {QStringLiteral("DEC"), QStringLiteral("NUM"), QStringLiteral("INT"),
        QStringLiteral("SMALLI"), QStringLiteral("BIGINT"), QStringLiteral("FLOAT"), QStringLiteral("DOUBLE"),
        QStringLiteral("REAL"), QStringLiteral("ZONED"), QStringLiteral("PACKED")};
    return prefixes;
}

QString LayoutLines::Column(const QString& line, qsizetype start, qsizetype width)
{
    // A start past the end is normal for lines that lost their trailing blanks. A column that is
    // only cut short still counts: with 12 characters, start 10 and width 5 give the last two.
    if (start < 0 || start >= line.size() || width <= 0)
        return QString();
    return line.mid(start, width).trimmed();
}

QString LayoutLines::NextColumn(const QString& line, qsizetype& cursor, qsizetype width)
{
    const QString value = Column(line, cursor, width);
    // The cursor moves by the column's width, not by the length of the text found, so a blank or
    // short column does not shift those after it.
    cursor += width;
    return value;
}

qint32 LayoutLines::ParseNumber(const QString& text)
{
    bool ok = false;
    // The whole text must be a decimal integer that fits 32 bits: "007" gives 7, while "12.5", an
    // empty column and an overflow give 0.
    const qint32 value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

bool LayoutLines::IsNumericType(const QString& typeText)
{
    // The text is not trimmed here, so a leading blank would match no prefix. BuildFieldList
    // passes a column that is already trimmed.
    const QString type = platform::ToUpperInvariant(typeText);
    return std::any_of(NumericTypePrefixes().begin(), NumericTypePrefixes().end(),
        [&](const QString& prefix) { return type.startsWith(prefix); });
}

qint32 LayoutLines::ShownLength(const QString& typeText, qint32 length)
{
    // The catalogue gives a date's, time's or timestamp's internal length (4, 3, 10); the
    // screens and the print line show them in the host's ISO forms.
    const QString type = platform::ToUpperInvariant(typeText.trimmed());
    // A DATE of catalogue length 4 therefore becomes 10, while a DECIMAL of length 7 falls through
    // and stays 7.
    if (type == QLatin1String("DATE"))
        return DateWidth;
    if (type == QLatin1String("TIME"))
        return TimeWidth;
    // The catalogue's type names are 8 characters long.
    if (type == QLatin1String("TIMESTMP") || type == QLatin1String("TIMESTAMP"))
        return TimestampWidth;
    return length;
}

QStringList LayoutLines::ParseKeyValues(const QStringList& lines)
{
    // The map ignores case, so the attribute names are found however the host spells them.
    std::map<QString, QString, platform::OrdinalIgnoreCaseLess> values;
    for (const QString& line : lines) {
        const QString name = Column(line, 0, LayoutQueryText::KeyNameWidth);
        const QString value = Column(line, LayoutQueryText::KeyNameWidth, LayoutQueryText::KeyValueWidth);
        // Blank values are not stored. A preferred attribute without a value thus counts as absent
        // and the fallback gets its turn.
        if (!value.isEmpty())
            values.emplace(name, value); // the first value of a name stays
    }
    auto found = values.find(QString::fromLatin1(LayoutQueryText::PreferredKeyAttribute));
    if (found == values.end())
        found = values.find(QString::fromLatin1(LayoutQueryText::FallbackKeyAttribute));
    if (found == values.end())
        return {};
    QStringList names;
    // The value is a comma-separated list; "CUSNO, ORDNO," gives CUSNO and ORDNO, without an empty
    // name for the last comma.
    for (const QString& piece : found->second.split(u',')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QList<GenerationField> LayoutLines::BuildFieldList(const QStringList& lines, const QStringList& keyNames)
{
    // The ordinal travels beside the field because it is needed only for sorting and is not passed
    // to GenerationField.
    QList<std::pair<qint32, GenerationField>> fields;
    for (const QString& line : lines) {
        // Each column is read in a statement of its own, in the order of the line. As arguments of
        // one call, the reads could run in any order and mix up the columns.
        qsizetype cursor = 0;
        const qint32 ordinal = ParseNumber(NextColumn(line, cursor, LayoutQueryText::OrdinalWidth));
        const QString name = NextColumn(line, cursor, LayoutQueryText::NameWidth);
        const QString type = NextColumn(line, cursor, LayoutQueryText::TypeWidth);
        const qint32 length = ParseNumber(NextColumn(line, cursor, LayoutQueryText::LengthWidth));
        const qint32 decimals = ParseNumber(NextColumn(line, cursor, LayoutQueryText::DecimalsWidth));
        const QString text = NextColumn(line, cursor, LayoutQueryText::TextWidth);
        const QString heading = NextColumn(line, cursor, LayoutQueryText::HeadingWidth);
        if (name.isEmpty())
            continue;
        const bool isKey = std::any_of(keyNames.begin(), keyNames.end(),
            [&](const QString& key) { return platform::EqualsOrdinalIgnoreCase(key, name); });
        fields.append({ordinal,
            GenerationField(name, ShownLength(type, length), decimals, IsNumericType(type), isKey, text, heading)});
    }
    // An ordinal that did not parse is 0 and sorts ahead of the numbered fields.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<GenerationField> ordered;
    ordered.reserve(fields.size());
    for (auto& [ordinal, field] : fields)
        ordered.append(std::move(field));
    return ordered;
}

LayoutDescription LayoutLines::ParseDescription(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (platform::IsNullOrWhiteSpace(line))
            continue;
        // The order matters: the first value fills recordFormat and the second fills text.
        return {Column(line, 0, LayoutQueryText::FormatWidth),
            Column(line, LayoutQueryText::FormatWidth, LayoutQueryText::DescriptionWidth)};
    }
    return {};
}

} // namespace loupe
