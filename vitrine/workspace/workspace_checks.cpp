/*
 * Runs the model checker over the workspace's model, keeps the result as a list for the findings
 * page and repairs those findings that have a known remedy. A run replaces the list, raises the
 * current flag, sets the status text and only then signals. A fix changes the workspace inside an
 * edit scope, lets the scope end and runs the checks again, so the list shows what the fix
 * achieved. Edits elsewhere merely lower the flag, and the old findings stay in the list.
 */
#include "vitrine/workspace/workspace_checks.h"

#include "loupe/model/model_checker.h"
#include "platform/text.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

namespace vitrine {

namespace {

using Checker = loupe::ModelChecker;

// The findings that turning the dynamic selection on resolves.
bool IsDynamicSelectFix(const QString& key)
{
    return key == QLatin1String(Checker::RulesNeedKeysKey) || key == QLatin1String(Checker::RuleOnSecondaryFileKey);
}

} // namespace

WorkspaceChecks::WorkspaceChecks(DataModelWorkspaceViewModel& workspace)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
    , m_findings(new TypedListModel<CheckFindingItem>(true, this))
{
}

// Must stay in step with ApplyFix: a key accepted here without a branch of its own there ends in
// the last branch, which treats the finding as a key outside the primary table.
bool WorkspaceChecks::HasQuickFix(const QString& messageKey)
{
    return IsDynamicSelectFix(messageKey) || messageKey == QLatin1String(Checker::NumericFieldTextValuesKey)
        || messageKey == QLatin1String(Checker::TextFieldNumericValuesKey)
        || messageKey == QLatin1String(Checker::DuplicateNameKey)
        || messageKey == QLatin1String(Checker::KeyNotOnPrimaryKey);
}

// --- Counts -----------------------------------------------------------------------------------

int WorkspaceChecks::ErrorCount() const
{
    int count = 0;
    for (const CheckFindingItem* item : m_findings->ToList())
        count += item->IsError() ? 1 : 0;
    return count;
}

int WorkspaceChecks::WarningCount() const
{
    // Whatever is not an error counts as a warning.
    return FindingCount() - ErrorCount();
}

bool WorkspaceChecks::ChecksPassed() const
{
    // Warnings do not stand in the way; a lowered current flag does, even when the listed findings
    // hold no error.
    return m_checksCurrent && ErrorCount() == 0 && m_workspace.LibraryVerified();
}

void WorkspaceChecks::MarkOutOfDate()
{
    // Signals only when the flag really falls, so a run of edits after one check signals once.
    if (SetField(m_checksCurrent, false))
        Q_EMIT findingsChanged();
}

void WorkspaceChecks::Reset()
{
    m_checksCurrent = false;
    // Sent even if the flag was down already, unlike in MarkOutOfDate.
    Q_EMIT findingsChanged();
}

// --- The checks -------------------------------------------------------------------------------

void WorkspaceChecks::RunChecks()
{
    m_findings->Clear();
    // An item offers a fix only when its finding is marked and its message key has one; either
    // alone is not enough.
    for (const loupe::CheckFinding& finding : loupe::ModelChecker::CheckAll(m_workspace.BuildModel()))
        m_findings->Append(new CheckFindingItem(finding, finding.IsMarked() && HasQuickFix(finding.Message().Key())));
    m_checksCurrent = true;
    // Findings bring their page to the front. A run without findings leaves the panel as it is,
    // open or closed.
    if (HasCheckFindings()) {
        m_workspace.SetBottomPanelPage(BottomPanelPage::Findings);
        m_workspace.SetIsBottomPanelVisible(true);
        m_workspace.EnsureBottomHeight();
    }
    // Errors hide the warnings in the status: 2 errors and 3 warnings report just the 2 errors.
    // One of a kind has its own text, since singular and plural differ.
    const int errors = ErrorCount();
    const int warnings = WarningCount();
    if (errors >= 2)
        m_workspace.ShowStatus(Message(ErrorsKey, {errors}));
    else if (errors == 1)
        m_workspace.ShowStatus(Message(OneErrorKey));
    else if (warnings == 0)
        m_workspace.ShowStatus(Message(AllClearKey));
    else if (warnings == 1)
        m_workspace.ShowStatus(Message(OneWarningKey));
    else
        m_workspace.ShowStatus(Message(WarningsKey, {warnings}));
    // Signalled after the list and the flag are both set, so whoever reads the counts now gets
    // those of this run.
    Q_EMIT findingsChanged();
    m_workspace.RefreshTabs();
}

void WorkspaceChecks::ApplyQuickFix(CheckFindingItem* item)
{
    if (item == nullptr || !item->CanFix())
        return;
    // The item goes with the next check: keep what it says.
    const CheckFindingItem copy(item->Finding(), item->CanFix());
    ApplyFix(copy);
}

void WorkspaceChecks::ApplyFix(const CheckFindingItem& item)
{
    const QString key = item.MessageKey();
    const QString& target = item.Target();
    if (IsDynamicSelectFix(key)) {
        {
            // The inner block ends the edit before the checks run. They stay outside the undo
            // step, and the flag they raise is not lowered again by the edit itself. The other
            // fixes below follow the same order.
            EditScope edit = m_workspace.BeginEdit();
            m_workspace.SetDynamicSelect(true);
        }
        RunChecks();
        return;
    }
    if (key == QLatin1String(Checker::NumericFieldTextValuesKey)
        || key == QLatin1String(Checker::TextFieldNumericValuesKey)) {
        const bool numeric = key == QLatin1String(Checker::NumericFieldTextValuesKey);
        {
            EditScope edit = m_workspace.BeginEdit();
            // Goes through every condition of every editor, as several may test the same field.
            // Names match without regard to case or outer spaces, so " qty" meets "QTY".
            for (EntryGroupListEditorViewModel* editor : m_workspace.EntryGroupLists()->ToList()) {
                for (EntryGroupItemViewModel* condition : editor->Items()->ToList()) {
                    if (platform::EqualsOrdinalIgnoreCase(condition->FieldName().trimmed(), target))
                        condition->SetIsNumeric(numeric);
                }
            }
        }
        RunChecks();
        return;
    }
    if (key == QLatin1String(Checker::DuplicateNameKey)) {
        // The field of the table the finding names: the first holder keeps its name (it may
        // well be the primary table's key).
        const QString table = item.Finding().Message().Arguments().value(2).toString();
        loupe::ModelEntryPtr entry;
        for (const loupe::ModelEntryPtr& candidate : m_workspace.Entries()) {
            if (candidate->IsIncluded() && platform::EqualsOrdinalIgnoreCase(candidate->EffectiveName(), target)
                && candidate->TableName() == table) {
                entry = candidate;
                break;
            }
        }
        if (!entry)
            return;
        {
            EditScope edit = m_workspace.BeginEdit();
            // If no other included entry uses the plain field name, the entry's own name is
            // cleared; otherwise it gets a numbered one.
            entry->SetName(IsEntryNameTaken(*entry, entry->FieldName()) ? MakeUniqueEntryName(*entry) : QString());
        }
        RunChecks();
        return;
    }
    // A key field outside the primary table: the key goes, and the field orders the duplicate
    // rows of its join instead.
    loupe::ModelEntryPtr entry;
    for (const loupe::ModelEntryPtr& candidate : m_workspace.Entries()) {
        if (platform::EqualsOrdinalIgnoreCase(candidate->EffectiveName(), target)) {
            entry = candidate;
            break;
        }
    }
    // Without a matching entry nothing is edited and no new check runs.
    if (!entry)
        return;
    {
        EditScope edit = m_workspace.BeginEdit();
        entry->SetKeyPosition(0);
        for (const loupe::RelationLinkPtr& relation : m_workspace.Relations()) {
            // The order field is one of the joined (to) table's fields.
            if (relation->Kind() == loupe::RelationKind::LeftOuter && relation->To() == entry->Node()) {
                // An order field that is already set is kept. The search ends at the first left
                // outer relation that joins this table.
                if (relation->DuplicateOrder().isEmpty())
                    relation->SetDuplicateOrder(entry->FieldName());
                break;
            }
        }
    }
    RunChecks();
}

bool WorkspaceChecks::IsEntryNameTaken(const loupe::ModelEntry& entry, const QString& name) const
{
    for (const loupe::ModelEntryPtr& other : m_workspace.Entries()) {
        // The entry is left out by address, so its own name never counts as taken; entries that
        // are not included do not count either.
        if (other.get() != &entry && other->IsIncluded()
            && platform::EqualsOrdinalIgnoreCase(other->EffectiveName(), name))
            return true;
    }
    return false;
}

QString WorkspaceChecks::MakeUniqueEntryName(const loupe::ModelEntry& entry) const
{
    const QString& field = entry.FieldName();
    // Leaves room for one digit within ten characters: "CUSTOMERNO" is cut to "CUSTOMERN" and
    // tried as "CUSTOMERN1", while "QTY" becomes "QTY1", then "QTY2". If 1 to 9 are all taken, the
    // field name comes back unchanged.
    const QString base = field.size() >= 10 ? field.left(9) : field;
    for (int digit = 1; digit <= 9; ++digit) {
        const QString candidate = base + QString::number(digit);
        if (!IsEntryNameTaken(entry, candidate))
            return candidate;
    }
    return field;
}

QStringList WorkspaceChecks::FindingLines(const QString& separator) const
{
    QStringList lines;
    for (const CheckFindingItem* item : m_findings->ToList())
        lines.append(item->SeverityMark() + separator + item->Text());
    return lines;
}

// --- Commands ---------------------------------------------------------------------------------

Command* WorkspaceChecks::RunChecksCommand()
{
    return EnsureCommand(m_runChecks, [this](const QVariant&) { RunChecks(); });
}

Command* WorkspaceChecks::QuickFixCommand()
{
    // An argument that is no finding item casts to null, which ApplyQuickFix ignores.
    return EnsureCommand(m_quickFix,
        [this](const QVariant& item) { ApplyQuickFix(qobject_cast<CheckFindingItem*>(item.value<QObject*>())); });
}

} // namespace vitrine
