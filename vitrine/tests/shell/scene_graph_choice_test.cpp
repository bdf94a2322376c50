// Which OpenGL renderers start-up takes for a software rasteriser, and so draws with Qt Quick's
// own software renderer: the names Mesa and Windows give theirs, against those of GPUs whose
// drivers are built with LLVM too.

#include "vitrine/shell/scene_graph_choice.h"

#include <gtest/gtest.h>

TEST(SceneGraphChoice, OnlySoftwareRasterisersAreTakenForOne)
{
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SWR (LLVM 15.0.6, 256 bits)", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"virgl (Mesa 22.3.6)", false},
        {"", false},
    };
    for (const auto& [renderer, software] : cases)
        EXPECT_EQ(vitrine::IsSoftwareRasterizer(QString::fromLatin1(renderer)), software) << renderer;
}
