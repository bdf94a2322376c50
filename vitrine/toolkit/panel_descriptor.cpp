/*
 * Builds the values that describe a panel: its menu entries, views and identity. The modifiers of
 * a menu entry return changed copies, so calls can be chained inside an initializer list while the
 * original stays as it was.
 */
#include "vitrine/toolkit/panel_descriptor.h"

#include <utility>

namespace vitrine {

PanelHost::~PanelHost() = default;

PanelMenuEntry::PanelMenuEntry(
    QString name, QString text, QString icon, PanelMenu inMenu, int place, PanelEnabling when)
    : objectName(std::move(name))
    , textKey(std::move(text))
    , iconKey(std::move(icon))
    , menu(inMenu)
    , order(place)
    , enabling(when)
{
}

PanelMenuEntry PanelMenuEntry::WithParameter(const QVariant& value) const
{
    PanelMenuEntry entry = *this;
    entry.parameter = value;
    return entry;
}

PanelMenuEntry PanelMenuEntry::OpeningWindow() const
{
    PanelMenuEntry entry = *this;
    entry.opensWindow = true;
    return entry;
}

PanelMenuEntry PanelMenuEntry::WithShortcut(const QString& keys) const
{
    PanelMenuEntry entry = *this;
    entry.shortcut = keys;
    return entry;
}

PanelView::PanelView(const QString& file, const char* name, int viewLayer)
    : source(PanelViewUrl(file))
    , objectName(QString::fromLatin1(name))
    , layer(viewLayer)
{
}

PanelDescriptor::PanelDescriptor(QString panelId, PanelScope panelScope)
    : id(std::move(panelId))
    , scope(panelScope)
{
}

QUrl PanelViewUrl(const QString& file)
{
    // The path is appended as it is, so it must be relative without a leading slash. An empty one
    // still gives a non-empty URL, and PanelView::IsSet() would then be true.
    return QUrl(QStringLiteral("qrc:/qt/qml/Bridge/views/") + file);
}

} // namespace vitrine
