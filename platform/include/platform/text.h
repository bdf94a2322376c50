#pragma once
// Text helpers with the exact rules the system relies on: invariant upper case per UTF-16
// unit, ordinal comparison ignoring case (upper-cased units, so '_' sorts after letters),
// the "{0}" composite format, lossy ISO-8859-1 and line-ending normalisation.

#include "platform/platform_export.h"
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>

namespace platform {

// Upper case of each UTF-16 unit by the invariant rules.
PLATFORM_EXPORT QString ToUpperInvariant(const QString& text);
PLATFORM_EXPORT QChar ToUpperInvariant(QChar c);

// Ordinal comparison of the upper-cased units: negative, zero or positive.
PLATFORM_EXPORT int CompareOrdinalIgnoreCase(const QString& a, const QString& b);
PLATFORM_EXPORT bool EqualsOrdinalIgnoreCase(const QString& a, const QString& b);
PLATFORM_EXPORT size_t HashOrdinalIgnoreCase(const QString& text);

struct OrdinalIgnoreCaseLess {
    bool operator()(const QString& a, const QString& b) const { return CompareOrdinalIgnoreCase(a, b) < 0; }
};
struct OrdinalIgnoreCaseHash {
    size_t operator()(const QString& text) const { return HashOrdinalIgnoreCase(text); }
};
struct OrdinalIgnoreCaseEqual {
    bool operator()(const QString& a, const QString& b) const { return EqualsOrdinalIgnoreCase(a, b); }
};

// True for a null or empty text or one of white space only.
PLATFORM_EXPORT bool IsNullOrWhiteSpace(const QString& text);

// The text without the white space at its end (host records come blank-padded).
PLATFORM_EXPORT QString TrimEnd(QStringView text);

// Fills "{0}", "{1}", ... with the arguments; "{{" and "}}" stand for braces. A placeholder
// may carry an alignment and format ("{0,5}", "{0:N0}"): the alignment pads, the format is
// ignored here (see FormatValue). An unclosed brace or an index beyond the arguments is a
// FormatError.
PLATFORM_EXPORT QString FormatComposite(const QString& format, const QStringList& arguments);

// The text of one argument as the given culture shows it: integers without group
// separators, floating-point numbers shortest round-trip with the culture's decimal mark,
// booleans as True/False, null as empty.
PLATFORM_EXPORT QString FormatValue(const QVariant& value, const QLocale& locale);
// FormatValue with the invariant culture.
PLATFORM_EXPORT QString FormatInvariant(const QVariant& value);

// ISO-8859-1 bytes; each code point outside it (a surrogate pair counts once) becomes '?'.
PLATFORM_EXPORT QByteArray EncodeLatin1Lossy(const QString& text);
// The same, counting the code points that became '?'.
PLATFORM_EXPORT QByteArray EncodeLatin1Lossy(const QString& text, qsizetype& replaced);

// Replaces every line ending (CR LF, CR, LF, NEL, LS, PS, FF) with the replacement.
PLATFORM_EXPORT QString ReplaceLineEndings(const QString& text, const QString& replacement = QStringLiteral("\n"));

} // namespace platform
