// The agents window offscreen over a real agent panel on a real agent folder: the list with its
// filters and search, imports and exports through the named pickers (a failed write leaves the
// old file), deleting through the modal confirmation (declining changes nothing), the stored
// runs' count, and the AI settings dialog opened once and read again when it closes.

#include "cut_texts.h"
#include "main_view_fixture.h"
#include "scoped_crash_log.h"

#include "loupe/ai/ai_settings_store.h"
#include "pilot/agents/agent_file_format.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_editor_view_model.h"
#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/agents/agents_window_actions.h"
#include "vitrine/agents/question_suggestion.h"
#include "vitrine/shell/desktop_windows.h"
#include "vitrine/toolkit/localization_service.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QPointer>
#include <QQmlComponent>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>

#include <csignal>
#include <sys/resource.h>

using mainviewtest::MainViewTest;
using vitrine::AgentListItem;
using vitrine::AgentPanelViewModel;
using vitrine::AgentsWindowActions;
using namespace overlaytest;

namespace {

// Drives the agents window offscreen by the object names in its QML and checks the panel's state,
// the drawn texts and the files on disk. The fixture opens a session and stores two agents in a
// temporary folder; a test then calls Show for a window over a panel of its own, or triggers the
// menu and adopts the window and panel the shell made. Chat tests append finished answers by hand
// instead of running a model, and a process-wide file size limit makes writes fail. Agents must be
// stored before the panel reads its folder, and frames are grabbed so that items exist and are
// laid out before they are looked up.
QString Tr(const char* key)
{
    return vitrine::ViewModelBase::Text(QString::fromLatin1(key));
}

// The text is taken in the language selected at the moment of the call. An expected value that has
// to survive a language switch must therefore be built again after it, as the status test does
// with its expected functions.
template <typename... Args>
QString Format(const char* key, Args&&... arguments)
{
    return vitrine::ViewModelBase::FormatText(QString::fromLatin1(key), std::forward<Args>(arguments)...);
}

// Follows the visual parents, not the QObject owners, so it answers whether an item is drawn
// inside the ancestor. The ancestor counts as below itself, and a null item, or a chain that ends
// without meeting the ancestor, gives false.
bool IsBelow(const QQuickItem* item, const QQuickItem& ancestor)
{
    for (; item != nullptr; item = item->parentItem()) {
        if (item == &ancestor)
            return true;
    }
    return false;
}

// A factory that is there but yields no client. Its presence is enough for the panel to open a
// chat without asking for the AI settings first, while no model can be reached from a test.
class NoModels : public pilot::IModelClientFactory {
public:
    std::shared_ptr<pilot::IModelClient> Create(const pilot::AgentDefinition&, const loupe::AiSettings&) override
    {
        return nullptr;
    }
};

pilot::AgentTable Table(const char* library, const char* file)
{
    return pilot::AgentTable(QString::fromLatin1(library), QString::fromLatin1(file), pilot::AgentTableKind::Ordinary,
        QString(), QString(), 1, QList<pilot::AgentColumn>{pilot::AgentColumn(QStringLiteral("ID"))});
}

// The ready flag sets three values that belong together: a ready agent gets the fixed time as its
// second date, the status Ready and 7, an unfinished one gets ZeroDateTime, Incomplete and 3.
// Changing one of them alone would describe an agent that contradicts itself. The time is fixed so
// that a stored file does not depend on when the test runs.
pilot::AgentDefinition Agent(const char* id, const char* name, QList<pilot::AgentTable> tables, bool ready = true)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(10, 30), Qt::UTC);
    return pilot::AgentDefinition(QString::fromLatin1(id), QString::fromLatin1(name), QString(), QString(), 2,
        QStringLiteral("QUSER"), at, ready ? at : pilot::ZeroDateTime(),
        QString::fromUtf8(pilot::AgentDefinition::DefaultSymbol),
        ready ? pilot::AgentStatus::Ready : pilot::AgentStatus::Incomplete, ready ? 7 : 3, QStringLiteral("HOST"),
        tables);
}

class AgentsWindow : public MainViewTest {
protected:
    // Stops short of the panel and the window, so a test can still choose the model services or
    // store further agents before the folder is read. The fatal checks keep the test body from
    // running without a folder or a session.
    void SetUp() override
    {
        MainViewTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_NE(Open(true), nullptr);
        m_store = std::make_shared<pilot::AgentFileStore>(m_dir.filePath(QStringLiteral("Agents")));
        // The tests count on this pair: two agents in total, Sales ready and Staff incomplete. The
        // second table of Sales is what the search test finds, since ITEMS occurs in neither
        // agent's name.
        m_store->Save(Agent("a", "Sales", {Table("SALES", "ORDERS"), Table("COMMON", "ITEMS")}));
        m_store->Save(Agent("b", "Staff", {Table("HR", "EMPLOYEES")}, false));
    }

    // The panel over the folder; without a model service the AI needs setting up.
    void MakePanel(bool withModels)
    {
        vitrine::AgentPanelServices services;
        services.fileStore = m_store;
        // Left null otherwise, and that is the state in which RequiresAiSetup is true and the
        // set-up notice shows.
        if (withModels)
            services.modelClients = std::make_shared<NoModels>();
        // The voice settings go into the test's own folder as well, so they disappear with it and
        // one test cannot hand them to the next.
        services.voiceSettingsStore
            = std::make_shared<pilot::VoiceSettingsStore>(m_dir.filePath(QStringLiteral("voice.json")));
        // The root view model is the parent and so owns the panel; m_panel merely watches it. The
        // services are moved in, but m_store still shares the file store, which lets a test add
        // agents or ask for a file's path.
        m_panel = new AgentPanelViewModel(&Session(), std::move(services), m_root.get());
        // Reads the folder once, now. An agent saved through m_store after this is not in the list
        // until the panel loads again, which is why tests store their extra agents before Show or
        // OpenChat.
        m_panel->ReloadAgents();
    }

    // The order matters: closing hides the window, hiding queues its deletion, and the deferred
    // deletes carry it out while the panel and the session its bindings read are still there. Only
    // then does the base fixture take those down. A test that has closed its window already leaves
    // m_window null, and the close is skipped.
    void TearDown() override
    {
        if (m_window)
            m_window->close();
        WindowHarness::RunDeferredDeletes();
        MainViewTest::TearDown();
    }

