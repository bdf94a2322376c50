#include "vitrine/shell/scene_graph_choice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>

namespace vitrine {

bool IsSoftwareRasterizer(const QString& renderer)
{
    // Mesa's llvmpipe, softpipe, the old swrast ("Software Rasterizer") and OpenSWR; the
    // OpenGL 1.1 of Windows without a driver ("GDI Generic").
    static const QStringList names{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"),
        QStringLiteral("software rasterizer"), QStringLiteral("swr"), QStringLiteral("gdi generic")};
    const QString lower = renderer.toLower();
    for (const QString& name : names) {
        if (lower.startsWith(name) || lower.contains(QLatin1Char(' ') + name))
            return true;
    }
    return false;
}

bool RendererLeftToStartUp()
{
    return qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

bool ChooseSceneGraphRenderer()
{
    if (!RendererLeftToStartUp())
        return false;
    // A short-lived context on an offscreen surface, only to read the renderer's name.
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name != nullptr ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    if (!IsSoftwareRasterizer(renderer))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

} // namespace vitrine
