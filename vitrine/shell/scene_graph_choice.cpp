#include "vitrine/shell/scene_graph_choice.h"

#include <QDir>
#include <QFileInfo>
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

bool MayHaveGpu(const QString& deviceRoot)
{
    const QDir root(deviceRoot);
    if (QFileInfo::exists(root.filePath(QStringLiteral("nvidiactl"))))
        return true;
    return !QDir(root.filePath(QStringLiteral("dri")))
                .entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files)
                .isEmpty();
}

bool ChooseSceneGraphRenderer()
{
    if (!RendererLeftToStartUp())
        return false;
#ifdef Q_OS_LINUX
    // Loading an OpenGL driver to read its name took longer than the rest of start-up to the
    // first frame, and without a GPU the answer is known.
    if (!MayHaveGpu()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }
#endif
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
