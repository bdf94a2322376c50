#pragma once
// The theme resources every view reads: a map of resource key -> colour that QML binds as
// Theme.res.SomeKey, so writing a key recolours every bound item at once. It resolves keys as
// the views expect: the application resources written by AppThemes::Apply first, then the
// brand brushes of the current theme variant, then the default brand brushes. It starts with
// theme 0's resources and the Default variant.

#include "vitrine/vitrine_export.h"
#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlPropertyMap>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vitrine {

enum class ThemeResourceKind { Brush, Color };

struct VITRINE_EXPORT ThemeResource {
    QString key;
    QColor color;
    ThemeResourceKind kind = ThemeResourceKind::Brush;

    bool operator==(const ThemeResource&) const = default;
};

class VITRINE_EXPORT Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlPropertyMap* res READ Resources CONSTANT)
    Q_PROPERTY(vitrine::Theme::Variant variant READ CurrentVariant NOTIFY variantChanged)
    Q_PROPERTY(bool dark READ IsDark NOTIFY variantChanged)
    Q_PROPERTY(QString fontFamily READ FontFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ MonoFamily CONSTANT)

public:
    // The requested theme variant; Default until a theme is applied.
    enum class Variant { Default, Light, Dark };
    Q_ENUM(Variant)

    // The process-wide instance, owned by the application object.
    static Theme& Instance();
    // QML singleton factory: every engine shares the instance, which stays owned by C++.
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QQmlPropertyMap* Resources() const { return m_resolved; }
    Variant CurrentVariant() const { return m_variant; }
    bool IsDark() const { return m_variant == Variant::Dark; }
    QString FontFamily() const;
    // FontFamily without making the theme: Inter where it is installed, else the system's.
    static QString PreferredFontFamily();
    QString MonoFamily() const;

    // Writes application resources, replacing earlier values under the same keys.
    void SetApplicationResources(const QList<ThemeResource>& resources);
    void SetVariant(Variant variant);

    // The resolved colour of a key, or an invalid colour. Not a binding: QML binds Theme.res.
    Q_INVOKABLE QColor color(const QString& key) const;
    // For controls that paint themselves: the key's colour, or the fallback where none resolves.
    QColor ColorOr(const char* key, const QColor& fallback) const;

    // The brand brushes of one variant's dictionary (the dark one holds no ink brush).
    static QList<ThemeResource> BrandBrushes(Variant variant);

signals:
    void variantChanged();
    void resourcesChanged();

private:
    explicit Theme(QObject* parent);
    void Resolve();

    QQmlPropertyMap* m_resolved;
    QHash<QString, QColor> m_application;
    Variant m_variant = Variant::Default;
};

} // namespace vitrine
