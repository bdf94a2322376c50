#include "vitrine/shell/panel_registry.h"

#include "platform/errors.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/toolkit/command.h"

#include <QPointer>

#include <algorithm>

namespace vitrine {

PanelPlace::PanelPlace(
    MainViewModel& root, const PanelDescriptor& panel, const PanelView& view, bool isCard, QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_id(panel.id)
    , m_view(view)
    , m_isCard(isCard)
    , m_window(panel.scope == PanelScope::Window)
{
    auto* registry = qobject_cast<PanelRegistry*>(parent);
    connect(registry, &PanelRegistry::openPanelsChanged, this, &PanelPlace::isShownChanged);
    if (!m_window)
        connect(&root, &MainViewModel::selectedSessionChanged, this, &PanelPlace::viewModelChanged);
}

bool PanelPlace::IsShown() const
{
    return m_isCard || m_root.Panels()->IsOpen(m_id);
}

QObject* PanelPlace::ViewModel() const
{
    if (m_window)
        return m_root.Panels()->WindowPart(m_id);
    return m_root.SelectedSession() != nullptr ? m_root.SelectedSession()->Part(m_id) : nullptr;
}

void PanelPlace::close()
{
    m_root.Panels()->SetOpen(m_id, false);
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

PanelRegistry::PanelRegistry(MainViewModel& root, std::shared_ptr<SettingsService> settings,
    std::shared_ptr<keel::ProfileStore> profiles, QObject* parent)
    : PanelHost(parent)
    , m_root(root)
    , m_settings(std::move(settings))
    , m_profiles(std::move(profiles))
{
    connect(&root, &MainViewModel::selectedSessionChanged, this, &PanelHost::currentTerminalChanged);
}

PanelRegistry::~PanelRegistry() = default;

void PanelRegistry::Register(PanelDescriptor panel)
{
    if (Find(panel.id) != nullptr)
        throw platform::InvalidOperationError(QStringLiteral("panel %1 is registered twice").arg(panel.id));
    m_panels.push_back(std::move(panel));
}

void PanelRegistry::AddShellEntry(PanelMenuEntry entry, QObject* command, const QString& request)
{
    m_shellEntries.append(new PanelMenuItem(std::move(entry), command, QString(), request, this));
}

void PanelRegistry::Complete()
{
    QList<PanelMenuItem*> entries = m_shellEntries;
    for (const PanelDescriptor& panel : m_panels) {
        if (!panel.isOffered())
            continue;
        if (panel.scope == PanelScope::Window && panel.create)
            WindowPart(panel.id);
        if (panel.view.IsSet())
            m_places.append(new PanelPlace(m_root, panel, panel.view, false, this));
        for (const PanelView& card : panel.cards)
            m_places.append(new PanelPlace(m_root, panel, card, true, this));
        for (const PanelMenuEntry& entry : panel.menuEntries) {
            QObject* command = entry.opensWindow ? nullptr : OpenCommand(panel.id, entry.parameter);
            entries.append(
                new PanelMenuItem(entry, command, entry.opensWindow ? panel.id : QString(), QString(), this));
        }
    }
    std::stable_sort(m_places.begin(), m_places.end(), [](QObject* a, QObject* b) {
        return static_cast<PanelPlace*>(a)->Layer() < static_cast<PanelPlace*>(b)->Layer();
    });
    std::stable_sort(entries.begin(), entries.end(),
        [](const PanelMenuItem* a, const PanelMenuItem* b) { return a->Entry().order < b->Entry().order; });
    for (PanelMenuItem* item : entries) {
        QList<QObject*>& menu = m_menus[static_cast<int>(item->Entry().menu)];
        const auto* above = menu.isEmpty() ? nullptr : static_cast<PanelMenuItem*>(menu.back());
        item->m_startsGroup = above != nullptr && above->Entry().order / 100 != item->Entry().order / 100;
        menu.append(item);
    }
}

const PanelDescriptor* PanelRegistry::Find(const QString& id) const
{
    const auto found = std::find_if(m_panels.begin(), m_panels.end(), [&](const auto& p) { return p.id == id; });
    return found != m_panels.end() ? &*found : nullptr;
}

QObject* PanelRegistry::PartOf(const PanelDescriptor& panel, QObject* tabOrNull)
{
    if (panel.scope == PanelScope::Window)
        return WindowPart(panel.id);
    auto* tab = qobject_cast<SessionTab*>(tabOrNull);
    return tab != nullptr ? tab->Part(panel.id) : nullptr;
}

QHash<QString, QObject*> PanelRegistry::CreateTabParts(TerminalSessionViewModel* terminal, QObject* tab)
{
    QHash<QString, QObject*> parts;
    for (const PanelDescriptor& panel : m_panels) {
        if (panel.scope == PanelScope::SessionTab && panel.create && panel.isOffered())
            parts.insert(panel.id, panel.create(*this, terminal, tab));
    }
    return parts;
}

QCoro::Task<void> PanelRegistry::StopAsync(QHash<QString, QObject*> parts)
{
    QPointer<PanelRegistry> self(this);
    for (size_t i = 0; self && i < m_panels.size(); ++i) {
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
    std::stable_sort(topmostFirst.begin(), topmostFirst.end(),
        [&](const QString& a, const QString& b) { return layer(a) > layer(b); });
    return topmostFirst;
}

Command* PanelRegistry::OpenCommand(const QString& id, const QVariant& parameter)
{
    const QString key = QStringLiteral("open:%1:%2").arg(id, parameter.toString());
    if (Command* made = m_commands.value(key))
        return made;
    return m_commands[key] = new Command([this, id, parameter](const QVariant&) { Open(id, parameter); }, {}, this);
}

Command* PanelRegistry::CloseCommand(const QString& id)
{
    const QString key = QStringLiteral("close:") + id;
    if (Command* made = m_commands.value(key))
        return made;
    return m_commands[key] = new Command([this, id](const QVariant&) { SetOpen(id, false); }, {}, this);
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
    return panel->windowModel ? panel->windowModel(*this) : PartOf(*panel, m_root.SelectedSession());
}

std::shared_ptr<ledger::DataAccessGuard> PanelRegistry::DataAccessGuard() const
{
    return AppServices::DataAccessGuard();
}

QObject* PanelRegistry::WindowPart(const QString& id)
{
    if (QObject* made = m_windowParts.value(id))
        return made;
    const PanelDescriptor* panel = Find(id);
    if (panel == nullptr || panel->scope != PanelScope::Window || !panel->create)
        return nullptr;
    QObject* part = panel->create(*this, nullptr, &m_root);
    m_windowParts.insert(id, part);
    return part;
}

TerminalSessionViewModel* PanelRegistry::CurrentTerminal() const
{
    return m_root.CurrentTerminal();
}

bool PanelRegistry::Open(const QString& id, const QVariant& parameter)
{
    const PanelDescriptor* panel = Find(id);
    // A panel this build does not offer, or whose view model the tab lacks, never opens.
    if (panel == nullptr || !panel->isOffered() || !panel->view.IsSet())
        return false;
    QObject* model = PartOf(*panel, m_root.SelectedSession());
    if (panel->create && model == nullptr)
        return false;
    if (panel->open && !panel->open(*this, model, parameter))
        return false;
    SetOpen(id, true);
    return true;
}

void PanelRegistry::SetOpen(const QString& id, bool open)
{
    if (open == m_open.contains(id) || (open && Find(id) == nullptr))
        return;
    if (open)
        m_open.append(id);
    else
        m_open.removeAll(id);
    Q_EMIT openPanelsChanged();
}

QCoro::Task<void> PanelRegistry::ConnectAsync()
{
    return m_root.RequestConnectAsync();
}

void PanelRegistry::SelectLanguage(qint32 language)
{
    m_root.SelectLanguage(language);
}

} // namespace vitrine
