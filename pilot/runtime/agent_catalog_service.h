#pragma once
// Reads the catalogue of one library for the agent editor through a host channel: its tables,
// views and logical files with their columns (required), their keys and row counts (optional:
// without them the catalogue is partial), cached per library until cleared. The library is
// checked as an IBM i name before any query and quoted where the query names it.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"

#include "loupe/model/host_channel.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pilot {

class PILOT_EXPORT AgentCatalogColumn {
public:
    AgentCatalogColumn(
        QString name, QString typeCode, qint32 length, qint32 scale, QString description, qint32 position, bool isKey);

    const QString& Name() const { return m_name; }
    // One letter: A character, P packed, S zoned, B binary, F float, L date, T time, Z timestamp ...
    const QString& TypeCode() const { return m_typeCode; }
    qint32 Length() const { return m_length; }
    qint32 Scale() const { return m_scale; }
    const QString& Description() const { return m_description; }
    qint32 Position() const { return m_position; }
    bool IsKey() const { return m_isKey; }

    // "9,2 P", "30 A".
    QString TypeText() const;
    AgentColumnKind GuessKind() const;
    AgentColumn ToAgentColumn() const;

    bool operator==(const AgentCatalogColumn&) const = default;

private:
    QString m_name;
    QString m_typeCode;
    qint32 m_length;
    qint32 m_scale;
    QString m_description;
    qint32 m_position;
    bool m_isKey;
};

class PILOT_EXPORT AgentCatalogEntry {
public:
    // The message key of a table without columns.
    static constexpr const char* NoColumnsKey = "AgentCatalog.NoColumns";

    AgentCatalogEntry(QString schema, QString name, qint32 kind, QString description, std::optional<qint64> rowCount,
        QList<AgentCatalogColumn> columns, std::optional<QStringList> keyColumns, QString unavailableReason);

    const QString& Schema() const { return m_schema; }
    const QString& Name() const { return m_name; }
    // 1 for a logical file, 0 for every other object.
    qint32 Kind() const { return m_kind; }
    const QString& Description() const { return m_description; }
    const std::optional<qint64>& RowCount() const { return m_rowCount; }
    const QList<AgentCatalogColumn>& Columns() const { return m_columns; }
    QStringList KeyColumns() const { return m_keyColumns.value_or(QStringList()); }
    const QString& UnavailableReason() const { return m_unavailableReason; }

    QString QualifiedName() const;
    bool IsAvailable() const { return m_unavailableReason.isEmpty(); }
    AgentTable ToAgentTable(qint32 paletteIndex) const;

    bool operator==(const AgentCatalogEntry&) const = default;

private:
    QString m_schema;
    QString m_name;
    qint32 m_kind;
    QString m_description;
    std::optional<qint64> m_rowCount;
    QList<AgentCatalogColumn> m_columns;
    std::optional<QStringList> m_keyColumns;
    QString m_unavailableReason;
};

struct PILOT_EXPORT AgentCatalog {
    QString Library;
    QList<AgentCatalogEntry> Entries;
    // The keys or the row counts could not be read.
    bool IsPartial = false;
    bool operator==(const AgentCatalog&) const = default;
};

class PILOT_EXPORT IAgentCatalogService {
public:
    virtual ~IAgentCatalogService() = default;
    virtual QCoro::Task<QStringList> ListLibrariesAsync(platform::CancellationToken token) = 0;
    virtual QCoro::Task<AgentCatalog> LoadLibraryAsync(
        QString library, loupe::ProgressSink progress, platform::CancellationToken token)
        = 0;
    virtual void ClearCache() = 0;
};

class PILOT_EXPORT AgentCatalogService : public IAgentCatalogService {
public:
    // Arguments: the step and the step count.
    static constexpr const char* StepKey = "AgentCatalog.Step";
    static constexpr qint32 StepCount = 4;
    // A year of four digits: a name holding this and four digits long.
    static constexpr const char* YearNamePart = "ANO";

    // A null channel is an ArgumentNullError. The service uses it, the caller owns it.
    explicit AgentCatalogService(std::shared_ptr<loupe::IHostChannel> channel);

    QCoro::Task<QStringList> ListLibrariesAsync(platform::CancellationToken token) override;
    // A library that is no IBM i name raises HostChannelException with the name check's message,
    // and no query runs.
    QCoro::Task<AgentCatalog> LoadLibraryAsync(
        QString library, loupe::ProgressSink progress, platform::CancellationToken token) override;
    void ClearCache() override { m_cache.clear(); }

    static loupe::HostQueryTemplate LibrariesTemplate();
    static loupe::HostQueryTemplate TablesTemplate(const QString& library);
    static loupe::HostQueryTemplate ColumnsTemplate(const QString& library);
    static loupe::HostQueryTemplate RowCountsTemplate(const QString& library);
    // The catalogue's data type name as one letter.
    static QString TypeCode(const QString& typeName);

private:
    std::shared_ptr<loupe::IHostChannel> m_channel;
    QHash<QString, AgentCatalog> m_cache;
};

} // namespace pilot
