#pragma once
// One of each character an XML file's writer must decide about, between digits: U+FFFF (XML
// forbids it), U+0085 (a C1 control that XML allows), an emoji (beyond the BMP, a surrogate
// pair), a carriage return, a C0 control (XML forbids it) and an apostrophe. The tests of
// each writer check what its readers (openpyxl, python-docx, LibreOffice) find in its place.

#include <QString>
#include <QStringList>

namespace testsupport {

inline QString XmlProbeText()
{
    return QStringLiteral("1\uFFFF2\u00853\U0001F6004\r5\u00016'7");
}

// The code points of a text in upper-case hex, blank-separated ("0031 0020 1F600"): how the
// Python readers print what they found, so that a difference shows every character.
inline QString CodePoints(const QString& text)
{
    QStringList points;
    for (const char32_t c : text.toUcs4())
        points.append(QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    return points.join(u' ');
}

// The same in Python, for a reader script: code_points(value).
inline const char* PythonCodePoints()
{
    return "def code_points(text):\n"
           "    return ' '.join('%04X' % ord(c) for c in text)\n";
}

} // namespace testsupport
