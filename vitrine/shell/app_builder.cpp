/*
 * Registers a host's font files with Qt's font database and makes the chosen family the
 * application's font.
 */
#include "vitrine/shell/app_builder.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartUp, "vitrine.startup")

namespace vitrine {

QList<int> AppBuilder::ApplyFonts() const
{
    QList<int> ids;
    for (const QString& file : m_fontFiles) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            qCWarning(lcStartUp).noquote() << "Font file could not be loaded:" << file;
        else
            ids.append(id);
    }
    if (!m_defaultFontFamily.isEmpty()) {
        // Starts from the current font, so that its size and weight stay and only the family
        // changes.
        QFont font = QGuiApplication::font();
        font.setFamilies({m_defaultFontFamily});
        QGuiApplication::setFont(font);
    }
    return ids;
}

} // namespace vitrine