    // The window over the panel, shown in its normal state at the given size.
    QQuickWindow& Show(int width = 1440, int height = 900)
    {
        // A panel made beforehand is kept. This is how a test without model services gets its own
        // panel in: it calls MakePanel(false) first, and the default here is not used.
        if (!m_panel)
            MakePanel(true);
        QQmlComponent component(
            &m_harness.Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Bridge/views/agents/AgentsWindow.qml")));
        // Qt 6.4 does not survive creating a component that failed to compile.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            std::abort();
        }
        // Initial properties are set before the component is completed, so the bindings find the
        // view model on their first evaluation. The normal window state is handed over the same
        // way, because a maximised window would not keep the size asked for below.
        QObject* made
            = component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(m_panel.data())},
                {QStringLiteral("initialState"), int(Qt::WindowNoState)}});
        m_window = qobject_cast<QQuickWindow*>(made);
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        // Closing a QWindow just hides it, so the deletion is arranged here. It is deferred
        // because the signal is emitted from inside the window's own code. Once it has run,
        // m_window turns null by itself, and so the closing tests accept either a null pointer or
        // a hidden window.
        QObject::connect(m_window, &QWindow::visibleChanged, m_window, [window = m_window](bool visible) {
            if (!visible)
                window->deleteLater();
        });
        m_window->resize(width, height);
        m_window->show();
        EXPECT_TRUE(WindowHarness::Exposed(*m_window));
        // The image is thrown away; what counts is that a frame is laid out and drawn, which
        // creates the list's delegates. Without it a lookup straight after Show could miss a card.
        m_window->grabWindow();
        return *m_window;
    }

    // An unknown name is recorded as a failure, and a blank shared item is returned so that the
    // caller still has a reference and the test can run on to its other checks. It searches
    // m_window, so a window must have been shown or adopted first.
    QQuickItem& In(const char* name)
    {
        QQuickItem* item = WindowHarness::Find(*m_window, QString::fromLatin1(name));
        if (item == nullptr) {
            ADD_FAILURE() << "no item " << name;
            static QQuickItem missing;
            return missing;
        }
        return *item;
    }

    // File and folder dialogs are not visual items, so they are looked up among the window's
    // QObject children rather than through the item tree. A missing one is reported and replaced
    // by a blank object, as for items.
    QObject& Picker(const char* name)
    {
        QObject* picker = m_window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(picker, nullptr) << name;
        static QObject missing;
        return picker ? *picker : missing;
    }

    // The picker's choice, as a user makes it.
    static void Choose(QObject& picker, const QString& path)
    {
        // The dialog itself is never opened: the choice is set and the accepted signal emitted,
        // which runs the window's own handler. The property has to come first, because the handler
        // reads it. The events processed afterwards let bindings and queued work catch up. A
        // failed ASSERT here leaves this helper, not the test.
        picker.setProperty("selectedFile", QUrl::fromLocalFile(path));
        ASSERT_TRUE(QMetaObject::invokeMethod(&picker, "accepted"));
        QCoreApplication::processEvents();
    }

    // The object the window itself holds, not a fresh one, so state such as whether the AI
    // settings are open is the window's own.
    AgentsWindowActions& Actions() { return *m_window->property("actions").value<AgentsWindowActions*>(); }

    // Reads the panel's filtered list, so the result follows the filter and the search and keeps
    // the order of that list. Item below looks through AllItems instead and finds an agent
    // whatever the filter hides.
    QStringList Cards()
    {
        QStringList names;
        for (QObject* item : m_panel->Agents()->Items())
            names.append(static_cast<AgentListItem*>(item)->Name());
        return names;
    }

    // Names are not unique: after the import test there are two agents called Sales, and the first
    // one met is returned. A name that no agent has gives null.
    AgentListItem* Item(const QString& name)
    {
        for (AgentListItem* item : m_panel->AllItems()) {
            if (item->Name() == name)
                return item;
        }
        return nullptr;
    }

    // Hidden windows are left out, because a closed window can remain among the top-level ones
    // until its deferred deletion runs. Counting it would make a closed dialog look open.
    static QList<QQuickWindow*> Windows(const QString& name)
    {
        QList<QQuickWindow*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick && quick->isVisible() && quick->objectName() == name)
                found.append(quick);
        }
        return found;
    }

    // The confirmation asked, answered with the button named.
    void Answer(const char* button)
    {
        QQuickWindow* asked = nullptr;
        // The confirmation comes up some time after the request, so it is waited for instead of
        // expected at once. If it never appears, the fatal check leaves the helper before the null
        // pointer is used.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            const QList<QQuickWindow*> open = Windows(QStringLiteral("confirmationWindow"));
            asked = open.isEmpty() ? nullptr : open.first();
            return asked != nullptr;
        }));
        // Window modal over the agents window: it blocks that window and its parents, not
        // unrelated ones of the application.
        EXPECT_EQ(asked->modality(), Qt::WindowModal);
        EXPECT_EQ(asked->transientParent(), m_window.data());
        ASSERT_TRUE(WindowHarness::Exposed(*asked));
        QQuickItem* pressed = WindowHarness::Find(*asked, QString::fromLatin1(button));
        ASSERT_NE(pressed, nullptr);
        Press(*pressed);
        // Waits until the question is gone, so that a second Answer in the same test cannot pick
        // up the window of the first.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Windows(QStringLiteral("confirmationWindow")).isEmpty(); }));
    }

    // The AI settings dialogs shown beside the window.
    QList<QWindow*> AiSettingsWindows() const
    {
        // The dialog is recognised by its translated title, so the lookup works for a dialog
        // titled in the language selected now. The agents window itself is excluded by identity.
        const QString title = Tr("AiSettingsWindowTitle");
        QList<QWindow*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->title() == title && window != m_window)
                found.append(window);
        }
        return found;
    }

    // The language switched from `from` to the other: no text of `from` remains and none is cut.
    void SwitchLanguageAndScan(qint32 from)
    {
        // The starting language is selected first, whatever was shown before, and the events in
        // between let the window really show it; otherwise there would be nothing to leave over.
        // With from 0 this goes to English, then to 1, Spanish, and searches for English texts.
        // The window is left in the second language.
        m_root->SelectLanguageCommand()->Execute(from);
        QCoreApplication::processEvents();
        m_root->SelectLanguageCommand()->Execute(1 - from);
        QCoreApplication::processEvents();
        m_window->grabWindow();
        for (const QString& text : cuttexts::LeftOverTexts(*m_window->contentItem(), from))
            ADD_FAILURE() << "left over: " << text.toStdString();
        for (const QString& cut : cuttexts::CutTexts(*m_window->contentItem(), false))
            ADD_FAILURE() << "cut: " << cut.toStdString();
    }

    // Declared before the store, so it is destroyed after it: the folder is removed once the
    // fixture has let go of the store that uses it.
    QTemporaryDir m_dir;
    std::shared_ptr<pilot::AgentFileStore> m_store;
    // Watching pointers, since neither object belongs to the fixture: the panel is owned by its
    // parent and the window is deleted after it closes. Tests that go through the menu put the
    // shell's panel and window here, so that the helpers work on those.
    QPointer<AgentPanelViewModel> m_panel;
    QPointer<QQuickWindow> m_window;
};

} // namespace

TEST_F(AgentsWindow, TheListShowsACardPerAgentAndItsFiltersAndSearchNarrowIt)
{
    Show();
    EXPECT_EQ(m_window->minimumWidth(), 1000);
    EXPECT_EQ(m_window->minimumHeight(), 620);
    EXPECT_EQ(m_window->title(), Tr("AgentsWindow.Title"));
    ASSERT_TRUE(In("agentListView").isVisible());
    EXPECT_EQ(TextOf(In("agentsFilterAll")), m_panel->CountText());
    // One card each; the incomplete one offers its set-up, the ready one its chat.
    QQuickItem* sales = WindowHarness::Find(*m_window, QStringLiteral("agentCard_a"));
    QQuickItem* staff = WindowHarness::Find(*m_window, QStringLiteral("agentCard_b"));
    ASSERT_NE(sales, nullptr);
    ASSERT_NE(staff, nullptr);
    // Both cards hold parts of the same names, so the search starts from the card and not from the
    // window. The parts that do not apply still exist and are just hidden, hence the check of
    // visibility rather than for null.
    EXPECT_TRUE(FindBelow(*sales, QStringLiteral("agentCardOpen"))->isVisible());
    EXPECT_TRUE(FindBelow(*sales, QStringLiteral("agentCardEdit"))->isVisible());
    EXPECT_FALSE(FindBelow(*sales, QStringLiteral("agentCardFinishSetup"))->isVisible());
    EXPECT_FALSE(FindBelow(*staff, QStringLiteral("agentCardOpen"))->isVisible());
    EXPECT_FALSE(FindBelow(*staff, QStringLiteral("agentCardEdit"))->isVisible());
    EXPECT_TRUE(FindBelow(*staff, QStringLiteral("agentCardFinishSetup"))->isVisible());
    EXPECT_EQ(TextOf(*FindBelow(*staff, QStringLiteral("agentCardSetupStep"))),
        Item(QStringLiteral("Staff"))->SetupStepText());

    Press(In("agentsFilterIncomplete"));
    EXPECT_EQ(Cards(), QStringList{QStringLiteral("Staff")});
    Press(In("agentsFilterAll"));
    EXPECT_EQ(Cards().size(), 2);
    // The search reaches the tables too.
    TypeInto(In("agentsSearch"), QStringLiteral("items"));
    // Typed in lower case, the word matches the table ITEMS of Sales without regard to case. Staff
    // has nothing but EMPLOYEES and drops out.
    EXPECT_EQ(Cards(), QStringList{QStringLiteral("Sales")});
    // The list drops the card of the agent filtered out when it is next laid out, so a frame comes
    // before the check that the card is gone.
    m_window->grabWindow();
    EXPECT_EQ(WindowHarness::Find(*m_window, QStringLiteral("agentCard_b")), nullptr);
}

