#pragma once
// Which renderer Qt Quick draws the windows with. Its default, OpenGL, redraws the whole window
// for every frame; where OpenGL itself is rasterised on the CPU (Mesa's llvmpipe, as on
// machines without a GPU) that makes a cursor blink cost a full software frame. Qt Quick's own
// software renderer repaints only what changed, so start-up chooses it for such an OpenGL.

#include "vitrine/vitrine_export.h"

#include <QString>

namespace vitrine {

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that runs on the CPU.
VITRINE_EXPORT bool IsSoftwareRasterizer(const QString& renderer);

// Whether start-up may choose the renderer itself: not when the environment names one
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND), which Qt then follows.
VITRINE_EXPORT bool RendererLeftToStartUp();

// Whether the machine may have a GPU: a DRM device under deviceRoot/dri (card*, renderD*), as
// every Mesa hardware driver and virtual GPU uses, or NVIDIA's own (deviceRoot/nvidiactl).
// Without one OpenGL can only be a software rasteriser.
VITRINE_EXPORT bool MayHaveGpu(const QString& deviceRoot = QStringLiteral("/dev"));

// Chooses Qt Quick's software renderer when OpenGL is a software rasteriser, before the first
// window is made; needs the QGuiApplication. Returns whether it did. Without a GPU it chooses
// at once; with one it asks OpenGL, which takes an OpenGL context.
VITRINE_EXPORT bool ChooseSceneGraphRenderer();

} // namespace vitrine
