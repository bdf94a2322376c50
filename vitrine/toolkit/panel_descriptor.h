#pragma once
// What a feature tells the shell about its panel, once, in one descriptor: its id, its menu
// entries and where they go, whether it lives once per window or once per session tab, the
// factory of its view model, the view shown over the terminal (and the cards that go with
// it), the separate window it may also open in, and the rule that decides whether it opens.
// The shell's registry creates and shows panels from these alone; adding a panel is its own
// folders and one registration line in shell/panel_catalog.cpp.
//
//   PanelDescriptor HostExportPanel()
//   {
//       PanelDescriptor panel(QStringLiteral("hostExport"), PanelScope::SessionTab);
//       panel.create = [](PanelHost&, TerminalSessionViewModel* terminal, QObject* parent) {
//           return new HostExportViewModel(terminal, ..., parent); };
//       panel.view = PanelView(QStringLiteral("spool_export/HostExportPanel.qml"), "hostExportPanel", 40);
//       panel.menuEntries = {{"menuHostExport", TrKey("MenuHostExport"), "IconHostExport", PanelMenu::Session,
//                             220, PanelEnabling::WhileCommandLine}};
//       panel.open = [](PanelHost&, QObject* model, const QVariant&) {
//           static_cast<HostExportViewModel*>(model)->Open(); return true; };
//       return panel;
//   }

#include "vitrine/toolkit/panel_host.h"
#include "vitrine/toolkit/panel_ids.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace vitrine {

class TerminalSessionViewModel;

enum class PanelScope {
    Window,     // one view model for the window, made when the shell starts
    SessionTab, // one per session tab, made with the tab on its terminal
};

// The menus of the menu bar that take entries.
enum class PanelMenu { Session = 0, Tools = 1 };

// When an entry can be chosen.
enum class PanelEnabling { Always = 0, WhileConnected = 1, WhileCommandLine = 2 };

struct VITRINE_EXPORT PanelMenuEntry {
    PanelMenuEntry(QString name, QString text, QString icon, PanelMenu inMenu, int place,
        PanelEnabling when = PanelEnabling::Always);
    // The same entry with a parameter for the rule, opening the panel's window, or with a
    // keyboard shortcut.
    PanelMenuEntry WithParameter(const QVariant& value) const;
    PanelMenuEntry OpeningWindow() const;
    PanelMenuEntry WithShortcut(const QString& keys) const;

    QString objectName; // of the menu action ("menuHostExport"), for tests and tools
    QString textKey;
    QString iconKey;
    PanelMenu menu = PanelMenu::Tools;
    // Place in the menu, smaller first; a line stands before an entry whose hundred differs
    // from the one above it.
    int order = 0;
    PanelEnabling enabling = PanelEnabling::Always;
    // Handed to the opening rule (the file transfer's direction).
    QVariant parameter;
    // Opens the panel's separate window instead of the panel.
    bool opensWindow = false;
    QString shortcut;
};

// A view laid over the terminal: its QML file below views/, the object name it is found by,
// and its layer (a higher layer covers a lower one).
struct VITRINE_EXPORT PanelView {
    PanelView() = default;
    PanelView(const QString& file, const char* objectName, int layer);

    QUrl source;
    QString objectName;
    int layer = 0;
    bool IsSet() const { return !source.isEmpty(); }
};

struct VITRINE_EXPORT PanelDescriptor {
    using Factory = std::function<QObject*(PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent)>;
    using OpeningRule = std::function<bool(PanelHost& host, QObject* viewModel, const QVariant& parameter)>;
    using Stop = std::function<QCoro::Task<void>(QObject* viewModel)>;

    PanelDescriptor(QString panelId, PanelScope panelScope);

    QString id;
    PanelScope scope;
    // Whether this build or platform offers the panel at all; without, its entries are
    // absent and it never opens. Asked at every opening.
    std::function<bool()> isOffered = [] { return true; };
    QList<PanelMenuEntry> menuEntries;
    // The view model, owned by the parent; the terminal is the tab's (null for Window scope).
    Factory create;
    // Shown while the panel is open.
    PanelView view;
    // Shown over the terminal as they decide themselves (a notice of the panel's own), on the
    // same view model.
    QList<PanelView> cards;
    // Decides at each request whether the panel shows, and may prepare its view model first;
    // without one it always shows.
    OpeningRule open;
    // The separate window, modal or not; its view model is the panel's unless windowModel
    // makes one for each window (the window then owns it).
    QUrl window;
    bool windowModal = false;
    std::function<QObject*(PanelHost& host)> windowModel;
    // One window for each view model: a second request brings the open one to the front.
    bool windowSingle = false;
    // Awaited once the window shows (work the window waits for), and run once it has closed.
    Stop windowShown;
    std::function<void(QObject* viewModel)> windowClosed;
    // Awaited before the view model's terminal goes (work that drives it).
    Stop stop;
};

// The URL of a QML file below vitrine/views/ ("analysis/FileAnalysisPanel.qml").
VITRINE_EXPORT QUrl PanelViewUrl(const QString& file);

} // namespace vitrine