TEST_F(AgentsWindow, AnImportedFileBecomesAnIncompleteAgentAndAnExportWritesTheAgentsText)
{
    Show();
    const QString exported = m_dir.filePath(QStringLiteral("Sales.agent.json"));
    // The picker returns nothing but a path. Which agent to write is kept in this property of the
    // window, so it has to be set before the choice is made.
    m_window->setProperty("exportItem", QVariant::fromValue(Item(QStringLiteral("Sales"))));
    Choose(Picker("agentExportPicker"), exported);
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Compared as raw bytes, so a changed line end or encoding would be noticed. The next check
    // rules out the three bytes of a UTF-8 byte order mark at the start.
    EXPECT_EQ(bytes, m_panel->ExportAgentText(Item(QStringLiteral("Sales"))).toUtf8());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(m_panel->StatusMessage(), Format("AgentsWindow.Exported", QStringLiteral("Sales")));
    EXPECT_EQ(TextOf(In("agentsStatus")), m_panel->StatusMessage());

    Choose(Picker("agentImportPicker"), exported);
    ASSERT_EQ(m_panel->TotalCount(), 3) << m_panel->StatusMessage().toStdString();
    // The import keeps the name, so two agents are now called Sales. The original is ready and
    // adds 0, the imported copy is incomplete although the file came from a ready agent and adds
    // 1, giving a sum of 1.
    int incompleteSales = 0;
    for (AgentListItem* item : m_panel->AllItems())
        incompleteSales += item->Name() == QLatin1String("Sales") && item->IsIncomplete() ? 1 : 0;
    EXPECT_EQ(incompleteSales, 1);

    // A broken file changes nothing and says why.
    const QString broken = m_dir.filePath(QStringLiteral("broken.agent.json"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("{ not json");
    // Closed before the import so that the buffered text is on disk when the file is read.
    brokenFile.close();
    Choose(Picker("agentImportPicker"), broken);
    EXPECT_EQ(m_panel->TotalCount(), 3);
    EXPECT_FALSE(m_panel->StatusMessage().isEmpty());
}

TEST_F(AgentsWindow, AFailedExportLeavesTheOldFileAndSaysWhy)
{
    Show();
    // The target is a folder: nothing can take its place.
    const QString folder = m_dir.filePath(QStringLiteral("taken.agent.json"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Called directly rather than through the picker, because the result matters here as well as
    // the message.
    EXPECT_FALSE(Actions().exportAgent(Item(QStringLiteral("Sales")), QUrl::fromLocalFile(folder)));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // What follows the path is the system's reason and varies. The text is therefore formatted
    // with an empty reason and trimmed, and the message has to begin with that much.
    EXPECT_TRUE(m_panel->StatusMessage().startsWith(Format("AgentsWindow.WriteFailed", folder, QString()).trimmed()))
        << m_panel->StatusMessage().toStdString();
    EXPECT_FALSE(Actions().exportAgent(nullptr, QUrl::fromLocalFile(folder)));
}

TEST_F(AgentsWindow, DeletingAsksInAModalWindowAndDecliningKeepsTheAgent)
{
    Show();
    AgentListItem* staff = Item(QStringLiteral("Staff"));
    ASSERT_NE(staff, nullptr);
    // A function written in QML takes its arguments as QVariant, so the item is wrapped to match.
    // The call returns while the question is still open; otherwise Answer on the next line could
    // not be reached.
    QMetaObject::invokeMethod(m_window, "deleteAgent", Q_ARG(QVariant, QVariant::fromValue(staff)));
    Answer("confirmationCancel");
    EXPECT_EQ(m_panel->TotalCount(), 2);
    EXPECT_TRUE(QFile::exists(m_store->PathFor(QStringLiteral("b"))));

    QMetaObject::invokeMethod(
        m_window, "deleteAgent", Q_ARG(QVariant, QVariant::fromValue(Item(QStringLiteral("Staff")))));
    Answer("confirmationConfirm");
    EXPECT_EQ(m_panel->TotalCount(), 1);
    EXPECT_FALSE(QFile::exists(m_store->PathFor(QStringLiteral("b"))));
    // The name is written out, because the agent is no longer in the panel and cannot be asked for
    // it.
    EXPECT_EQ(m_panel->StatusMessage(), Format(AgentPanelViewModel::DeletedKey, QStringLiteral("Staff")));
}

TEST_F(AgentsWindow, TheStoredRunsOfAnAgentAreCounted)
{
    Show();
    Actions().showHistoryInfo(Item(QStringLiteral("Sales")));
    EXPECT_EQ(m_panel->StatusMessage(), Format("AgentsWindow.HistoryCount", 0, QStringLiteral("Sales")));
}

TEST_F(AgentsWindow, TheAiSettingsDialogOpensOnceAndItsSavedSettingsReachThePanel)
{
    // Has to come before Show, which would otherwise build a panel with model services and no
    // notice to press.
    MakePanel(false);
    Show();
    ASSERT_TRUE(m_panel->RequiresAiSetup());
    ASSERT_TRUE(In("agentsAiSetupNotice").isVisible());
    Press(In("agentsAiSetupOpen"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return AiSettingsWindows().size() == 1; }));
    EXPECT_TRUE(Actions().IsAiSettingsOpen());
    EXPECT_FALSE(m_panel->ShowAiSetupNotice());
    // A second request while it is open is ignored.
    m_panel->SetShowAiSetupNotice(true);
    // Gives a second dialog the chance to appear; without it the count of one below would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_EQ(AiSettingsWindows().size(), 1);
    EXPECT_EQ(AiSettingsWindows().first()->modality(), Qt::WindowModal);

    // What the dialog stored is read again once it has closed.
    loupe::AiSettingsStore store;
    // Stands for what the dialog would save, written through a separate store while the dialog is
    // still open, since the panel reads the settings again on its closing. Starting from Load
    // keeps the other settings as they are.
    store.Save(store.Load().WithToolModel(QStringLiteral("window-test-model")));
    AiSettingsWindows().first()->close();
    // The flag falls once the closing has been handled, so waiting for it is what makes the
    // comparison with the panel's settings meaningful.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Actions().IsAiSettingsOpen(); }));
    EXPECT_EQ(m_panel->AiSettings().ToolModel(), QStringLiteral("window-test-model"));
    WindowHarness::RunDeferredDeletes();
}

TEST_F(AgentsWindow, AfterALanguageSwitchNoTextOfTheOtherLanguageRemainsAndNoneIsCut)
{
    Show();
    // The smaller asks for less than the window's minimum, which holds.
    for (const QSize size : {QSize(900, 640), QSize(1000, 620)}) {
        m_window->resize(size);
        for (const qint32 from : {0, 1}) {
            const qint32 to = 1 - from;
            // The trace names the language switched to, not the one left: from 0 gives to 1 and
            // the mark es.
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + (to ? " es" : " en"));
            SwitchLanguageAndScan(from);
            EXPECT_GE(m_window->width(), 1000);
        }
    }
    m_root->SelectLanguageCommand()->Execute(0);
}

TEST_F(AgentsWindow, TabReachesEveryControlOfTheListInViewAndEscapeClosesTheWindow)
{
    // The minimum size leaves the list the least height, so a control that takes the focus without
    // being scrolled into view is likeliest to be noticed here.
    Show(1000, 620);
    QQuickItem* scroller = &In("agentListView");
    QSet<QQuickItem*> seen;
    QStringList names;
    // The walk ends when the focus returns to an item already seen or is lost. The limit of 80
    // steps keeps a focus chain that never closes from hanging the test.
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        m_window->grabWindow();
        QQuickItem* focused = m_window->activeFocusItem();
        if (focused == nullptr || seen.contains(focused))
            break;
        seen.insert(focused);
        names << focused->objectName();
        // The buttons above the list are outside what it scrolls, so being in its view does not
        // apply to them. They still count among the names reached.
        if (!IsBelow(focused, *scroller))
            continue;
        // Mapped into the scroller, the visible part runs from 0 to its height, whatever the
        // scroll position. Half a pixel is allowed for fractional positions: a top edge at -0.3
        // passes, one at -0.6 fails.
        const QRectF shown = focused->mapRectToItem(scroller, focused->boundingRect());
        EXPECT_GE(shown.top(), -0.5) << focused->objectName().toStdString();
        EXPECT_LE(shown.bottom(), scroller->height() + 0.5) << focused->objectName().toStdString();
    }
    for (const char* name : {"agentsImport", "agentsNew", "agentsSearch", "agentCardOpen", "agentCardEdit"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name << " in " << names.join(u' ').toStdString();
    // Escape closes an open card menu first, and the window only then.
    QQuickItem* menuButton = WindowHarness::Find(*m_window, QStringLiteral("agentCardMenuButton"));
    ASSERT_NE(menuButton, nullptr);
    Press(*menuButton);
    QObject* menu = m_window->findChild<QObject*>(QStringLiteral("agentCardMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return menu->property("opened").toBool(); }));
    QTest::keyClick(m_window, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_TRUE(m_window->isVisible());
    QTest::keyClick(m_window, Qt::Key_Escape);
    // The window may have been deleted between two looks, so the pointer is tested before its
    // visibility.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !m_window || !m_window->isVisible(); }));
}

namespace {

// A completed answer to the question, its table of the given rows of C0, C1.
vitrine::AgentMessageViewModel* Answered(vitrine::AgentChatViewModel& chat, const QString& question, int rows)
{
    QList<pilot::QueryColumn> header{pilot::QueryColumn(QStringLiteral("C0"), QStringLiteral("INTEGER"), true),
        pilot::QueryColumn(QStringLiteral("C1"), QStringLiteral("VARCHAR"), false)};
    QList<ledger::DataRow> data;
    for (int r = 0; r < rows; ++r)
        data.append(ledger::DataRow{QVariant(r), QVariant(QStringLiteral("row %1").arg(r))});
    // The decision and the result are put together by hand as a finished run would deliver them,
    // so the answer has a text and a table without a model or a database.
    const pilot::AgentDecision decision(pilot::AgentDecisionKind::FinalAnswer, QString(), QString(),
        QStringLiteral("There are %1.").arg(rows), QStringLiteral("There are %1.").arg(rows), QString(), std::nullopt,
        QString(), QString(), QList<QString>{});
    const pilot::AgentRunResult result(decision,
        pilot::QueryResultTable(header, data, false, std::chrono::milliseconds(3)),
        QStringLiteral("SELECT C0, C1 FROM T"), 1, pilot::TokenUsage{100, 20}, QStringLiteral("m"),
        std::chrono::milliseconds(40), {}, platform::LocalizedMessage(), {});
    // The question goes in before its answer, so one call adds two messages: in an empty chat the
    // question is at index 0 and the answer at index 1, which the export test relies on.
    chat.Messages()->Append(vitrine::AgentMessageViewModel::CreateQuestion(question, false));
    auto* answer
        = vitrine::AgentMessageViewModel::CreateAnswer(question, QDateTime(QDate(2026, 3, 4), QTime(11, 0), Qt::UTC));
    // The result is applied before the answer is appended, so the list first sees it as completed
    // and not as one still being worked on.
    answer->ApplyRunResult(result, false);
    chat.Messages()->Append(answer);
    return answer;
}

// A file that is missing or cannot be opened gives the same empty result as an empty one. The
// crash log can thus be compared before and after even if it does not exist yet.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file size limit of `bytes` for this process while it lives, as a disk that fills part-way.
class FileSizeLimit {
public:
    // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, as the code under test would see on a full
    // disk, so the signal is dealt with before the limit is lowered. The limit applies to the size
    // of one file, not to a total.
    explicit FileSizeLimit(rlim_t bytes)
        : m_signal(::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // The soft limit alone is lowered. The hard limit keeps its old value, because a process
        // without privileges could not raise it again and the destructor would be unable to
        // restore the rest.
        const rlimit limit{bytes, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the limit goes back first, while the signal is still ignored, then the
    // old handler returns.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        ::signal(SIGXFSZ, m_signal);
    }
    // A copy would restore the old limit a second time, possibly in the middle of another limit's
    // life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int);
};

} // namespace

class AgentsWindowChat : public AgentsWindow {
protected:
    // The window over the chat with Sales.
    vitrine::AgentChatViewModel& OpenChat()
    {
        // Show also builds the panel and so reads the folder: an agent that the chat needs must
        // have been stored before OpenChat is called.
        Show();
        m_panel->OpenChat(Item(QStringLiteral("Sales")));
        EXPECT_TRUE(m_panel->IsChatMode()) << m_panel->StatusMessage().toStdString();
        EXPECT_NE(m_panel->CurrentChat(), nullptr);
        m_window->grabWindow();
        EXPECT_TRUE(In("agentChatView").isVisible());
        static vitrine::AgentChatViewModel* none = nullptr;
        return m_panel->CurrentChat() ? *m_panel->CurrentChat() : *none;
    }

    QQuickItem& Question() { return In("agentQuestionBox"); }

    // Until the list has stopped moving the item (it keeps its end in view a moment later).
    void Settle(QQuickItem& item)
    {
        // A press aims at a position, so an item still moving could be missed. The item counts as
        // settled when two rounds in a row find it at the same place; the start value lets the
        // first round find a change. After 50 rounds the wait simply ends without a failure.
        QPointF last(-1, -1);
        for (int round = 0; round < 50; ++round) {
            m_window->grabWindow();
            QCoreApplication::processEvents();
            const QPointF now = item.mapToScene(QPointF(0, 0));
            if (now == last)
                return;
            last = now;
        }
    }

    // The first shown item of the name: each message holds a question's and an answer's parts.
    QQuickItem* Visible(const char* name)
    {
        // Goes depth first and skips everything below a hidden item, so a part of the wrong kind
        // of message is passed over together with its children. A lambda cannot name itself, hence
        // the std::function. Visible here does not mean scrolled into view, which is why callers
        // settle the item before pressing it.
        std::function<QQuickItem*(QQuickItem*)> below = [&](QQuickItem* item) -> QQuickItem* {
            if (!item->isVisible())
                return nullptr;
            if (item->objectName() == QLatin1String(name))
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = below(child))
                    return found;
            }
            return nullptr;
        };
        return below(m_window->contentItem());
    }
};

TEST_F(AgentsWindowChat, EnterAsksShiftEnterBreaksTheLineAndAnEmptyQuestionAsksNothing)
{
    vitrine::AgentChatViewModel& chat = OpenChat();
    Question().forceActiveFocus();
    // An empty question: the key is swallowed, nothing is asked and no line is added.
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_EQ(chat.Messages()->Count(), 0);
    EXPECT_EQ(TextOf(Question()), QString());

    // Sent as single key presses, so the text passes through the box's own key handling just as
    // Return does, instead of being set as a property.
    for (const QChar c : QStringLiteral("Orders"))
        QTest::keyClick(m_window, c.toLatin1());
    QTest::keyClick(m_window, Qt::Key_Return, Qt::ShiftModifier);
    for (const QChar c : QStringLiteral("today"))
        QTest::keyClick(m_window, c.toLatin1());
    EXPECT_EQ(chat.Question(), QStringLiteral("Orders\ntoday"));
    EXPECT_EQ(chat.Messages()->Count(), 0);

    QTest::keyClick(m_window, Qt::Key_Return);
    // Asking adds both the question and its answer at once, so the count goes from 0 to 2.
    ASSERT_EQ(chat.Messages()->Count(), 2);
    EXPECT_EQ(
        static_cast<vitrine::AgentMessageViewModel*>(chat.Messages()->At(0))->Text(), QStringLiteral("Orders\ntoday"));
    EXPECT_EQ(TextOf(Question()), QString());
    // Lets the run come to its end before the fixture is taken down, so the chat is not dropped in
    // the middle of it.
    testsupport::WaitUntil([&] { return !chat.IsBusy(); });
}

// The suggestions beside the chat: an example of the agent is a question to ask, not one asked
// before; a saved question has its own mark.
TEST_F(AgentsWindowChat, ASuggestionShowsTheMarkOfItsSource)
{
    // Stored under the id the fixture used for Sales and before OpenChat reads the folder, so the
    // chat opens with these examples and suggestions.
    m_store->Save(Agent("a", "Sales", {Table("SALES", "ORDERS")})
                      .WithExamples(QList<pilot::AgentExample>{pilot::AgentExample(QStringLiteral("Orders of today?"))})
                      .WithSuggestedQuestions(QList<QString>{QStringLiteral("Items sold this week?")}));
    OpenChat();
    QQuickItem& list = In("agentChatSuggestions");
    QMap<QString, QString> marks;
    // Looks for the buttons at whatever depth the list's layout puts them. It does not descend
    // into a button once found, and one without a suggestion icon adds nothing to the map.
    std::function<void(QQuickItem&)> visit = [&](QQuickItem& item) {
        if (item.inherits("QQuickAbstractButton")) {
            QQuickItem* icon = FindBelow(item, QStringLiteral("agentSuggestionIcon"));
            if (icon != nullptr)
                marks.insert(item.property("modelData").value<vitrine::QuestionSuggestion>().text,
                    icon->property("key").toString());
            return;
        }
        for (QQuickItem* child : item.childItems())
            visit(*child);
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        m_window->grabWindow();
        // The delegates may appear over several frames, so each try starts from an empty map;
        // entries of an earlier try could otherwise make up the number.
        marks.clear();
        visit(list);
        return marks.size() == 2;
    })) << marks.size();
    EXPECT_EQ(marks.value(QStringLiteral("Orders of today?")), QStringLiteral("IconChat"));
    EXPECT_EQ(marks.value(QStringLiteral("Items sold this week?")), QStringLiteral("IconSave"));
}

TEST_F(AgentsWindowChat, CopyPutsTheTableOnTheClipboardTabSeparatedOneLinePerRow)
{
    vitrine::AgentChatViewModel& chat = OpenChat();
    vitrine::AgentMessageViewModel* answer = Answered(chat, QStringLiteral("How many?"), 3);
    m_window->grabWindow();
    QQuickItem* copy = Visible("agentAnswerCopy");
    ASSERT_NE(copy, nullptr);
    Settle(*copy);
    Press(*copy);
    // The header and the rows each end in a line feed, the last row too, so three rows give four
    // lines. The cells within a line are parted by tabs.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("C0\tC1\n0\trow 0\n1\trow 1\n2\trow 2\n"));
    EXPECT_EQ(chat.StatusMessage(), Tr(AgentsWindowActions::CopiedKey));
    EXPECT_EQ(AgentsWindowActions::ResultTableText(*answer), QGuiApplication::clipboard()->text());

    // No rows: the header line alone.
    EXPECT_EQ(
        AgentsWindowActions::ResultTableText(*Answered(chat, QStringLiteral("None?"), 0)), QStringLiteral("C0\tC1\n"));
}

TEST_F(AgentsWindowChat, ExportAllWritesOneWorkbookPerCompletedAnswerThroughTheFolderPicker)
{
    vitrine::AgentChatViewModel& chat = OpenChat();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Nothing answered yet: nothing written, a count of none.
    EXPECT_EQ(Actions().exportAllAnswers(QUrl::fromLocalFile(folder.path())), 0);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    // Two answers to one question suggest one name; a working answer has no workbook.
    Answered(chat, QStringLiteral("How many?"), 2);
    // The same question gives the same suggested file name, so this second answer would overwrite
    // the first workbook unless the names were kept apart. The count of two files below proves
    // that they are.
    Answered(chat, QStringLiteral("How many?"), 3);
    chat.Messages()->Append(
        vitrine::AgentMessageViewModel::CreateAnswer(QStringLiteral("Later?"), QDateTime::currentDateTimeUtc()));
    m_window->grabWindow();
    QObject& picker = Picker("agentAnswersFolderPicker");
    picker.setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
    picker.setProperty("selectedFolder", QUrl::fromLocalFile(folder.path()));

    ASSERT_TRUE(QMetaObject::invokeMethod(&picker, "accepted"));
    // The folder is read straight after the signal, without processing events: the workbooks are
    // written within the handler.
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_EQ(written.size(), 2) << written.join(u' ').toStdString();
    for (const QString& name : written)
        EXPECT_TRUE(name.endsWith(QLatin1String(".xlsx"))) << name.toStdString();
    EXPECT_EQ(chat.StatusMessage(), Format(AgentsWindowActions::ExportedAllKey, 2));

    // One answer through the save picker.
    QObject& single = Picker("agentAnswerPicker");
    // Index 1 is the first answer, as index 0 holds its question. The pointer is passed as a plain
    // QObject, and the property has to be set before the picker's choice.
    m_window->setProperty("exportMessage", QVariant::fromValue(static_cast<QObject*>(chat.Messages()->At(1))));
    const QString path = folder.filePath(QStringLiteral("one.xlsx"));
    Choose(single, path);
    EXPECT_TRUE(QFileInfo(path).size() > 0);
}

TEST_F(AgentsWindowChat, ScrollingUpMoreThanTheSlackStopsFollowingAndTheEndResumesIt)
{
    vitrine::AgentChatViewModel& chat = OpenChat();
    for (int i = 0; i < 8; ++i)
        Answered(chat, QStringLiteral("Question %1?").arg(i), 3);
    m_window->grabWindow();
    QQuickItem& list = In("agentChatMessages");
    QQuickItem& view = In("agentChatView");
    // The contentY at which the last message and the margin below it are just in view. With an
    // origin of 0, a content height of 900, a margin of 12 and a list 400 high it is 512. It is
    // worked out anew at each call, because a ListView shifts its origin and corrects its
    // estimated content height as delegates are created.
    const auto end = [&] {
        return list.property("originY").toReal() + list.property("contentHeight").toReal()
            + list.property("bottomMargin").toReal() - list.height();
    };
    ASSERT_GT(end(), 200.0) << "the messages overflow";
    // The list moves to its end over several frames, so each try draws one and then compares. One
    // pixel is allowed for rounding.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        m_window->grabWindow();
        return list.property("contentY").toReal() >= end() - 1.0;
    }));
    EXPECT_TRUE(view.property("followMessages").toBool());

    // Up by 48 still follows; by 49 it stops, and a new answer leaves the place alone.
    list.setProperty("contentY", end() - 48.0);
    EXPECT_TRUE(view.property("followMessages").toBool());
    list.setProperty("contentY", end() - 49.0);
    EXPECT_FALSE(view.property("followMessages").toBool());
    // The new answer moves the end further down. A view that still followed would go there with
    // it, so staying within one pixel of this value shows that it does not.
    const qreal kept = list.property("contentY").toReal();
    Answered(chat, QStringLiteral("Another?"), 3);
    m_window->grabWindow();
    EXPECT_NEAR(list.property("contentY").toReal(), kept, 1.0);

    // Back at the end it follows again.
    list.setProperty("contentY", end());
    EXPECT_TRUE(view.property("followMessages").toBool());
    Answered(chat, QStringLiteral("And one more?"), 3);
    m_window->grabWindow();
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        m_window->grabWindow();
        return list.property("contentY").toReal() >= end() - 1.0;
    }));
}

