// Judging and publishing the model: the checks with their findings and quick fixes, the
// hand-over to the operations panel, the report options, the summary line and the bottom
// panel's pages and tabs.

#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_checker.h"
#include "loupe/model/model_query_text.h"
#include "loupe/model/model_text_report.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"
#include "vitrine/workspace/pdf_report_exporter.h"

#include <QBuffer>

#include <QDateTime>

namespace vitrine {

namespace {

QString Latin1(const char* text)
{
    return QString::fromLatin1(text);
}

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

using Checker = loupe::ModelChecker;

// The findings that turning the dynamic selection on resolves.
bool IsDynamicSelectFix(const QString& key)
{
    return key == QLatin1String(Checker::RulesNeedKeysKey) || key == QLatin1String(Checker::RuleOnSecondaryFileKey);
}

} // namespace

bool DataModelWorkspaceViewModel::HasQuickFix(const QString& messageKey)
{
    return IsDynamicSelectFix(messageKey) || messageKey == QLatin1String(Checker::NumericFieldTextValuesKey)
        || messageKey == QLatin1String(Checker::TextFieldNumericValuesKey)
        || messageKey == QLatin1String(Checker::DuplicateNameKey)
        || messageKey == QLatin1String(Checker::KeyNotOnPrimaryKey);
}

// --- Counts -----------------------------------------------------------------------------------

int DataModelWorkspaceViewModel::ErrorCount() const
{
    int count = 0;
    for (const CheckFindingItem* item : m_findings->ToList())
        count += item->IsError() ? 1 : 0;
    return count;
}

int DataModelWorkspaceViewModel::WarningCount() const
{
    return FindingCount() - ErrorCount();
}

void DataModelWorkspaceViewModel::NotifyFindings()
{
    Q_EMIT findingsChanged();
    Q_EMIT summaryTextChanged();
}

// --- The checks -------------------------------------------------------------------------------

void DataModelWorkspaceViewModel::RunChecks()
{
    m_findings->Clear();
    for (const loupe::CheckFinding& finding : loupe::ModelChecker::CheckAll(BuildModel()))
        m_findings->Append(new CheckFindingItem(finding, finding.IsMarked() && HasQuickFix(finding.Message().Key())));
    m_checksCurrent = true;
    if (HasCheckFindings()) {
        SetBottomPanelPage(BottomPanelPage::Findings);
        SetIsBottomPanelVisible(true);
        EnsureBottomHeight();
    }
    const int errors = ErrorCount();
    const int warnings = WarningCount();
    if (errors >= 2)
        SetStatus(Message(ErrorsKey, {errors}));
    else if (errors == 1)
        SetStatus(Message(OneErrorKey));
    else if (warnings == 0)
        SetStatus(Message(AllClearKey));
    else if (warnings == 1)
        SetStatus(Message(OneWarningKey));
    else
        SetStatus(Message(WarningsKey, {warnings}));
    NotifyFindings();
    RefreshTabs();
}

void DataModelWorkspaceViewModel::ApplyQuickFix(CheckFindingItem* item)
{
    if (item == nullptr || !item->CanFix())
        return;
    // The item goes with the next check: keep what it says.
    const CheckFindingItem copy(item->Finding(), item->CanFix());
    ApplyFix(copy);
}

void DataModelWorkspaceViewModel::ApplyFix(const CheckFindingItem& item)
{
    const QString key = item.MessageKey();
    const QString& target = item.Target();
    if (IsDynamicSelectFix(key)) {
        {
            EditScope edit = BeginEdit();
            SetDynamicSelect(true);
        }
        RunChecks();
        return;
    }
    if (key == QLatin1String(Checker::NumericFieldTextValuesKey)
        || key == QLatin1String(Checker::TextFieldNumericValuesKey)) {
        const bool numeric = key == QLatin1String(Checker::NumericFieldTextValuesKey);
        {
            EditScope edit = BeginEdit();
            for (EntryGroupListEditorViewModel* editor : m_entryGroupLists->ToList()) {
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
        for (const loupe::ModelEntryPtr& candidate : std::as_const(m_entries)) {
            if (candidate->IsIncluded() && platform::EqualsOrdinalIgnoreCase(candidate->EffectiveName(), target)
                && candidate->TableName() == table) {
                entry = candidate;
                break;
            }
        }
        if (!entry)
            return;
        {
            EditScope edit = BeginEdit();
            entry->SetName(IsEntryNameTaken(*entry, entry->FieldName()) ? MakeUniqueEntryName(*entry) : QString());
        }
        RunChecks();
        return;
    }
    // A key field outside the primary table: the key goes, and the field orders the duplicate
    // rows of its join instead.
    loupe::ModelEntryPtr entry;
    for (const loupe::ModelEntryPtr& candidate : std::as_const(m_entries)) {
        if (platform::EqualsOrdinalIgnoreCase(candidate->EffectiveName(), target)) {
            entry = candidate;
            break;
        }
    }
    if (!entry)
        return;
    {
        EditScope edit = BeginEdit();
        entry->SetKeyPosition(0);
        for (const loupe::RelationLinkPtr& relation : std::as_const(m_relations)) {
            // The order field is one of the joined (to) table's fields.
            if (relation->Kind() == loupe::RelationKind::LeftOuter && relation->To() == entry->Node()) {
                if (relation->DuplicateOrder().isEmpty())
                    relation->SetDuplicateOrder(entry->FieldName());
                break;
            }
        }
    }
    RunChecks();
}

bool DataModelWorkspaceViewModel::IsEntryNameTaken(const loupe::ModelEntry& entry, const QString& name) const
{
    for (const loupe::ModelEntryPtr& other : m_entries) {
        if (other.get() != &entry && other->IsIncluded()
            && platform::EqualsOrdinalIgnoreCase(other->EffectiveName(), name))
            return true;
    }
    return false;
}

QString DataModelWorkspaceViewModel::MakeUniqueEntryName(const loupe::ModelEntry& entry) const
{
    const QString& field = entry.FieldName();
    const QString base = field.size() >= 10 ? field.left(9) : field;
    for (int digit = 1; digit <= 9; ++digit) {
        const QString candidate = base + QString::number(digit);
        if (!IsEntryNameTaken(entry, candidate))
            return candidate;
    }
    return field;
}

// --- The operations ---------------------------------------------------------------------------

QStringList DataModelWorkspaceViewModel::FindingLines(const QString& separator) const
{
    QStringList lines;
    for (const CheckFindingItem* item : m_findings->ToList())
        lines.append(item->SeverityMark() + separator + item->Text());
    return lines;
}

void DataModelWorkspaceViewModel::PrepareOperations()
{
    if (!HasTables())
        return;
    RunChecks();
    m_operations->Load(BuildModel(), ErrorCount(), FindingLines(Latin1(FindingSeparator)));
    if (SetField(m_isOperationsVisible, true))
        Q_EMIT isOperationsVisibleChanged();
}

void DataModelWorkspaceViewModel::HideOperations()
{
    if (SetField(m_isOperationsVisible, false))
        Q_EMIT isOperationsVisibleChanged();
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunOperationsAsync()
{
    if (!HasTables())
        co_return;
    PrepareOperations();
    if (ErrorCount() == 0)
        co_await m_operations->RunOperationsCommand()->ExecuteAsync();
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunOperations()
{
    co_await RunWithHostAccess([this] { return RunOperationsAsync(); });
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunOperationsAsLogicalFile()
{
    if (IsSqlViewSource())
        SetSourceKind(m_relations.isEmpty() && m_tables.size() < 2 ? loupe::DocumentSourceKind::SingleFile
                                                                   : loupe::DocumentSourceKind::Join);
    co_await RunOperations();
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunOperationsAsSqlView()
{
    SetSourceKind(loupe::DocumentSourceKind::SqlView);
    co_await RunOperations();
}

// --- Report options ---------------------------------------------------------------------------

void DataModelWorkspaceViewModel::ShowReportOptions()
{
    if (HasTables() && SetField(m_isReportOptionsOpen, true))
        Q_EMIT isReportOptionsOpenChanged();
}

void DataModelWorkspaceViewModel::HideReportOptions()
{
    if (SetField(m_isReportOptionsOpen, false))
        Q_EMIT isReportOptionsOpenChanged();
}

void DataModelWorkspaceViewModel::SetReportPageFormat(PdfPageFormat format)
{
    if (SetField(m_reportPageFormat, format))
        Q_EMIT reportOptionsChanged();
}

std::optional<PageFormatOption> DataModelWorkspaceViewModel::SelectedPageFormatOption() const
{
    for (const PageFormatOption& option : PageFormatOptions()) {
        if (option.Format() == m_reportPageFormat)
            return option;
    }
    return std::nullopt;
}

QVariant DataModelWorkspaceViewModel::SelectedPageFormatOptionValue() const
{
    const auto option = SelectedPageFormatOption();
    return option ? QVariant::fromValue(*option) : QVariant();
}

void DataModelWorkspaceViewModel::SetSelectedPageFormatOptionValue(const QVariant& option)
{
    if (option.canConvert<PageFormatOption>())
        SetReportPageFormat(option.value<PageFormatOption>().Format());
}

void DataModelWorkspaceViewModel::SetReportSwitch(int index, bool on)
{
    if (index < 0 || index >= int(m_reportSwitches.size()))
        return;
    if (SetField(m_reportSwitches[size_t(index)], on))
        Q_EMIT reportOptionsChanged();
}

QString DataModelWorkspaceViewModel::SuggestedReportFileName() const
{
    return m_library + u'_' + m_sourceName + Latin1(ReportFileStem)
        + QLocale::c().toString(QDateTime::currentDateTime(), Latin1(ReportDatePattern)) + Latin1(ReportExtension);
}

// --- Texts of the model -----------------------------------------------------------------------

QString DataModelWorkspaceViewModel::ModelReportText() const
{
    if (!HasTables())
        return QString();
    return loupe::ModelTextReport::BuildReportText(BuildModel(), &ViewModelBase::MessageText);
}

QString DataModelWorkspaceViewModel::QueryText() const
{
    if (!HasTables())
        return QString();
    try {
        return loupe::ModelQueryText::BuildText(BuildModel());
    } catch (const loupe::HostTextError& refused) {
        // A name the statement would not read as meant: the query says so instead.
        return MessageText(refused.UserMessage());
    }
}

QString DataModelWorkspaceViewModel::SummaryText() const
{
    const auto count = [](int n, const char* singular, const char* plural) {
        return n == 1 ? Text(Latin1(singular)) : FormatText(Latin1(plural), n);
    };
    QStringList lines;
    if (HasHostTables()) {
        lines.append(m_hostTables->Count() == 1
                ? FormatText(Latin1(SummaryOneHostTableKey), m_library)
                : FormatText(Latin1(SummaryHostTablesKey), m_hostTables->Count(), m_library));
    }
    lines.append(count(int(m_tables.size()), SummaryOneTableKey, SummaryTablesKey));
    lines.append(count(int(m_relations.size()), SummaryOneRelationKey, SummaryRelationsKey));
    const int included = int(std::count_if(
        m_entries.cbegin(), m_entries.cend(), [](const loupe::ModelEntryPtr& entry) { return entry->IsIncluded(); }));
    lines.append(count(included, SummaryOneFieldKey, SummaryFieldsKey));
    if (HasErrors())
        lines.append(count(ErrorCount(), SummaryOneErrorKey, SummaryErrorsKey));
    if (WarningCount() > 0)
        lines.append(count(WarningCount(), SummaryOneWarningKey, SummaryWarningsKey));
    return lines.join(Latin1(SummarySeparator));
}

// --- The bottom panel -------------------------------------------------------------------------

void DataModelWorkspaceViewModel::SetBottomPanelPage(BottomPanelPage page)
{
    if (!SetField(m_bottomPanelPage, page))
        return;
    Q_EMIT bottomPanelPageChanged();
    Q_EMIT reportTextsChanged();
}

void DataModelWorkspaceViewModel::ShowBottomPage(BottomPanelTab* tab)
{
    if (tab == nullptr)
        return;
    SetBottomPanelPage(tab->Page());
    SetIsBottomPanelVisible(true);
    if (tab->Page() == BottomPanelPage::EntryGroups)
        EnsureBottomHeight();
    RefreshTabs();
}

void DataModelWorkspaceViewModel::RefreshTabs()
{
    const bool hasErrors = HasErrors();
    for (BottomPanelTab* tab : m_bottomPanelTabs->ToList()) {
        int count = 0;
        if (tab->Page() == BottomPanelPage::Entries)
            count = int(m_entries.size());
        else if (tab->Page() == BottomPanelPage::Findings)
            count = FindingCount();
        tab->Refresh(m_bottomPanelPage, count, tab->Page() == BottomPanelPage::Findings && hasErrors);
    }
    Q_EMIT reportTextsChanged();
    Q_EMIT bottomPanelPageChanged();
}

// --- Commands ---------------------------------------------------------------------------------

Command* DataModelWorkspaceViewModel::RunChecksCommand()
{
    return EnsureCommand(m_runChecks, [this](const QVariant&) { RunChecks(); });
}

Command* DataModelWorkspaceViewModel::QuickFixCommand()
{
    return EnsureCommand(m_quickFix,
        [this](const QVariant& item) { ApplyQuickFix(qobject_cast<CheckFindingItem*>(item.value<QObject*>())); });
}

Command* DataModelWorkspaceViewModel::PrepareOperationsCommand()
{
    return EnsureCommand(m_prepareOperations, [this](const QVariant&) { PrepareOperations(); });
}

Command* DataModelWorkspaceViewModel::HideOperationsCommand()
{
    return EnsureCommand(m_hideOperations, [this](const QVariant&) { HideOperations(); });
}

AsyncCommand* DataModelWorkspaceViewModel::RunOperationsCommand()
{
    return EnsureAsyncCommand(m_runOperations, [this](QVariant) { return RunOperations(); });
}

AsyncCommand* DataModelWorkspaceViewModel::RunOperationsAsLogicalFileCommand()
{
    return EnsureAsyncCommand(m_runOperationsAsLogicalFile, [this](QVariant) { return RunOperationsAsLogicalFile(); });
}

AsyncCommand* DataModelWorkspaceViewModel::RunOperationsAsSqlViewCommand()
{
    return EnsureAsyncCommand(m_runOperationsAsSqlView, [this](QVariant) { return RunOperationsAsSqlView(); });
}

Command* DataModelWorkspaceViewModel::ShowReportOptionsCommand()
{
    return EnsureCommand(m_showReportOptions, [this](const QVariant&) { ShowReportOptions(); });
}

Command* DataModelWorkspaceViewModel::HideReportOptionsCommand()
{
    return EnsureCommand(m_hideReportOptions, [this](const QVariant&) { HideReportOptions(); });
}

Command* DataModelWorkspaceViewModel::ShowBottomPageCommand()
{
    return EnsureCommand(m_showBottomPage,
        [this](const QVariant& tab) { ShowBottomPage(qobject_cast<BottomPanelTab*>(tab.value<QObject*>())); });
}

int DataModelWorkspaceViewModel::ExportPdfReport(QIODevice& output)
{
    PdfReportOptions options;
    options.format = m_reportPageFormat;
    options.landscape = ReportLandscape();
    options.fitToPage = ReportFitToPage();
    options.monochrome = ReportMonochrome();
    options.includeFields = ReportIncludeFields();
    options.includeModelReport = ReportIncludeModelReport();
    options.includeQuery = ReportIncludeQuery();
    options.includeFindings = ReportIncludeFindings();
    options.headerNote = m_session ? m_session->Host() : QString();
    options.author = m_hostUser.trimmed();
    // The findings of the model as it is now: the list may be stale or never checked.
    const loupe::WorkspaceModel model = BuildModel();
    QStringList findings;
    if (options.includeFindings) {
        for (const loupe::CheckFinding& finding : loupe::ModelChecker::CheckAll(model)) {
            const CheckFindingItem item(finding, false);
            findings.append(item.SeverityMark() + u' ' + item.Text());
        }
    }
    const int pages = PdfReportExporter::Export(output, model, options, findings);
    HideReportOptions();
    SetStatus(Message(ReportExportedKey, {pages}));
    return pages;
}

bool DataModelWorkspaceViewModel::ExportPdfReportToFile(const QString& path)
{
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ExportPdfReport(buffer);
        platform::AtomicFileWriter file(path);
        if (!file.Open() || !file.Write(bytes) || !file.Commit()) {
            SetStatus(Message(ReportFailedKey, {file.Reason()}));
            return false;
        }
        return true;
    } catch (const platform::Error& error) {
        SetStatus(Message(ReportFailedKey, {error.Message()}));
        return false;
    }
}

} // namespace vitrine
