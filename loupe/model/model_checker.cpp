/*
 * Checks a workspace model and collects what is wrong as findings instead of stopping at the first
 * problem. CheckAll owns the list and passes it through the steps, which read the model and
 * append, so the order of the calls is the order the user sees. No step reads the findings of
 * another; each repeats the guards it needs, such as a missing primary, and returns quietly where
 * an earlier step has already reported the cause. The select/omit and source-name steps are
 * defined in model_checker_rules.cpp.
 */
#include "loupe/model/model_checker.h"

#include "loupe/model/host_text_rules.h"
#include "platform/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace loupe {

using platform::LocalizedMessage;

namespace {

// The key selects the message and the arguments fill it, in the order given. The target is the
// field name the finding is about, and stays empty when it concerns the model or a table.
CheckFinding Finding(
    FindingSeverity severity, const char* key, QVariantList arguments = {}, QString target = {}, bool marked = false)
{
    return CheckFinding(
        severity, LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments)), std::move(target), marked);
}

CheckFinding Error(const char* key, QVariantList arguments = {}, QString target = {}, bool marked = false)
{
    return Finding(FindingSeverity::Error, key, std::move(arguments), std::move(target), marked);
}

// Narrows to int so that a count enters the argument list with the same type as limits such as
// MaxJoinTables.
int Count(qsizetype size)
{
    return int(size);
}

} // namespace

QList<CheckFinding> ModelChecker::CheckAll(const WorkspaceModel& model)
{
    Findings findings;
    if (model.Kind() != DocumentSourceKind::Join) {
        CheckSingleTable(model, findings);
    } else {
        CheckJoinStructure(model, findings);
        CheckKeysOnPrimary(model, findings);
        CheckPairTypes(model, findings);
        CheckDuplicateNames(model, findings);
        CheckJoinKinds(model, findings);
        CheckManyToMany(model, findings);
    }
    // From here on the steps run for joins and single tables alike, so they may not assume that
    // tables or a primary exist.
    CheckOptions(model, findings);
    CheckFormats(model, findings);
    CheckKeySwitches(model, findings);
    CheckSelectOmit(model, findings);
    CheckSourceNames(model, findings);
    CheckHostTexts(model, findings);
    return findings;
}

void ModelChecker::CheckSingleTable(const WorkspaceModel& model, Findings& findings)
{
    const qsizetype tables = model.Tables().size();
    // Stops here, as a model without tables would otherwise also be reported for having no fields.
    if (tables == 0) {
        findings.append(Error(NoTablesKey));
        return;
    }
    if (tables > 1)
        findings.append(Error(SeveralTablesKey, {Count(tables)}));
    // Only information for one table, whereas CheckDuplicateNames makes the same state an error in
    // a join.
    if (model.IncludedFields().isEmpty())
        findings.append(Finding(FindingSeverity::Information, NoFieldsKey));
}

void ModelChecker::CheckJoinStructure(const WorkspaceModel& model, Findings& findings)
{
    const QList<TableNodePtr>& tables = model.Tables();
    // The two early returns leave a single structural finding: reachability means nothing without
    // a second table and a primary to start from.
    if (tables.size() < 2) {
        findings.append(Error(TooFewTablesKey));
        return;
    }
    const TableNodePtr primary = model.PrimaryNode();
    if (!primary) {
        findings.append(Error(NoPrimaryKey));
        return;
    }
    // Does not return, so an oversized join still gets its reachability findings. 33 tables are
    // reported with the arguments 33 and 32.
    if (tables.size() > MaxJoinTables)
        findings.append(Error(TooManyTablesKey, {Count(tables.size()), MaxJoinTables}));

    // Grows the set of tables connected to the primary, following relations in both directions.
    // Relations may be listed in any order, so passes repeat until one adds nothing. With primary
    // A and the list B-C, A-B, the first pass reaches only B, the second reaches C, and the third
    // ends the loop. Each further pass needs a new table, so the loop ends.
    QSet<const TableNode*> reached{primary.get()};
    for (bool added = true; added;) {
        added = false;
        for (const RelationLinkPtr& relation : model.Relations()) {
            const TableNode* from = relation->From().get();
            const TableNode* to = relation->To().get();
            if (reached.contains(from) && !reached.contains(to)) {
                reached.insert(to);
                added = true;
            } else if (reached.contains(to) && !reached.contains(from)) {
                reached.insert(from);
                added = true;
            }
        }
    }
    for (const TableNodePtr& node : tables) {
        if (!reached.contains(node.get()))
            findings.append(Error(UnreachableTableKey, {node->Name(), primary->Name()}));
    }
    // The join leaves these out: a second way to a file already joined.
    for (const RelationLinkPtr& relation : model.RedundantRelations())
        findings.append(Error(RedundantRelationKey, {relation->From()->Name(), relation->To()->Name()}, {}, true));
}