// Without a data connection the tables page asks for the FTP sign-in: its boxes stay while they
// are filled in, and the FTP port typed is the editor's.
TEST_F(AgentsWindow, TheCatalogueSignInStaysWhileTypedAndTakesTheFtpPort)
{
    Show();
    m_panel->NewAgent();
    auto* editor = qobject_cast<vitrine::AgentEditorViewModel*>(m_panel->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    // Step 2 is the page of the tables, where the sign-in boxes appear.
    editor->GoToStep(2);
    m_window->grabWindow();
    ASSERT_TRUE(editor->NeedsSignIn());
    TypeInto(In("agentEditorCatalogUser"), QStringLiteral("TESTUSR"));
    TypeInto(In("agentEditorCatalogPassword"), QStringLiteral("TESTPSW"));
    m_window->grabWindow();
    // With both boxes filled the credentials are no longer missing, yet the boxes must stay. If
    // their visibility depended on this value they would vanish as soon as the password was begun.
    EXPECT_FALSE(editor->NeedsCredentials());
    EXPECT_TRUE(In("agentEditorCatalogUser").isVisible());
    EXPECT_TRUE(In("agentEditorCatalogPassword").isVisible());
    // 21 is the standard FTP control port and is offered before anything is typed. The number
    // expected further down is 2121 and not 212121, so what is typed takes the place of the
    // default.
    EXPECT_EQ(TextOf(In("agentEditorFtpPort")), QStringLiteral("21"));
    TypeInto(In("agentEditorFtpPort"), QStringLiteral("2121"));
    EXPECT_EQ(editor->FtpPort(), 2121);
}

TEST_F(AgentsWindow, DecliningToLeaveTheEditorChangesNothingAndConfirmingCancelsTheEdit)
{
    Show();
    m_panel->NewAgent();
    ASSERT_TRUE(m_panel->IsEditorMode());
    m_window->grabWindow();
    ASSERT_TRUE(In("agentEditorView").isVisible());
    // The name makes the edit an unsaved one, which is checked before leaving is tried.
    TypeInto(In("agentEditorName"), QStringLiteral("Stock"));
    auto* editor = qobject_cast<vitrine::AgentEditorViewModel*>(m_panel->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->HasChanges());

    Press(In("agentEditorLeave"));
    Answer("confirmationCancel");
    EXPECT_TRUE(m_panel->IsEditorMode());
    // The same editor object is asked as before, so declining has neither replaced it nor reset
    // the name typed.
    EXPECT_EQ(editor->Name(), QStringLiteral("Stock"));
    EXPECT_TRUE(m_window->isVisible());

    // The next button moves on until the last step.
    Press(In("agentEditorNext"));
    EXPECT_EQ(editor->Step(), 2);

    Press(In("agentEditorLeave"));
    Answer("confirmationConfirm");
    EXPECT_TRUE(m_panel->IsListMode());
    EXPECT_EQ(m_panel->TotalCount(), 2) << "nothing stored";
}

TEST_F(AgentsWindow, ClosingWithUnsavedEditsAsksAndDecliningKeepsTheWindow)
{
    Show();
    m_panel->NewAgent();
    m_window->grabWindow();
    TypeInto(In("agentEditorName"), QStringLiteral("Stock"));
    Press(In("agentsHeaderClose"));
    Answer("confirmationCancel");
    // The pointer is tested too, because a window that had closed after all might be deleted by
    // now.
    EXPECT_TRUE(m_window && m_window->isVisible());
    EXPECT_TRUE(m_panel->IsEditorMode());
    Press(In("agentsHeaderClose"));
    Answer("confirmationConfirm");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !m_window || !m_window->isVisible(); }));
}

