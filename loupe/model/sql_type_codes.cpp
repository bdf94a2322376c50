/*
 * Translates SQL type names into DDS type codes through a fixed table, recognises the numeric
 * codes, and converts binary field sizes into DDS digits. The functions share no state except the
 * lookup map, which is filled on first use.
 */
#include "loupe/model/sql_type_codes.h"

#include "platform/text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <utility>

namespace loupe {
namespace {

// clang-format off
constexpr std::array<std::pair<const char*, const char*>, 22> TypeCodes = {{
    {"CHAR",                "A"},
    {"CHARACTER",           "A"},
    {"VARCHAR",             "A"},
    {"GRAPHIC",             "G"},
    {"VARGRAPHIC",          "G"},
    {"DECIMAL",             "P"},
    {"NUMERIC",             "S"},
    {"SMALLINT",            "B"},
    {"INTEGER",             "B"},
    {"BIGINT",              "B"},
    {"FLOAT",               "F"},
    {"DOUBLE",              "F"},
    {"REAL",                "F"},
    {"DATE",                "L"},
    {"TIME",                "T"},
    {"TIMESTAMP",           "Z"},
    {"BINARY",              "H"},
    {"BINARY LARGE OBJECT", "H"},
    // The short spellings of QSYS2.SYSCOLUMNS's DATA_TYPE column.
    {"TIMESTMP",            "Z"},
    {"VARG",                "G"},
    {"VARBIN",              "H"},
    {"BLOB",                "H"},
}};
// clang-format on

constexpr std::array<char16_t, 4> NumericCodes = {u'P', u'S', u'B', u'F'};

// Keyed by the upper-cased name; built once, read only afterwards.
const QHash<QString, QString>& CodeMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> result;
        // The hash compares exactly and ToDdsType looks up upper-cased names, so a table entry
        // must be spelled in upper case to be found.
        for (const auto& [name, code] : TypeCodes)
            result.insert(QString::fromLatin1(name), QString::fromLatin1(code));
        return result;
    }();
    return map;
}

} // namespace

QString SqlTypeCodes::ToDdsType(const QString& sqlTypeName)
{
    // Only the outer blanks go, since a name such as BINARY LARGE OBJECT is looked up with its
    // inner ones.
    const QString trimmed = sqlTypeName.trimmed();
    if (trimmed.isEmpty())
        return QString(QChar(PlaceholderCode));
    const QString upper = platform::ToUpperInvariant(trimmed);
    const auto found = CodeMap().constFind(upper);
    if (found != CodeMap().constEnd())
        return found.value();
    // Callers cannot count on a single letter here: decfloat gives DECF and xml gives XML.
    return upper.left(4);
}

bool SqlTypeCodes::IsNumericCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    // This also guarantees that front() has a character to read; " p " passes as P, while PS is
    // rejected.
    if (trimmed.size() != 1)
        return false;
    const QChar upper = platform::ToUpperInvariant(trimmed.front());
    for (char16_t numeric : NumericCodes) {
        if (upper == QChar(numeric))
            return true;
    }
    return false;
}

int SqlTypeCodes::BinaryDigits(int bytes, int precision)
{
    int digits = 0;
    if (bytes == 2)
        digits = 4;
    else if (bytes == 4)
        digits = 9;
    else if (bytes == 8)
        digits = 18;
    // Zero marks a size without a digit count of its own, such as 3 bytes.
    if (digits == 0)
        return precision;
    // Four bytes with precision 3 give 3, with precision 0 they give 9; eight bytes with precision
    // 19 give 18.
    return precision > 0 ? std::min(digits, precision) : digits;
}

int SqlTypeCodes::DdsBinaryLength(int length)
{
    // The results 4, 9 and 18 are not cases themselves, so a second pass changes nothing: 10
    // becomes 9 and 9 stays 9.
    switch (length) {
    case 5:
        return 4;
    case 10:
        return 9;
    case 19:
    case 20:
        return 18;
    default:
        return length;
    }
}

} // namespace loupe
