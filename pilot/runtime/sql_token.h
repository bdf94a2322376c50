#pragma once
// One token of an agent's SQL statement, as the statement policy reads it.

#include "pilot/pilot_export.h"

#include <QList>
#include <QString>

namespace pilot {

enum class SqlTokenKind : qint32 {
    Word = 0,             // upper-cased (invariant rules)
    QuotedIdentifier = 1, // the name between double quotes, a doubled quote read as one
    Number = 2,
    StringLiteral = 3, // the text between apostrophes, a doubled apostrophe read as one
    Symbol = 4,        // one character
};

class PILOT_EXPORT SqlToken {
public:
    SqlToken(SqlTokenKind kind, QString text, qint32 position, qint32 length)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_position(position)
        , m_length(length)
    {
    }

    SqlTokenKind Kind() const { return m_kind; }
    const QString& Text() const { return m_text; }
    // Where the token starts in the statement, and how many characters it takes there.
    qint32 Position() const { return m_position; }
    qint32 Length() const { return m_length; }
    qint32 End() const { return m_position + m_length; }

    // A word equal to the upper-case keyword.
    bool IsWord(const char* keyword) const { return m_kind == SqlTokenKind::Word && m_text == QLatin1String(keyword); }
    bool IsSymbol(char16_t c) const { return m_kind == SqlTokenKind::Symbol && m_text.size() == 1 && m_text[0] == c; }
    bool IsName() const { return m_kind == SqlTokenKind::Word || m_kind == SqlTokenKind::QuotedIdentifier; }

    bool operator==(const SqlToken& other) const = default;
    QString ToString() const;

private:
    SqlTokenKind m_kind;
    QString m_text;
    qint32 m_position;
    qint32 m_length;
};

} // namespace pilot
