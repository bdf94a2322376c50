/*
 * Flattens a WorkspaceModel into an ordered list of translatable messages. BuildFullReport hands
 * one list to five section helpers in turn; each reads the model and appends to the end, so the
 * call order is the report order. BuildReportText renders that same list, while BuildSummaryText
 * takes its counts straight from the model. Nothing is kept between calls and the model is only
 * read.
 */
#include "loupe/model/model_text_report.h"

#include "loupe/model/entry_group_text.h"
#include "platform/text.h"

namespace loupe {

using platform::LocalizedMessage;

namespace {

// The arguments are positional: their order must match the {0}, {1} notes beside the key's
// declaration, since nothing here checks it.
LocalizedMessage Line(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// A blank library drops the slash too: " mylib " with "custlf" gives MYLIB/CUSTLF, and "" with
// "custlf" gives CUSTLF.
QString Qualified(const QString& library, const QString& name)
{
    const QString trimmed = library.trimmed();
    const QString upperName = platform::ToUpperInvariant(name.trimmed());
    return trimmed.isEmpty() ? upperName : platform::ToUpperInvariant(trimmed) + u'/' + upperName;
}

// A table of the model: the library upper-cased, the name as the catalogue stores it.
QString TableText(const QString& library, const QString& stored)
{
    const QString trimmed = library.trimmed();
    return trimmed.isEmpty() ? stored.trimmed() : platform::ToUpperInvariant(trimmed) + u'/' + stored.trimmed();
}

// The first line is always written; the other five appear only when they have content, so the
// section runs from one to six lines.
void AddFileSection(const WorkspaceModel& model, QList<LocalizedMessage>& lines)
{
    const DocumentSource& source = model.Source();
    // The kind goes in as a nested message rather than finished text, which leaves its wording
    // open until the report is rendered.
    lines.append(Line(ModelTextReport::FileKey,
        {Qualified(source.Library(), source.Name()), QVariant::fromValue(ModelTextReport::KindText(source.Kind())),
            Qualified(source.Library(), source.SourceFile())}));
    if (const QString format = source.DisplayText(); !format.isEmpty())
        lines.append(Line(ModelTextReport::RecordFormatKey, {format}));
    if (!model.RecordText().trimmed().isEmpty())
        lines.append(Line(ModelTextReport::RecordTextKey, {model.RecordText().trimmed()}));
    if (model.HasSharedFormat())
        lines.append(
            Line(ModelTextReport::SharedFormatKey, {platform::ToUpperInvariant(model.SharedFormat().trimmed())}));
    if (!source.Text().trimmed().isEmpty())
        lines.append(Line(ModelTextReport::DescriptionKey, {source.Text().trimmed()}));
    if (const QStringList keywords = model.Options().FileKeywords(); !keywords.isEmpty())
        lines.append(Line(ModelTextReport::KeywordsKey, {keywords.join(u' ')}));
}

// Two pairs give "CUSNO = CUSNO, ORDNO = ORDNO"; a single pair has no separator and an empty list
// gives empty text.
QString PairsText(const QList<FieldPair>& pairs)
{
    QStringList texts;
    for (const FieldPair& pair : pairs)
        texts.append(pair.Left() + QLatin1String(ModelTextReport::PairJoiner) + pair.Right());
    return texts.join(QLatin1String(ModelTextReport::PairSeparator));
}

// Table lines and join lines refer to each other by file number. Both look it up by node address,
// so the nodes in the join steps must be the very objects that FileNumbers was keyed on; an
// unknown node would show as 0.
void AddFilesSection(const WorkspaceModel& model, QList<LocalizedMessage>& lines)
{
    const QList<TableNodePtr> nodes = model.OrderedNodes();
    const QHash<const TableNode*, int> numbers = model.FileNumbers();
    lines.append(Line(ModelTextReport::FilesKey, {int(nodes.size())}));
    const QString library = model.EffectiveLibrary();
    for (const TableNodePtr& node : nodes)
        lines.append(Line(ModelTextReport::FileLineKey,
            {numbers.value(node.get()), TableText(library, node->Name()), node->Table().Text().trimmed()}));
    const QList<RelationSummary> steps = model.JoinSteps();
    // A single table needs no join, so the notice is kept for two or more tables without any step.
    if (steps.isEmpty() && nodes.size() > 1)
        lines.append(Line(ModelTextReport::NoJoinKey));
    for (const RelationSummary& step : steps) {
        // These four arguments serve both line forms; a duplicate order is appended as the fifth,
        // which keeps positions {0} to {3} the same in both.
        const QVariantList arguments{numbers.value(step.From().get()), numbers.value(step.To().get()),
            QVariant::fromValue(ModelTextReport::JoinKindText(step.Relation()->Kind())), PairsText(step.Pairs())};
        const QString order = step.Relation()->DuplicateOrder().trimmed();
        if (order.isEmpty())
            lines.append(Line(ModelTextReport::JoinLineKey, arguments));
        else
            lines.append(Line(ModelTextReport::JoinOrderLineKey, arguments + QVariantList{order}));
    }
}

// Ends in one of three ways: a shared access path, no keys, or the key list. The shared access
// path is tested first and returns, so key entries the model also holds are not listed then.
void AddKeysSection(const WorkspaceModel& model, QList<LocalizedMessage>& lines)
{
    if (model.Options().HasAccessPathReference()) {
        lines.append(Line(ModelTextReport::SharedKeysKey,
            {platform::ToUpperInvariant(model.Options().AccessPathReference().trimmed())}));
        return;
    }
    const QList<ModelEntryPtr> keys = model.KeyEntries();
    if (keys.isEmpty()) {
        lines.append(Line(ModelTextReport::NoKeysKey));
        return;
    }
    lines.append(Line(ModelTextReport::KeysKey, {int(keys.size())}));
    // The number shown is the position stored in the entry, not the loop's count.
    for (const ModelEntryPtr& key : keys)
        lines.append(
            Line(ModelTextReport::KeyLineKey, {key->KeyPosition(), key->EffectiveName(), key->Flags().Describe()}));
}

// The count and the lines come from the same list, so they agree.
void AddFieldsSection(const WorkspaceModel& model, QList<LocalizedMessage>& lines)
{
    const QList<ModelEntryPtr> fields = model.IncludedFields();
    if (fields.isEmpty()) {
        lines.append(Line(ModelTextReport::NoFieldsKey));
        return;
    }
    lines.append(Line(ModelTextReport::FieldsKey, {int(fields.size())}));
    for (const ModelEntryPtr& field : fields)
        lines.append(Line(ModelTextReport::FieldLineKey, {field->Summary()}));
}

// Unlike keys and fields, this section has no notice of its own for an empty model: the heading is
// always written, and what follows is whatever Summarize returns.
void AddRulesSection(const WorkspaceModel& model, QList<LocalizedMessage>& lines)
{
    lines.append(Line(ModelTextReport::RulesKey));
    for (const LocalizedMessage& rule : EntryGroupText::Summarize(model.GroupListsOrEmpty()))
        lines.append(Line(ModelTextReport::RuleLineKey, {QVariant::fromValue(rule)}));
}

} // namespace

// Each section adds at least one line, so the four empty messages never stand next to each other
// or at either end.
QList<LocalizedMessage> ModelTextReport::BuildFullReport(const WorkspaceModel& model)
{
    QList<LocalizedMessage> lines;
    AddFileSection(model, lines);
    lines.append(LocalizedMessage::Empty());
    AddFilesSection(model, lines);
    lines.append(LocalizedMessage::Empty());
    AddKeysSection(model, lines);
    lines.append(LocalizedMessage::Empty());
    AddFieldsSection(model, lines);
    lines.append(LocalizedMessage::Empty());
    AddRulesSection(model, lines);
    return lines;
}

// Empty messages bypass the renderer and become empty strings, so a line A, a separator and a line
// B join to A, a blank line and B, with no line feed at the end. The renderer must be callable, as
// a report always has lines to render.
QString ModelTextReport::BuildReportText(const WorkspaceModel& model, const MessageRenderer& render)
{
    QStringList texts;
    for (const LocalizedMessage& line : BuildFullReport(model))
        texts.append(line.IsEmpty() ? QString() : render(line));
    return texts.join(u'\n');
}

// Keys are counted even when the full report would show only a shared access path, and rules are
// counted as group lists, not as the lines Summarize makes of them.
LocalizedMessage ModelTextReport::BuildSummaryText(const WorkspaceModel& model)
{
    const QList<EntryGroupList>& rules = model.GroupListsOrEmpty();
    return Line(CountsKey,
        {int(model.Tables().size()), int(model.Relations().size()), int(model.IncludedFields().size()),
            int(model.KeyEntries().size()), int(rules.size())});
}

// With no default label, compilers can warn when a new kind is not handled; Join leaves the switch
// for the final return.
LocalizedMessage ModelTextReport::KindText(DocumentSourceKind kind)
{
    switch (kind) {
    case DocumentSourceKind::SingleFile:
        return Line(KindSingleKey);
    case DocumentSourceKind::SingleFileAlternate:
        return Line(KindAlternateKey);
    case DocumentSourceKind::SqlView:
        return Line(KindSqlViewKey);
    case DocumentSourceKind::Join:
        break;
    }
    return Line(KindJoinKey);
}

// Every kind other than LeftOuter is worded as an inner join.
LocalizedMessage ModelTextReport::JoinKindText(RelationKind kind)
{
    return Line(kind == RelationKind::LeftOuter ? JoinLeftOuterKey : JoinInnerKey);
}

} // namespace loupe
