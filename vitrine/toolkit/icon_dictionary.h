#pragma once
// The icons of the user interface: fixed vector drawings looked up by key. An icon is one to
// five filled paths painted in order over a 24 x 24 box, in fixed colours that do not follow
// the colour theme. Entries are deferred: an icon is built the first time its key is looked
// up and then shared by every view.

#include "vitrine/vitrine_export.h"
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QStringList>

#include <memory>
#include <mutex>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace vitrine {

struct VITRINE_EXPORT IconLayer {
    QRgb fill;        // opaque
    const char* path; // SVG path data in the 24 x 24 box; "F1 " first fills non-zero, else even-odd
};

class VITRINE_EXPORT IconImage {
public:
    static constexpr int DesignSize = 24;

    IconImage(QString key, QList<IconLayer> layers);
    ~IconImage();
    IconImage(const IconImage&) = delete;
    IconImage& operator=(const IconImage&) = delete;

    const QString& Key() const { return m_key; }
    const QList<IconLayer>& Layers() const { return m_layers; }
    // The icon as a standalone SVG document.
    const QByteArray& SvgDocument() const { return m_svg; }

    // Paints the icon scaled uniformly into the largest square centred in bounds. Safe from
    // any thread.
    void Paint(QPainter& painter, const QRectF& bounds) const;
    // A transparent image of that size with the icon painted into it.
    QImage Render(const QSize& size) const;

private:
    QString m_key;
    QList<IconLayer> m_layers;
    QByteArray m_svg;
    mutable std::mutex m_lock;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

class VITRINE_EXPORT IconDictionary {
public:
    IconDictionary();
    ~IconDictionary();
    IconDictionary(const IconDictionary&) = delete;
    IconDictionary& operator=(const IconDictionary&) = delete;

    // All keys, in catalogue order.
    const QStringList& Keys() const { return m_keys; }
    bool Contains(const QString& key) const { return m_entries.contains(key); }
    // The shared image of the key, built on first look-up; null for an unknown key.
    std::shared_ptr<const IconImage> Lookup(const QString& key);
    bool IsBuilt(const QString& key) const;

    // The dictionary every view of the application uses.
    static IconDictionary& Application();

private:
    struct Entry {
        qsizetype firstLayer = 0;
        qsizetype layerCount = 0;
        std::shared_ptr<const IconImage> built;
    };

    QStringList m_keys;
    QHash<QString, Entry> m_entries;
    mutable std::mutex m_lock;
};

class VITRINE_EXPORT StyleDocuments {
public:
    StyleDocuments() = delete;
    // A new dictionary holding every icon as a deferred entry.
    static std::unique_ptr<IconDictionary> BuildIconDictionary();
};

namespace icons {
// The catalogue: consecutive rows with one key form one icon, in painting order.
struct CatalogRow {
    const char* key;
    QRgb fill;
    const char* path;
};
const CatalogRow* CatalogBegin();
const CatalogRow* CatalogEnd();
} // namespace icons

} // namespace vitrine
