// The panels as the registry shows them, offscreen over a real root on a session at the host's
// main menu: every panel opens from its menu entry, in English and in Spanish, and a status a
// panel shows follows a switch of the language while it is shown.

#include "panel_table_fixture.h"

#include "platform/localized_message.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/data_access/data_access_panel.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/toolkit/localization_service.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using vitrine::MainViewModel;

namespace {

constexpr qint32 English = 0;
constexpr qint32 Spanish = 1;

// The visible texts below the item.
void CollectTexts(QQuickItem& item, QStringList& texts)
{
    if (!item.isVisible())
        return;
    if (item.inherits("QQuickText") || item.inherits("QQuickTextEdit")) {
        const QString text = item.property("text").toString();
        if (!text.isEmpty())
            texts.append(text);
    }
    for (QQuickItem* child : item.childItems())
        CollectTexts(*child, texts);
}

QStringList TextsOf(QQuickItem& item)
{
    QStringList texts;
    CollectTexts(item, texts);
    return texts;
}

bool Shows(QQuickItem& item, const QString& text)
{
    for (const QString& shown : TextsOf(item)) {
        if (shown.contains(text))
            return true;
    }
    return false;
}

class PanelRegistryView : public paneltabletest::PanelTableView {
protected:
    // The page on a session at the main menu, with an AI tool that passed its test (the
    // analysis panels open only then).
    void OpenSignedOn() { PanelTableView::OpenSignedOn(1100, 900); }

    void SelectLanguage(qint32 language)
    {
        m_root->SelectLanguageCommand()->Execute(language);
        QCoreApplication::processEvents();
    }
};

struct PanelRow {
    const char* action; // the menu entry's action
    const char* view;   // the panel's view over the terminal
    const char* title;  // a heading the panel shows
};

const PanelRow Rows[] = {
    {"menuConnection", "connectionPanel", "ConnectionHostHeading"},
    {"menuSendFile", "fileTransferPanel", "FileTransferTitleUpload"},
    {"menuReceiveFile", "fileTransferPanel", "FileTransferTitleDownload"},
    {"menuHostExport", "hostExportPanel", "HostExportTitle"},
    {"menuSourceGenerator", "sourceGeneratorPanel", "SourceGeneratorPanel.Title"},
    {"menuDataAccess", "dataAccessPanel", "DataAccessTitle"},
    {"menuAiSettings", "aiSettingsPanel", "AiSettingsTitle"},
    {"menuMemberAnalysis", "memberAnalysisPanel", "MemberAnalysisPanel.Title"},
    {"menuFileAnalysis", "fileAnalysisPanel", "FileAnalysisPanel.Title"},
    {"menuKeyBindings", "keyBindingPanel", "KeyHelpTitle"},
    {"menuLibraryBackup", "libraryBackupPanel", "BackupTitle"},
};

TEST_F(PanelRegistryView, EveryPanelOpensFromItsMenuEntryInBothLanguages)
{
    OpenSignedOn();
    // The table covers every entry of the two menus that opens a panel over the terminal (the
    // shell's own entries and those that open a window aside).
    const QSet<QString> shellEntries{QStringLiteral("menuDisconnect"), QStringLiteral("menuNewSession"),
        QStringLiteral("menuCloseSession"), QStringLiteral("menuResetTerminalZoom"),
        QStringLiteral("menuSaveScreenText")};
    QSet<QString> listed;
    for (const PanelRow& row : Rows)
        listed.insert(QString::fromLatin1(row.action));
    QList<QObject*> entries = m_root->Panels()->SessionMenu();
    entries += m_root->Panels()->ToolsMenu();
    for (QObject* entry : entries) {
        const auto* item = qobject_cast<vitrine::PanelMenuItem*>(entry);
        ASSERT_NE(item, nullptr);
        if (item->WindowPanel().isEmpty() && item->Request().isEmpty() && !shellEntries.contains(item->Name())) {
            EXPECT_TRUE(listed.contains(item->Name())) << item->Name().toStdString();
        }
    }

    for (const qint32 language : {English, Spanish}) {
        SelectLanguage(language);
        for (const PanelRow& row : Rows) {
            SCOPED_TRACE(std::string(row.action) + (language == Spanish ? " (es)" : " (en)"));
            if (QString::fromLatin1(row.view) == QLatin1String("dataAccessPanel") && !vitrine::IsDataAccessOffered())
                continue;
            CloseAll();
            // Made when it first shows, then kept hidden.
            if (QQuickItem* before = WindowHarness::Find(m_harness.Window(), QString::fromLatin1(row.view))) {
                ASSERT_FALSE(before->isVisible());
            }
            Trigger(row.action);
            QQuickItem& view = Item(row.view);
            EXPECT_TRUE(testsupport::WaitUntil([&] { return view.isVisible(); }));
            EXPECT_FALSE(m_root->Panels()->OpenPanels().isEmpty());
            const QString title = Text(row.title);
            EXPECT_TRUE(Shows(view, title))
                << title.toStdString() << " among " << TextsOf(view).join(u'|').left(400).toStdString();
        }
    }
    CloseAll();
    SelectLanguage(English);
}

// An entry that opens a panel or a window says so with "…", in either language; the shell's
// own entries act at once and carry none.
TEST_F(PanelRegistryView, EveryEntryThatOpensAPanelOrAWindowEndsInAnEllipsis)
{
    OpenSignedOn();
    const QSet<QString> actingAtOnce{QStringLiteral("menuDisconnect"), QStringLiteral("menuNewSession"),
        QStringLiteral("menuCloseSession"), QStringLiteral("menuResetTerminalZoom"),
        QStringLiteral("menuSaveScreenText")};
    QList<QObject*> entries = m_root->Panels()->SessionMenu();
    entries += m_root->Panels()->ToolsMenu();
    for (const qint32 language : {English, Spanish}) {
        SelectLanguage(language);
        for (QObject* entry : entries) {
            const auto* item = qobject_cast<vitrine::PanelMenuItem*>(entry);
            ASSERT_NE(item, nullptr);
            const QString label = Text(item->TextKey().toLatin1().constData());
            SCOPED_TRACE(item->Name().toStdString() + (language == Spanish ? " (es)" : " (en)"));
            EXPECT_EQ(label.endsWith(QChar(0x2026)), !actingAtOnce.contains(item->Name())) << label.toStdString();
            EXPECT_FALSE(label.contains(QStringLiteral("..."))) << label.toStdString();
        }
    }
    SelectLanguage(English);
}

// The entries that open a window of their own: on a page without desktop windows each says so
// in the notice, in either language, and opens nothing.
// Save screen text writes the selected session's screen where the analysis writes its files
// and says where in the session's notice, opening no panel.
TEST_F(PanelRegistryView, SaveScreenTextWritesTheScreenAndSaysWhere)
{
    OpenSignedOn();
    CloseAll();
    Session().SetNotice(QString());
    Trigger("menuSaveScreenText");
    EXPECT_TRUE(m_root->Panels()->OpenPanels().isEmpty());
    const QString notice = Session().Notice();
    const QString path = notice.mid(notice.indexOf(u'/'));
    EXPECT_EQ(notice, vitrine::ViewModelBase::FormatText(QStringLiteral("MemberAnalysis.ScreenSaved"), path));
    EXPECT_TRUE(Shows(Item("statusNotice"), notice));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << notice.toStdString();
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(Row(1))) << Row(1).toStdString();
}

