/*
 * Indexes a catalogue of icon layers by key and turns an entry into a drawable image on demand.
 * The dictionary constructor records only where each key's rows lie; Lookup copies those layers,
 * builds an IconImage and keeps it for later callers. IconImage assembles an SVG document once and
 * paints it through a single renderer. One lock guards the built images and another, in each
 * image, guards its renderer.
 */
#include "vitrine/toolkit/icon_dictionary.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

namespace vitrine {

IconImage::IconImage(QString key, QList<IconLayer> layers)
    : m_key(std::move(key))
    , m_layers(std::move(layers))
{
    const QByteArray size = QByteArray::number(DesignSize);
    m_svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + size + ' ' + size + "\" width=\"" + size
        + "\" height=\"" + size + "\">";
    for (const IconLayer& layer : m_layers) {
        // Path markup may name its fill rule first: F0 even-odd (the default), F1 non-zero.
        QByteArray path(layer.path);
        QByteArray rule = "evenodd";
        if (path.startsWith("F1 ")) {
            rule = "nonzero";
            // The prefix is not valid SVG path data, so it is cut off once the rule has been read
            // from it.
            path.remove(0, 3);
        } else if (path.startsWith("F0 ")) {
            path.remove(0, 3);
        }
        m_svg += "<path fill=\"" + QColor(layer.fill).name(QColor::HexRgb).toLatin1() + "\" fill-rule=\"" + rule
            + "\" d=\"" + path + "\"/>";
    }
    m_svg += "</svg>";
    m_renderer = std::make_unique<QSvgRenderer>(m_svg);
    m_renderer->setAspectRatioMode(Qt::KeepAspectRatio);
}

// Defined here because destroying the renderer needs the complete QSvgRenderer type, which the
// header only declares.
IconImage::~IconImage() = default;

void IconImage::Paint(QPainter& painter, const QRectF& bounds) const
{
    const qreal side = std::min(bounds.width(), bounds.height());
    if (side <= 0)
        return;
    // Bounds of 40 x 24 at the origin give a side of 24 and a square starting at x = 20 - 12 = 8,
    // y = 0.
    const QRectF square(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    {
        // Threads share this renderer through the shared image, so they take turns; the painter
        // belongs to the caller and needs no lock here.
        const std::lock_guard guard(m_lock);
        m_renderer->render(&painter, square);
    }
    painter.restore();
}

QImage IconImage::Render(const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

IconDictionary::IconDictionary()
{
    // Index the catalogue without touching any path data.
    const icons::CatalogRow* begin = icons::CatalogBegin();
    const icons::CatalogRow* end = icons::CatalogEnd();
    // The inner loop does the advancing. Rows with keys A, A, B give A first layer 0 and count 2,
    // then B first layer 2 and count 1.
    for (const icons::CatalogRow* row = begin; row != end;) {
        const QString key = QString::fromLatin1(row->key);
        Entry entry;
        entry.firstLayer = row - begin;
        while (row != end && qstrcmp(row->key, begin[entry.firstLayer].key) == 0) {
            ++entry.layerCount;
            ++row;
        }
        // A key's rows must be adjacent: a second run of the same key would replace the first
        // entry and list the key twice.
        Q_ASSERT(!m_entries.contains(key));
        m_keys.append(key);
        m_entries.insert(key, entry);
    }
}

IconDictionary::~IconDictionary() = default;

std::shared_ptr<const IconImage> IconDictionary::Lookup(const QString& key)
{
    QList<IconLayer> layers;
    {
        const std::lock_guard guard(m_lock);
        const auto it = m_entries.constFind(key);
        if (it == m_entries.cend())
            return nullptr;
        if (it->built)
            return it->built;
        const icons::CatalogRow* rows = icons::CatalogBegin() + it->firstLayer;
        for (qsizetype i = 0; i < it->layerCount; ++i)
            layers.append({rows[i].fill, rows[i].path});
    }
    // Built outside the lock, so that a thread building icons ahead never holds up one that
    // needs an icon now; where two build the same icon, the first one kept is everyone's.
    auto image = std::make_shared<const IconImage>(key, std::move(layers));
    const std::lock_guard guard(m_lock);
    // The key was found above and entries are not removed after construction, so this finds the
    // existing entry instead of inserting one.
    Entry& entry = m_entries[key];
    // Another thread may have finished first; its image is then returned and the one built here is
    // dropped, so callers share one instance.
    if (!entry.built)
        entry.built = std::move(image);
    return entry.built;
}

bool IconDictionary::IsBuilt(const QString& key) const
{
    const std::lock_guard guard(m_lock);
    const auto it = m_entries.constFind(key);
    return it != m_entries.cend() && it->built != nullptr;
}

IconDictionary& IconDictionary::Application()
{
    // Released from its owner and never deleted, so the dictionary stays usable while other static
    // objects are destroyed at exit.
    static IconDictionary* const dictionary = StyleDocuments::BuildIconDictionary().release();
    return *dictionary;
}

std::unique_ptr<IconDictionary> StyleDocuments::BuildIconDictionary()
{
    return std::make_unique<IconDictionary>();
}

} // namespace vitrine
