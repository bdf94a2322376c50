/*
 * Exercises the QML components of the Bridge module inside the harness window. One test loads each
 * component alone, found by listing the module's resource folder; another loads a fixed gallery,
 * switches the theme under the living items and sends mouse events to those whose object name is
 * poke. Both fail on any recorded warning. The last test drives a save dialog from opening to
 * acceptance. Frames are grabbed between steps because grabbing also processes pending events, so
 * earlier changes take effect before the next check.
 */
#include "qml_harness.h"

#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/theme.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <testsupport/leak_pause.h>

#include <functional>

#include <gtest/gtest.h>

using namespace vitrine;
using testsupport::QmlHarness;

namespace {

QStringList ComponentNames()
{
    QStringList names;
    const QDir folder(QStringLiteral(":/qt/qml/Bridge/views/components"));
    // The names come from the module's own folder, so a new component file is covered without
    // touching the test. chopped(4) removes the ending: Pill.qml gives Pill.
    for (const QString& file : folder.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name))
        names << file.chopped(4);
    return names;
}

// Every component once, in a state that shows most of its parts. Texts here are test data.
const char* const Gallery = R"(
import QtQuick
import Bridge

Rectangle {
    width: 900
    height: 700
    color: Theme.res.ThemePageBrush

    Column {
        x: 16; y: 16
        spacing: 12

        Row {
            spacing: 10
            AccentButton { objectName: "poke"; text: "Connect"; iconKey: "IconConnect"; toolTip: "tip" }
            AccentButton { text: "Off"; enabled: false }
            PrimaryButton { objectName: "poke"; text: "Run"; iconKey: "IconPlay" }
            SubtleButton { objectName: "poke"; text: "Cancel" }
            SubtleButton { text: "Off"; enabled: false; iconKey: "IconStop" }
            FlatButton { objectName: "poke"; text: "Details"; iconKey: "IconChevronRight"; semiBold: true }
            IconButton { objectName: "poke"; iconKey: "IconSettings"; toolTip: "settings" }
            KeyButton { objectName: "poke"; text: "F3"; keyText: "F3" }
        }
        Row {
            spacing: 8
            Pill { text: "teal"; tone: "teal" }
            Pill { text: "violet"; tone: "violet" }
            Pill { text: "amber"; tone: "amber" }
            Pill { text: "green"; tone: "green" }
            Pill { text: "red"; tone: "red" }
            Pill { text: "neutral" }
            StatusPill { text: "ready"; status: "green" }
            StatusPill { text: "wait"; status: "amber" }
            StatusPill { text: "idle" }
            ConnectionDot { connected: true; anchors.verticalCenter: parent.verticalCenter }
            ConnectionDot { connected: false; anchors.verticalCenter: parent.verticalCenter }
            Dot { color: Theme.res.ToneViolet; ringWidth: 3.5; ringColor: Theme.res.ToneVioletSoft }
            Dot { diameter: 46; color: Theme.res.ToneAmberSurface; ringWidth: 1.6; ringColor: Theme.res.ToneAmber }
            BusyPulse { anchors.verticalCenter: parent.verticalCenter }
            TypingDots { anchors.verticalCenter: parent.verticalCenter }
            StaggeredDots { anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            spacing: 12
            Card {
                width: 280
                title: "Card"
                FieldLabel { text: "Host" }
                TextBox { objectName: "poke"; width: parent.width; placeholderText: "host name" }
                TextBox { width: parent.width; text: "secret"; password: true }
                DropDown { objectName: "poke"; width: parent.width; model: ["037", "285", "500"] }
                DropDown { width: parent.width; model: [{ name: "one" }, { name: "two" }]; textRole: "name" }
                CheckOption { objectName: "poke"; text: "Keep alive"; checked: true }
                CheckOption { text: "Partial"; tristate: true; checkState: Qt.PartiallyChecked }
                CheckOption { text: "Off" }
                RadioOption { objectName: "poke"; text: "Ruler"; checked: true }
                RadioOption { text: "None" }
            }
            Card {
                width: 280
                raised: true
                Heading { text: "Heading"; level: 2 }
                SectionHeader { width: parent.width; text: "Section" }
                BodyText { width: parent.width; text: "Body text wraps over the width of the card."; wrapMode: Text.Wrap }
                ValueText { text: "24 x 80" }
                ValueText { text: "0:42"; small: true; highlight: true }
                ProgressStrip { width: parent.width; value: 0.6 }
                ProgressStrip { width: parent.width; indeterminate: true }
                NoticeBox { width: parent.width; text: "Saved."; kind: "success" }
                NoticeBox { width: parent.width; text: "Refused."; kind: "error" }
            }
            Column {
                width: 280
                spacing: 8
                Row {
                    TabItem { objectName: "poke"; text: "Session 1"; selected: true; connected: true; closable: true; closeToolTip: "close" }
                    TabItem { text: "Session 2"; closable: true }
                }
                Expander { objectName: "poke"; width: parent.width; title: "More"; expanded: true
                    BodyText { text: "Inside" }
                }
                Expander { width: parent.width; title: "Folded" }
                ListRow { objectName: "poke"; width: parent.width; text: "Selected row"; detail: "detail"; iconKey: "IconTable"; selected: true }
                ListRow { width: parent.width; text: "Plain row"; iconKey: "IconColumn" }
                Bubble { text: "A message of mine."; mine: true; anchors.right: parent.right }
                Bubble { text: "An answer from the other side, somewhat longer so that it wraps." ; maxWidth: 260 }
                MultiLineTextBox { objectName: "poke"; width: parent.width; placeholderText: "statement"; monospace: true }
            }
        }
    }
}
)";

} // namespace

