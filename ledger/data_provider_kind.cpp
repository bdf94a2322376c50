/*
 * Turns provider kinds and naming conventions into their names and back, with one table per enum
 * that both directions search, so a name that goes out reads back as the same value.
 */
#include "ledger/data_provider_kind.h"

#include "platform/text.h"

#include <array>
#include <utility>

namespace ledger {
namespace {

constexpr std::array<std::pair<DataProviderKind, const char*>, 2> ProviderNames{{
    {DataProviderKind::Odbc, "Odbc"},
    {DataProviderKind::OdbcDsn, "OdbcDsn"},
}};

constexpr std::array<std::pair<SqlNaming, const char*>, 2> NamingNames{{
    {SqlNaming::Sql, "Sql"},
    {SqlNaming::System, "System"},
}};

template <typename Enum, size_t N>
QString NameOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
{
    for (const auto& [entry, name] : table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    // A value outside the table comes out as its number, 7 as "7"; Parse compares names only, so
    // that text reads back as 0.
    return QString::number(static_cast<qint32>(value));
}

template <typename Enum, size_t N>
Enum Parse(const std::array<std::pair<Enum, const char*>, N>& table, const QString& text)
{
    for (const auto& [entry, name] : table) {
        if (platform::EqualsOrdinalIgnoreCase(text, QString::fromLatin1(name)))
            return entry;
    }
    // 0 is Odbc or Sql, so a caller cannot tell an unknown text from the first name.
    return static_cast<Enum>(0);
}

} // namespace

QString DataProviderKindName(DataProviderKind kind)
{
    return NameOf(ProviderNames, kind);
}

QString SqlNamingName(SqlNaming naming)
{
    return NameOf(NamingNames, naming);
}

DataProviderKind ParseDataProviderKind(const QString& name)
{
    return Parse(ProviderNames, name);
}

SqlNaming ParseSqlNaming(const QString& name)
{
    return Parse(NamingNames, name);
}

} // namespace ledger
