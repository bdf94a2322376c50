// The workspace's report into a file: written whole through a save file, and on a failure the
// old file stays byte for byte and the status says why.

#include "workspace_fixtures.h"

#include "platform/atomic_file.h"
#include "vitrine/toolkit/localization_service.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>

using workspacetest::HostTable;
using workspacetest::WorkspaceFixture;

namespace {

class WorkspaceReport : public WorkspaceFixture {
protected:
    vitrine::DataModelWorkspaceViewModel& ThreeTables()
    {
        vitrine::DataModelWorkspaceViewModel& vm = Make();
        AddTable(vm, HostTable(QStringLiteral("ORDERS"), {QStringLiteral("ORDNO"), QStringLiteral("CUSNO")}));
        AddTable(vm, HostTable(QStringLiteral("CUST"), {QStringLiteral("CUSNO")}));
        AddTable(vm, HostTable(QStringLiteral("ITEMS"), {QStringLiteral("ORDNO"), QStringLiteral("ITMNO")}));
        return vm;
    }
};

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(WorkspaceReport, AReportIsWrittenWholeAndAFailureKeepsTheOldFile)
{
    vitrine::DataModelWorkspaceViewModel& vm = ThreeTables();
    vm.SetReportIncludeFields(true);
    vm.SetReportIncludeModelReport(false);
    vm.SetReportIncludeQuery(false);
    vm.SetReportIncludeFindings(false);
    const QString folder = m_folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/report.pdf");
    ASSERT_TRUE(vm.Report()->ExportPdfReportToFile(path)) << vm.Status().toStdString();
    EXPECT_EQ(vm.Status(),
        workspacetest::Text("Workspace.Status.ReportExported").replace(QStringLiteral("{0}"), QStringLiteral("2")));

    const QByteArray first = Contents(path);
    ASSERT_TRUE(first.startsWith("%PDF-"));
    EXPECT_TRUE(first.trimmed().endsWith("%%EOF"));

    // An export that fails half way (a query over a model without a source name cannot be
    // built): reported, the old file kept.
    vm.SetReportIncludeQuery(true);
    EXPECT_FALSE(vm.Report()->ExportPdfReportToFile(path));
    EXPECT_TRUE(vm.Status().startsWith(workspacetest::Text("Workspace.Status.ReportFailed").section(u'{', 0, 0)))
        << vm.Status().toStdString();
    EXPECT_EQ(Contents(path), first);
    vm.SetReportIncludeQuery(false);

    // A write that comes short without the system's words: said in the workspace's own, and
    // the status shown follows a language switch, its reason too.
    {
        const platform::ScopedWriteSeam seam([](QIODevice& file, QByteArrayView bytes) {
            file.write(bytes.data(), bytes.size() / 2);
            return qint64(-1);
        });
        EXPECT_FALSE(vm.Report()->ExportPdfReportToFile(path));
    }
    EXPECT_EQ(Contents(path), first);
    const auto shortWrite = [] {
        return workspacetest::Format(
            vitrine::WorkspaceTexts::ReportFailedKey, workspacetest::Text(vitrine::WorkspaceTexts::WriteIncompleteKey));
    };
    EXPECT_EQ(vm.Status(), shortWrite());
    vitrine::LocalizationService::Instance()->SetLanguage(1);
    EXPECT_EQ(vm.Status(), shortWrite());
    vitrine::LocalizationService::Instance()->SetLanguage(0);

    // A folder that cannot be written (not for root, who writes anywhere).
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile probe(folder + QStringLiteral("/probe"));
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.close();
    probe.remove();
    if (!writable) {
        EXPECT_FALSE(vm.Report()->ExportPdfReportToFile(path));
        EXPECT_EQ(Contents(path), first);
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A target that is a folder is refused the same way.
    const QString taken = m_folder.filePath(QStringLiteral("taken.pdf"));
    ASSERT_TRUE(QDir().mkpath(taken));
    EXPECT_FALSE(vm.Report()->ExportPdfReportToFile(taken));
}

// "Check findings" gives the findings of the model as it is, checked or not.
TEST_F(WorkspaceReport, TheFindingsPageHoldsTheModelsFindingsWithoutACheckFirst)
{
    vitrine::DataModelWorkspaceViewModel& vm = ThreeTables();
    vm.SetReportIncludeFields(false);
    vm.SetReportIncludeModelReport(false);
    vm.SetReportIncludeQuery(false);
    vm.SetReportIncludeFindings(true);
    ASSERT_EQ(vm.Findings()->Count(), 0) << "never checked";
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(vm.ExportPdfReport(buffer), 2) << "the diagram and the findings";
    vm.SetReportIncludeFindings(false);
    QBuffer without;
    without.open(QIODevice::WriteOnly);
    EXPECT_EQ(vm.ExportPdfReport(without), 1);
}
