// Which OpenGL renderers start-up takes for a software rasteriser, and so draws with Qt Quick's
// own software renderer: the names Mesa and Windows give theirs, against those of GPUs whose
// drivers are built with LLVM too; and which device files tell that there may be a GPU.

#include "vitrine/shell/scene_graph_choice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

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

// A GPU shows as a DRM node or NVIDIA's control device; other device files do not count.
TEST(SceneGraphChoice, AGpuIsADrmNodeOrNvidiasControlDevice)
{
    const struct {
        std::vector<const char*> files;
        bool gpu;
    } cases[] = {
        {{}, false},
        {{"dri/"}, false},
        {{"dri/by-path/", "null", "tty0"}, false},
        {{"dri/card0"}, true},
        {{"dri/renderD128"}, true},
        {{"nvidiactl"}, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const char* file : c.files) {
            const QString path = root.filePath(QString::fromLatin1(file));
            if (path.endsWith(u'/')) {
                ASSERT_TRUE(QDir().mkpath(path));
                continue;
            }
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(vitrine::MayHaveGpu(root.path()), c.gpu) << (c.files.empty() ? "" : c.files.front());
    }
}