TEST_F(AgentsWindow, ToolsOpensOneWindowPerTabOverItsPanelWhichClosesWithTheTab)
{
    // The panel here is the one the shell keeps for the current tab. It reads the default store's
    // folder, so the agents the fixture put into its temporary folder do not appear and the count
    // below is 1.
    auto* panel = qobject_cast<AgentPanelViewModel*>(m_root->CurrentAgentPanel());
    ASSERT_NE(panel, nullptr);
    // What the folder holds now shows once the window opens.
    pilot::AgentFileStore().Save(Agent("t", "Tabbed", {Table("SALES", "ORDERS")}));
    Trigger("menuAgents");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Windows(QStringLiteral("agentsWindow")).size() == 1; }));
    QPointer<QQuickWindow> window = Windows(QStringLiteral("agentsWindow")).first();
    EXPECT_EQ(window->property("viewModel").value<QObject*>(), panel);
    EXPECT_EQ(window->transientParent(), &m_harness.Window());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return panel->TotalCount() == 1; }));

    // A second request brings the same window forward.
    Trigger("menuAgents");
    QCoreApplication::processEvents();
    // Comparing the lists checks two things at once: that one window is open, and that it is the
    // same one as before.
    EXPECT_EQ(Windows(QStringLiteral("agentsWindow")), QList<QQuickWindow*>{window.data()});

    testsupport::Run(m_root->CloseSessionAsync(m_root->SelectedSession()));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Windows(QStringLiteral("agentsWindow")).isEmpty(); }));
    WindowHarness::RunDeferredDeletes();
}

