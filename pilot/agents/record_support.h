#pragma once
// What the value records of pilot share: equality that tells an absent (null) text from an
// empty one and a time from the same instant in another offset, and the diagnostic text form
// "Type { Field = value, ... }". Internal to pilot.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pilot::detail {

inline bool SameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

inline bool SameTextList(const QList<QString>& a, const QList<QString>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!SameText(a[i], b[i]))
            return false;
    }
    return true;
}

inline bool SameTextList(const std::optional<QList<QString>>& a, const std::optional<QList<QString>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || SameTextList(*a, *b);
}

// The same instant written with the same offset.
inline bool SameTime(const QDateTime& a, const QDateTime& b)
{
    return a == b && a.offsetFromUtc() == b.offsetFromUtc();
}

// The empty list that the list accessors hand out for an absent list.
template <typename T>
const QList<T>& ListOrEmpty(const std::optional<QList<T>>& list)
{
    static const QList<T> empty;
    return list ? *list : empty;
}

class RecordText {
public:
    explicit RecordText(const char* type)
        : m_text(QString::fromLatin1(type) + QStringLiteral(" { "))
    {
    }
    RecordText& Add(const char* name, const QString& value)
    {
        return Raw(name, value.isNull() ? QStringLiteral("null") : value);
    }
    RecordText& Add(const char* name, const char* value) { return Raw(name, QString::fromUtf8(value)); }
    RecordText& Add(const char* name, int value) { return Raw(name, QString::number(value)); }
    RecordText& Add(const char* name, qint64 value) { return Raw(name, QString::number(value)); }
    RecordText& Add(const char* name, bool value)
    {
        return Raw(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    RecordText& Add(const char* name, const QDateTime& value) { return Raw(name, value.toString(Qt::ISODateWithMs)); }
    template <typename T>
    RecordText& AddList(const char* name, const std::optional<QList<T>>& list)
    {
        return Raw(name, list ? QStringLiteral("[%1 items]").arg(list->size()) : QStringLiteral("null"));
    }
    RecordText& Raw(const char* name, const QString& value)
    {
        if (!m_first)
            m_text += QStringLiteral(", ");
        m_first = false;
        m_text += QString::fromLatin1(name) + QStringLiteral(" = ") + value;
        return *this;
    }
    QString Done() const { return m_text + QStringLiteral(" }"); }

private:
    QString m_text;
    bool m_first = true;
};

} // namespace pilot::detail
