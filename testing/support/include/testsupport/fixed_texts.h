#pragma once
// Fixed texts pinned by what they say, not only by how long they are: a table of named texts,
// each with the length it must keep, compared with a golden file of one text a line
// ("NAME<TAB>LENGTH<TAB>TEXT", with backslash, tab, line feed, carriage return and the other
// controls escaped). A same-length typo fails the comparison; the .fail twin shows the diff.
//
//   testsupport::FixedTextTable table;
//   table.Add(FIXED_TEXT(KnownModels::Default().Id(), 15));
//   EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/ai_fixed_texts.txt")));

#include <testsupport/golden_file.h>

#include <QList>
#include <QString>

#include <optional>

namespace testsupport {

struct FixedText {
    QString name;
    QString text;
    std::optional<qsizetype> length;
};

// The expression itself names the row.
#define FIXED_TEXT(expression, length)                                                                                 \
    testsupport::FixedText                                                                                             \
    {                                                                                                                  \
        QString::fromLatin1(#expression), (expression), (length)                                                       \
    }

class FixedTextTable {
public:
    void Add(FixedText row) { m_rows.append(std::move(row)); }
    void Add(const QString& name, const QString& text, std::optional<qsizetype> length = std::nullopt)
    {
        m_rows.append(FixedText{name, text, length});
    }
    template <typename Rows>
    void AddAll(const Rows& rows)
    {
        for (const FixedText& row : rows)
            m_rows.append(row);
    }

    // Every length kept, and the texts as the golden file has them.
    ::testing::AssertionResult MatchesGoldenFile(const QString& goldenName) const
    {
        QString lengths;
        QString lines;
        for (const FixedText& row : m_rows) {
            if (row.length && row.text.size() != *row.length)
                lengths += QStringLiteral("%1: %2 characters, not %3\n")
                               .arg(row.name)
                               .arg(row.text.size())
                               .arg(*row.length);
            lines += row.name + u'\t' + QString::number(row.text.size()) + u'\t' + Escaped(row.text) + u'\n';
        }
        const ::testing::AssertionResult golden = testsupport::MatchesGoldenFile(goldenName, lines.toUtf8());
        if (lengths.isEmpty())
            return golden;
        return ::testing::AssertionFailure() << lengths.toStdString() << (golden ? "" : golden.message());
    }

private:
    static QString Escaped(const QString& text)
    {
        QString out;
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            default:
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
            }
        }
        return out;
    }

    QList<FixedText> m_rows;
};

} // namespace testsupport
