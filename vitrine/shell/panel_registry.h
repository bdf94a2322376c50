#pragma once
// The registry of panels the shell keeps: the descriptors the features registered (one line
// each in shell/panel_catalog.cpp), the view models of the panels that live once per window,
// the one list of open panels, and what the main view builds from them: a place over the
// terminal for each view and card (one Loader each) and the entries of the Session and Tools
// menus. It is the PanelHost that the features' factories and rules meet; what only the root
// view model knows (the selected tab, connecting, the language) it asks its owner through
// Owner. Per-tab view models live in their tab (CreateTabParts).
//
//   Repeater { model: root.panels.places
//              delegate: Loader { required property PanelPlace modelData; z: modelData.layer ... } }

#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <type_traits>
#include <vector>

// For the registry's owner, whose m_panels is the registry and whose openPanelsChanged follows
// its list: a panel's open flag (isStemOpen, with its own change signal), and its open and close
// commands (openStemCommand, closeStemCommand), with their getters and IsStemOpen's setter
// SetIsStemOpen and the plain OpenStem.
#define BRIDGE_PANEL_FLAG(Stem, id)                                                                                    \
    Q_PROPERTY(bool is##Stem##Open READ Is##Stem##Open NOTIFY is##Stem##OpenChanged)                                   \
public:                                                                                                                \
    bool Is##Stem##Open() const                                                                                        \
    {                                                                                                                  \
        return m_panels->IsOpen(QString::fromLatin1(id));                                                              \
    }                                                                                                                  \
    void SetIs##Stem##Open(bool open)                                                                                  \
    {                                                                                                                  \
        m_panels->SetOpen(QString::fromLatin1(id), open);                                                              \
    }                                                                                                                  \
Q_SIGNALS:                                                                                                             \
    void is##Stem##OpenChanged();                                                                                      \
                                                                                                                       \
private:                                                                                                               \
    ::vitrine::PanelFlagRelay m_is##Stem##OpenRelay{this, &std::remove_pointer_t<decltype(this)>::openPanelsChanged,   \
        [this] { return Is##Stem##Open(); }, [this] { Q_EMIT is##Stem##OpenChanged(); }};
#define BRIDGE_PANEL_CLOSE(Stem, id)                                                                                   \
    BRIDGE_FORWARD_CONSTANT(vitrine::Command*, close##Stem##Command, Close##Stem##Command,                             \
        m_panels->CloseCommand(QString::fromLatin1(id)))
#define BRIDGE_PANEL(Stem, id)                                                                                         \
    BRIDGE_PANEL_FLAG(Stem, id)                                                                                        \
    BRIDGE_PANEL_CLOSE(Stem, id)                                                                                       \
    BRIDGE_FORWARD_CONSTANT(                                                                                           \
        vitrine::Command*, open##Stem##Command, Open##Stem##Command, m_panels->OpenCommand(QString::fromLatin1(id)))   \
public:                                                                                                                \
    void Open##Stem()                                                                                                  \
    {                                                                                                                  \
        m_panels->Open(QString::fromLatin1(id));                                                                       \
    }                                                                                                                  \
                                                                                                                       \
private:

namespace vitrine {

class Command;
class PanelRegistry;

// One open flag's own change signal: on each change of its owner's list of open panels it reads
// the flag again and tells when its value moved.
class PanelFlagRelay {
public:
    template <typename Owner>
    PanelFlagRelay(Owner* owner, void (Owner::*listChanged)(), std::function<bool()> read, std::function<void()> moved)
        : m_read(std::move(read))
        , m_moved(std::move(moved))
    {
        m_connection = QObject::connect(owner, listChanged, owner, [this] { Follow(); });
    }
    ~PanelFlagRelay() { QObject::disconnect(m_connection); }
    PanelFlagRelay(const PanelFlagRelay&) = delete;
    PanelFlagRelay& operator=(const PanelFlagRelay&) = delete;

private:
    void Follow()
    {
        const bool now = m_read();
        if (now == m_last)
            return;
        m_last = now;
        m_moved();
    }

    std::function<bool()> m_read;
    std::function<void()> m_moved;
    QMetaObject::Connection m_connection;
    bool m_last = false;
};

// One view over the terminal: a panel's (shown while it is open) or one of its cards (shown as
// it decides itself), on the panel's view model of the window or of the selected tab.
class VITRINE_EXPORT PanelPlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel registry.")
    Q_PROPERTY(QUrl source READ Source CONSTANT FINAL)
    Q_PROPERTY(QString name READ Name CONSTANT FINAL)
    Q_PROPERTY(int layer READ Layer CONSTANT FINAL)
    Q_PROPERTY(bool isShown READ IsShown NOTIFY isShownChanged FINAL)
    Q_PROPERTY(QObject* viewModel READ ViewModel NOTIFY viewModelChanged FINAL)

public:
    PanelPlace(PanelRegistry& registry, const PanelDescriptor& panel, const PanelView& view, bool isCard);
    const QUrl& Source() const { return m_view.source; }
    const QString& Name() const { return m_view.objectName; }
    int Layer() const { return m_view.layer; }
    bool IsShown() const;
    QObject* ViewModel() const;
    bool IsCard() const { return m_isCard; }
    // The panel's close request (its close button).
    Q_INVOKABLE void close();

Q_SIGNALS:
    void isShownChanged();
    void viewModelChanged();

private:
    PanelRegistry& m_registry;
    QString m_id;
    PanelView m_view;
    bool m_isCard;
};

// One entry of the Session or Tools menu: it runs its command (a panel's opening, or the
// shell's own), opens its panel's window, or asks the page for a request of its own.
class VITRINE_EXPORT PanelMenuItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel registry.")
    Q_PROPERTY(QString name READ Name CONSTANT FINAL)
    Q_PROPERTY(QString textKey READ TextKey CONSTANT FINAL)
    Q_PROPERTY(QString iconKey READ IconKey CONSTANT FINAL)
    Q_PROPERTY(QString shortcut READ Shortcut CONSTANT FINAL)
    // PanelEnabling: 0 always, 1 while connected, 2 while the screen has a command line.
    Q_PROPERTY(int enabling READ Enabling CONSTANT FINAL)
    // A line stands before it.
    Q_PROPERTY(bool startsGroup READ StartsGroup CONSTANT FINAL)
    Q_PROPERTY(QObject* command READ Command CONSTANT FINAL)
    Q_PROPERTY(QString windowPanel READ WindowPanel CONSTANT FINAL)
    Q_PROPERTY(QString request READ Request CONSTANT FINAL)

public:
    PanelMenuItem(PanelMenuEntry entry, QObject* command, QString windowPanel, QString request, QObject* parent);
    const PanelMenuEntry& Entry() const { return m_entry; }
    const QString& Name() const { return m_entry.objectName; }
    const QString& TextKey() const { return m_entry.textKey; }
    const QString& IconKey() const { return m_entry.iconKey; }
    const QString& Shortcut() const { return m_entry.shortcut; }
    int Enabling() const { return static_cast<int>(m_entry.enabling); }
    bool StartsGroup() const { return m_startsGroup; }
    QObject* Command() const { return m_command; }
    const QString& WindowPanel() const { return m_windowPanel; }
    const QString& Request() const { return m_request; }

private:
    friend class PanelRegistry;
    PanelMenuEntry m_entry;
    QObject* m_command;
    QString m_windowPanel;
    QString m_request;
    bool m_startsGroup = false;
};

class VITRINE_EXPORT PanelRegistry : public vitrine::PanelHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")
    Q_PROPERTY(QList<QObject*> places READ Places CONSTANT FINAL)
    Q_PROPERTY(QList<QObject*> sessionMenu READ SessionMenu CONSTANT FINAL)
    Q_PROPERTY(QList<QObject*> toolsMenu READ ToolsMenu CONSTANT FINAL)
    // The open panels' ids, the topmost first.
    Q_PROPERTY(QStringList openPanels READ OpenPanels NOTIFY openPanelsChanged FINAL)

public:
    // What the owner (the root view model) knows: the selected tab's terminal and its view model
    // of a per-tab panel, its connect of the selected tab and its language switch.
    struct Owner {
        std::function<TerminalSessionViewModel*()> currentTerminal;
        std::function<QObject*(const QString& id)> currentTabPart;
        std::function<QCoro::Task<void>()> connect;
        std::function<void(qint32 language)> selectLanguage;
    };

    // The connection is the application's one, made on the guard.
    PanelRegistry(std::shared_ptr<SettingsService> settings, std::shared_ptr<keel::ProfileStore> profiles,
        std::shared_ptr<ledger::DataAccessGuard> guard, std::shared_ptr<ledger::DataConnection> connection, Owner owner,
        QObject* parent);
    ~PanelRegistry() override;

    // Registration, before Complete: the features' descriptors (an id twice is an
    // InvalidOperationError), and the shell's own entries (a command of the root, or a request
    // the page carries out).
    void Register(PanelDescriptor panel);
    void AddShellEntry(PanelMenuEntry entry, QObject* command, const QString& request = QString());
    // Makes the window's view models in registration order, the places and the menus.
    void Complete();
    // Another tab was selected: the places of per-tab panels show its view models.
    void SelectedTabChanged();

    const PanelDescriptor* Find(const QString& id) const;
    // The tab's view models of the panels that live per tab, each the tab's child.
    QHash<QString, QObject*> CreateTabParts(TerminalSessionViewModel* terminal, QObject* tab);
    // The panels' stops, in registration order: of a tab's parts, or of the window's. The
    // parts' open windows close first.
    QCoro::Task<void> StopAsync(QHash<QString, QObject*> parts);
    QCoro::Task<void> StopWindowPartsAsync();

    QList<QObject*> Places() const { return m_places; }
    QList<QObject*> SessionMenu() const { return m_menus[0]; }
    QList<QObject*> ToolsMenu() const { return m_menus[1]; }
    QStringList OpenPanels() const;
    bool IsAnyOpen() const { return !m_open.isEmpty(); }

    // Commands made on first use: the opening (through the rule, with the parameter) and the
    // closing of a panel. For an id no feature registered they do nothing.
    vitrine::Command* OpenCommand(const QString& id, const QVariant& parameter = QVariant());
    vitrine::Command* CloseCommand(const QString& id);

    // The separate window of a panel: its view, whether it is modal, and its view model (one
    // of its own, or the panel's).
    QUrl WindowSource(const QString& id) const;
    bool IsWindowModal(const QString& id) const;
    QObject* MakeWindowModel(const QString& id);
    // The panel's window that lives once per view model and is open over this one, or null.
    QWindow* OpenWindowOf(const QString& id, QObject* viewModel) const;
    // A window just shown over the view model: kept while it is open (for OpenWindowOf and
    // for closing it with its tab), its preparation started, its closing told to the panel.
    void TrackWindow(const QString& id, QObject* viewModel, QWindow* window);
    // The panel's view model of the window or of the selected tab.
    QObject* CurrentPart(const QString& id);

    const std::shared_ptr<SettingsService>& Settings() const override { return m_settings; }
    const std::shared_ptr<keel::ProfileStore>& Profiles() const override { return m_profiles; }
    std::shared_ptr<ledger::DataAccessGuard> DataAccessGuard() const override { return m_guard; }
    const std::shared_ptr<ledger::DataConnection>& DataConnection() const override { return m_connection; }
    vitrine::DataAccessViewModel* DataAccess() override;
    vitrine::AiSettingsViewModel* AiSettings() override;
    QObject* WindowPart(const QString& id) override;
    using PanelHost::WindowPart;
    TerminalSessionViewModel* CurrentTerminal() const override { return m_owner.currentTerminal(); }
    bool Open(const QString& id, const QVariant& parameter = QVariant()) override;
    void SetOpen(const QString& id, bool open) override;
    bool IsOpen(const QString& id) const override { return m_open.contains(id); }
    QCoro::Task<void> ConnectAsync() override { return m_owner.connect(); }
    void SelectLanguage(qint32 language) override { m_owner.selectLanguage(language); }

Q_SIGNALS:
    void openPanelsChanged();

private:
    vitrine::Command* CachedCommand(const QString& key, std::function<void()> action);

    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<keel::ProfileStore> m_profiles;
    std::shared_ptr<ledger::DataAccessGuard> m_guard;
    std::shared_ptr<ledger::DataConnection> m_connection;
    Owner m_owner;
    std::vector<PanelDescriptor> m_panels;
    QHash<QString, QObject*> m_windowParts;
    QList<QObject*> m_places;
    QList<QObject*> m_menus[2];
    QList<PanelMenuItem*> m_shellEntries;
    QStringList m_open;
    QHash<QString, vitrine::Command*> m_commands;
    struct OpenWindow {
        QString id;
        QPointer<QObject> viewModel;
        QPointer<QWindow> window;
    };
    QList<OpenWindow> m_windows;
};

} // namespace vitrine
