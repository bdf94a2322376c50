/*
 * Checks the icon dictionary from its data up to the screen. The first tests look icons up
 * directly and examine the key list, the layers, the build on first look-up and the sharing of one
 * image between threads. The later ones render: first each icon and each single layer into a
 * QImage, then the whole set in a QML sheet, where every key is shown once through the Icon item
 * and once through an image source. Each test that looks icons up directly builds its own
 * dictionary, so what one has built cannot affect another.
 */
#include "qml_harness.h"

#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/icon_dictionary.h"

#include <QSet>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace vitrine;

namespace {

// Counts the pixels with an alpha above 128, so the faint edge pixels of antialiasing do not count
// as paint. The colour is ignored: a white layer counts as much as a black one.
int PaintedPixels(const QImage& image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128)
                ++painted;
        }
    }
    return painted;
}

// Walks the visual tree depth first through childItems, which is where a Repeater places its
// delegates. The start item itself is not compared, matches are searched for further matches, and
// out is appended to without being cleared.
void CollectByName(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            out << child;
        CollectByName(child, name, out);
    }
}

} // namespace

TEST(IconDictionary, HoldsNinetyIconsOfOneToFiveOpaqueLayers)
{
    auto dictionary = StyleDocuments::BuildIconDictionary();
    const QStringList& keys = dictionary->Keys();
    EXPECT_EQ(keys.size(), 90);
    // A set drops duplicates, so equal sizes mean that no key is listed twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const QString& key : keys) {
        EXPECT_GE(key.size(), 8) << key.toStdString();
        EXPECT_LE(key.size(), 22) << key.toStdString();
        const auto icon = dictionary->Lookup(key);
        // A fatal check, because the lines below dereference the icon.
        ASSERT_TRUE(icon) << key.toStdString();
        EXPECT_GE(icon->Layers().size(), 1);
        EXPECT_LE(icon->Layers().size(), 5);
        for (const IconLayer& layer : icon->Layers())
            EXPECT_EQ(qAlpha(layer.fill), 255) << key.toStdString();
    }
}

TEST(IconDictionary, BuildsAnIconOnFirstLookUpAndSharesIt)
{
    auto dictionary = StyleDocuments::BuildIconDictionary();
    const QString copy = QStringLiteral("IconCopy");
    const QString paste = QStringLiteral("IconPaste");
    // IsBuilt has to be asked before the first Lookup, since the look-up itself does the building.
    EXPECT_FALSE(dictionary->IsBuilt(copy));
    const auto first = dictionary->Lookup(copy);
    const auto second = dictionary->Lookup(copy);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(dictionary->IsBuilt(copy));
    EXPECT_FALSE(dictionary->IsBuilt(paste));
    EXPECT_EQ(dictionary->Lookup(QStringLiteral("IconNoSuchThing")), nullptr);
    // A failed look-up must not leave an entry behind that counts as built.
    EXPECT_FALSE(dictionary->IsBuilt(QStringLiteral("IconNoSuchThing")));
}

// Icons built ahead on a worker while the window's thread looks the same ones up: each key
// gives every thread one image, and a look-up never waits for another thread's build.
TEST(IconDictionary, LookUpsFromSeveralThreadsShareOneImageForEachKey)
{
    auto dictionary = StyleDocuments::BuildIconDictionary();
    const QStringList keys = dictionary->Keys().mid(0, 20);
    constexpr int Threads = 4;
    // The outer vector gets its full size before any thread starts and each thread appends only to
    // its own inner vector, so the recording needs no lock.
    std::vector<std::vector<const IconImage*>> seen(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (const QString& key : keys)
                seen[t].push_back(dictionary->Lookup(key).get());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Runs after the joins, so the recorded pointers can be read freely. Comparing addresses, not
    // contents, is what proves that the threads shared one image.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const IconImage* kept = dictionary->Lookup(keys[i]).get();
        ASSERT_NE(kept, nullptr);
        for (int t = 0; t < Threads; ++t)
            EXPECT_EQ(seen[t][i], kept) << keys[i].toStdString() << " on thread " << t;
    }
}

TEST(IconDictionary, EveryLayerOfEveryIconPaintsSomething)
{
    // A path that Qt cannot parse paints nothing: each layer must show on its own.
    auto dictionary = StyleDocuments::BuildIconDictionary();
    for (const QString& key : dictionary->Keys()) {
        const auto icon = dictionary->Lookup(key);
        EXPECT_GT(PaintedPixels(icon->Render(QSize(48, 48))), 150) << key.toStdString();
        for (qsizetype i = 0; i < icon->Layers().size(); ++i) {
            // A one-layer image keeps a blank layer from hiding behind its neighbours. The larger
            // size and the low limit of 3 pixels leave room for very small details.
            const IconImage layer(key, {icon->Layers()[i]});
            EXPECT_GT(PaintedPixels(layer.Render(QSize(96, 96))), 3) << key.toStdString() << " layer " << i;
        }
    }
}

TEST(IconDictionary, EveryKeyShowsInQmlByItemAndByImageSource)
{
    AppThemes::Apply(0);
    testsupport::QmlHarness harness;
    // The images skip Qt's pixmap cache: entries it still holds at exit show up as leaks in
    // the sanitizer build.
    QQuickItem* sheet = harness.Load(QStringLiteral(R"(
        import QtQuick
        import Bridge
        Rectangle {
            width: 900; height: 700
            color: Theme.res.ThemePageBrush
            Grid {
                x: 10; y: 10
                columns: 15
                spacing: 10
                Repeater {
                    model: Icons.keys
                    Column {
                        required property string modelData
                        spacing: 4
                        Icon { key: parent.modelData; width: 48; height: 48 }
                        Image {
                            objectName: "byUrl"
                            source: Icons.source(parent.modelData)
                            sourceSize: Qt.size(16, 16)
                            cache: false
                        }
                    }
                }
            }
        })"));
    ASSERT_NE(sheet, nullptr) << harness.TakeWarnings().join(QLatin1Char('\n')).toStdString();
    // The whole set fits on the sheet: 15 columns of 48 with gaps of 10 take 860 of 900, and 6
    // rows of 68 (48 + 4 + 16) with their gaps take 458 of 700.
    const QImage picture = harness.Grab();
    picture.save(testsupport::ArtifactPath(QStringLiteral("theme/icons.png")));
    QList<QQuickItem*> images;
    CollectByName(sheet, QStringLiteral("byUrl"), images);
    EXPECT_EQ(images.size(), 90);
    for (const QQuickItem* image : images) {
        EXPECT_EQ(image->property("status").toInt(), 1) << image->property("source").toString().toStdString(); // Ready
        EXPECT_EQ(image->property("implicitWidth").toReal(), 16.0);
    }
    // Taken before the next load, so that the single warning expected below can only come from the
    // unknown key.
    const QStringList warnings = harness.TakeWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    // An unknown key is reported, not silently drawn blank.
    harness.Load(QStringLiteral("import QtQuick\nimport Bridge\nIcon { key: \"IconNoSuchThing\" }\n"));
    EXPECT_EQ(harness.TakeWarnings().size(), 1);
}
