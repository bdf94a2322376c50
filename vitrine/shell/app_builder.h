#pragma once
// What a platform host configures before the application object exists: font files to
// register and the default font family. A value; hosts extend it with With... copies, and
// start-up applies it once the Qt application object exists.

#include "vitrine/vitrine_export.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace vitrine {

class VITRINE_EXPORT AppBuilder {
public:
    AppBuilder() = default;

    // Font files (usually resource paths) registered at start-up, in this order.
    const QStringList& FontFiles() const { return m_fontFiles; }
    // The application's default font family; empty keeps the platform's.
    const QString& DefaultFontFamily() const { return m_defaultFontFamily; }

    // clang-format off
    AppBuilder WithFontFile(QString path) const { auto c = *this; c.m_fontFiles.append(std::move(path)); return c; }
    AppBuilder WithDefaultFontFamily(QString family) const { auto c = *this; c.m_defaultFontFamily = std::move(family); return c; }
    // clang-format on

    bool operator==(const AppBuilder&) const = default;

    // Registers the font files and sets the default family; needs the QGuiApplication. A
    // file that cannot be loaded is logged and skipped. Returns the ids of the fonts loaded.
    QList<int> ApplyFonts() const;

private:
    QStringList m_fontFiles;
    QString m_defaultFontFamily;
};

} // namespace vitrine
