#pragma once
// QML under test, offscreen: an engine with the Bridge module in the application's default
// theme that records every warning Qt or the engine reports, so a test can treat a warning as
// a failure; helpers to find, click and photograph items; and QmlHarness, which adds a window
// to load QML text into.

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace testsupport {

class WindowHarness {
public:
    WindowHarness();
    virtual ~WindowHarness();

    QQmlEngine& Engine() { return *m_engine; }

    // Everything reported since the last call, and clears the record.
    QStringList TakeWarnings();

    // Waits until the window is on screen and laid out.
    static bool Exposed(QQuickWindow& window);
    // The first item under the window's content (depth first) with this object name, or null.
    static QQuickItem* Find(QQuickWindow& window, const QString& objectName);
    // A left click in the middle of the item, then the events it caused.
    static void Click(QQuickItem& item);
    // Renders the window and keeps the picture at ArtifactPath(relativePath).
    static QImage Screenshot(QQuickWindow& window, const QString& relativePath);
    // Runs the deferred deletions (deleteLater) that are due.
    static void RunDeferredDeletes();

protected:
    void Record(const QString& message);

private:
    std::unique_ptr<QQmlEngine> m_engine;
};

class QmlHarness : public WindowHarness {
public:
    QmlHarness();
    ~QmlHarness() override;

    QQuickWindow& Window() { return *m_window; }
    // Builds the QML text into the window's content, its root's properties (the required ones
    // among them) set as it is made; null (with the errors recorded) on failure.
    QQuickItem* Load(const QString& qml, const QVariantMap& initialProperties = {});
    // Renders one frame and returns it.
    QImage Grab();

private:
    std::unique_ptr<QQuickWindow> m_window;
    QList<QQuickItem*> m_items;
};

// Where pictures kept from the tests go: the build tree's test-artifacts/ folder, with the
// relative path's folders made on the way ("theme/icons.png").
QString ArtifactPath(const QString& relativePath);

} // namespace testsupport
