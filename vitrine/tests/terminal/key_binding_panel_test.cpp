// The keyboard help over the key-binding catalogue: every row and cap of the catalogue is
// drawn with its label, its own action and its width, the texts follow the language, the
// diagram shrinks into a narrow panel, and closing is asked of the owner.

#include "overlay_test_support.h"

#include "vitrine/terminal/key_binding_catalog.h"
#include "vitrine/terminal/terminal_panels.h"
#include "vitrine/toolkit/localization_service.h"

#include <QSignalSpy>

using namespace overlaytest;
using vitrine::KeyBindingCatalog;
using vitrine::KeyBindingEntry;
using vitrine::KeyBindingGroup;
using vitrine::LocalizationService;

namespace {

// Loads the panel once and compares what it draws with the catalogue, cap by cap, then switches
// the language, narrows the panel and presses close on that same instance. Cap and CapText find
// the drawn items by object names built from row and column, counted from 0 as in the catalogue's
// lists, so the names in the QML and the order of the catalogue must stay in step.
QQuickItem* Cap(QmlHarness& harness, int row, int column)
{
    return WindowHarness::Find(harness.Window(), QStringLiteral("keyCap%1_%2").arg(row).arg(column));
}

QString CapText(QQuickItem* cap, const char* part)
{
    // An action may rightly be empty, so a missing item returns a marker that cannot pass for an
    // empty text.
    QQuickItem* text = cap ? FindBelow(*cap, QString::fromLatin1(part)) : nullptr;
    return text ? TextOf(*text) : QStringLiteral("<missing>");
}

} // namespace

TEST(KeyBindingPanel, DrawsEveryRowAndCapOfTheCatalogue)
{
    QmlHarness harness;
    vitrine::KeyBindingHelpViewModel help;
    QQuickItem* panel = LoadOverlay(harness, "KeyBindingPanel", {{"viewModel", QVariant::fromValue(&help)}});
    ASSERT_NE(panel, nullptr);
    // The panel is known here only as a QQuickItem, so its closeRequested signal is connected by
    // name.
    QSignalSpy closes(panel, SIGNAL(closeRequested()));
    EXPECT_EQ(panel->property("title").toString(), Text("KeyHelpTitle"));

    const QList<KeyBindingGroup>& groups = KeyBindingCatalog::Groups();
    EXPECT_EQ(Require(harness, "keyBindingGroups").property("count").toInt(), groups.size());
    int caps = 0;
    for (int row = 0; row < groups.size(); ++row) {
        const KeyBindingGroup& group = groups[row];
        QQuickItem* groupItem = WindowHarness::Find(harness.Window(), QStringLiteral("keyBindingGroup%1").arg(row));
        ASSERT_NE(groupItem, nullptr) << row;
        // The title is taken as the first child of the group item, so it must stay first in the
        // QML. Untitled rows have the item too, but hidden.
        EXPECT_EQ(groupItem->childItems().first()->isVisible(), !group.TitleKey().isEmpty()) << "title of row " << row;
        EXPECT_EQ(TextOf(*groupItem->childItems().first()), group.Title()) << row;
        for (int column = 0; column < group.Keys().size(); ++column) {
            const KeyBindingEntry& entry = group.Keys()[column];
            QQuickItem* cap = Cap(harness, row, column);
            ASSERT_NE(cap, nullptr) << row << "/" << column;
            EXPECT_EQ(cap->width(), entry.PixelWidth()) << row << "/" << column;
            EXPECT_EQ(CapText(cap, "keyCapLabel"), entry.Label()) << row << "/" << column;
            EXPECT_EQ(CapText(cap, "keyCapAction"), entry.PlainAction()) << row << "/" << column;
            EXPECT_EQ(FindBelow(*cap, QStringLiteral("keyCapAction"))->isVisible(), entry.HasPlainAction())
                << row << "/" << column;
            ++caps;
        }
        // The loop would not notice surplus caps, so the position just past the last one must be
        // empty.
        EXPECT_EQ(Cap(harness, row, int(group.Keys().size())), nullptr) << "row " << row << " has no extra cap";
    }
    // With an empty catalogue the loops would pass without checking anything; the fixed total
    // rules that out.
    EXPECT_EQ(caps, 82);
    WindowHarness::Screenshot(harness.Window(), QStringLiteral("views/key-binding-panel.png"));

    // Texts computed by the catalogue follow the language in place.
    QQuickItem* enter = Cap(harness, 3, 12);
    ASSERT_NE(enter, nullptr);
    LocalizationService::Instance()->SetLanguage(1);
    EXPECT_EQ(CapText(enter, "keyCapLabel"), groups[3].Keys()[12].Label());
    // Catalogue and panel would also agree if neither had switched, so a fixed word is compared
    // too.
    EXPECT_EQ(CapText(enter, "keyCapLabel"), QStringLiteral("Intro"));
    EXPECT_EQ(TextOf(*WindowHarness::Find(harness.Window(), QStringLiteral("keyBindingGroup6"))->childItems().first()),
        groups[6].Title());
    WindowHarness::Screenshot(harness.Window(), QStringLiteral("views/key-binding-panel-es.png"));
    LocalizationService::Instance()->SetLanguage(0);
    EXPECT_EQ(CapText(enter, "keyCapLabel"), QStringLiteral("Enter"));

    // A narrow panel shrinks the diagram rather than cutting its right side off.
    QQuickItem& diagram = Require(harness, "keyBindingDiagram");
    // Establishes full size first, so that the smaller scale below can be put down to the width.
    EXPECT_DOUBLE_EQ(diagram.scale(), 1.0);
    panel->setWidth(480);
    harness.Grab();
    EXPECT_LT(diagram.scale(), 1.0);
    // Scaling does not change implicitWidth, so the drawn width is the product: 600 at a scale of
    // 0.8 takes 480. The half pixel allows for rounding.
    EXPECT_LE(diagram.implicitWidth() * diagram.scale(), diagram.parentItem()->width() + 0.5);
    WindowHarness::Screenshot(harness.Window(), QStringLiteral("views/key-binding-panel-narrow.png"));

    Press(Require(harness, "keyBindingClose"));
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}
