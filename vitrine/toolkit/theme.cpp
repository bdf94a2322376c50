/*
 * Builds one map of colours from three layers and publishes it to bound views. Resolve merges the
 * default brand brushes, those of the current variant and the application's colours, then writes
 * just the differences into the property map. Both SetApplicationResources and SetVariant change
 * their own state first and then call Resolve, so the map follows whichever came last. Application
 * colours are merged and never removed, so a key written once keeps overriding the brand brushes
 * across later variant switches.
 */
#include "vitrine/toolkit/theme.h"

#include "vitrine/toolkit/app_themes.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QJSEngine>
#include <QPointer>

namespace vitrine {
namespace {

// An opaque colour is built first because QColor ignores alpha bits in a QRgb; opacity runs from 0
// to 1, so 0.18 gives an alpha of about 46 out of 255.
QColor WithOpacity(QRgb rgb, qreal opacity)
{
    QColor color(rgb);
    color.setAlphaF(opacity);
    return color;
}

// Both dictionaries in BrandBrushes take their keys from these constants, so a variant's entry
// lands on the default's entry when Resolve layers them.
const QString BrandAccent = QStringLiteral("BrandAccentBrush");
const QString BrandAccentStrong = QStringLiteral("BrandAccentStrongBrush");
const QString BrandTint = QStringLiteral("BrandTintBrush");
const QString BrandWash = QStringLiteral("BrandWashBrush");
const QString BrandOnAccent = QStringLiteral("BrandOnAccentBrush");
const QString BrandAccentText = QStringLiteral("BrandAccentTextBrush");
const QString BrandLine = QStringLiteral("BrandLineBrush");
const QString BrandInk = QStringLiteral("BrandInkBrush");

} // namespace

Theme::Theme(QObject* parent)
    : QObject(parent)
    , m_resolved(new QQmlPropertyMap(this))
{
    // Theme 0's resources from the start, so no binding ever reads a missing key; the
    // variant stays Default until a theme is applied.
    for (const ThemeResource& resource : AppThemes::Resources(AppThemes::All()[0]))
        m_application.insert(resource.key, resource.color);
    Resolve();
}

Theme& Theme::Instance()
{
    // Parented to the application so it goes with it; a later application gets a new one.
    static QPointer<Theme> instance;
    // The QPointer turns null when the application deletes its child, which is what lets the next
    // call build a fresh theme instead of returning a dangling one.
    if (instance.isNull())
        instance = new Theme(QCoreApplication::instance());
    return *instance;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* theme = &Instance();
    // Without this the QML engine could take ownership and delete an object that C++ and other
    // engines still use.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QString Theme::FontFamily() const
{
    return PreferredFontFamily();
}

QString Theme::PreferredFontFamily()
{
    // Looked up once per process, so a font installed or a system font changed later is not
    // noticed; this fits the CONSTANT property that exposes it.
    static const QString family = [] {
        const QString preferred = QStringLiteral("Inter");
        if (QFontDatabase::families().contains(preferred))
            return preferred;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QString Theme::MonoFamily() const
{
    static const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

QList<ThemeResource> Theme::BrandBrushes(Variant variant)
{
    // The dark list leaves out BrandInk, so under Dark that key keeps the default layer's 0x040A12
    // unless the application overrides it.
    if (variant == Variant::Dark) {
        return {
            {BrandAccent, QColor(0x2FB3A2)},
            {BrandAccentStrong, QColor(0x46C7B6)},
            {BrandTint, WithOpacity(0x2FB3A2, 0.18)},
            {BrandWash, WithOpacity(0x2FB3A2, 0.08)},
            {BrandOnAccent, QColor(0x06231F)},
            {BrandAccentText, QColor(0x7FDCCF)},
            {BrandLine, QColor(0x4A5A66)},
        };
    }
    // The default and the light dictionaries are the same.
    return {
        {BrandAccent, QColor(0x0B7A6E)},
        {BrandAccentStrong, QColor(0x09665C)},
        {BrandTint, QColor(0xDCF1ED)},
        {BrandWash, QColor(0xF3FAF9)},
        {BrandOnAccent, QColor(0xFFFFFF)},
        {BrandAccentText, QColor(0x0B5F56)},
        {BrandLine, QColor(0xB9C3CC)},
        {BrandInk, QColor(0x040A12)},
    };
}

void Theme::SetApplicationResources(const QList<ThemeResource>& resources)
{
    for (const ThemeResource& resource : resources)
        m_application.insert(resource.key, resource.color);
    Resolve();
}

void Theme::SetVariant(Variant variant)
{
    if (m_variant == variant)
        return;
    m_variant = variant;
    // Colours are resolved before variantChanged goes out, so a handler that reads the map already
    // sees the new variant's values.
    Resolve();
    emit variantChanged();
}

QColor Theme::color(const QString& key) const
{
    // A missing key gives an invalid QVariant, which converts to an invalid QColor; ColorOr relies
    // on that to choose its fallback.
    return m_resolved->value(key).value<QColor>();
}

QColor Theme::ColorOr(const char* key, const QColor& fallback) const
{
    const QColor colour = color(QString::fromLatin1(key));
    return colour.isValid() ? colour : fallback;
}

void Theme::Resolve()
{
    // Later layers win: the default dictionary, the variant's own, the application's.
    QHash<QString, QColor> resolved;
    for (const ThemeResource& brush : BrandBrushes(Variant::Default))
        resolved.insert(brush.key, brush.color);
    if (m_variant != Variant::Default) {
        for (const ThemeResource& brush : BrandBrushes(m_variant))
            resolved.insert(brush.key, brush.color);
    }
    for (auto it = m_application.cbegin(); it != m_application.cend(); ++it)
        resolved.insert(it.key(), it.value());

    // Inserted at once: each key inserted alone rebuilds the map's meta-object, which made the
    // first theme cost milliseconds at start.
    QVariantHash changes;
    for (auto it = resolved.cbegin(); it != resolved.cend(); ++it) {
        const QVariant value = QVariant::fromValue(it.value());
        // A key not yet in the map reads as an invalid QVariant, which differs from any colour, so
        // new keys count as changes too.
        if (m_resolved->value(it.key()) != value)
            changes.insert(it.key(), value);
    }
    // Going from Default to Light changes no colour, since both use the same dictionary:
    // resourcesChanged stays silent while SetVariant still emits variantChanged.
    if (changes.isEmpty())
        return;
    m_resolved->insert(changes);
    emit resourcesChanged();
}

} // namespace vitrine
