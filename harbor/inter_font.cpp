/*
 * Appends the bundled Inter faces to a builder one by one and then names Inter as its default
 * family, so font files already on the builder keep their place ahead.
 */
#include "harbor/inter_font.h"

namespace harbor {

QStringList InterFontFiles()
{
    return {
        QStringLiteral(":/harbor/fonts/Inter-Regular.otf"),
        QStringLiteral(":/harbor/fonts/Inter-Italic.otf"),
        QStringLiteral(":/harbor/fonts/Inter-SemiBold.otf"),
        QStringLiteral(":/harbor/fonts/Inter-Bold.otf"),
    };
}

vitrine::AppBuilder WithInterFont(vitrine::AppBuilder builder)
{
    for (const QString& file : InterFontFiles())
        builder = builder.WithFontFile(file);
    return builder.WithDefaultFontFamily(QString::fromLatin1(InterFamily));
}

} // namespace harbor
