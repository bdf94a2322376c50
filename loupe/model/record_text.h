#pragma once
// The printable form of the model's records, for diagnostics and test failures:
// "Name { A = 1, B = x }", as records print themselves elsewhere in the system.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace loupe::detail {

inline QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

inline QString ListText(const QStringList& items)
{
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

inline QString RecordText(const char* type, std::initializer_list<std::pair<const char*, QString>> members)
{
    QStringList parts;
    for (const auto& [name, value] : members)
        parts.append(QString::fromLatin1(name) + QStringLiteral(" = ") + value);
    return QString::fromLatin1(type) + QStringLiteral(" { ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

} // namespace loupe::detail
