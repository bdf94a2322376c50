/*
 * Turns a workspace model into the text of an SQL view, its label and a key-order line. BuildLines
 * has HostTextRules check the model, assigns one alias to each ordered node, and uses that same
 * map for the select list, joins, conditions and keys. ForTemplate and StatementText cut their
 * result out of the lines BuildLines returns, so they depend on its line order and on the empty
 * line after the statement. LabelStatement writes the label by itself, and RowCellTexts separately
 * converts a data row to cell texts.
 */
#include "loupe/model/model_query_text.h"

#include "loupe/model/entry_group_text.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_names.h"

#include "keel/ftp/remote_command_text.h"
#include "platform/decimal.h"
#include "platform/text.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace loupe {
namespace {

// Words of the statements this builder writes, and a few more of SQL's, that a caption must
// not become: an alias ON or WHERE would change the statement.
const QSet<QString>& StatementWords()
{
    // Entries must be upper-case, because IsCaptionAlias looks up a normalized caption.
    static const QSet<QString> words{QStringLiteral("ALL"), QStringLiteral("AND"), QStringLiteral("ANY"),
        QStringLiteral("AS"), QStringLiteral("ASC"), QStringLiteral("BETWEEN"), QStringLiteral("BY"),
        QStringLiteral("CASE"), QStringLiteral("CAST"), QStringLiteral("CONCAT"), QStringLiteral("CREATE"),
        QStringLiteral("CROSS"), QStringLiteral("DESC"), QStringLiteral("DISTINCT"), QStringLiteral("ELSE"),
        QStringLiteral("END"), QStringLiteral("EXCEPT"), QStringLiteral("EXISTS"), QStringLiteral("FETCH"),
        QStringLiteral("FIRST"), QStringLiteral("FOR"), QStringLiteral("FROM"), QStringLiteral("FULL"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("IN"), QStringLiteral("INNER"),
        QStringLiteral("INTERSECT"), QStringLiteral("IS"), QStringLiteral("JOIN"), QStringLiteral("LABEL"),
        QStringLiteral("LATERAL"), QStringLiteral("LEFT"), QStringLiteral("LIKE"), QStringLiteral("LIMIT"),
        QStringLiteral("NAME"), QStringLiteral("NOT"), QStringLiteral("NULL"), QStringLiteral("OFFSET"),
        QStringLiteral("ON"), QStringLiteral("ONLY"), QStringLiteral("OR"), QStringLiteral("ORDER"),
        QStringLiteral("OUTER"), QStringLiteral("REPLACE"), QStringLiteral("RIGHT"), QStringLiteral("ROWS"),
        QStringLiteral("SELECT"), QStringLiteral("SOME"), QStringLiteral("SUBSTR"), QStringLiteral("SYSTEM"),
        QStringLiteral("TABLE"), QStringLiteral("THEN"), QStringLiteral("UNION"), QStringLiteral("USING"),
        QStringLiteral("VALUES"), QStringLiteral("VIEW"), QStringLiteral("WHEN"), QStringLiteral("WHERE"),
        QStringLiteral("WITH")};
    return words;
}

QString Qualified(const QString& qualifier, const QString& name)
{
    // A node missing from the alias map yields an empty qualifier; the column then stands alone
    // instead of starting with a period.
    return qualifier.isEmpty() ? ModelNames::Normalize(name) : qualifier + u'.' + ModelNames::Normalize(name);
}

// A table as the catalogue stores it: an ordinary name as it stands, any other (a lower-case
// one) delimited, so that the statement reaches the table whose name the report and the DDS
// spell the same way.
QString TableReference(const QString& library, const QString& stored)
{
    const QString name = stored.trimmed();
    // A name equal to its own upper-case form counts as ordinary: CUST stays bare, while Cust is
    // written in double quotes. Quotes inside a delimited name are doubled.
    const QString reference = name == platform::ToUpperInvariant(name)
        ? name
        : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return library.isEmpty() ? reference : library + u'.' + reference;
}

QString WithoutTrailingTerminators(QString text)
{
    // Loops so that several terminators in a row are all removed; an empty text ends the loop at
    // once.
    while (text.endsWith(QChar(ModelQueryText::Terminator)))
        text.chop(1);
    return text;
}

QString DoubleApostrophes(const QString& text)
{
    return keel::RemoteCommandText::DoubleQuotes(text);
}

// Where the searches past a table's own letters stand. The aliases taken only grow, so each
// search goes on from the first alias it last found free: a thousand tables are named in one
// pass, not a pass from A for each of them.
struct AliasSearch {
    int letter = 0;
    // A1 ... A9, B1 ... Z9 as one count.
    int lettered = 0;
    // Starts at 10 because T1 to T9 already belong to the lettered range.
    int number = 10;
};

// Tries the table's own letters, then A to Z, then a letter with a digit, then T with a number.
// The search stays on the alias it returned, so the caller must add that alias to the used set
// before the next call, and must not remove any from the set while it keeps the same search.
QString FindAlias(const QString& tableName, const QSet<QString>& used, AliasSearch& search)
{
    // Starts afresh for each table, since each name has its own letters: with C taken, CUSTMAST
    // gets U.
    for (QChar c : platform::ToUpperInvariant(tableName)) {
        const QString letter(c);
        if (c >= u'A' && c <= u'Z' && !used.contains(letter))
            return letter;
    }
    for (; search.letter < 26; ++search.letter) {
        const QString letter(QChar(char16_t(u'A' + search.letter)));
        if (!used.contains(letter))
            return letter;
    }
    for (; search.lettered < 26 * 9; ++search.lettered) {
        // Nine aliases to a letter: count 8 gives A9, 9 gives B1 and 10 gives B2.
        const QString alias = QChar(char16_t(u'A' + search.lettered / 9)) + QString::number(search.lettered % 9 + 1);
        if (!used.contains(alias))
            return alias;
    }
    // Has no upper limit but ends, because the used set is finite.
    for (;; ++search.number) {
        const QString alias = u'T' + QString::number(search.number);
        if (!used.contains(alias))
            return alias;
    }
}

} // namespace

bool ModelQueryText::IsCaptionAlias(const QString& caption)
{
    const QString alias = ModelNames::Normalize(caption);
    // The empty test comes first because front() needs at least one character.
    if (alias.isEmpty() || alias.size() > MaxCaptionAliasLength || alias.front() < u'A' || alias.front() > u'Z')
        return false;
    // Compares against ASCII ranges, so accented letters and blanks are refused although they may
    // be fine in a caption.
    for (QChar c : alias) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return !StatementWords().contains(alias);
}

QString ModelQueryText::MakeAlias(const QString& tableName, const QSet<QString>& used)
{
    // A new search for each call, so the result depends only on the table name and the used set.
    AliasSearch search;
    return FindAlias(tableName, used, search);
}

// Works in two passes so that no generated alias takes one a caption asks for. If CUST has no
// caption and a later node is captioned C, the later node gets C and CUST gets U. The map is keyed
// by node address, so look-ups must use the same node objects.
ModelQueryText::AliasMap ModelQueryText::AssignAliases(const WorkspaceModel& model)
{
    AliasMap aliases;
    QSet<QString> used;
    AliasSearch search;
    const QList<TableNodePtr> nodes = model.OrderedNodes();
    for (const TableNodePtr& node : nodes) {
        const QString caption = ModelNames::Normalize(node->Caption());
        // When two nodes share a caption, the first in order keeps it and the other gets a
        // generated alias in the second pass.
        if (IsCaptionAlias(caption) && !used.contains(caption)) {
            aliases.insert(node.get(), caption);
            used.insert(caption);
        }
    }
    for (const TableNodePtr& node : nodes) {
        if (aliases.contains(node.get()))
            continue;
        const QString alias = FindAlias(node->Name(), used, search);
        aliases.insert(node.get(), alias);
        used.insert(alias);
    }
    return aliases;
}

QString ModelQueryText::ColumnExpression(const ModelEntry& entry, const QString& alias)
{
    const FormatSpec& format = entry.Format();
    const QStringList& fields = format.FieldsOrEmpty();
    QString expression;
    // With fewer than two fields there is nothing to join, so the entry falls through to its plain
    // column. The same happens to a substring without a field.
    if (format.Kind() == FormatKind::Concatenation && fields.size() >= 2) {
        QStringList parts;
        for (const QString& field : fields)
            parts.append(Qualified(alias, field));
        expression = parts.join(QLatin1String(ConcatWord));
    } else if (format.Kind() == FormatKind::Substring && !fields.isEmpty()) {
        // SQL counts character positions from 1, so a start of 0 is written as 1.
        expression = QLatin1String(SubstringHead) + Qualified(alias, fields.front()) + QStringLiteral(", ")
            + QString::number(std::max(format.Start(), 1)) + QStringLiteral(", ") + QString::number(format.Length())
            + u')';
    } else if (format.Kind() == FormatKind::ObjectReference) {
        expression = Qualified(alias, entry.FieldName()) + QLatin1String(ReferenceOpen) + format.Describe()
            + QLatin1String(ReferenceClose);
    } else {
        expression = Qualified(alias, entry.FieldName());
    }
    const QString name = ModelNames::Normalize(entry.EffectiveName());
    // The AS part is dropped only for an underived column that keeps its name, ignoring case. A
    // derived column is named even when the name equals the field's, since an expression brings no
    // column name of its own.
    if (format.Kind() == FormatKind::None && platform::EqualsOrdinalIgnoreCase(name, entry.FieldName().trimmed()))
        return expression;
    return expression + QLatin1String(AsWord) + name;
}

QStringList ModelQueryText::SelectLines(const WorkspaceModel& model, const AliasMap& aliases)
{
    QStringList expressions;
    for (const ModelEntryPtr& entry : model.IncludedFields())
        expressions.append(ColumnExpression(*entry, aliases.value(entry->Node().get())));
    // With no field included, a fixed line takes the place of the list, which would otherwise be
    // empty.
    if (expressions.isEmpty())
        return {QLatin1String(SelectAll)};
    QStringList lines;
    // If ColumnsPerLine were 3, seven expressions would make lines of 3, 3 and 1, with a comma
    // ending the first two. For the short last line, mid returns just what is left.
    for (qsizetype at = 0; at < expressions.size(); at += ColumnsPerLine) {
        QString line = (at == 0 ? QLatin1String(SelectHead) : QLatin1String(ColumnIndent))
            + expressions.mid(at, ColumnsPerLine).join(QStringLiteral(", "));
        if (at + ColumnsPerLine < expressions.size())
            line += u',';
        lines.append(line);
    }
    return lines;
}

QString ModelQueryText::ConditionColumn(const WorkspaceModel& model, const AliasMap& aliases, const QString& fieldName)
{
    // A field that is not found, or whose node has no alias, falls through to the normalized bare
    // name.
    if (const std::optional<ConditionField> found = model.FindConditionField(fieldName)) {
        const QString alias = aliases.value(found->Node.get());
        if (!alias.isEmpty())
            return Qualified(alias, found->Field.Name());
    }
    return ModelNames::Normalize(fieldName);
}

QString ModelQueryText::StatementCondition(
    const WorkspaceModel& model, const AliasMap& aliases, const EntryGroupList& statement)
{
    QStringList conditions;
    for (const EntryGroup& condition : statement.Conditions()) {
        const QString compare
            = condition.HasCompareField() ? ConditionColumn(model, aliases, condition.CompareField()) : QString();
        conditions.append(condition.SqlCondition(ConditionColumn(model, aliases, condition.Field()), compare));
    }
    const QString joined = conditions.join(QLatin1String(AndWord));
    // Two or more conditions are bracketed so that they stay one unit when WhereLines joins
    // statements with OR; a single condition needs no brackets.
    return conditions.size() > 1 ? u'(' + joined + u')' : joined;
}

QStringList ModelQueryText::WhereLines(const WorkspaceModel& model, const AliasMap& aliases)
{
    const QList<EntryGroupList>& statements = model.GroupListsOrEmpty();
    if (statements.isEmpty())
        return {};
    // Asked of the complete list, because the ALL statements are filtered out of the rules just
    // below.
    const bool remainderOmitted = EntryGroupEvaluator::RemainderOmitted(statements);
    QList<EntryGroupList> rules;
    for (const EntryGroupList& statement : statements) {
        if (!statement.IsAll())
            rules.append(statement);
    }
    // A list holding only ALL statements has no condition to test, so no WHERE lines are written.
    if (rules.isEmpty())
        return {};
    const bool allSelect = std::all_of(
        rules.cbegin(), rules.cend(), [](const EntryGroupList& s) { return s.Kind() == SelectOmitKind::Select; });
    // When every rule selects and the remainder is omitted, the order of the rules cannot matter:
    // a row is kept if at least one matches, which a plain OR expresses.
    if (remainderOmitted && allSelect) {
        QStringList conditions;
        for (const EntryGroupList& statement : std::as_const(rules))
            conditions.append(StatementCondition(model, aliases, statement));
        return {QLatin1String(WhereWord) + conditions.join(QLatin1String(OrWord))};
    }
    // Here order matters, and CASE takes the first WHEN that holds. With an omit for status D
    // followed by a select for region 5, a row with both gets 0 from the omit and never reaches
    // the select.
    QStringList lines{QLatin1String(CaseHead)};
    for (const EntryGroupList& statement : std::as_const(rules)) {
        lines.append(QLatin1String(WhenHead) + StatementCondition(model, aliases, statement));
        lines.append(QLatin1String(ThenHead) + (statement.Kind() == SelectOmitKind::Select ? u'1' : u'0'));
    }
    // Rows that match no rule get 0 when the remainder is omitted, otherwise 1.
    lines.append(QLatin1String(ElseHead) + (remainderOmitted ? u'0' : u'1'));
    lines.append(QLatin1String(CaseTail));
    return lines;
}

QStringList ModelQueryText::BuildLines(const WorkspaceModel& model)
{
    // Comes before any text of the model is put into a statement.
    HostTextRules::RequireSafe(model);
    const DocumentSource& source = model.Source();
    const QString library = ModelNames::Normalize(source.Library());
    const QString name = ModelNames::Normalize(source.Name());
    // The tables are read from this library, while the view itself is created in the source's
    // library; the two can differ.
    const QString dataLibrary = ModelNames::Normalize(model.EffectiveLibrary());
    const AliasMap aliases = AssignAliases(model);

    // These are exactly three lines, and ForTemplate starts at index 3 to skip them. Adding or
    // removing a head line here means changing that start too.
    QStringList lines{
        QLatin1String(ViewHead) + library + u'.' + name, QLatin1String(SystemNameHead) + name, QLatin1String(AsLine)};
    lines += SelectLines(model, aliases);
    const QList<TableNodePtr> nodes = model.OrderedNodes();
    if (!nodes.isEmpty()) {
        // Only the first ordered node is named in FROM; other tables enter through the join steps,
        // each as the To side.
        const TableNode* first = nodes.front().get();
        lines.append(
            QLatin1String(FromHead) + TableReference(dataLibrary, first->Name()) + u' ' + aliases.value(first));
    }
    for (const RelationSummary& step : model.JoinSteps()) {
        const QString from = aliases.value(step.From().get());
        const QString to = aliases.value(step.To().get());
        // Every relation kind other than LeftOuter is written as an inner join.
        const bool outer = step.Relation()->Kind() == RelationKind::LeftOuter;
        lines.append(u' ' + QLatin1String(outer ? LeftWord : InnerWord) + QLatin1String(JoinWord)
            + TableReference(dataLibrary, step.To()->Name()) + u' ' + to);
        QStringList conditions;
        // The joined table stands on the left: a pair CUSNO and ORCUS from alias C to alias O
        // gives O.ORCUS = C.CUSNO.
        for (const FieldPair& pair : step.Pairs())
            conditions.append(Qualified(to, pair.Right()) + QStringLiteral(" = ") + Qualified(from, pair.Left()));
        lines.append(QLatin1String(OnHead) + conditions.join(QLatin1String(AndWord)));
    }
    lines += WhereLines(model, aliases);
    // Goes on whichever line ends the statement, be it a condition, a join, FROM or the select
    // list, so it must run before the label and key lines are added.
    lines.last() += QChar(Terminator);

    if (!source.Text().isEmpty()) {
        // This empty line, or the one before the key order when there is no label, is where
        // ForTemplate and StatementText stop.
        lines.append(QString());
        lines.append(QLatin1String(LabelHead) + library + u'.' + name);
        lines.append(QLatin1String(LabelOpen) + DoubleApostrophes(source.Text()) + QLatin1String(LabelClose));
    }
    const QList<ModelEntryPtr> keys = model.KeyEntries();
    if (!keys.isEmpty()) {
        QStringList items;
        for (const ModelEntryPtr& key : keys) {
            // Uses the field's own name, not EffectiveName, because the alias qualifies a column
            // of the underlying table.
            QString item = Qualified(aliases.value(key->Node().get()), key->FieldName());
            if (key->Descending())
                item += QLatin1String(DescendingWord);
            items.append(item);
        }
        lines.append(QString());
        lines.append(QLatin1String(KeyOrderHead) + items.join(QStringLiteral(", ")));
    }
    return lines;
}

QString ModelQueryText::BuildText(const WorkspaceModel& model)
{
    return BuildLines(model).join(u'\n');
}

// Reduces the view to its query on one line, from the select list up to the first empty line. A
// row limit of 0 or less adds no limit.
QString ModelQueryText::ForTemplate(const WorkspaceModel& model, int rowLimit)
{
    const QStringList lines = BuildLines(model);
    QStringList parts;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i] == QLatin1String(QueryEndLine))
            break;
        // The terminator has to go before joining, since the row limit may still be added after
        // the last line.
        parts.append(WithoutTrailingTerminators(lines[i].trimmed()));
    }
    QString text = parts.join(u' ');
    if (rowLimit > 0)
        text += QLatin1String(FetchFirst) + QString::number(rowLimit) + QLatin1String(RowsOnly);
    return text;
}

