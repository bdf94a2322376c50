#include "keel/ftp/spool_document.h"

#include "platform/text.h"

#include <algorithm>

namespace keel {
namespace {

// The ASA carriage-control characters of the first column.
constexpr QChar NewPage = u'1';
constexpr QChar SkipOne = u'0';
constexpr QChar SkipTwo = u'-';
constexpr QChar OverprintControl = u'+';
constexpr QChar FormFeed = u'\f';
constexpr QChar LineBreak = u'\n';

} // namespace

qsizetype SpoolPage::MaxLineLength() const
{
    qsizetype longest = 0;
    for (const QString& line : m_lines)
        longest = std::max(longest, line.size());
    return longest;
}

qsizetype SpoolDocument::LineCount() const
{
    qsizetype count = 0;
    for (const SpoolPage& page : m_pages)
        count += page.Lines().size();
    return count;
}

qsizetype SpoolDocument::MaxLineLength() const
{
    qsizetype longest = 0;
    for (const SpoolPage& page : m_pages)
        longest = std::max(longest, page.MaxLineLength());
    return longest;
}

QStringList SpoolDocument::AllLines() const
{
    QStringList lines;
    lines.reserve(LineCount());
    for (const SpoolPage& page : m_pages)
        lines.append(page.Lines());
    return lines;
}

QStringList SpoolDocument::SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString SpoolDocument::Overprint(const QString& line, const QString& overlay)
{
    if (overlay.isEmpty())
        return line;
    QString merged = line;
    if (merged.size() < overlay.size())
        merged.append(QString(overlay.size() - merged.size(), u' '));
    for (qsizetype i = 0; i < overlay.size(); ++i) {
        if (overlay.at(i) != u' ')
            merged[i] = overlay.at(i);
    }
    return platform::TrimEnd(merged);
}

SpoolDocument SpoolDocument::Parse(const QString& text, bool formsControl)
{
    QList<SpoolPage> pages;
    QStringList current;
    for (const QString& line : SplitLines(text)) {
        QChar control = u' ';
        QString content = line;
        if (formsControl && !line.isEmpty()) {
            control = line.front();
            content = line.mid(1);
        }
        content = platform::TrimEnd(content);
        if (control == NewPage) {
            if (!current.isEmpty()) {
                pages.append(SpoolPage(std::move(current)));
                current = QStringList();
            }
            current.append(content);
        } else if (control == SkipOne) {
            current.append(QString());
            current.append(content);
        } else if (control == SkipTwo) {
            current.append(QString());
            current.append(QString());
            current.append(content);
        } else if (control == OverprintControl && !current.isEmpty()) {
            current.back() = Overprint(current.back(), content);
        } else {
            current.append(content);
        }
    }
    if (!current.isEmpty())
        pages.append(SpoolPage(std::move(current)));
    return SpoolDocument(std::move(pages));
}

QString SpoolDocument::ToText(const SpoolDocument& document, bool formFeeds)
{
    QString text;
    for (qsizetype p = 0; p < document.m_pages.size(); ++p) {
        if (p > 0) {
            if (formFeeds)
                text.append(FormFeed);
            text.append(LineBreak);
        }
        for (const QString& line : document.m_pages[p].Lines()) {
            text.append(line);
            text.append(LineBreak);
        }
    }
    return text;
}

} // namespace keel
