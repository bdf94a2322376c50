#pragma once
// A fixed text of generated source whose length is part of the layout: columns, centring and
// cut-offs are computed from it. The length is checked when the program is compiled, and so is
// the character set: printable ASCII only, which every EBCDIC code page of the host holds.

#include <QLatin1StringView>
#include <QString>

#include <cstddef>

namespace loupe {

class FixedText {
public:
    consteval FixedText(const char* text, int length)
        : m_text(text)
        , m_length(length)
    {
        int n = 0;
        while (text[n] != '\0') {
            if (text[n] < ' ' || text[n] > '~')
                throw "a fixed text holds a character outside printable ASCII";
            ++n;
        }
        if (n != length)
            throw "a fixed text does not have its length";
    }

    constexpr int Length() const { return m_length; }
    constexpr const char* Data() const { return m_text; }
    QString ToString() const { return QString::fromLatin1(m_text, m_length); }
    operator QString() const { return ToString(); }
    QLatin1StringView View() const { return QLatin1StringView(m_text, m_length); }

private:
    const char* m_text;
    int m_length;
};

inline QString operator+(const FixedText& a, const QString& b)
{
    return a.ToString() + b;
}

inline QString operator+(const QString& a, const FixedText& b)
{
    return a + b.ToString();
}

inline QString operator+(const FixedText& a, const FixedText& b)
{
    return a.ToString() + b.ToString();
}

} // namespace loupe