TEST_F(AgentsWindowChat, AWorkbookSavedOverAnOldOneOnAFillingDiskLeavesTheOldFileByteEqual)
{
    const testsupport::ScopedCrashLog crashLog;
    vitrine::AgentChatViewModel& chat = OpenChat();
    // 400 rows make a workbook larger than the limit set below, so the write breaks off after it
    // has begun.
    vitrine::AgentMessageViewModel* answer = Answered(chat, QStringLiteral("How many?"), 400);
    m_window->grabWindow();
    const QString path = m_dir.filePath(QStringLiteral("answer.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is shorter than the limit and easily told apart: a file cut short, emptied
    // or partly overwritten would no longer equal 2000 times the same letter.
    old.write(QByteArray(2000, 'o'));
    old.close();

    QObject& picker = Picker("agentAnswerPicker");
    m_window->setProperty("exportMessage", QVariant::fromValue(static_cast<QObject*>(answer)));
    const QByteArray crashesBefore = Bytes(vitrine::CrashLog::LogFilePath());
    {
        // Room for less than the workbook: the write comes short.
        const FileSizeLimit full(4096);
        // The limit covers the whole process, including logs and settings, so its scope holds
        // nothing but the export itself.
        Choose(picker, path);
    }
    EXPECT_EQ(Bytes(path), QByteArray(2000, 'o'));
    EXPECT_TRUE(chat.StatusMessage().startsWith(Format(vitrine::AgentChatViewModel::ExportFailedKey, QString())))
        << chat.StatusMessage().toStdString();
    EXPECT_EQ(In("agentChatStatus").property("kind").toString(), QStringLiteral("warning"));
    // A full disk is no fault of the program: one warning naming the file, nothing in the crash log.
    const QStringList logged = m_harness.TakeWarnings();
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.first().contains(path)) << logged.first().toStdString();
    EXPECT_FALSE(logged.first().contains(QStringLiteral("Unhandled"))) << logged.first().toStdString();
    EXPECT_EQ(Bytes(vitrine::CrashLog::LogFilePath()), crashesBefore);
    // The pattern also takes in names that go on after .xlsx, so a temporary file with a suffix of
    // its own would be listed next to the old workbook.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files),
        QStringList{QStringLiteral("answer.xlsx")})
        << "no partial file is left beside it";

    // With room again the same choice replaces it.
    m_window->setProperty("exportMessage", QVariant::fromValue(static_cast<QObject*>(answer)));
    Choose(picker, path);
    // An .xlsx file is a ZIP archive, and those begin with the letters PK. This tells the new
    // workbook from the old filler.
    EXPECT_TRUE(Bytes(path).startsWith("PK"));
    EXPECT_EQ(chat.StatusMessage(), Format(vitrine::AgentChatViewModel::ExportedKey, path));
    EXPECT_EQ(In("agentChatStatus").property("kind").toString(), QStringLiteral("success"));
}

TEST_F(AgentsWindowChat, ExportAllKeepsTheWorkbooksWrittenBeforeAFailureAndShowsItsMessage)
{
    const testsupport::ScopedCrashLog crashLog;
    vitrine::AgentChatViewModel& chat = OpenChat();
    Answered(chat, QStringLiteral("Few?"), 2);
    // The limit counts per file. The workbook of 2 rows stays under 16 KiB and is written first,
    // in the order of the messages; the one of 2000 rows goes over it and fails.
    Answered(chat, QStringLiteral("Many?"), 2000);
    m_window->grabWindow();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QObject& picker = Picker("agentAnswersFolderPicker");
    picker.setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
    picker.setProperty("selectedFolder", QUrl::fromLocalFile(folder.path()));
    const QByteArray crashesBefore = Bytes(vitrine::CrashLog::LogFilePath());
    {
        // The small workbook fits, the large one does not.
        const FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(QMetaObject::invokeMethod(&picker, "accepted"));
    }
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    EXPECT_TRUE(Bytes(folder.filePath(written.first())).startsWith("PK"));
    EXPECT_TRUE(chat.StatusMessage().startsWith(Format(vitrine::AgentChatViewModel::ExportFailedKey, QString())))
        << chat.StatusMessage().toStdString();
    // An ordinary warning, as for one answer; the crash log has nothing of it.
    const QStringList logged = m_harness.TakeWarnings();
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_FALSE(logged.first().contains(QStringLiteral("Unhandled"))) << logged.first().toStdString();
    EXPECT_EQ(Bytes(vitrine::CrashLog::LogFilePath()), crashesBefore);
    // One workbook was written, but the failure must not be covered by the message that one was
    // exported.
    EXPECT_NE(chat.StatusMessage(), Format(AgentsWindowActions::ExportedAllKey, 1));
}

