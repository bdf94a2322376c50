// The About window as a user meets it: offscreen, clicked through its pages, its details
// copied to the clipboard and its links handed to the launcher, which a test handler replaces.

#include "qml_harness.h"

#include "vitrine/shell/about_view_model.h"
#include "vitrine/shell/desktop_windows.h"
#include "vitrine/toolkit/link_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>

#include <gtest/gtest.h>

using testsupport::WindowHarness;
using vitrine::AboutViewModel;
using vitrine::DesktopWindows;
using vitrine::LinkLauncher;

namespace {

// Records the addresses the interface asks to open, instead of opening them.
class RecordingLauncher {
public:
    // The handler captures this object's address, so the recorder must stay where it was built for
    // as long as it is installed. Constructor and destructor form a pair: one swaps the handler
    // in, the other puts the earlier one back, also when an ASSERT leaves the test early.
    RecordingLauncher()
        : m_previous(LinkLauncher::Instance()->SetHandler([this](const QUrl& address) {
            opened << address.toString();
            // Returning true tells the launcher that the address was opened, so the interface sees
            // a success.
            return true;
        }))
    {
    }
    ~RecordingLauncher() { LinkLauncher::Instance()->SetHandler(m_previous); }

    // Declared before m_previous, whose initialiser installs the handler, so the list exists
    // before an address can arrive.
    QStringList opened;

private:
    LinkLauncher::Handler m_previous;
};

// A missing item marks the test as failed but does not stop it, and the caller gets null. A caller
// that can go on without the item has to check for that itself.
QQuickItem* Require(QQuickWindow& window, const char* name)
{
    QQuickItem* item = WindowHarness::Find(window, QString::fromLatin1(name));
    if (item == nullptr)
        ADD_FAILURE() << "no item " << name;
    return item;
}

int CurrentPage(QQuickWindow& window)
{
    QQuickItem* pages = Require(window, "aboutPages");
    // No page has index -1, so a missing page container also fails the comparison in the caller.
    return pages ? pages->property("currentIndex").toInt() : -1;
}

// The texts shown under an item, depth first.
QStringList TextsBelow(QQuickItem* item)
{
    QStringList texts;
    // The class is matched by name because Qt's type for a Text item is not in its public headers.
    // isVisible is also false when a parent is hidden, so texts on pages not shown are left out.
    if (item->inherits("QQuickText") && item->isVisible())
        texts << item->property("text").toString();
    // These are the visual children, which include rows made by a view or repeater even where
    // their QObject parent is another object.
    for (QQuickItem* child : item->childItems())
        texts << TextsBelow(child);
    return texts;
}

} // namespace

TEST(AboutWindow, ShowsItsSixLinesCopiesThemAndOpensItsLinksThroughTheLauncher)
{
    WindowHarness harness;
    RecordingLauncher launcher;
    int continued = 0;
    // The QPointer turns null when the window is deleted, which the end of the test relies on to
    // see that it is really gone.
    QPointer<QQuickWindow> window = DesktopWindows::OpenAboutWindow(
        harness.Engine(), nullptr, [&] { ++continued; }, QStringLiteral("https://bridge.example.org"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    auto* about = window->property("viewModel").value<AboutViewModel*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->HasLinks());
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(window->title(), AboutViewModel::Text(QStringLiteral("AboutWindowTitle")));
    EXPECT_TRUE(
        Require(*window, "aboutHeading")->property("text").toString().contains(AboutViewModel::ShortVersionText()));
    WindowHarness::Screenshot(*window, QStringLiteral("views/about-window-overview.png"));

    // The overview's button leads to the details, as the second tab does.
    EXPECT_EQ(CurrentPage(*window), 0);
    WindowHarness::Click(*Require(*window, "aboutShowDetails"));
    EXPECT_EQ(CurrentPage(*window), 1);

    const QList<vitrine::AboutInfoItem> items = about->Items();
    // Fatal on a mismatch, because the checks below read the items by fixed index up to 5.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0].Value(), AboutViewModel::FullVersionText());
    EXPECT_EQ(items[2].Value(), QStringLiteral("Qt Quick ") + QString::fromLatin1(qVersion()));
    QQuickItem* list = Require(*window, "aboutItems");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 6);
    // The search starts at the parent because a Repeater, for one, places its rows beside itself
    // and not inside.
    const QStringList shown = TextsBelow(list->parentItem());
    for (const vitrine::AboutInfoItem& item : items) {
        EXPECT_FALSE(item.Label().isEmpty());
        EXPECT_TRUE(shown.contains(item.Label())) << item.Label().toStdString();
        EXPECT_TRUE(shown.contains(item.Value())) << item.Value().toStdString();
    }

    QQuickItem* copy = Require(*window, "aboutCopy");
    // Emptied first, so that text left by an earlier copy cannot pass for this one.
    QGuiApplication::clipboard()->clear();
    WindowHarness::Click(*copy);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    // The product name and six items make seven lines. A line break at the end would give an
    // eighth, empty part and fail. The check is fatal because the loop reads up to lines[6].
    ASSERT_EQ(lines.size(), 7) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0], AboutViewModel::Text(QString::fromLatin1(AboutViewModel::ProductNameKey)));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i + 1], items[i].Label() + QStringLiteral(": ") + items[i].Value());
    EXPECT_EQ(
        copy->property("text").toString(), AboutViewModel::Text(QString::fromLatin1(AboutViewModel::CopiedCaptionKey)));
    WindowHarness::Screenshot(*window, QStringLiteral("views/about-window-details.png"));

    // Tabs are counted from zero, so this is the third page.
    WindowHarness::Click(*Require(*window, "aboutTab2"));
    EXPECT_EQ(CurrentPage(*window), 2);
    for (const char* name : {"aboutLink0", "aboutLink1", "aboutLink2", "aboutLink3"})
        WindowHarness::Click(*Require(*window, name));
    // The list has the addresses in the order of the clicks. The base was passed without a closing
    // slash, and each expected address ends in one.
    EXPECT_EQ(launcher.opened,
        (QStringList{QStringLiteral("https://bridge.example.org/docs/"), QStringLiteral("https://bridge.example.org/"),
            QStringLiteral("https://bridge.example.org/issues/"),
            QStringLiteral("https://bridge.example.org/license/")}));
    EXPECT_FALSE(Require(*window, "aboutNoLinks")->isVisible());
    WindowHarness::Screenshot(*window, QStringLiteral("views/about-window-links.png"));

    // Continue closes the window, then runs the opener's callback; the window goes.
    WindowHarness::Click(*Require(*window, "aboutContinue"));
    EXPECT_EQ(continued, 1);
    // The window is deleted through the event loop, not inside the click, so pending deletions
    // must run before the pointer can be null.
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    // Errors in QML bindings show up only as warnings and would not fail a test by themselves.
    // Taking them last also covers the closing of the window.
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

