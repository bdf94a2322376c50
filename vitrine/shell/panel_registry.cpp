/*
 * Keeps the panel descriptors and turns them into places, menu items, view models and tracked
 * windows. Descriptors and shell entries are added first, then Complete builds the places and
 * menus from them. Window view models are made once and kept here, while those of a tab are handed
 * to the caller and reached again through the owner's callback. Opening checks the descriptor's
 * conditions and then records the id in m_open, whose signal the places pass on. Before view
 * models go, StopAsync closes the windows over them and awaits each panel's stop function.
 */
#include "vitrine/shell/panel_registry.h"

#include "ledger/data_connection.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/data_access/data_access_panel.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/toolkit/command.h"

#include <QPointer>

#include <algorithm>

namespace vitrine {

// The registry is the parent, so it owns the place and outlives the reference kept here.
PanelPlace::PanelPlace(PanelRegistry& registry, const PanelDescriptor& panel, const PanelView& view, bool isCard)
    : QObject(&registry)
    , m_registry(registry)
    , m_id(panel.id)
    , m_view(view)
    , m_isCard(isCard)
{
    connect(&registry, &PanelRegistry::openPanelsChanged, this, &PanelPlace::isShownChanged);
    // Only a tab's panel gets another view model when the selected tab changes; a window's panel
    // keeps the same one.
    if (panel.scope == PanelScope::SessionTab)
        connect(&registry, &PanelHost::currentTerminalChanged, this, &PanelPlace::viewModelChanged);
}

bool PanelPlace::IsShown() const
{
    return m_isCard || m_registry.IsOpen(m_id);
}

QObject* PanelPlace::ViewModel() const
{
    return m_registry.CurrentPart(m_id);
}

void PanelPlace::close()
{
    m_registry.SetOpen(m_id, false);
}

PanelMenuItem::PanelMenuItem(
    PanelMenuEntry entry, QObject* command, QString windowPanel, QString request, QObject* parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_command(command)
    , m_windowPanel(std::move(windowPanel))
    , m_request(std::move(request))
{
}

PanelRegistry::PanelRegistry(std::shared_ptr<SettingsService> settings, std::shared_ptr<keel::ProfileStore> profiles,
    std::shared_ptr<ledger::DataAccessGuard> guard, std::shared_ptr<ledger::DataConnection> connection, Owner owner,
    QObject* parent)
    : PanelHost(parent)
    , m_settings(std::move(settings))
    , m_profiles(std::move(profiles))
    , m_guard(std::move(guard))
    , m_connection(std::move(connection))
    , m_owner(std::move(owner))
{
    // Checks the member because the parameter has already been moved from.
    platform::ThrowIfNull(m_connection, "connection");
}

DataAccessViewModel* PanelRegistry::DataAccess()
{
    return WindowPart<DataAccessViewModel>(QString::fromLatin1(DataAccessPanelId));
}

PanelRegistry::~PanelRegistry() = default;

void PanelRegistry::Register(PanelDescriptor panel)
{
    // The id is the key for lookups, view models, commands and the open list, so a second panel
    // with the same id is refused.
    if (Find(panel.id) != nullptr)
        throw platform::InvalidOperationError(QStringLiteral("panel %1 is registered twice").arg(panel.id));
    m_panels.push_back(std::move(panel));
}

void PanelRegistry::AddShellEntry(PanelMenuEntry entry, QObject* command, const QString& request)
{
    m_shellEntries.append(new PanelMenuItem(std::move(entry), command, QString(), request, this));
}

// Call once, after the registrations: entries added later do not reach the menus, and a second
// call would append the places and items again.
void PanelRegistry::Complete()
{
    QList<PanelMenuItem*> entries = m_shellEntries;
    for (const PanelDescriptor& panel : m_panels) {
        if (!panel.isOffered())
            continue;
        // Window view models are made now, in registration order. Those of tabs wait for
        // CreateTabParts.
        if (panel.scope == PanelScope::Window && panel.create)
            WindowPart(panel.id);
        if (panel.view.IsSet())
            m_places.append(new PanelPlace(*this, panel, panel.view, false));
        for (const PanelView& card : panel.cards)
            m_places.append(new PanelPlace(*this, panel, card, true));
        for (const PanelMenuEntry& entry : panel.menuEntries) {
            // An entry that opens a window carries the panel's id and no command; the others carry
            // a command that opens the panel with the entry's parameter.
            QObject* command = entry.opensWindow ? nullptr : OpenCommand(panel.id, entry.parameter);
            entries.append(
                new PanelMenuItem(entry, command, entry.opensWindow ? panel.id : QString(), QString(), this));
        }
    }
    // Lowest layer first; the stable sort keeps registration order within a layer.
    std::stable_sort(m_places.begin(), m_places.end(), [](QObject* a, QObject* b) {
        return static_cast<PanelPlace*>(a)->Layer() < static_cast<PanelPlace*>(b)->Layer();
    });
    // Shell entries were put in the list first, so at an equal order they stand before the panels'
    // entries.
    std::stable_sort(entries.begin(), entries.end(),
        [](const PanelMenuItem* a, const PanelMenuItem* b) { return a->Entry().order < b->Entry().order; });
    for (PanelMenuItem* item : entries) {
        QList<QObject*>& menu = m_menus[static_cast<int>(item->Entry().menu)];
        const auto* above = menu.isEmpty() ? nullptr : static_cast<PanelMenuItem*>(menu.back());
        // The hundreds of the order number form the groups: 110 and 190 share group 1, and 210
        // starts group 2. The first item of a menu has nothing above it and starts none.
        item->m_startsGroup = above != nullptr && above->Entry().order / 100 != item->Entry().order / 100;
        menu.append(item);
    }
}

const PanelDescriptor* PanelRegistry::Find(const QString& id) const
{
    const auto found = std::find_if(m_panels.begin(), m_panels.end(), [&](const auto& p) { return p.id == id; });
    return found != m_panels.end() ? &*found : nullptr;
}

void PanelRegistry::SelectedTabChanged()
{
    Q_EMIT currentTerminalChanged();
}

QObject* PanelRegistry::CurrentPart(const QString& id)
{
    const PanelDescriptor* panel = Find(id);
    if (panel == nullptr)
        return nullptr;
    return panel->scope == PanelScope::Window ? WindowPart(id) : m_owner.currentTabPart(id);
}

// The map is not kept here. The caller holds it and passes it to StopAsync when the parts are to
// go.
QHash<QString, QObject*> PanelRegistry::CreateTabParts(TerminalSessionViewModel* terminal, QObject* tab)
{
    QHash<QString, QObject*> parts;
    for (const PanelDescriptor& panel : m_panels) {
        if (panel.scope == PanelScope::SessionTab && panel.create && panel.isOffered())
            parts.insert(panel.id, panel.create(*this, terminal, tab));
    }
    return parts;
}

// The parts are taken by value, so the map stays alive across the awaits.
QCoro::Task<void> PanelRegistry::StopAsync(QHash<QString, QObject*> parts)
{
    // The registry may be destroyed while a stop function is awaited, so the loop below tests this
    // before it touches m_panels again.
    QPointer<PanelRegistry> self(this);
    // A window over a part that is about to go must not outlive it.
    const QList<OpenWindow> windows = m_windows;
    for (const OpenWindow& open : windows) {
        if (open.window && open.viewModel && parts.value(open.id) == open.viewModel)
            open.window->close();
    }
    for (size_t i = 0; self && i < m_panels.size(); ++i) {
        // Guarded, so a part deleted while earlier ones were stopping is skipped. The parts stop
        // one after another, in registration order.
        QPointer<QObject> part = parts.value(m_panels[i].id);
        if (part && m_panels[i].stop)
            co_await m_panels[i].stop(part);
    }
}

QCoro::Task<void> PanelRegistry::StopWindowPartsAsync()
{
    co_await StopAsync(m_windowParts);
}

QStringList PanelRegistry::OpenPanels() const
{
    QStringList topmostFirst = m_open;
    const auto layer = [this](const QString& id) { return Find(id) ? Find(id)->view.layer : 0; };
    // A panel on layer 30 comes before one on layer 10, whichever opened first; on the same layer
    // the one opened earlier comes first.
    std::stable_sort(topmostFirst.begin(), topmostFirst.end(),
        [&](const QString& a, const QString& b) { return layer(a) > layer(b); });
    return topmostFirst;
}

// The action counts only the first time a key is seen; later calls get the command already made.
// The key must therefore name everything the action depends on.
Command* PanelRegistry::CachedCommand(const QString& key, std::function<void()> action)
{
    Command*& made = m_commands[key];
    if (made == nullptr)
        made = new Command([action = std::move(action)](const QVariant&) { action(); }, {}, this);
    return made;
}

Command* PanelRegistry::OpenCommand(const QString& id, const QVariant& parameter)
{
    // The parameter enters the key as its string, so different parameters for one panel need
    // different string forms.
    return CachedCommand(
        QStringLiteral("open:%1:%2").arg(id, parameter.toString()), [this, id, parameter] { Open(id, parameter); });
}

Command* PanelRegistry::CloseCommand(const QString& id)
{
    return CachedCommand(QStringLiteral("close:") + id, [this, id] { SetOpen(id, false); });
}

QUrl PanelRegistry::WindowSource(const QString& id) const
{
    const PanelDescriptor* panel = Find(id);
    return panel != nullptr ? panel->window : QUrl();
}

bool PanelRegistry::IsWindowModal(const QString& id) const
{
    const PanelDescriptor* panel = Find(id);
    return panel != nullptr && panel->windowModal;
}

QObject* PanelRegistry::MakeWindowModel(const QString& id)
{
    const PanelDescriptor* panel = Find(id);
    if (panel == nullptr || panel->window.isEmpty() || !panel->isOffered())
        return nullptr;
    // A descriptor with its own windowModel function supplies the model itself; otherwise the
    // window shares the panel's current view model.
    return panel->windowModel ? panel->windowModel(*this) : CurrentPart(id);
}

// Matches the panel and the view model together, so the same panel may have a window for each of
// several tabs.
QWindow* PanelRegistry::OpenWindowOf(const QString& id, QObject* viewModel) const
{
    for (const OpenWindow& open : m_windows) {
        if (open.id == id && open.viewModel == viewModel && open.window && open.window->isVisible())
            return open.window;
    }
    return nullptr;
}

void PanelRegistry::TrackWindow(const QString& id, QObject* viewModel, QWindow* window)
{
    const PanelDescriptor* panel = Find(id);
    if (panel == nullptr || window == nullptr || viewModel == nullptr)
        return;
    m_windows.append({id, viewModel, window});
    // The view model may be gone before its window is hidden, in which case windowClosed is not
    // called.
    QPointer<QObject> model(viewModel);
    // A window of ours is hidden only by closing it.
    connect(window, &QWindow::visibleChanged, this, [this, id, model, window](bool visible) {
        if (visible)
            return;
        // The entry goes before windowClosed runs, so OpenWindowOf no longer finds the window from
        // there. Entries whose window was destroyed are dropped along with it.
        m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                            [window](const OpenWindow& open) { return open.window == window || !open.window; }),
            m_windows.end());
        const PanelDescriptor* closed = Find(id);
        if (model && closed != nullptr && closed->windowClosed)
            closed->windowClosed(model);
    });
    // Not awaited: TrackWindow may return while the preparation is still running.
    if (panel->windowShown)
        platform::FireAndForget(panel->windowShown(viewModel), QStringLiteral("preparing the window of ") + id);
}