void ModelChecker::CheckKeysOnPrimary(const WorkspaceModel& model, Findings& findings)
{
    const TableNodePtr primary = model.PrimaryNode();
    // CheckJoinStructure has already reported this model, either for too few tables or for the
    // missing primary.
    if (!primary)
        return;
    for (const ModelEntryPtr& entry : model.KeyEntries()) {
        // Compares the node itself, not the table name, so a key taken from a second node over the
        // same table is reported too.
        if (entry->Node() != primary) {
            findings.append(Error(KeyNotOnPrimaryKey, {entry->EffectiveName(), primary->Name(), entry->FieldName()},
                entry->EffectiveName(), true));
        }
    }
}

void ModelChecker::CheckPairTypes(const WorkspaceModel& model, Findings& findings)
{
    for (const RelationLinkPtr& relation : model.Relations()) {
        const TableDefinition& fromTable = relation->From()->Table();
        const TableDefinition& toTable = relation->To()->Table();
        for (const FieldPair& pair : relation->Pairs()) {
            const std::optional<FieldDefinition> left = fromTable.FindField(pair.Left());
            const std::optional<FieldDefinition> right = toTable.FindField(pair.Right());
            // A pair naming a field its table does not have is passed over, as there are no two
            // types to compare.
            if (!left || !right || left->HasSameType(*right))
                continue;
            findings.append(Finding(FindingSeverity::Warning, PairTypeMismatchKey,
                {fromTable.Name() + QChar(FieldQualifier) + pair.Left(), left->TypeText(),
                    toTable.Name() + QChar(FieldQualifier) + pair.Right(), right->TypeText()}));
        }
    }
}

void ModelChecker::CheckDuplicateNames(const WorkspaceModel& model, Findings& findings)
{
    const QList<ModelEntryPtr> included = model.IncludedFields();
    QHash<QString, ModelEntryPtr> holders;
    for (const ModelEntryPtr& entry : included) {
        // Effective names are compared in upper case, so a rename settles a clash but a change of
        // case does not.
        const QString name = platform::ToUpperInvariant(entry->EffectiveName());
        const auto holder = holders.constFind(name);
        // The first holder stays in the hash. Three fields named CUSTNO therefore give two
        // findings, both naming the first one's table.
        if (holder == holders.constEnd()) {
            holders.insert(name, entry);
            continue;
        }
        findings.append(Error(DuplicateNameKey,
            {entry->EffectiveName(), holder.value()->TableName(), entry->TableName()}, entry->EffectiveName(), true));
    }
    // A join with one table is left out, since CheckJoinStructure already reports it for too few
    // tables.
    if (included.isEmpty() && model.Tables().size() > 1)
        findings.append(Error(NoJoinFieldsKey));
}

void ModelChecker::CheckJoinKinds(const WorkspaceModel& model, Findings& findings)
{
    qsizetype inner = 0;
    for (const RelationLinkPtr& relation : model.Relations()) {
        if (relation->Kind() == RelationKind::Inner)
            ++inner;
    }
    // True only when both sorts are present: 1 inner relation of 3 is mixed, 0 or 3 of 3 is not.
    if (inner > 0 && inner < model.Relations().size())
        findings.append(Finding(FindingSeverity::Information, MixedJoinKindsKey));
}

void ModelChecker::CheckManyToMany(const WorkspaceModel& model, Findings& findings)
{
    for (const RelationLinkPtr& relation : model.Relations()) {
        if (relation->IsManyToMany()) {
            findings.append(
                Finding(FindingSeverity::Warning, ManyToManyKey, {relation->From()->Name(), relation->To()->Name()}));
        }
    }
}