TEST(Components, EveryComponentInstantiatesWithoutWarnings)
{
    AppThemes::Apply(0);
    QmlHarness harness;
    const QStringList names = ComponentNames();
    // An empty or moved folder would let the loop pass without testing anything; the lower bound
    // stops that.
    ASSERT_GE(names.size(), 30) << names.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : names) {
        // No properties are set on the component, so one that declares a required property fails
        // here.
        const QString qml
            = QStringLiteral("import QtQuick\nimport Bridge\nItem { width: 400; height: 300\n %1 {} }\n").arg(name);
        // Loaded items stay in the window until the harness ends, so a late warning from one
        // component can be reported under the name of a later one.
        QQuickItem* item = harness.Load(qml);
        // EXPECT rather than ASSERT, so the loop goes on to the other components. The load errors
        // are in the record, and the warnings check below prints them.
        EXPECT_NE(item, nullptr) << name.toStdString();
        // Some warnings appear only when an item is laid out and drawn, so a frame is rendered
        // before the record is read.
        harness.Grab();
        const QStringList warnings = harness.TakeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << name.toStdString() << ":\n"
                                        << warnings.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(Components, GalleryRendersInBothVariantsWithoutWarnings)
{
    QmlHarness harness; // starts in the default theme
    AppThemes::Apply(2);
    QQuickItem* root = harness.Load(QString::fromUtf8(Gallery));
    ASSERT_NE(root, nullptr) << harness.TakeWarnings().join(QLatin1Char('\n')).toStdString();

    const QImage light = harness.Grab();
    ASSERT_FALSE(light.isNull());
    light.save(testsupport::ArtifactPath(QStringLiteral("theme/components-light.png")));
    // The gallery's content starts at 16, 16, so pixel 4, 4 shows the bare page colour.
    EXPECT_EQ(light.pixelColor(4, 4).rgb(), QColor(0xEEF1F6).rgb());

    // The same items, recoloured in place.
    AppThemes::Apply(0);
    const QImage dark = harness.Grab();
    dark.save(testsupport::ArtifactPath(QStringLiteral("theme/components-dark.png")));
    EXPECT_EQ(dark.pixelColor(4, 4).rgb(), QColor(0x070C16).rgb());

    // Pointer over and press every interactive sample, so that each state's resources resolve.
    for (QQuickItem* item : root->findChildren<QQuickItem*>(QStringLiteral("poke"))) {
        // Mouse events use window coordinates, so the item's centre is mapped to the scene. This
        // is done inside the loop because an earlier click can shift the layout, for instance by
        // folding a section.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(&harness.Window(), centre);
        // A frame after each event lets the hovered, pressed and released states be applied and
        // drawn one at a time; without it a state could pass before its colours are looked up.
        harness.Grab();
        QTest::mousePress(&harness.Window(), Qt::LeftButton, Qt::NoModifier, centre);
        harness.Grab();
        QTest::mouseRelease(&harness.Window(), Qt::LeftButton, Qt::NoModifier, centre);
        harness.Grab();
        // Gives a list opened by the click a chance to close, so that it does not cover the next
        // sample.
        QTest::keyClick(&harness.Window(), Qt::Key_Escape);
    }
    harness.Grab().save(testsupport::ArtifactPath(QStringLiteral("theme/components-dark-poked.png")));
    const QStringList warnings = harness.TakeWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    AppThemes::Apply(0);
}

// A name typed into the empty name box of the save dialog counts at once: Save is pressed
// without Enter and the dialog gives the typed file.
TEST(Components, TheSaveDialogTakesATypedNameWithoutEnter)
{
    // Destruction runs in reverse order, so this object and the folder outlive the harness and the
    // dialog in it.
    const testsupport::ForeignLeaksPause dialogs;
    const QTemporaryDir folder;
    QmlHarness harness;
    // Load creates the item first and puts it into the window afterwards, so parentWindow starts
    // as null and is set by its binding. The dialog must therefore be opened only after Load
    // returns.
    QQuickItem* root
        = harness.Load(QStringLiteral("import QtQuick\nimport Bridge\nItem { id: host; width: 800; height: 600\n"
                                      " SaveFileDialog { objectName: \"picker\"; acceptLabel: \"Save\";"
                                      " parentWindow: host.Window.window;"
                                      " currentFolder: \"%1\" } }\n")
                           .arg(QUrl::fromLocalFile(folder.path()).toString()));
    ASSERT_NE(root, nullptr);
    QObject* picker = root->findChild<QObject*>(QStringLiteral("picker"));
    ASSERT_NE(picker, nullptr);
    // The dialog's type is known only to QML here, so its signal and method are named by strings
    // and resolved at run time.
    QSignalSpy accepted(picker, SIGNAL(accepted()));
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "open"));
    QQuickItem* box = nullptr;
    // The name box may appear only some frames after opening, so each poll renders a frame and
    // searches again.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        harness.Grab();
        box = testsupport::WindowHarness::Find(harness.Window(), QStringLiteral("fileNameTextField"));
        return box != nullptr && box->isVisible();
    }));
    QQuickItem* save = nullptr;
    // A plain lambda cannot name itself, hence std::function for the recursion. It only walks down
    // the visual children, so the button has to lie somewhere under the item the search starts
    // from, the parent of the name box.
    const std::function<void(QQuickItem*)> findSave = [&](QQuickItem* item) {
        // The label is the acceptLabel given in the QML above. The class test matters because the
        // last match wins: a text item inside the button with the same word would be visited later
        // and replace it.
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == QStringLiteral("Save"))
            save = item;
        for (QQuickItem* child : item->childItems())
            findSave(child);
    };
    harness.Grab();
    findSave(box->parentItem());
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled()) << "nothing to save yet";

    // Key events sent to the window go to the item with the active focus.
    box->forceActiveFocus();
    for (const char c : {'t', 'y', 'p', 'e', 'd', '.', 't', 'x', 't'})
        QTest::keyClick(&harness.Window(), c);
    // Lets the typed text reach the button's enabled state before that is checked.
    harness.Grab();
    ASSERT_TRUE(save->isEnabled()) << "Save waits for Enter";
    testsupport::WindowHarness::Click(*save);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("visible").toBool(); }));
    EXPECT_EQ(accepted.count(), 1);
    // The result must join currentFolder and the typed name, so it ends in /typed.txt inside the
    // temporary folder.
    EXPECT_EQ(picker->property("selectedFile").toUrl().path(), folder.filePath(QStringLiteral("typed.txt")));
}