QObject* PanelRegistry::WindowPart(const QString& id)
{
    if (QObject* made = m_windowParts.value(id))
        return made;
    const PanelDescriptor* panel = Find(id);
    if (panel == nullptr || panel->scope != PanelScope::Window || !panel->create)
        return nullptr;
    // The part is stored only after create returns. One create function may ask for another window
    // part, but two that ask for each other would never end.
    QObject* part = panel->create(*this, nullptr, this);
    m_windowParts.insert(id, part);
    return part;
}

bool PanelRegistry::Open(const QString& id, const QVariant& parameter)
{
    const PanelDescriptor* panel = Find(id);
    // A panel this build does not offer, or whose view model the tab lacks, never opens.
    if (panel == nullptr || !panel->isOffered() || !panel->view.IsSet())
        return false;
    QObject* model = CurrentPart(id);
    // A panel without a create function has no view model and may still open; its open function
    // then receives null.
    if (panel->create && model == nullptr)
        return false;
    // Runs before the panel is marked open and can refuse by returning false. It also runs when
    // the panel is already open, so a new parameter still reaches it.
    if (panel->open && !panel->open(*this, model, parameter))
        return false;
    SetOpen(id, true);
    return true;
}

void PanelRegistry::SetOpen(const QString& id, bool open)
{
    // Repeating the current state emits nothing, and an unknown id cannot be opened.
    if (open == m_open.contains(id) || (open && Find(id) == nullptr))
        return;
    if (open)
        m_open.append(id);
    else
        m_open.removeAll(id);
    Q_EMIT openPanelsChanged();
}

} // namespace vitrine
