/*
 * Simulates the host commands that a source workspace relies on: SQL statements run through
 * RUNSQL, source member maintenance and the creation of logical files. A handler parses its
 * command, picks the job's QTEMP or the shared library, changes that in-memory state and answers
 * with a 250 or 550 reply. RUNSQL returns no rows, so a query is stored as a work file, whose rows
 * come from the catalogue, the job log, compile listings or an aliased member. Aliases, log and
 * listings live in the job and link one command to later ones: an alias must be created before it
 * is read or filled, and a refused statement is explained only in the log.
 */
#include "testing/ftphost/workspace_host.h"

#include "testing/ftphost/backup_host.h"
#include "testing/ftphost/ftp_host_state.h"
#include "testing/ftphost/layout_host.h"
#include "testing/ftphost/model_query_host.h"
#include "testing/ftphost/remote_commands.h"

#include <QRegularExpression>

#include <optional>

namespace ftphost {
namespace {

using Reply = RemoteCommandReply;
using Row = QMap<QString, QString>;

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Makes a pattern match the whole text. RunSql and CatalogueRows tell statements apart by such
// patterns, and without the anchors a statement with extra clauses would pass as the simpler one
// it contains.
QRegularExpression Anchored(const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// A refused statement: its diagnostic goes to the job log, the reply is RUNSQL's escape.
Reply SqlRefused(RemoteCommandContext& context, const char* id, const QString& text)
{
    // The caller sees only the general SQL9010 in the reply; the real cause has to be read back
    // through the JOBLOG_INFO source of CatalogueRows, which reads this list.
    context.job.log.append({QLatin1String(id), QStringLiteral("DIAGNOSTIC"), text});
    return Reply::Failed(QStringLiteral("SQL9010"), QStringLiteral("RUNSQL command failed."));
}

// A refused command: diagnostics first, then the escape, all of them in the reply.
Reply Refused(const QList<QPair<QString, QString>>& messages)
{
    Reply reply{550, {}};
    for (const auto& [id, text] : messages)
        reply.lines.append(id + QStringLiteral(": ") + text);
    return reply;
}

// Success is answered in the reply alone. Nothing is added to the job log, so the log's positions
// move only with logged messages.
Reply Done(const char* id, const QString& text)
{
    return Reply{250, {QLatin1String(id) + QStringLiteral(": ") + text}};
}

// QTEMP belongs to the job, so its objects are kept apart from the shared library. The object
// returned can hold files of several libraries, which is why callers pass the library name again
// to its Find functions.
ibmi::HostLibrary& LibraryOf(RemoteCommandContext& context, const QString& library)
{
    return Same(library, QStringLiteral("QTEMP")) ? context.qtemp : context.library;
}

struct Qualified {
    QString library;
    QString name;
};

// Splits a name such as mylib/qclsrc into MYLIB and QCLSRC. Both parts are required and each is
// held to ten characters, the first a letter or one of $, # and @; an eleven-character name gives
// no result. The text is put in upper case first, so the pattern needs no lower-case letters.
std::optional<Qualified> QualifiedName(const QString& text, QChar separator)
{
    static const QRegularExpression name(Anchored(QStringLiteral("[A-Z$#@][A-Z0-9$#@_]{0,9}")));
    const QStringList parts = text.toUpper().split(separator);
    if (parts.size() != 2 || !name.match(parts[0]).hasMatch() || !name.match(parts[1]).hasMatch())
        return std::nullopt;
    return Qualified{parts[0], parts[1]};
}

// Returns a refusal for the first problem found, or nothing when the command may go on. Positional
// values are tested first, then repeated keywords, then unknown ones, so a command with several
// mistakes reports one. Handlers call it before they touch any state.
std::optional<Reply> OnlyKeywords(const ibmi::ClCommand& command, const QStringList& allowed)
{
    if (!command.positional.isEmpty())
        return Refused({{QStringLiteral("CPD0071"),
            QStringLiteral("Positional value %1 not allowed.").arg(command.positional.front())}});
    if (!command.repeatedKeywords.isEmpty())
        return Refused({{QStringLiteral("CPD0084"),
            QStringLiteral("Keyword %1 appears more than once.").arg(command.repeatedKeywords.front())}});
    for (const QString& keyword : command.keywords.keys()) {
        if (!allowed.contains(keyword))
            return Refused(
                {{QStringLiteral("CPD0043"), QStringLiteral("Keyword %1 not valid for this command.").arg(keyword)}});
    }
    return std::nullopt;
}

// --- The rows of a work file's source ---------------------------------------------------------

struct Source {
    QList<Row> rows;
    std::optional<Reply> refusal;
};

// A missing value becomes an empty string instead of a missing key, so ValueOf still finds the
// column and the work file shows blanks rather than an unknown-column refusal.
QString Text(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QString();
}

// Recognises the FROM clause by its exact text, case and spacing included, and builds the rows
// that this source would give. The keys of a row are the column expressions as the statement
// spells them, because ValueOf looks them up literally. A clause that fits no pattern is refused
// as a syntax error, so a changed query needs its pattern changed here too.
Source CatalogueRows(RemoteCommandContext& context, const QString& from)
{
    const WorkspaceHost& host = context.state.workspace;
    const ibmi::HostCatalogue& catalogue = host.catalogue;
    static const QRegularExpression tables(Anchored(QStringLiteral(
        "QSYS2\\.SYSTABLES WHERE SYSTEM_TABLE_SCHEMA = '(\\w+)' AND TABLE_TYPE IN \\('P','T'\\) AND FILE_TYPE = 'D'")));
    static const QRegularExpression columns(
        Anchored(QStringLiteral("QSYS2\\.SYSCOLUMNS WHERE SYSTEM_TABLE_SCHEMA = '(\\w+)'")));
    // Every data file with its type: tables, views and logical files.
    static const QRegularExpression files(
        Anchored(QStringLiteral("QSYS2\\.SYSTABLES WHERE SYSTEM_TABLE_SCHEMA = '(\\w+)' AND FILE_TYPE = 'D'")));
    static const QRegularExpression statistics(
        Anchored(QStringLiteral("QSYS2\\.SYSTABLESTAT WHERE SYSTEM_TABLE_SCHEMA = '(\\w+)'")));
    static const QRegularExpression indexes(Anchored(QStringLiteral(
        "QSYS2\\.SYSPARTITIONINDEXES WHERE TABLE_SCHEMA = '(\\w+)' AND INDEX_TYPE IN \\('PHYSICAL', 'CONSTRAINT'\\)")));
    static const QRegularExpression constraints(Anchored(
        QStringLiteral("QSYS2\\.SYSCST C JOIN QSYS2\\.SYSKEYCST K ON C\\.CONSTRAINT_SCHEMA = K\\.CONSTRAINT_SCHEMA AND "
                       "C\\.CONSTRAINT_NAME = K\\.CONSTRAINT_NAME WHERE C\\.SYSTEM_TABLE_SCHEMA = '(\\w+)' AND "
                       "C\\.CONSTRAINT_TYPE IN \\('PRIMARY KEY','UNIQUE'\\)")));
    static const QRegularExpression users(
        Anchored(QStringLiteral("QSYS2\\.USER_INFO WHERE AUTHORIZATION_NAME = '([^']*)'")));
    static const QRegularExpression jobLog(Anchored(QStringLiteral(
        "TABLE\\(QSYS2\\.JOBLOG_INFO\\('\\*'\\)\\) J WHERE MESSAGE_TYPE IN \\('ESCAPE','DIAGNOSTIC'\\)")));
    // The second use of the listing name is a back-reference, so both halves of the query must
    // name the same spooled file. The other capture is the word that the listing must contain.
    static const QRegularExpression listing(Anchored(QStringLiteral(
        "\\(SELECT D\\.\\* FROM TABLE\\(SYSTOOLS\\.SPOOLED_FILE_DATA\\(JOB_NAME => '\\*', SPOOLED_FILE_NAME => "
        "'(\\w+)'\\)\\) D WHERE EXISTS \\(SELECT 1 FROM TABLE\\(SYSTOOLS\\.SPOOLED_FILE_DATA\\(JOB_NAME => '\\*', "
        "SPOOLED_FILE_NAME => '\\1'\\)\\) H WHERE H\\.SPOOLED_DATA LIKE '%(\\w+)%'\\)\\) L WHERE SPOOLED_DATA IS NOT "
        "NULL")));
    static const QRegularExpression alias(Anchored(QStringLiteral("(QTEMP\\.\\w+)")));
    // The loosest pattern, a whole subselect in parentheses with a correlation name. It stands
    // last in the chain, so the specific sources above are tried first.
    static const QRegularExpression select(Anchored(QStringLiteral("\\((.+)\\) AS \\w+")));

    Source source;
    // Each match object stays in scope through the rest of the chain, so a name used twice would
    // hide the earlier one.
    if (const auto match = tables.match(from); match.hasMatch()) {
        for (const ibmi::HostCatalogueTable& table : catalogue.tables) {
            if (table.library == match.captured(1) && (table.tableType == u'P' || table.tableType == u'T')
                && table.fileType == u'D')
                source.rows.append(
                    {{QStringLiteral("SYSTEM_TABLE_NAME"), table.name}, {QStringLiteral("TABLE_TEXT"), table.text}});
        }
    } else if (const auto data = files.match(from); data.hasMatch()) {
        // Unlike the branch above, the type is not filtered but returned, so views and logical
        // files come with the tables.
        for (const ibmi::HostCatalogueTable& table : catalogue.tables) {
            if (table.library == data.captured(1) && table.fileType == u'D')
                source.rows.append({{QStringLiteral("SYSTEM_TABLE_NAME"), table.name},
                    {QStringLiteral("TABLE_TYPE"), table.tableType}, {QStringLiteral("TABLE_TEXT"), table.text}});
        }
    } else if (const auto counted = statistics.match(from); counted.hasMatch()) {
        // A switch that makes the host behave as if it lacked this catalogue view. It is tested
        // only once the clause has matched, so other sources keep working.
        if (host.refuseTableStatistics) {
            source.refusal
                = SqlRefused(context, "SQL0204", QStringLiteral("SYSTABLESTAT in QSYS2 type *FILE not found."));
            return source;
        }
        for (const ibmi::HostCatalogueTable& table : catalogue.tables) {
            // A table without a count gives no row at all, whereas a count of 0 gives a row with
            // 0.
            if (table.library == counted.captured(1) && table.rowCount)
                source.rows.append({{QStringLiteral("SYSTEM_TABLE_NAME"), table.name},
                    {QStringLiteral("NUMBER_ROWS"), QString::number(*table.rowCount)}});
        }
    } else if (const auto fields = columns.match(from); fields.hasMatch()) {
        for (const ibmi::HostCatalogueColumn& column : catalogue.columns) {
            if (column.library == fields.captured(1))
                source.rows.append({{QStringLiteral("SYSTEM_TABLE_NAME"), column.table},
                    {QStringLiteral("SYSTEM_COLUMN_NAME"), column.name}, {QStringLiteral("DATA_TYPE"), column.dataType},
                    {QStringLiteral("LENGTH"), QString::number(column.length)},
                    {QStringLiteral("NUMERIC_SCALE"), Text(column.scale)},
                    {QStringLiteral("ORDINAL_POSITION"), QString::number(column.position)},
                    {QStringLiteral("COLUMN_TEXT"), column.text}, {QStringLiteral("COLUMN_HEADING"), column.heading},
                    {QStringLiteral("NUMERIC_PRECISION"), Text(column.precision)}});
        }
    } else if (const auto keys = indexes.match(from); keys.hasMatch()) {
        if (host.refuseKeyAccessPaths) {
            source.refusal
                = SqlRefused(context, "SQL0204", QStringLiteral("SYSPARTITIONINDEXES in QSYS2 type *FILE not found."));
            return source;
        }
        for (const ibmi::HostCatalogueIndex& index : catalogue.indexes) {
            // The key for the unique flag carries its double quotes, since the statement has to
            // quote that reserved word and the lookup compares the text as written.
            if (index.library == keys.captured(1)
                && (index.indexType == QLatin1String("PHYSICAL") || index.indexType == QLatin1String("CONSTRAINT")))
                source.rows.append({{QStringLiteral("TABLE_NAME"), index.table},
                    {QStringLiteral("COLUMN_NAMES"), index.columnNames}, {QStringLiteral("\"UNIQUE\""), index.unique}});
        }
    } else if (const auto unique = constraints.match(from); unique.hasMatch()) {
        for (const ibmi::HostCatalogueConstraint& constraint : catalogue.constraints) {
            if (constraint.library != unique.captured(1)
                || (constraint.type != QLatin1String("PRIMARY KEY") && constraint.type != QLatin1String("UNIQUE")))
                continue;
            // One row per key column, numbered from 1 in key order: a key over two columns gives
            // two rows with the same constraint name and the positions 1 and 2. The C and K
            // prefixes of the join are part of the keys.
            for (qsizetype i = 0; i < constraint.columns.size(); ++i)
                source.rows.append({{QStringLiteral("C.SYSTEM_TABLE_NAME"), constraint.table},
                    {QStringLiteral("C.CONSTRAINT_NAME"), constraint.name},
                    {QStringLiteral("K.COLUMN_NAME"), constraint.columns[i]},
                    {QStringLiteral("K.ORDINAL_POSITION"), QString::number(i + 1)}});
        }
    } else if (const auto user = users.match(from); user.hasMatch()) {
        for (const BackupProfile& profile : std::as_const(context.state.backup.profiles)) {
            // An unknown profile is not an error here: the result simply has no rows.
            if (Same(profile.name, user.captured(1)))
                source.rows.append({{QStringLiteral("AUTHORIZATION_NAME"), profile.name},
                    {QStringLiteral("SPECIAL_AUTHORITIES"), profile.specialAuthorities}});
        }
    } else if (jobLog.match(from).hasMatch()) {
        if (host.refuseJobLog) {
            source.refusal = SqlRefused(context, "SQL0204", QStringLiteral("JOBLOG_INFO in QSYS2 type *N not found."));
            return source;
        }
        // The position counts the whole log, not just the rows returned. With an informational
        // message first and a diagnostic second, the single row has position 2.
        for (qsizetype i = 0; i < context.job.log.size(); ++i) {
            const JobMessage& message = context.job.log[i];
            if (message.type == QLatin1String("ESCAPE") || message.type == QLatin1String("DIAGNOSTIC"))
                source.rows.append({{QStringLiteral("ORDINAL_POSITION"), QString::number(i + 1)},
                    {QStringLiteral("MESSAGE_ID"), message.id}, {QStringLiteral("MESSAGE_TEXT"), message.text}});
        }
    } else if (const auto spooled = listing.match(from); spooled.hasMatch()) {
        // The newest listing of that name, when it names the file.
        for (qsizetype i = context.job.listings.size() - 1; i >= 0; --i) {
            const SpooledListing& found = context.job.listings[i];
            if (!Same(found.name, spooled.captured(1)))
                continue;
            // The word is compared with its case, unlike the listing's name.
            const bool namesFile = std::any_of(found.lines.cbegin(), found.lines.cend(),
                [&](const QString& line) { return line.contains(spooled.captured(2)); });
            if (namesFile) {
                for (qsizetype n = 0; n < found.lines.size(); ++n)
                    source.rows.append({{QStringLiteral("ORDINAL_POSITION"), QString::number(n + 1)},
                        {QStringLiteral("SPOOLED_DATA"), found.lines[n]}});
            }
            break;
        }
    } else if (const auto over = alias.match(from); over.hasMatch()) {
        // Aliases are stored under upper-case names such as QTEMP.SRC, so the lookup must convert
        // too.
        const auto target = context.job.aliases.constFind(over.captured(1).toUpper());
        if (target == context.job.aliases.constEnd()) {
            source.refusal
                = SqlRefused(context, "SQL0204", QStringLiteral("%1 type *FILE not found.").arg(over.captured(1)));
            return source;
        }
        // The alias holds only names, and the member is looked up on each use. One that was
        // removed or renamed after the alias was made is therefore refused here.
        ibmi::HostMember* member
            = LibraryOf(context, target->library).FindMember(target->library, target->file, target->member);
        if (member == nullptr) {
            source.refusal = SqlRefused(context, "SQL0204",
                QStringLiteral("Member %1 of %2 in %3 not found.").arg(target->member, target->file, target->library));
            return source;
        }
        for (const ibmi::HostSourceLine& line : std::as_const(member->lines))
            source.rows.append(
                {{QStringLiteral("SRCSEQ"), line.SequenceText()}, {QStringLiteral("SRCDTA"), line.text}});
    } else if (const auto query = select.match(from); query.hasMatch()) {
        // Any other subselect is handed to the query evaluator without its parentheses. An empty
        // refusal id means success; otherwise its message is logged like the refusals of this
        // function.
        SelectOutcome outcome = EvaluateSelect(host, query.captured(1));
        if (!outcome.refusalId.isEmpty())
            source.refusal = SqlRefused(context, outcome.refusalId.toLatin1().constData(), outcome.refusal);
        else
            source.rows = std::move(outcome.rows);
    } else {
        source.refusal = SqlRefused(context, "SQL0104", QStringLiteral("Token not valid: %1").arg(from.left(60)));
    }
    return source;
}

// The value of one column expression in a row: a column of the source, or the member
// template's sequence and marked source line.
std::optional<QString> ValueOf(const Row& row, const QString& expression)
{
    // An exact key wins, so a plain SRCSEQ gives the stored text with its leading zeros. Only an
    // expression built around SRCSEQ reaches the conversion below.
    if (row.contains(expression))
        return row.value(expression);
    if (row.contains(QStringLiteral("SRCSEQ"))) {
        static const QRegularExpression marked(
            QStringLiteral("CONCAT\\('(.)',RTRIM\\(SUBSTRING\\(SRCDTA, 1, (\\d+)\\)\\)\\)"));
        if (expression.contains(QLatin1String("SRCSEQ")) && !expression.contains(QLatin1String("SRCDTA"))) {
            // 0001.00 as CHAR gives 1.00.
            QString sequence = row.value(QStringLiteral("SRCSEQ"));
            // Strips leading zeros but keeps one digit before the decimal point, since four
            // characters are the shortest form: 0001.00 becomes 1.00, and 0000.50 becomes 0.50.
            while (sequence.startsWith(u'0') && sequence.size() > 4)
                sequence.remove(0, 1);
            return sequence;
        }
        if (const auto match = marked.match(expression); match.hasMatch()) {
            // Cuts first and trims afterwards, in the order of SUBSTRING inside RTRIM. With the
            // mark D and a width of 100, a line ABC followed by blanks gives DABC; a blank line
            // gives the mark alone.
            QString data = row.value(QStringLiteral("SRCDTA")).left(match.captured(2).toInt());
            while (data.endsWith(u' '))
                data.chop(1);
            return match.captured(1) + data;
        }
    }
    return std::nullopt;
}

// Builds a file of fixed-width records from a query. It parses the column list, makes sure the
// name is free, fetches the rows and then formats them; the file is added last, so a refusal on
// the way leaves no half-built file. The expressions are checked against rows, so a source without
// rows gives an empty file.
Reply CreateWorkFile(RemoteCommandContext& context, const QString& library, const QString& table,
    const QString& columnsText, const QString& from)
{
    // The outer and inner CHAR widths must agree, which the back-reference enforces.
    // CAST(IFNULL(CAST(TABLE_TEXT AS CHAR(50)),'') AS CHAR(50)) gives the expression TABLE_TEXT
    // and the width 50.
    static const QRegularExpression column(
        QStringLiteral("CAST\\(IFNULL\\(CAST\\((.+?) AS CHAR\\((\\d+)\\)\\),''\\) AS CHAR\\(\\2\\)\\)"));
    struct Column {
        QString expression;
        int width;
    };
    QList<Column> columns;
    QString rest = columnsText;
    for (;;) {
        // The match must begin exactly at the start of the remaining text. A free search would
        // skip over unknown text and silently drop it from the record.
        const auto match
            = column.match(rest, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return SqlRefused(context, "SQL0104", QStringLiteral("Token not valid: %1").arg(rest.left(60)));
        columns.append({match.captured(1), match.captured(2).toInt()});
        rest = rest.mid(match.capturedEnd());
        if (rest.isEmpty())
            break;
        // Columns are joined with the infix CONCAT; the word and its blank are the 7 characters
        // removed below. A list that ends in CONCAT fails at the next match.
        if (!rest.startsWith(QLatin1String("CONCAT ")))
            return SqlRefused(context, "SQL0104", QStringLiteral("Token not valid: %1").arg(rest.left(60)));
        rest = rest.mid(7);
    }
    ibmi::HostLibrary& files = LibraryOf(context, library);
    if (files.FindDatabaseFile(library, table))
        return SqlRefused(
            context, "SQL0601", QStringLiteral("%1 in %2 type *FILE already exists.").arg(table, library));
    Source source = CatalogueRows(context, from);
    if (source.refusal)
        return *source.refusal;
    QStringList records;
    int width = 0;
    for (const Column& each : std::as_const(columns))
        width += each.width;
    for (const Row& row : std::as_const(source.rows)) {
        QString record;
        for (const Column& each : std::as_const(columns)) {
            const std::optional<QString> value = ValueOf(row, each.expression);
            if (!value)
                return SqlRefused(
                    context, "SQL0206", QStringLiteral("Column or global variable %1 not found.").arg(each.expression));
            // Cut and padded to exactly the column's width, so a reader can split the record by
            // position. At width 5, ABC gets two blanks and ABCDEFG becomes ABCDE.
            record += value->left(each.width).leftJustified(each.width, u' ');
        }
        // With this switch the records come out two characters longer than the statement asked
        // for. The file's width is raised by the same 2 below, so the file agrees with its own
        // records.
        if (context.state.workspace.widenWorkFiles)
            record += QStringLiteral("##");
        records.append(record);
    }
    if (context.state.workspace.widenWorkFiles)
        width += 2;
    ibmi::HostDatabaseFile& created = files.AddDatabaseFile(library, table, width);
    // The single member bears the file's name. It is created even when there are no records.
    created.members = {ibmi::HostDataMember{table, records}};
    return Done(
        "SQL7985", QStringLiteral("Table %1 created in %2; %3 rows inserted.").arg(table, library).arg(records.size()));
}

// Turns the doubled quote of an SQL literal back into one, so it''s becomes it's. The text is
// taken by value because the replacement edits it in place.
QString Unescaped(QString text)
{
    return text.replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Appends source lines to the member behind an alias. The whole value list is parsed before the
// member is touched, so a syntax error in the last row inserts none of them.
Reply InsertLines(RemoteCommandContext& context, const QString& aliasName, const QString& values)
{
    WorkspaceHost& host = context.state.workspace;
    // Counted before any check, so an insert that is refused counts too. With failInsertAt at 2
    // the first insert passes, the second is refused and the third passes again; 0 turns the fault
    // off.
    ++host.insertsSeen;
    const auto target = context.job.aliases.constFind(aliasName.toUpper());
    if (target == context.job.aliases.constEnd())
        return SqlRefused(context, "SQL0204", QStringLiteral("%1 type *FILE not found.").arg(aliasName));
    if (host.failInsertAt > 0 && host.insertsSeen == host.failInsertAt)
        return SqlRefused(
            context, "SQL0913", QStringLiteral("Row or object %1 in QTEMP type *FILE in use.").arg(aliasName));
    ibmi::HostMember* member
        = LibraryOf(context, target->library).FindMember(target->library, target->file, target->member);
    if (member == nullptr)
        return SqlRefused(context, "SQL0204",
            QStringLiteral("Member %1 of %2 in %3 not found.").arg(target->member, target->file, target->library));
    // A row is a sequence with two decimals, a six-digit date and a quoted text. Inside the text a
    // quote is accepted only when doubled, so the match ends at the real closing quote even if the
    // text holds a parenthesis or a comma.
    static const QRegularExpression row(QStringLiteral("\\((\\d+)\\.(\\d\\d), (\\d{6}), '((?:[^']|'')*)'\\)"));
    QList<ibmi::HostSourceLine> lines;
    qsizetype at = 0;
    for (;;) {
        const auto match
            = row.match(values, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return SqlRefused(context, "SQL0104", QStringLiteral("Token not valid: %1").arg(values.mid(at, 60)));
        // The sequence is kept as an integer in hundredths: 12.50 becomes 12 * 100 + 50 = 1250.
        lines.append({match.captured(1).toInt() * 100 + match.captured(2).toInt(), match.captured(3),
            Unescaped(match.captured(4))});
        at = match.capturedEnd();
        if (at == values.size())
            break;
        // Rows are parted by a comma and one blank. After a trailing separator the loop runs once
        // more, finds no row and refuses the statement.
        if (values.mid(at, 2) != QLatin1String(", "))
            return SqlRefused(context, "SQL0104", QStringLiteral("Token not valid: %1").arg(values.mid(at, 60)));
        at += 2;
    }
    member->lines += lines;
    return Done("SQL7956", QStringLiteral("%1 rows inserted in %2.").arg(lines.size()).arg(aliasName));
}

// Tries the statement patterns of this file in turn, then the layout statements, and leaves the
// rest to the backup commands. The patterns are case-sensitive and know only the spellings listed,
// so a statement that is written differently falls through to the later handlers instead of being
// refused here.
QCoro::Task<Reply> RunSql(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    const QString statement = ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("SQL")));
    static const QRegularExpression dropTable(Anchored(QStringLiteral("DROP TABLE (\\w+)/(\\w+)")));
    // The column list and the FROM clause are split at the fixed name LPDATA. Both parts are
    // passed on as raw text and parsed by CreateWorkFile and CatalogueRows.
    static const QRegularExpression workFile(Anchored(QStringLiteral(
        "CREATE TABLE (\\w+)/(\\w+) AS \\(SELECT (CAST\\(IFNULL\\(.+) AS LPDATA FROM (.+)\\) WITH DATA")));
    static const QRegularExpression createAlias(
        Anchored(QStringLiteral("CREATE ALIAS (QTEMP\\.\\w+) FOR (\\w+)\\.(\\w+)\\(([\\w$#@]+)\\)")));
    static const QRegularExpression dropAlias(Anchored(QStringLiteral("DROP ALIAS (QTEMP\\.\\w+)")));
    static const QRegularExpression insert(
        Anchored(QStringLiteral("INSERT INTO (QTEMP\\.\\w+) \\(SRCSEQ, SRCDAT, SRCDTA\\) VALUES (.+)")));
    static const QRegularExpression view(
        Anchored(QStringLiteral("CREATE OR REPLACE VIEW (\\w+)\\.(\\w+) FOR SYSTEM NAME (\\w+) AS SELECT .+")));
    static const QRegularExpression label(Anchored(QStringLiteral("LABEL ON TABLE (\\w+)\\.(\\w+) IS '(?:[^']|'')*'")));

    if (const auto match = dropTable.match(statement); match.hasMatch()) {
        ibmi::HostLibrary& files = LibraryOf(context, match.captured(1));
        // Compares the library as well as the name, because one HostLibrary can hold files of
        // several libraries. The number removed tells a successful drop from a missing file.
        const qsizetype removed = files.databaseFiles.removeIf([&](const ibmi::HostDatabaseFile& file) {
            return Same(file.library, match.captured(1)) && Same(file.name, match.captured(2));
        });
        if (removed == 0)
            co_return SqlRefused(context, "SQL0204",
                QStringLiteral("%1 in %2 type *FILE not found.").arg(match.captured(2), match.captured(1)));
        co_return Done(
            "SQL7953", QStringLiteral("Drop of %1 in %2 complete.").arg(match.captured(2), match.captured(1)));
    }
    if (const auto match = workFile.match(statement); match.hasMatch())
        co_return CreateWorkFile(context, match.captured(1), match.captured(2), match.captured(3), match.captured(4));
    if (const auto match = createAlias.match(statement); match.hasMatch()) {
        const QString name = match.captured(1).toUpper();
        if (context.job.aliases.contains(name))
            co_return SqlRefused(context, "SQL0601", QStringLiteral("%1 type *FILE already exists.").arg(name));
        // The target is not checked here. An alias for a missing member is created without
        // complaint, and the refusal comes when it is read or filled.
        context.job.aliases.insert(name, {match.captured(2), match.captured(3), match.captured(4)});
        co_return Done("SQL7952", QStringLiteral("Alias %1 was created.").arg(name));
    }
    if (const auto match = dropAlias.match(statement); match.hasMatch()) {
        if (context.job.aliases.remove(match.captured(1).toUpper()) == 0)
            co_return SqlRefused(context, "SQL0204", QStringLiteral("%1 type *FILE not found.").arg(match.captured(1)));
        co_return Done("SQL7953", QStringLiteral("Drop of %1 complete.").arg(match.captured(1)));
    }
    if (const auto match = insert.match(statement); match.hasMatch())
        co_return InsertLines(context, match.captured(1), match.captured(2));
    if (const auto match = view.match(statement); match.hasMatch()) {
        if (context.state.workspace.uncompilable.contains(match.captured(2), Qt::CaseInsensitive))
            co_return SqlRefused(context, "SQL0206", QStringLiteral("Column not in specified tables."));
        ibmi::HostLibrary& files = LibraryOf(context, match.captured(1));
        // OR REPLACE makes an existing file acceptable, so it is left as it stands and the reply
        // is the same. A new view is entered with width 0 and no records; the text of its SELECT
        // is not kept.
        if (!files.FindDatabaseFile(match.captured(1), match.captured(2)))
            files.AddDatabaseFile(match.captured(1), match.captured(2), 0);
        co_return Done("SQL7954", QStringLiteral("View %1 created in %2.").arg(match.captured(2), match.captured(1)));
    }
    if (const auto match = label.match(statement); match.hasMatch()) {
        // Only the existence of the file is checked; the label text is not stored.
        if (!LibraryOf(context, match.captured(1)).FindDatabaseFile(match.captured(1), match.captured(2)))
            co_return SqlRefused(context, "SQL0204",
                QStringLiteral("%1 in %2 type *FILE not found.").arg(match.captured(2), match.captured(1)));
        co_return Done(
            "SQL7955", QStringLiteral("Label on %1 in %2 complete.").arg(match.captured(2), match.captured(1)));
    }
    // An empty result means that the statement is not a layout statement. The last handler
    // receives the whole command, not just the unquoted statement.
    if (std::optional<Reply> layout = RunLayoutSql(context, statement))
        co_return *layout;
    co_return co_await RunBackupSql(context, command);
}

// --- Source members ---------------------------------------------------------------------------

struct MemberTarget {
    ibmi::HostSourceFile* file = nullptr;
    Qualified name;
    std::optional<Reply> refusal;
};

// Shared first step of the commands that add, remove and rename members. A malformed FILE value
// and a missing file get different messages, and the name comes back in upper case for use in
// later replies.
MemberTarget SourceFileOf(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    MemberTarget target;
    const auto name = QualifiedName(command.Parameter(QStringLiteral("FILE")), u'/');
    if (!name) {
        target.refusal = Refused({{QStringLiteral("CPD0078"),
            QStringLiteral("Value '%1' for parameter FILE not a valid name.")
                .arg(command.Parameter(QStringLiteral("FILE")))}});
        return target;
    }
    target.name = *name;
    target.file = LibraryOf(context, name->library).FindSourceFile(name->library, name->name);
    if (target.file == nullptr)
        target.refusal = Refused({{QStringLiteral("CPF9812"),
            QStringLiteral("File %1 in library %2 not found.").arg(name->name, name->library)}});
    return target;
}

QCoro::Task<Reply> AddMember(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = OnlyKeywords(command,
            {QStringLiteral("FILE"), QStringLiteral("MBR"), QStringLiteral("SRCTYPE"), QStringLiteral("TEXT")}))
        co_return *refusal;
    MemberTarget target = SourceFileOf(context, command);
    if (target.refusal)
        co_return *target.refusal;
    const QString member = command.Parameter(QStringLiteral("MBR"));
    // Tested before the append, so a file does not get a second member that the lookup would treat
    // as the same.
    if (target.file->FindMember(member))
        co_return Refused({{QStringLiteral("CPF5812"),
            QStringLiteral("Member %1 already exists in file %2 in library %3.")
                .arg(member, target.name.name, target.name.library)}});
    target.file->members.append({member, command.Parameter(QStringLiteral("SRCTYPE")),
        ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("TEXT"))), {}});
    co_return Done("CPC7305",
        QStringLiteral("Member %1 added to file %2 in %3.").arg(member, target.name.name, target.name.library));
}

QCoro::Task<Reply> RemoveMember(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = OnlyKeywords(command, {QStringLiteral("FILE"), QStringLiteral("MBR")}))
        co_return *refusal;
    MemberTarget target = SourceFileOf(context, command);
    if (target.refusal)
        co_return *target.refusal;
    const QString member = command.Parameter(QStringLiteral("MBR"));
    // Removal and existence check are one step: a count of 0 means that no member had the name.
    // The refusal then holds two messages, the cause first and the failed command after it.
    if (target.file->members.removeIf([&](const ibmi::HostMember& m) { return Same(m.name, member); }) == 0)
        co_return Refused({{QStringLiteral("CPF3C27"), QStringLiteral("Member %1 not found.").arg(member)},
            {QStringLiteral("CPF7310"),
                QStringLiteral("Member %1 not removed from file %2 in %3.")
                    .arg(member, target.name.name, target.name.library)}});
    co_return Done("CPC7309",
        QStringLiteral("Member %1 removed from file %2 in %3.").arg(member, target.name.name, target.name.library));
}

