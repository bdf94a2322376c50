/*
 * Turns a workspace model into the DDS source of a logical file and into the CRTLF command for it.
 * The helpers each read the model and return finished lines or keyword texts, and BuildLines
 * appends them in the order DDS expects: comment, file keywords, record, fields, keys,
 * select/omit. Nothing is kept between calls, so the same model gives the same lines. Files of a
 * join are referred to by number, and those numbers tie the JFILE list to the JOIN and JREF
 * keywords.
 */
#include "loupe/model/logical_file_source.h"

#include "loupe/generation/dds_source_lines.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_names.h"
#include "platform/text.h"

namespace loupe {
namespace {

// The fixed texts of the header comment.
const QString JoinLead = QStringLiteral("Join logical ");
const QString FileLead = QStringLiteral("LF: ");
const QString Separator = QStringLiteral(" - ");
const QString LabelOpening = QStringLiteral(" (");
const QString LabelClosing = QStringLiteral(")");
const QString GeneratorLabel = QStringLiteral("Bridge data model");

const QChar LineFeed = u'\n';
const QChar Blank = u' ';
const QChar Slash = u'/';

// The argument goes in as it stands, so a caller with free text has to pass it through
// DdsSourceLines::Quote first, as the TEXT and COLHDG callers do.
QString Keyword(const char* name, const QString& argument)
{
    return QString::fromLatin1(name) + u'(' + argument + u')';
}

QString HeaderComment(const WorkspaceModel& model)
{
    const DocumentSource& source = model.Source();
    const QString name = platform::ToUpperInvariant(source.Name());
    if (source.IsJoin())
        return JoinLead + name + Separator + GeneratorLabel;
    // Blank text counts as none. Name ORDERS with text "Open orders" gives "LF: ORDERS - Open
    // orders (Bridge data model)", without text "LF: ORDERS (Bridge data model)". A join returned
    // above and never shows its text.
    const QString text = source.Text().trimmed();
    if (text.isEmpty())
        return FileLead + name + LabelOpening + GeneratorLabel + LabelClosing;
    return FileLead + name + Separator + text + LabelOpening + GeneratorLabel + LabelClosing;
}

// Falls back to the first table when no primary is set, and gives null for a model without tables,
// which both callers test for.
TableNodePtr BasedOnNode(const WorkspaceModel& model)
{
    if (TableNodePtr primary = model.PrimaryNode())
        return primary;
    return model.Tables().isEmpty() ? nullptr : model.Tables().front();
}

QStringList SingleFileRecordLines(const WorkspaceModel& model)
{
    const TableNodePtr node = BasedOnNode(model);
    // Without a table there is nothing for PFILE to name, so not even the record line is written.
    if (!node)
        return {};
    QStringList keywords{Keyword("PFILE", model.EffectiveLibrary() + Slash + node->Name())};
    // A shared format also makes NeedsFieldLines answer false, so the record takes its fields from
    // the named format and lists none itself.
    if (model.HasSharedFormat())
        keywords.append(Keyword("FORMAT", ModelNames::NormalizeObjectName(model.SharedFormat())));
    if (!model.RecordText().isEmpty())
        keywords.append(Keyword("TEXT", DdsSourceLines::Quote(model.RecordText())));
    return DdsSourceLines::RecordLine(model.Source().DisplayText(), keywords.join(Blank));
}

// Lays out the join, key and select/omit lines, so they all share the fixed-width continuation. A
// blank type continues the specification begun on the line above.
QStringList NameLine(QChar type, const QString& name, const QString& keywords)
{
    return DdsSourceLines::NameLine(type, name, keywords, DdsKeywordSplit::FixedWidth);
}

QStringList JoinRecordLines(const WorkspaceModel& model)
{
    // JOIN and JREF refer to a file by its place in JFILE, so the order of OrderedNodes has to
    // agree with the numbers from FileNumbers.
    QStringList files;
    for (const TableNodePtr& node : model.OrderedNodes())
        files.append(model.EffectiveLibrary() + Slash + node->Name());
    QStringList lines = DdsSourceLines::RecordLine(model.Source().DisplayText(), Keyword("JFILE", files.join(Blank)));
    const QHash<const TableNode*, int> numbers = model.FileNumbers();
    // The JFLD and JDUPSEQ lines belong to the J line above them, so they must follow it before
    // the next step begins. A step from file 1 to file 2 over CUSTNO gives JOIN(1 2), then
    // JFLD(CUSTNO CUSTNO).
    for (const RelationSummary& step : model.JoinSteps()) {
        lines += NameLine(u'J', QStringLiteral(""),
            Keyword("JOIN",
                QString::number(numbers.value(step.From().get())) + Blank
                    + QString::number(numbers.value(step.To().get()))));
        for (const FieldPair& pair : step.Pairs())
            lines += NameLine(u' ', QStringLiteral(""), Keyword("JFLD", pair.Left() + Blank + pair.Right()));
        const QString& duplicateOrder = step.Relation()->DuplicateOrder();
        if (!duplicateOrder.isEmpty())
            lines += NameLine(u' ', QStringLiteral(""), Keyword("JDUPSEQ", duplicateOrder));
    }
    return lines;
}

// Tells whether an entry says anything the table's own field does not. A name set on the entry
// counts even if it repeats the field's name, and a join reference below 1 means none is set.
bool HasFieldOverrides(const ModelEntry& entry)
{
    return !entry.Name().isEmpty() || entry.Format().IsSet() || entry.HasOverrides()
        || entry.Usage() != FieldUsage::Default || entry.JoinReference() >= 1 || !entry.Heading().isEmpty()
        || !entry.Text().isEmpty();
}

// Whether the record lists its fields: a join always does; a file over one table only when
// its fields are not simply the table's, in the table's order, without overrides.
bool NeedsFieldLines(const WorkspaceModel& model)
{
    if (model.Source().IsJoin())
        return true;
    if (model.HasSharedFormat())
        return false;
    const QList<ModelEntryPtr> included = model.IncludedFields();
    const TableNodePtr node = BasedOnNode(model);
    // With no table to compare against, the listed fields are the only description of the record.
    if (!node)
        return !included.isEmpty();
    const QList<FieldDefinition>& fields = node->Fields();
    // Equal sizes also keep fields[i] within range in the loop below.
    if (included.size() != fields.size())
        return true;
    // Fields are compared place by place, so a changed order alone is enough: a table with CUSTNO,
    // NAME and a model with NAME, CUSTNO needs field lines.
    for (qsizetype i = 0; i < included.size(); ++i) {
        if (!platform::EqualsOrdinalIgnoreCase(included[i]->FieldName(), fields[i].Name())
            || HasFieldOverrides(*included[i]))
            return true;
    }
    return false;
}

QString FieldKeywords(const WorkspaceModel& model, const ModelEntry& entry, const QStringList& ambiguous,
    const QHash<const TableNode*, int>& numbers)
{
    // A derivation and RENAME exclude each other, since a derived field has no single source name
    // to rename. CUSTNO shown as CUST gives RENAME(CUSTNO); a name differing only in case gives no
    // keyword.
    QStringList keywords;
    const QString derivation = entry.Format().Describe();
    if (!derivation.isEmpty())
        keywords.append(derivation);
    else if (!platform::EqualsOrdinalIgnoreCase(entry.EffectiveName(), entry.FieldName()))
        keywords.append(Keyword("RENAME", entry.FieldName()));
    // A reference set on the entry wins. Otherwise a join field gets JREF only if its name is
    // ambiguous among the files.
    if (entry.JoinReference() >= 1) {
        keywords.append(Keyword("JREF", QString::number(entry.JoinReference())));
    } else if (model.Source().IsJoin()) {
        for (const QString& name : ambiguous) {
            // The underlying field name is compared, not the effective one: a renamed field still
            // has to say which file it comes from. The break keeps JREF from being written twice.
            if (platform::EqualsOrdinalIgnoreCase(name, entry.FieldName())) {
                keywords.append(Keyword("JREF", QString::number(numbers.value(entry.Node().get()))));
                break;
            }
        }
    }
    if (!entry.Heading().isEmpty())
        keywords.append(Keyword("COLHDG", DdsSourceLines::Quote(entry.Heading())));
    if (!entry.Text().isEmpty())
        keywords.append(Keyword("TEXT", DdsSourceLines::Quote(entry.Text())));
    return keywords.join(Blank);
}

// Quotes for a CL command string: Owner's list becomes 'Owner''s list'. DDS texts go through
// DdsSourceLines::Quote instead.
QString CommandQuote(const QString& text)
{
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

} // namespace

QStringList LogicalFileSource::BuildLines(const WorkspaceModel& model)
{
    HostTextRules::RequireSafe(model);
    QStringList lines{DdsSourceLines::Comment(HeaderComment(model))};
    for (const QString& keyword : model.Options().FileKeywords())
        lines += DdsSourceLines::KeywordLine(keyword);
    const bool join = model.Source().IsJoin();
    // JDFTVAL is a file-level keyword, so it has to stand before the record line added next.
    if (join && model.HasOuterJoin())
        lines += DdsSourceLines::KeywordLine(QStringLiteral("JDFTVAL"));
    lines += join ? JoinRecordLines(model) : SingleFileRecordLines(model);

    if (NeedsFieldLines(model)) {
        // Both lookups are worked out once for the whole model and then shared by the field lines.
        const QStringList ambiguous = model.AmbiguousFieldNames();
        const QHash<const TableNode*, int> numbers = model.FileNumbers();
        for (const ModelEntryPtr& entry : model.IncludedFields())
            lines += DdsSourceLines::DatabaseFieldLine(entry->EffectiveName(), entry->UsageLetter(), entry->Length(),
                entry->DataType(), entry->Decimals(), FieldKeywords(model, *entry, ambiguous, numbers));
    }
    // A shared access path brings its own keys, so key entries still in the model are left out
    // here; ModelChecker warns about them.
    if (!model.Options().HasAccessPathReference()) {
        for (const ModelEntryPtr& entry : model.KeyEntries())
            lines += NameLine(u'K', entry->EffectiveName(), entry->Flags().Describe());
    }
    for (const EntryGroupList& statement : model.GroupListsOrEmpty()) {
        const QChar type = statement.Kind() == SelectOmitKind::Omit ? u'O' : u'S';
        if (statement.IsAll()) {
            lines += NameLine(type, QStringLiteral(""), QStringLiteral("ALL"));
            continue;
        }
        const QList<EntryGroup>& conditions = statement.Conditions();
        // Only the first condition carries S or O; the blank type on the later ones joins them to
        // it with AND. An omit with two conditions gives an O line and a blank-type line, and a
        // statement without conditions gives no line.
        for (qsizetype i = 0; i < conditions.size(); ++i)
            lines += NameLine(i == 0 ? type : Blank, conditions[i].Field(), conditions[i].ConditionKeyword());
    }
    return lines;
}

QString LogicalFileSource::BuildText(const WorkspaceModel& model)
{
    return BuildLines(model).join(LineFeed);
}

QString LogicalFileSource::BuildCreateCommand(const WorkspaceModel& model)
{
    // Checked here as well as in BuildLines, because the command can be asked for without the
    // source.
    HostTextRules::RequireSafe(model);
    const DocumentSource& source = model.Source();
    const QString library = ModelNames::Normalize(source.Library());
    const QString file = ModelNames::Normalize(source.Name());
    // The source member takes the file's own name, so the source has to be stored under that name
    // for the command to find it.
    QString command = QStringLiteral("CRTLF FILE(") + library + Slash + file + QStringLiteral(") SRCFILE(") + library
        + Slash + ModelNames::Normalize(source.SourceFile()) + QStringLiteral(") SRCMBR(") + file + u')';
    if (!source.Text().isEmpty())
        command += QStringLiteral(" TEXT(") + CommandQuote(source.Text()) + u')';
    return command;
}

} // namespace loupe