// Each status the window keeps shows in the language of the moment: the list's (a count of
// runs) and the chat's (no host to read from while the session is not connected, a table copied).
TEST_F(AgentsWindowChat, ItsStatusesFollowALanguageSwitch)
{
    // This test uses the shell's own panel and window and then places them in the fixture's
    // pointers, so that In, Actions and Question work on them.
    auto* panel = qobject_cast<AgentPanelViewModel*>(m_root->CurrentAgentPanel());
    ASSERT_NE(panel, nullptr);
    // A precondition: without a connection there is no host to read from, and that is the status
    // expected of the chat.
    ASSERT_FALSE(Session().IsConnected());
    panel->CreateFromTemplate();
    Trigger("menuAgents");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Windows(QStringLiteral("agentsWindow")).size() == 1; }));
    m_window = Windows(QStringLiteral("agentsWindow")).first();
    m_panel = panel;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return panel->TotalCount() == 1; }));
    AgentListItem* sample = panel->AllItems().first();

    // Shown in English, then in Spanish once the language is switched, and back.
    const auto followsSwitch = [&](const char* item, const std::function<QString()>& expected) {
        // The expected text comes as a function because it has to be formed anew in each language.
        // Comparing it with the English one guards against a key whose two texts are equal, for
        // which the switch would prove nothing. English is selected again at the end, so the next
        // use starts from there.
        SCOPED_TRACE(item);
        m_window->grabWindow();
        const QString english = expected();
        EXPECT_EQ(TextOf(In(item)), english);
        m_root->SelectLanguageCommand()->Execute(1);
        QCoreApplication::processEvents();
        m_window->grabWindow();
        EXPECT_EQ(TextOf(In(item)), expected());
        EXPECT_NE(TextOf(In(item)), english);
        m_root->SelectLanguageCommand()->Execute(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(TextOf(In(item)), english);
    };
    Actions().showHistoryInfo(sample);
    followsSwitch("agentsStatus", [&] { return Format("AgentsWindow.HistoryCount", 0, sample->Name()); });

    panel->OpenChat(sample);
    vitrine::AgentChatViewModel* chat = panel->CurrentChat();
    ASSERT_NE(chat, nullptr) << panel->StatusMessage().toStdString();
    followsSwitch("agentChatStatus", [] { return Tr(vitrine::AgentDataSource::NoHostKey); });
    // What could not be done is not drawn as a success.
    EXPECT_EQ(In("agentChatStatus").property("kind").toString(), QStringLiteral("warning"));
    // A question asked now fails for that reason, said once.
    chat->SetQuestion(QStringLiteral("How many?"));
    Question().forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chat->Messages()->Count() == 2 && !chat->IsBusy(); }));
    m_window->grabWindow();
    EXPECT_EQ(TextOf(In("agentChatStatus")), Tr(vitrine::AgentDataSource::NoHostKey));
    // The reason already stands in the status line, so the error line stays hidden rather than
    // repeating it.
    EXPECT_FALSE(In("agentChatError").isVisible()) << chat->ErrorMessage().toStdString();

    Actions().copyResultTable(Answered(*chat, QStringLiteral("How many?"), 2));
    followsSwitch("agentChatStatus", [] { return Tr(AgentsWindowActions::CopiedKey); });
    EXPECT_EQ(In("agentChatStatus").property("kind").toString(), QStringLiteral("success"));
}

// An agent file the disk cannot take, from the gallery's sample or an answer's saved question,
// is said in the window and logged as a warning; the crash log, which is for faults, has nothing.
TEST_F(AgentsWindowChat, AnAgentFileTheDiskCannotTakeIsSaidAndOnlyWarnedOf)
{
    const testsupport::ScopedCrashLog crashLog;
    auto* panel = qobject_cast<AgentPanelViewModel*>(m_root->CurrentAgentPanel());
    ASSERT_NE(panel, nullptr);
    Trigger("menuAgents");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Windows(QStringLiteral("agentsWindow")).size() == 1; }));
    m_window = Windows(QStringLiteral("agentsWindow")).first();
    m_panel = panel;
    const QString folder = pilot::AgentFileStore().Folder();
    const QByteArray crashesBefore = Bytes(vitrine::CrashLog::LogFilePath());
    // Taking the warnings removes them, so the second use counts those of the second failure
    // alone. A fatal check inside the lambda ends the lambda and not the test.
    const auto warnedOnce = [&] {
        const QStringList logged = m_harness.TakeWarnings();
        ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
        EXPECT_FALSE(logged.first().contains(QStringLiteral("Unhandled"))) << logged.first().toStdString();
        EXPECT_EQ(Bytes(vitrine::CrashLog::LogFilePath()), crashesBefore);
    };

    {
        const FileSizeLimit full(64);
        Press(In("agentsCreateSample"));
    }
    EXPECT_EQ(panel->TotalCount(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "no part of the file is left";
    EXPECT_TRUE(TextOf(In("agentsStatus")).startsWith(Format(AgentPanelViewModel::ActionFailedKey, QString())))
        << TextOf(In("agentsStatus")).toStdString();
    warnedOnce();
    Press(In("agentsCreateSample"));
    ASSERT_EQ(panel->TotalCount(), 1);
    // The folder was empty after the failed attempt, so its first file is the sample just stored.
    const QString path = QDir(folder).filePath(QDir(folder).entryList(QDir::Files).first());
    const QByteArray stored = Bytes(path);

    panel->OpenChat(panel->AllItems().first());
    vitrine::AgentChatViewModel* chat = panel->CurrentChat();
    ASSERT_NE(chat, nullptr) << panel->StatusMessage().toStdString();
    Answered(*chat, QStringLiteral("How many?"), 2);
    m_window->grabWindow();
    QQuickItem* save = Visible("agentAnswerSave");
    ASSERT_NE(save, nullptr);
    Settle(*save);
    {
        const FileSizeLimit full(64);
        Press(*save);
    }
    // The failure must leave both sides unchanged: the file keeps its bytes, and the definition in
    // memory has not gained the question either. Otherwise the chat would show as saved something
    // the disk does not hold.
    EXPECT_EQ(Bytes(path), stored);
    EXPECT_TRUE(chat->Definition().QuestionList().isEmpty());
    EXPECT_FALSE(TextOf(In("agentChatStatus")).isEmpty());
    EXPECT_NE(TextOf(In("agentChatStatus")), Tr(vitrine::AgentChatViewModel::QuestionSavedKey));
    warnedOnce();
}

namespace {

// The Flickables the item sits in, nearest first.
QList<QQuickItem*> ScrollersAbove(QQuickItem* item)
{
    QList<QQuickItem*> found;
    for (QQuickItem* at = item->parentItem(); at != nullptr; at = at->parentItem()) {
        // ListView and GridView derive from Flickable, so they are found as well.
        if (at->inherits("QQuickFlickable"))
            found.append(at);
    }
    return found;
}

} // namespace

// The keyboard contract and the language switch over the chat (with an answer's table) and over
// every page of the editor, at 900 x 640 (the window holds its minimum) and at the minimum: Tab
// keeps the focused control in view of what scrolls it and a check box's focus marked; after a
// switch no text of the other language remains and none is cut.
TEST_F(AgentsWindowChat, TheChatAndEveryEditorPageKeepTheKeyboardContractInBothLanguages)
{
    vitrine::AgentChatViewModel& chat = OpenChat();
    Answered(chat, QStringLiteral("How many?"), 3);
    // And one that failed, its reason in the language of the moment too.
    chat.Messages()->Append(vitrine::AgentMessageViewModel::CreateQuestion(QStringLiteral("Who?"), false));
    auto* failed
        = vitrine::AgentMessageViewModel::CreateAnswer(QStringLiteral("Who?"), QDateTime::currentDateTimeUtc());
    // The reason is given as a message key rather than finished text, so it can be shown again in
    // the other language after a switch.
    failed->Fail(
        platform::LocalizedMessage::Create(QString::fromLatin1(vitrine::AgentChatViewModel::DatabaseUnavailableKey)));
    chat.Messages()->Append(failed);
    const auto tabThrough = [&](const char* where) {
        QSet<QQuickItem*> seen;
        for (int step = 0; step < 80; ++step) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            m_window->grabWindow();
            QQuickItem* focused = m_window->activeFocusItem();
            if (focused == nullptr || seen.contains(focused))
                break;
            seen.insert(focused);
            const std::string name = std::string(where) + " " + focused->objectName().toStdString() + " "
                + focused->metaObject()->className();
            // A control may sit in a list inside a page that scrolls too, so it has to be in view
            // in each of them. One taller than a scroller cannot be shown whole and is not
            // measured against it.
            for (QQuickItem* scroller : ScrollersAbove(focused)) {
                const QRectF shown = focused->mapRectToItem(scroller, focused->boundingRect());
                if (shown.height() > scroller->height())
                    continue;
                EXPECT_GE(shown.top(), -0.5) << name;
                EXPECT_LE(shown.bottom(), scroller->height() + 0.5) << name;
            }
            if (focused->inherits("QQuickCheckBox") || focused->inherits("QQuickRadioButton")) {
                QQuickItem* mark = FindBelow(*focused, QStringLiteral("focusMark"));
                ASSERT_NE(mark, nullptr) << name;
                EXPECT_TRUE(mark->isVisible()) << name << ": the focus shows";
            }
        }
        EXPECT_GT(seen.size(), 1) << where << ": Tab moves through the view";
    };
    const auto switchLanguages = [&](const char* where) {
        // Switches in both directions: from 0 looks for English left over in Spanish, from 1 for
        // Spanish left over in English.
        for (const qint32 from : {0, 1}) {
            SCOPED_TRACE(std::string(where) + (from == 0 ? " es" : " en"));
            SwitchLanguageAndScan(from);
        }
        m_root->SelectLanguageCommand()->Execute(0);
        QCoreApplication::processEvents();
    };

    for (const QSize size : {QSize(900, 640), QSize(1000, 620)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        m_window->resize(size);
        m_window->grabWindow();
        ASSERT_TRUE(In("agentChatView").isVisible());
        // The focus is given as if by Tab, so controls mark it as keyboard focus, and the walk
        // starts from a known place.
        In("agentQuestionBox").forceActiveFocus(Qt::TabFocusReason);
        tabThrough("chat");
        switchLanguages("chat");
    }

    // The editor of the chat's agent, page by page.
    Actions().editChatAgent();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_panel->IsEditorMode(); }));
    auto* editor = qobject_cast<vitrine::AgentEditorViewModel*>(m_panel->CurrentEditor());
    ASSERT_NE(editor, nullptr);
    for (const QSize size : {QSize(900, 640), QSize(1000, 620)}) {
        m_window->resize(size);
        // The steps are set directly instead of by the next button, so a page is reached even if
        // the one before it is not complete.
        for (int step = 1; step <= 7; ++step) {
            const std::string where = "editor step " + std::to_string(step) + " at " + std::to_string(size.width())
                + "x" + std::to_string(size.height());
            editor->GoToStep(step);
            m_window->grabWindow();
            ASSERT_TRUE(In("agentEditorView").isVisible());
            In("agentEditorNext").forceActiveFocus(Qt::TabFocusReason);
            tabThrough(where.c_str());
            switchLanguages(where.c_str());
        }
    }
}