TEST(AboutWindow, CloseLeavesWithoutTheCallback)
{
    WindowHarness harness;
    int continued = 0;
    QPointer<QQuickWindow> window = DesktopWindows::OpenAboutWindow(harness.Engine(), nullptr, [&] { ++continued; });
    ASSERT_TRUE(window && WindowHarness::Exposed(*window));
    WindowHarness::Click(*Require(*window, "aboutClose"));
    // Either outcome is accepted at this point: the window already deleted, or still there but
    // hidden.
    EXPECT_FALSE(window && window->isVisible());
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

// The main view opens both windows from QML, owned by its own window.
TEST(DesktopWindows, TheMainViewOpensTheWindowsFromQml)
{
    WindowHarness harness;
    QQmlComponent component(&harness.Engine());
    component.setData(R"(
import QtQuick
import QtQuick.Window
import Bridge

Window {
    id: root
    width: 320; height: 200; visible: true
    property int continued: 0
    function openAbout() { return DesktopWindows.openAbout(root, () => root.continued++) }
    function openTrace(vm) { return DesktopWindows.openProtocolTrace(root, vm) }
    function openLink(address) { return LinkLauncher.open(address) }
}
)",
        QUrl(QStringLiteral("qrc:/test/MainViewStandIn.qml")));
    // create() hands the object to the caller. It is declared after the harness, so it is
    // destroyed before the engine it depends on.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* owner = qobject_cast<QQuickWindow*>(root.get());

    QVariant opened;
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "openAbout", Q_RETURN_ARG(QVariant, opened)));
    QPointer<QQuickWindow> about = opened.value<QQuickWindow*>();
    ASSERT_TRUE(about && WindowHarness::Exposed(*about));
    EXPECT_EQ(about->transientParent(), owner);
    // The callback is a JavaScript function here. Running it directly raises continued from 0 to 1
    // without closing the window, which is done separately below.
    about->property("viewModel").value<AboutViewModel*>()->invokeCloseCallback();
    EXPECT_EQ(root->property("continued").toInt(), 1);
    about->close();

    auto buffer = std::make_shared<keel::ProtocolTraceBuffer>(500);
    // Made without a parent and never deleted here: the window takes it over when it opens, and
    // the watching pointer shows below that it was freed.
    auto* vm = new vitrine::ProtocolTraceViewModel(buffer);
    QPointer<vitrine::ProtocolTraceViewModel> watched(vm);
    ASSERT_TRUE(QMetaObject::invokeMethod(
        root.get(), "openTrace", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, QVariant::fromValue(vm))));
    QPointer<QQuickWindow> trace = opened.value<QQuickWindow*>();
    ASSERT_TRUE(trace && WindowHarness::Exposed(*trace));
    EXPECT_EQ(trace->transientParent(), owner);
    // Unlike About, which is window modal, the trace leaves its owner usable while it is open.
    EXPECT_EQ(trace->modality(), Qt::NonModal);
    trace->close();
    WindowHarness::RunDeferredDeletes();
    // The second round carries out deletions that were queued while the first one ran.
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(trace.isNull());
    EXPECT_TRUE(watched.isNull()) << "the view model goes with its window";

    RecordingLauncher launcher;
    QVariant accepted;
    ASSERT_TRUE(QMetaObject::invokeMethod(
        root.get(), "openLink", Q_RETURN_ARG(QVariant, accepted), Q_ARG(QVariant, QStringLiteral("docs/page.html"))));
    // The recording handler accepts whatever it gets, so a false result can only come from the
    // launcher, before the handler is asked.
    EXPECT_FALSE(accepted.toBool()) << "a relative address is no link";
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

// Without the product's web address About offers no links, only the way to set one.
TEST(AboutWindow, WithoutAProductAddressThereAreNoLinks)
{
    WindowHarness harness;
    QPointer<QQuickWindow> window = DesktopWindows::OpenAboutWindow(harness.Engine(), nullptr, {});
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    WindowHarness::Click(*Require(*window, "aboutTab2"));
    EXPECT_TRUE(Require(*window, "aboutNoLinks")->isVisible());
    // Find is used because the link is expected to be missing; Require would record that as a
    // failure.
    EXPECT_EQ(WindowHarness::Find(*window, QStringLiteral("aboutLink0")), nullptr);
    window->close();
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}