// A panel over another covers it for the pointer too: what lies below is not hovered, so no
// tool tip of it shows through.
TEST_F(PanelRegistryView, APanelBelowAnotherIsNotHoveredThroughIt)
{
    ASSERT_NE(Open(false), nullptr);
    ASSERT_TRUE(m_root->IsConnectionPanelOpen());
    QQuickItem& below = Item("connectionHost");
    below.setProperty("hoverEnabled", true);
    const QPoint spot = below.mapToScene(QPointF(below.width() / 2, below.height() / 2)).toPoint();
    QTest::mouseMove(&m_harness.Window(), spot);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return below.property("hovered").toBool(); })) << "hovered alone";
    Trigger("menuAiSettings");
    ASSERT_TRUE(Item("aiSettingsPanel").isVisible());
    QTest::mouseMove(&m_harness.Window(), spot + QPoint(1, 1));
    QTest::mouseMove(&m_harness.Window(), spot);
    QCoreApplication::processEvents();
    EXPECT_FALSE(below.property("hovered").toBool());
}

// The entries that need the host wait for it: the workspace window's with the others.
TEST_F(PanelRegistryView, TheWorkspaceEntryIsEnabledWhileConnected)
{
    if (!vitrine::IsDataAccessOffered())
        GTEST_SKIP() << "no workspace in this build";
    ASSERT_NE(Open(false), nullptr);
    QObject* action = FindObject(*m_page, QStringLiteral("menuDataModelWorkspace"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->property("enabled").toBool()) << "not connected";
    testsupport::Run(Session().ConnectAsync(m_host.Options()));
    ASSERT_TRUE(Session().IsConnected());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return action->property("enabled").toBool(); }));
}

