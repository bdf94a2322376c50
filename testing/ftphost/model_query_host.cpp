/*
 * Evaluates a select by copying the host's tables into a new in-memory SQLite database, rewriting
 * the statement to SQLite's dialect and reading the result back as text. The database lives for
 * one call, so each select sees the host's rows as they are at that moment and pays for a full
 * copy. Failures of SQLite come back as SQL message ids in the outcome.
 */
#include "testing/ftphost/model_query_host.h"

#include "testsupport/sqlite_dialect.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <memory>

namespace ftphost {
namespace {

// SQLite does not close a connection that still has unfinalized statements, so a Statement has to
// be declared after its Database and is then destroyed before it.
struct CloseDatabase {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Quoting lets names with characters such as # or @ stand as identifiers; a quote inside is
// doubled, so A"B becomes "A""B".
QString Quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Decides a column's affinity in SQLite. Values are bound as text, and only a NUMERIC column turns
// them into numbers, so that 9 sorts before 10; a TEXT column keeps 007 as it is.
bool IsNumeric(const QString& dataType)
{
    static const QSet<QString> numeric{QStringLiteral("DECIMAL"), QStringLiteral("NUMERIC"), QStringLiteral("INTEGER"),
        QStringLiteral("SMALLINT"), QStringLiteral("BIGINT"), QStringLiteral("FLOAT"), QStringLiteral("DOUBLE"),
        QStringLiteral("REAL")};
    return numeric.contains(dataType.toUpper());
}

// Rewrites outside string literals only: a literal keeps its text.
QString Rewritten(const QString& select, const QSet<QString>& libraries)
{
    // Both sides of the slash have to start like a name, so a division by a literal such as A/2 is
    // not even considered.
    static const QRegularExpression systemName(QStringLiteral("\\b([A-Za-z$#@][\\w$#@]*)/([A-Za-z$#@][\\w$#@]*)"));
    // Splitting at quotes puts text outside literals at even indexes and literals at odd ones. A
    // doubled quote keeps that order: 'it''s' gives it, an empty even part, and s.
    QStringList parts = testsupport::FetchFirstAsLimit(select).split(u'\'');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString text;
        qsizetype at = 0;
        for (auto match = systemName.globalMatch(parts[i]); match.hasNext();) {
            const auto found = match.next();
            text += parts[i].mid(at, found.capturedStart() - at);
            // Only a known library makes the slash a qualifier: SHOPLIB/ORDERS becomes
            // SHOPLIB.ORDERS, while a division like PRICE/QTY stays unless PRICE is a library.
            text += libraries.contains(found.captured(1).toUpper()) ? found.captured(1) + u'.' + found.captured(2)
                                                                    : found.captured(0);
            at = found.capturedEnd();
        }
        parts[i] = text + parts[i].mid(at);
    }
    return parts.join(u'\'');
}

SelectOutcome Refusal(const char* id, const QString& text)
{
    return SelectOutcome{{}, QLatin1String(id), text};
}

// Runs setup statements, several at once if separated by semicolons. On failure the message stays
// with the connection, where EvaluateSelect reads it.
bool Run(sqlite3* database, const QString& statement)
{
    return sqlite3_exec(database, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Every library of the catalogue attached under its name, its tables holding the host's rows.
bool Fill(sqlite3* database, const WorkspaceHost& host, QSet<QString>& libraries)
{
    const ibmi::HostCatalogue& catalogue = host.catalogue;
    for (const ibmi::HostCatalogueTable& table : catalogue.tables)
        libraries.insert(table.library.toUpper());
    // Added for SYSDUMMY1, the one-row table that selects without a table of their own read from.
    libraries.insert(QStringLiteral("SYSIBM"));
    // The set holds each library once, as attaching a name twice would fail. SQLite also limits
    // the attached databases, to 10 by default, and a catalogue beyond the limit makes every
    // select fail.
    for (const QString& library : std::as_const(libraries)) {
        if (!Run(database, QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(Quoted(library))))
            return false;
    }
    if (!Run(database,
            QStringLiteral("CREATE TABLE SYSIBM.SYSDUMMY1 (IBMREQD TEXT); INSERT INTO SYSIBM.SYSDUMMY1 "
                           "VALUES ('Y')")))
        return false;
    for (const ibmi::HostCatalogueTable& table : catalogue.tables) {
        QList<const ibmi::HostCatalogueColumn*> columns;
        for (const ibmi::HostCatalogueColumn& column : catalogue.columns) {
            if (column.library == table.library && column.table == table.name)
                columns.append(&column);
        }
        // SQLite cannot create a table without columns, so such a table is left out and a select
        // over it reports that the object is not found.
        if (columns.isEmpty())
            continue;
        // The order of definition is what SELECT * returns, so it follows the catalogue's
        // positions. The same list then drives the marks and the binding, which keeps values and
        // columns together.
        std::sort(
            columns.begin(), columns.end(), [](const auto* a, const auto* b) { return a->position < b->position; });
        QStringList definitions;
        QStringList marks;
        for (const ibmi::HostCatalogueColumn* column : std::as_const(columns)) {
            definitions.append(Quoted(column->name.toUpper())
                + (IsNumeric(column->dataType) ? QStringLiteral(" NUMERIC") : QStringLiteral(" TEXT")));
            marks.append(QStringLiteral("?"));
        }
        const QString name = Quoted(table.library.toUpper()) + u'.' + Quoted(table.name.toUpper());
        if (!Run(database, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, definitions.join(u','))))
            return false;
        const QList<HostRow> rows = host.tableRows.value(table.library.toUpper() + u'/' + table.name.toUpper());
        if (rows.isEmpty())
            continue;
        const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(name, marks.join(u',')).toUtf8();
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(database, insert.constData(), -1, &prepared, nullptr) != SQLITE_OK)
            return false;
        const Statement statement(prepared);
        for (const HostRow& row : rows) {
            // A statement that was stepped has to be reset before it can be bound again; for the
            // first row this does nothing.
            sqlite3_reset(prepared);
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QString value = row.value(columns[i]->name.toUpper());
                // A column missing from the row also reads as null here and is stored as SQL's
                // null.
                if (value.isNull()) {
                    sqlite3_bind_null(prepared, int(i + 1));
                } else {
                    const QByteArray bytes = value.toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone by the time the
                    // statement is stepped.
                    sqlite3_bind_text(prepared, int(i + 1), bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(prepared) != SQLITE_DONE)
                return false;
        }
    }
    return true;
}

} // namespace

SelectOutcome EvaluateSelect(const WorkspaceHost& host, const QString& select)
{
    const QString trimmed = select.trimmed();
    if (!trimmed.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive))
        return Refusal("SQL0104", QStringLiteral("Token not valid: %1").arg(trimmed.left(60)));
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open may still hand out a connection that has to be closed; closing null does
        // nothing.
        sqlite3_close(opened);
        return Refusal("SQL0901", QStringLiteral("SQL system error."));
    }
    // Owns the connection from here on, so every return below closes it; opened remains usable as
    // the plain pointer.
    const Database database(opened);
    QSet<QString> libraries;
    if (!Fill(opened, host, libraries))
        return Refusal(
            "SQL0901", QStringLiteral("SQL system error: %1").arg(QString::fromUtf8(sqlite3_errmsg(opened))));
    // Has to outlive the check after the prepare, because tail points into these bytes.
    const QByteArray text = Rewritten(trimmed, libraries).toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(opened, text.constData(), int(text.size()), &prepared, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(opened));
        // SQLite gives the same error code for a missing column, a missing table and bad syntax,
        // so the start of the message tells them apart.
        if (message.startsWith(QLatin1String("no such column")))
            return Refusal("SQL0206", QStringLiteral("Column or global variable not found: %1").arg(message));
        if (message.startsWith(QLatin1String("no such table")))
            return Refusal("SQL0204", QStringLiteral("Object not found: %1").arg(message));
        return Refusal("SQL0104", QStringLiteral("Token not valid: %1").arg(message));
    }
    const Statement statement(prepared);
    // One statement that only reads: a second one, or a write dressed as a select, is refused.
    if (!QByteArray(tail).trimmed().isEmpty() || !sqlite3_stmt_readonly(prepared))
        return Refusal("SQL0104", QStringLiteral("Token not valid: %1").arg(QString::fromUtf8(tail).left(60)));
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(prepared); ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(prepared, i)).toUpper());
    SelectOutcome outcome;
    for (;;) {
        const int step = sqlite3_step(prepared);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            return Refusal("SQL0802",
                QStringLiteral("Data conversion or mapping error: %1").arg(QString::fromUtf8(sqlite3_errmsg(opened))));
        // Tested before the row is added: exactly MaxSelectRows rows pass, and one more refuses
        // the whole select, dropping those gathered.
        if (outcome.rows.size() >= MaxSelectRows)
            return Refusal("SQL0904", QStringLiteral("Resource limit exceeded: more than %1 rows.").arg(MaxSelectRows));
        HostRow row;
        for (int i = 0; i < names.size(); ++i) {
            // The pointer holds only until the next step, so the text is copied at once. Numbers
            // arrive as text too, and a null pointer stands for SQL's null.
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
            row.insert(names[i], value == nullptr ? QString() : QString::fromUtf8(value));
        }
        outcome.rows.append(row);
    }
    return outcome;
}

} // namespace ftphost