QCoro::Task<Reply> RenameMember(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = OnlyKeywords(command, {QStringLiteral("FILE"), QStringLiteral("MBR"), QStringLiteral("NEWMBR")}))
        co_return *refusal;
    MemberTarget target = SourceFileOf(context, command);
    if (target.refusal)
        co_return *target.refusal;
    const QString member = command.Parameter(QStringLiteral("MBR"));
    const QString renamed = command.Parameter(QStringLiteral("NEWMBR"));
    ibmi::HostMember* found = target.file->FindMember(member);
    if (found == nullptr)
        co_return Refused(
            {{QStringLiteral("CPF3178"), QStringLiteral("Member %1 not renamed; not found.").arg(member)}});
    // Renaming a member to its own name is refused as well, since this lookup then finds the
    // member itself.
    if (target.file->FindMember(renamed))
        co_return Refused(
            {{QStringLiteral("CPF3178"), QStringLiteral("Member %1 not renamed; %2 exists.").arg(member, renamed)}});
    // The member is renamed in place, so its lines, type and text stay with it. Aliases hold the
    // old name and are not updated.
    found->name = renamed;
    co_return Done("CPC3202", QStringLiteral("Member %1 renamed to %2.").arg(member, renamed));
}

// --- CRTLF ------------------------------------------------------------------------------------