TEST_F(AgentsWindow, AnAgentMarkedCompleteWhoseDefinitionFailsOffersNoChat)
{
    // Complete by its status, but without a table to read.
    m_store->Save(Agent("c", "Empty", {}));
    Show();
    QQuickItem* card = WindowHarness::Find(*m_window, QStringLiteral("agentCard_c"));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(FindBelow(*card, QStringLiteral("agentCardOpen"))->isVisible());
    // Exactly one of the two edit buttons: the one of a complete agent.
    EXPECT_TRUE(FindBelow(*card, QStringLiteral("agentCardEdit"))->isVisible());
    EXPECT_FALSE(FindBelow(*card, QStringLiteral("agentCardFinishSetup"))->isVisible());
    Press(*FindBelow(*card, QStringLiteral("agentCardMenuButton")));
    QObject* menu = m_window->findChild<QObject*>(QStringLiteral("agentCardMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return menu->property("opened").toBool(); }));
    QObject* openChat = m_window->findChild<QObject*>(QStringLiteral("agentMenuOpenChat"));
    ASSERT_NE(openChat, nullptr);
    // The entry is there but disabled. The call that follows goes to the window's function past
    // the entry, so the refusal cannot rest on the menu alone.
    EXPECT_FALSE(openChat->property("enabled").toBool());
    // Asked anyway, the panel opens nothing.
    QMetaObject::invokeMethod(
        m_window, "openChat", Q_ARG(QVariant, QVariant::fromValue(Item(QStringLiteral("Empty")))));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_panel->IsChatMode());
}

TEST_F(AgentsWindow, AChatWhoseServiceStillCannotAnswerAfterTheAiSettingsDoesNotOpen)
{
    MakePanel(false);
    Show();
    QQuickItem* card = WindowHarness::Find(*m_window, QStringLiteral("agentCard_a"));
    ASSERT_NE(card, nullptr);
    Press(*FindBelow(*card, QStringLiteral("agentCardOpen")));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return AiSettingsWindows().size() == 1; }));
    EXPECT_FALSE(m_panel->IsChatMode()) << "the chat waits for the settings";
    AiSettingsWindows().first()->close();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Actions().IsAiSettingsOpen(); }));
    // A chat still waiting for the settings could open just after they close, so pending events
    // are run before the check. Nothing was changed in the dialog, and there is still no model
    // service.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_panel->IsChatMode());
    EXPECT_TRUE(m_panel->IsListMode());
    WindowHarness::RunDeferredDeletes();
}

TEST_F(AgentsWindowChat, ARowWithMoreCellsThanTheHeaderShowsThemAllEachOfOneWidth)
{
    vitrine::AgentChatViewModel& chat = OpenChat();
    QList<pilot::QueryColumn> header{pilot::QueryColumn(QStringLiteral("C0"), QStringLiteral("INTEGER"), true)};
    QList<ledger::DataRow> data{ledger::DataRow{
        QVariant(1), QVariant(QStringLiteral("a rather longer text than fits")), QVariant(QStringLiteral("third"))}};
    const pilot::AgentDecision decision(pilot::AgentDecisionKind::FinalAnswer, QString(), QString(),
        QStringLiteral("Wide."), QStringLiteral("Wide."), QString(), std::nullopt, QString(), QString(),
        QList<QString>{});
    const pilot::AgentRunResult result(decision,
        pilot::QueryResultTable(header, data, false, std::chrono::milliseconds(3)), QStringLiteral("SELECT C0 FROM T"),
        1, pilot::TokenUsage{10, 2}, QStringLiteral("m"), std::chrono::milliseconds(40), {},
        platform::LocalizedMessage(), {});
    chat.Messages()->Append(vitrine::AgentMessageViewModel::CreateQuestion(QStringLiteral("Wide?"), false));
    auto* answer = vitrine::AgentMessageViewModel::CreateAnswer(
        QStringLiteral("Wide?"), QDateTime(QDate(2026, 3, 4), QTime(11, 0), Qt::UTC));
    answer->ApplyRunResult(result, false);
    chat.Messages()->Append(answer);
    ASSERT_EQ(answer->Rows().size(), 1);
    // The header has one column and the row three cells, so cells beyond the header must not be
    // dropped when the result is applied.
    ASSERT_EQ(answer->Rows().first().cells.size(), 3) << "the row keeps its cells";

    QQuickItem* rows = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        m_window->grabWindow();
        rows = Visible("agentResultRows");
        return rows != nullptr && rows->property("count").toInt() == 1;
    }));
    QList<QQuickItem*> cells;
    for (QQuickItem* item : cuttexts::TextItems(*rows))
        cells.append(item);
    ASSERT_EQ(cells.size(), 3);
    // The widths are equal although the second text is longer than its cell and the last two have
    // no column in the header. Three cells of 140 make 420, the least width the table may have.
    for (QQuickItem* cell : cells)
        EXPECT_EQ(cell->width(), 140.0) << TextOf(*cell).toStdString();
    EXPECT_EQ(TextOf(*cells[2]), QStringLiteral("third"));
    // The table is as wide as its widest row.
    EXPECT_GE(rows->width(), 3 * 140.0);
}

TEST(AgentsWindowFit, ALargerWindowShrinksToTheWorkingAreaLessItsMarginNotBelowItsMinimumAndIsCentred)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const int margin = AgentsWindowActions::WorkingAreaMargin;
    AgentsWindowActions actions;
    QWindow window;
    window.setMinimumSize(QSize(200, 100));
    // Too wide by 400 but only half as high as the area, so the width alone has to shrink.
    window.resize(area.width() + 400, area.height() / 2);
    ASSERT_TRUE(actions.fitToWorkingArea(&window));
    EXPECT_EQ(window.size(), QSize(area.width() - margin, area.height() / 2));
    // The window is centred in the working area. Its width leaves exactly the margin free, so half
    // of it lies on the left. For an area at 0,0 and 1080 high, the height is 540 and the top
    // (1080 - 540) / 2 = 270.
    EXPECT_EQ(
        window.framePosition(), QPoint(area.x() + margin / 2, area.y() + (area.height() - area.height() / 2) / 2));
    // One that fits stays; a minimum wider than the room holds.
    EXPECT_FALSE(actions.fitToWorkingArea(&window));
    // The minimum width now equals the whole area and so exceeds the room less the margin. It wins
    // over the shrinking, while the height, asked for at twice the area, still comes down to the
    // area less the margin.
    window.setMinimumSize(QSize(area.width(), 100));
    window.resize(area.width() + 300, area.height() * 2);
    ASSERT_TRUE(actions.fitToWorkingArea(&window));
    EXPECT_EQ(window.size(), QSize(area.width(), area.height() - margin));
    EXPECT_FALSE(actions.fitToWorkingArea(nullptr));
}
