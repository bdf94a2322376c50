/*
 * Converts the save choices to the host's texts and back by position: an enumerator's number is
 * the index of its row, so rows and enumerators must keep the same order. Formatting throws for a
 * number outside the table, while parsing falls back to row 0.
 */
#include "keel/backup/save_option_values.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace keel {
namespace {

// The host's texts, in enumeration order (IBM i SAVLIB, SAVACT and DTACPR parameters).
constexpr const char* SaveActiveRows[] = {"*SYNCLIB", "*LIB", "*NO"};
// "*NO" is row 3 here but row 2 in the save-while-active table, so a text has meaning only
// together with its table.
constexpr const char* CompressionRows[] = {"*HIGH", "*MEDIUM", "*LOW", "*NO"};

template <size_t N>
QStringList ListOf(const char* const (&rows)[N])
{
    QStringList list;
    for (const char* row : rows)
        list.append(QLatin1String(row));
    return list;
}

template <size_t N>
int IndexOf(const char* const (&rows)[N], const QString& text)
{
    // For example, " *lib " becomes "*LIB", matches row 1 and so parses as PerLibrary.
    const QString normalized = platform::ToUpperInvariant(text.trimmed());
    for (size_t i = 0; i < N; ++i) {
        if (normalized == QLatin1String(rows[i]))
            return int(i);
    }
    return 0;
}

} // namespace

QString SaveOptionValues::SaveActiveText(SaveActiveMode mode)
{
    const int index = int(mode);
    if (index < 0 || index >= int(std::size(SaveActiveRows)))
        throw platform::ArgumentOutOfRangeError(QStringLiteral("mode"), QString::number(index));
    return QLatin1String(SaveActiveRows[index]);
}

QString SaveOptionValues::CompressionText(SaveCompression compression)
{
    const int index = int(compression);
    if (index < 0 || index >= int(std::size(CompressionRows)))
        throw platform::ArgumentOutOfRangeError(QStringLiteral("compression"), QString::number(index));
    return QLatin1String(CompressionRows[index]);
}

const QStringList& SaveOptionValues::SaveActiveTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList texts = ListOf(SaveActiveRows);
    return texts;
}

const QStringList& SaveOptionValues::CompressionTexts()
{
    static const QStringList texts = ListOf(CompressionRows);
    return texts;
}

SaveActiveMode SaveOptionValues::ParseSaveActive(const QString& text)
{
    return SaveActiveMode(IndexOf(SaveActiveRows, text));
}

SaveCompression SaveOptionValues::ParseCompression(const QString& text)
{
    return SaveCompression(IndexOf(CompressionRows, text));
}

} // namespace keel