// Keeps the view's head, unlike ForTemplate, and returns the whole statement on one line without
// its terminator. Label and key order lie beyond the first empty line and are left out.
QString ModelQueryText::StatementText(const WorkspaceModel& model)
{
    QStringList parts;
    for (const QString& line : BuildLines(model)) {
        if (line.isEmpty())
            break;
        parts.append(line.trimmed());
    }
    return WithoutTrailingTerminators(parts.join(u' '));
}

// Gives the label as a single statement without a terminator. The result is empty when the source
// has no text, so callers must be ready for having nothing to run.
QString ModelQueryText::LabelStatement(const WorkspaceModel& model)
{
    HostTextRules::RequireSafe(model);
    const DocumentSource& source = model.Source();
    if (source.Text().isEmpty())
        return QString();
    return QLatin1String(LabelHead) + ModelNames::Normalize(source.Library()) + u'.'
        + ModelNames::Normalize(source.Name()) + QStringLiteral(" IS '") + DoubleApostrophes(source.Text()) + u'\'';
}

QStringList ModelQueryText::RowCellTexts(const ledger::DataRow& row)
{
    QStringList texts;
    texts.reserve(row.size());
    for (const ledger::DataValue& value : row) {
        // A null still adds an empty text, so that each text keeps the index of its cell in the
        // row.
        if (!value.isValid() || value.isNull()) {
            texts.append(QString());
            continue;
        }
        // Compares the exact stored type. Decimals, dates and times get fixed forms, such as
        // 2024-03-05 for a date; other types go through FormatInvariant and are trimmed, which
        // removes the padding of fixed-length text.
        const QMetaType type = value.metaType();
        if (type == QMetaType::fromType<platform::Decimal>())
            texts.append(value.value<platform::Decimal>().ToString());
        else if (type == QMetaType::fromType<QDateTime>())
            texts.append(value.toDateTime().toString(Qt::ISODateWithMs));
        else if (type == QMetaType::fromType<QDate>())
            texts.append(value.toDate().toString(Qt::ISODate));
        else if (type == QMetaType::fromType<QTime>())
            texts.append(value.toTime().toString(Qt::ISODateWithMs));
        else
            texts.append(platform::FormatInvariant(value).trimmed());
    }
    return texts;
}

} // namespace loupe
