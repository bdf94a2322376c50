#pragma once
// Loads QML of the Bridge module into an offscreen window and records every warning the
// engine or Qt reports meanwhile, so a test can treat warnings as failures.

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& Engine() { return *m_engine; }
    QQuickWindow& Window() { return *m_window; }

    // Builds the QML text into the window's content; null (with the errors recorded) on failure.
    QQuickItem* Load(const QString& qml);
    // Renders one frame and returns it.
    QImage Grab();
    // Everything reported since the last call, and clears the record.
    QStringList TakeWarnings();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QList<QQuickItem*> m_items;
};

// The folder of pictures kept from the tests in the build tree.
QString ArtifactPath(const QString& fileName);

} // namespace testsupport