void ModelChecker::CheckOptions(const WorkspaceModel& model, Findings& findings)
{
    const ModelOptions& options = model.Options();
    // Unique keys leave no duplicates to put in order, so the two options contradict each other.
    if (options.Unique() && options.DuplicateOrder() != DuplicateKeyOrder::None)
        findings.append(Error(UniqueWithDuplicateOrderKey));
    // A warning is enough here because LogicalFileSource leaves the key lines out for a shared
    // access path. It would still write the select/omit lines, and the next test makes that
    // combination an error.
    if (options.HasAccessPathReference() && !model.KeyEntries().isEmpty())
        findings.append(Finding(FindingSeverity::Warning, AccessPathWithKeysKey));
    if (options.HasAccessPathReference() && !model.GroupListsOrEmpty().isEmpty())
        findings.append(Error(AccessPathWithRulesKey));
}

void ModelChecker::CheckFormats(const WorkspaceModel& model, Findings& findings)
{
    // Collects the fields of all tables, as a derivation may draw on more than one. When tables
    // share a field name, the first table's definition is kept and supplies the length for the
    // substring test.
    QHash<QString, FieldDefinition> fields;
    for (const TableNodePtr& node : model.Tables()) {
        for (const FieldDefinition& field : node->Fields()) {
            const QString name = platform::ToUpperInvariant(field.Name());
            if (!fields.contains(name))
                fields.insert(name, field);
        }
    }
    for (const ModelEntryPtr& entry : model.IncludedFields()) {
        const FormatSpec& format = entry->Format();
        if (format.Kind() == FormatKind::None)
            continue;
        const QString name = entry->EffectiveName();
        if (entry->Usage() == FieldUsage::Both)
            findings.append(Error(DerivedFieldBothKey, {name}, name));
        if (model.Source().IsSqlView() && format.Kind() == FormatKind::ObjectReference)
            findings.append(Error(ObjectReferenceInViewKey, {name}, name));
        if (format.Kind() == FormatKind::Concatenation && format.FieldsOrEmpty().size() < 2)
            findings.append(Error(ConcatenationTooShortKey, {name}, name));
        for (const QString& source : format.FieldsOrEmpty()) {
            if (!fields.contains(platform::ToUpperInvariant(source)))
                findings.append(Error(DerivationFieldMissingKey, {name, source}, name));
        }
        if (format.Kind() != FormatKind::Substring || format.FieldsOrEmpty().isEmpty())
            continue;
        // A source that is not found was already reported by the loop above, so the range test is
        // skipped.
        const auto source = fields.constFind(platform::ToUpperInvariant(format.FieldsOrEmpty().front()));
        if (source == fields.constEnd())
            continue;
        // In 64 bits: start and length come from documents and may be anything.
        const qint64 last = qint64(std::max(format.Start(), 1)) + format.Length() - 1;
        // A start below 1 counts as 1. Start 3 with length 5 ends at 7, which is too far for a
        // source of length 6. A length of 0 or less needs its own test, because it puts the end
        // before the start and would pass the comparison.
        if (format.Length() <= 0 || last > source.value().Length())
            findings.append(Error(SubstringOutOfRangeKey, {name}, name));
    }
}

void ModelChecker::CheckKeySwitches(const WorkspaceModel& model, Findings& findings)
{
    for (const ModelEntryPtr& entry : model.KeyEntries()) {
        const QString name = entry->EffectiveName();
        if (entry->Flags().HasSignConflict())
            findings.append(Error(SignConflictKey, {name}, name));
        if (entry->Flags().HasDigitZoneConflict())
            findings.append(Error(DigitZoneConflictKey, {name}, name));
    }
}

// The same rules make LogicalFileSource refuse to build; here their problems become findings, so
// the user sees them before trying.
void ModelChecker::CheckHostTexts(const WorkspaceModel& model, Findings& findings)
{
    for (const HostTextProblem& problem : HostTextRules::Check(model))
        findings.append(CheckFinding(FindingSeverity::Error, problem.Message, problem.Target, false));
}

} // namespace loupe
