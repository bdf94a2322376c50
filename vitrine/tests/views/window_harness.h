#pragma once
// Opens windows of the Bridge module offscreen, in the application's default theme, and records every warning Qt or the
// QML engine reports meanwhile, so that a test can treat a warning as a failure; finds items by object name and clicks
// them as a user would.

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

class WindowHarness {
public:
    WindowHarness();
    ~WindowHarness();

    QQmlEngine& Engine() { return *m_engine; }

    // Everything reported since the last call, and clears the record.
    QStringList TakeWarnings();

    // Waits until the window is on screen and laid out.
    static bool Exposed(QQuickWindow& window);
    // The first item under the window's content (depth first) with this object name, or null.
    static QQuickItem* Find(QQuickWindow& window, const QString& objectName);
    // A left click in the middle of the item, then the events it caused.
    static void Click(QQuickItem& item);
    // Renders the window and keeps the picture under the build tree's test-artifacts/views/.
    static QImage Screenshot(QQuickWindow& window, const QString& fileName);
    // Runs the deferred deletions (deleteLater) that are due.
    static void RunDeferredDeletes();

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

} // namespace testsupport