QStringList CompileListing(
    const QString& file, const QString& library, const QString& sourceFile, const ibmi::HostMember& member)
{
    QStringList lines{QStringLiteral("5770SS1 V7R4M0  190621   Data Description Source   %1/%2")
                          .arg(sourceFile.section(u'/', 0, 0), sourceFile.section(u'/', 1)),
        QStringLiteral(" File name . . . . . . . . . . . . . . . . . : %1").arg(file),
        QStringLiteral(" Library name  . . . . . . . . . . . . . . . : %1").arg(library)};
    for (const ibmi::HostSourceLine& line : member.lines)
        lines.append(QStringLiteral("%1 %2").arg(line.sequence / 100, 5).arg(line.text));
    lines.append(QStringLiteral("     * CPD7456 30      Field not found in the joined files."));
    lines.append(QStringLiteral("     * CPD7456 30      Field not found in the joined files."));
    lines.append(QStringLiteral("     * CPF7302 40      File %1 not created in library %2.").arg(file, library));
    lines.append(QStringLiteral("                        * * * * *   E N D   O F   C O M P I L A T I O N   * * * * *"));
    return lines;
}

// Creates a logical file from a source member. The source member is checked first, then the new
// name, then the simulated compile, and the file is added only when all three pass. Each failure
// ends with the same not-created message, preceded by its cause where there is one to name.
QCoro::Task<Reply> CreateLogicalFile(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (auto refusal = OnlyKeywords(command,
            {QStringLiteral("FILE"), QStringLiteral("SRCFILE"), QStringLiteral("SRCMBR"), QStringLiteral("TEXT")}))
        co_return *refusal;
    const auto file = QualifiedName(command.Parameter(QStringLiteral("FILE")), u'/');
    const auto sourceFile = QualifiedName(command.Parameter(QStringLiteral("SRCFILE")), u'/');
    if (!file || !sourceFile)
        co_return Refused(
            {{QStringLiteral("CPD0078"), QStringLiteral("Value for parameter FILE or SRCFILE not a valid name.")}});
    const QString notCreated = QStringLiteral("File %1 not created in library %2.").arg(file->name, file->library);
    const QString memberName = command.Parameter(QStringLiteral("SRCMBR"));
    ibmi::HostMember* member
        = LibraryOf(context, sourceFile->library).FindMember(sourceFile->library, sourceFile->name, memberName);
    if (member == nullptr)
        co_return Refused({{QStringLiteral("CPF9815"),
                               QStringLiteral("Member %1 file %2 in library %3 not found.")
                                   .arg(memberName, sourceFile->name, sourceFile->library)},
            {QStringLiteral("CPF7302"), notCreated}});
    ibmi::HostLibrary& files = LibraryOf(context, file->library);
    if (files.FindDatabaseFile(file->library, file->name))
        co_return Refused({{QStringLiteral("CPF5813"),
                               QStringLiteral("File %1 in library %2 already exists.").arg(file->name, file->library)},
            {QStringLiteral("CPF7302"), notCreated}});
    // Files on this list fail to compile. The reply gives only the general message; the details go
    // to a listing under the file's name, to be read with a later query in the same job.
    if (context.state.workspace.uncompilable.contains(file->name, Qt::CaseInsensitive)) {
        context.job.listings.append({file->name,
            CompileListing(file->name, file->library, sourceFile->library + u'/' + sourceFile->name, *member)});
        co_return Refused({{QStringLiteral("CPF7302"), notCreated}});
    }
    // Width 0 and no records: the entry makes the file exist for later lookups, while the member's
    // source is not interpreted.
    files.AddDatabaseFile(file->library, file->name, 0);
    co_return Done("CPC7301", QStringLiteral("File %1 created in library %2.").arg(file->name, file->library));
}

} // namespace

// Gives code outside this unnamed namespace the same refusal, so its diagnostics land in the same
// job log and its reply has the same form.
RemoteCommandReply RefuseStatement(RemoteCommandContext& context, const char* id, const QString& text)
{
    return SqlRefused(context, id, text);
}

// Also registers the layout commands, so one call sets up both groups. RUNSQL has this single
// entry, and RunSql passes on the statements that it does not know itself.
void RegisterWorkspaceCommands(RemoteCommandRegistry& registry)
{
    registry.Register(QStringLiteral("RUNSQL"), RunSql);
    registry.Register(QStringLiteral("ADDPFM"), AddMember);
    registry.Register(QStringLiteral("RMVM"), RemoveMember);
    registry.Register(QStringLiteral("RNMM"), RenameMember);
    registry.Register(QStringLiteral("CRTLF"), CreateLogicalFile);
    RegisterLayoutCommands(registry);
}

} // namespace ftphost