TEST_F(PanelRegistryView, EveryWindowEntryWithoutDesktopWindowsSaysSoInBothLanguages)
{
    OpenSignedOn();
    const char* const windowEntries[]
        = {"menuAiSettingsWindow", "menuProtocolTrace", "menuDataModelWorkspace", "menuVoiceSettings", "menuAgents"};
    QSet<QString> listed;
    for (const char* entry : windowEntries)
        listed.insert(QString::fromLatin1(entry));
    QList<QObject*> entries = m_root->Panels()->SessionMenu();
    entries += m_root->Panels()->ToolsMenu();
    for (QObject* entry : entries) {
        const auto* item = qobject_cast<vitrine::PanelMenuItem*>(entry);
        ASSERT_NE(item, nullptr);
        if (!item->WindowPanel().isEmpty()) {
            EXPECT_TRUE(listed.contains(item->Name())) << item->Name().toStdString();
        }
    }
    const int windowsBefore = int(QGuiApplication::topLevelWindows().size());
    for (const qint32 language : {English, Spanish}) {
        SelectLanguage(language);
        for (const char* entry : windowEntries) {
            SCOPED_TRACE(std::string(entry) + (language == Spanish ? " (es)" : " (en)"));
            const QString name = QString::fromLatin1(entry);
            if ((name == QLatin1String("menuDataModelWorkspace") || name == QLatin1String("menuVoiceSettings")
                    || name == QLatin1String("menuAgents"))
                && !vitrine::IsDataAccessOffered())
                continue;
            Session().SetNotice(QString());
            Trigger(entry);
            EXPECT_EQ(Session().Notice(), Text("NeedsDesktopWindow"));
            EXPECT_TRUE(Shows(Item("statusNotice"), Text("NeedsDesktopWindow")));
            EXPECT_EQ(int(QGuiApplication::topLevelWindows().size()), windowsBefore);
        }
    }
    SelectLanguage(English);
}

// A status brought about in the panel, then the language switched under it.
struct StatusRow {
    const char* action;
    const char* view;
    std::function<void(MainViewModel&, const QString& folder)> bringAbout;
};

TEST_F(PanelRegistryView, ALanguageSwitchWhileAPanelShowsAStatusChangesIt)
{
    OpenSignedOn();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const StatusRow rows[] = {
        {"menuAiSettings", "aiSettingsPanel",
            [](MainViewModel& root, const QString&) { testsupport::Run(root.AiSettings()->TestConnectionAsync()); }},
        {"menuFileAnalysis", "fileAnalysisPanel",
            [](MainViewModel& root, const QString& folder) {
                root.FileAnalysis()->SetFolder(folder);
                testsupport::Run(root.FileAnalysis()->ScanFolderAsync());
            }},
        // The panel says on opening whether it is ready.
        {"menuDataAccess", "dataAccessPanel", [](MainViewModel&, const QString&) {}},
        {"menuMemberAnalysis", "memberAnalysisPanel",
            [](MainViewModel& root, const QString&) {
                testsupport::Run(root.CurrentMemberAnalysis()->ReadMemberAsync());
            }},
    };
    for (const StatusRow& row : rows) {
        SCOPED_TRACE(row.action);
        if (QString::fromLatin1(row.view) == QLatin1String("dataAccessPanel") && !vitrine::IsDataAccessOffered())
            continue;
        SelectLanguage(English);
        CloseAll();
        Trigger(row.action);
        QQuickItem& view = Item(row.view);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return view.isVisible(); }));
        row.bringAbout(*m_root, empty.path());
        QCoreApplication::processEvents();
        QObject* model = view.property("viewModel").value<QObject*>();
        ASSERT_NE(model, nullptr);
        const auto status = model->property("status").value<platform::LocalizedMessage>();
        ASSERT_FALSE(status.Key().isEmpty()) << "a status of its own words, not one that is translated";
        const QString english = vitrine::ViewModelBase::MessageText(status);
        ASSERT_TRUE(Shows(view, english)) << english.toStdString();

        SelectLanguage(Spanish);
        const QString spanish = vitrine::ViewModelBase::MessageText(status);
        EXPECT_NE(spanish, english);
        EXPECT_TRUE(Shows(view, spanish)) << spanish.toStdString();
        EXPECT_FALSE(Shows(view, english)) << english.toStdString();
    }
    CloseAll();
    SelectLanguage(English);
}

} // namespace
