/*
 * Runs a QML engine for view tests and collects what Qt and QML warn about while it lives, through
 * a message handler installed for the whole process. The record, its lock and the previous handler
 * are globals, so harnesses must not overlap: a second one would save Record as its own previous
 * handler, and Record would then call itself without end. The static helpers act on the window or
 * item they are given and need no engine of their own.
 */
#include "window_harness.h"

#include "vitrine/shell/application.h"
#include "vitrine/theme/app_themes.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QTest>

namespace testsupport {
namespace {

// Guards recorded, because Qt calls a message handler on whichever thread logs.
QMutex recordLock;
QStringList recorded;
QtMessageHandler previousHandler = nullptr;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The offscreen platform says this of every window it shows; it is not about our code.
    const bool platformNoise = message.contains(QStringLiteral("does not support propagateSizeHints"));
    if (type != QtDebugMsg && type != QtInfoMsg && !platformNoise) {
        QMutexLocker locker(&recordLock);
        recorded << message;
    }
    // The lock is already released here, so the previous handler runs without it.
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

QQuickItem* FindBelow(QQuickItem* item, const QString& objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindBelow(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

WindowHarness::WindowHarness()
{
    {
        QMutexLocker locker(&recordLock);
        recorded.clear();
    }
    previousHandler = qInstallMessageHandler(Record);
    m_engine = std::make_unique<QQmlEngine>();
    vitrine::RegisterQmlModule(*m_engine);
    // The application's default theme, so that pictures show what a user sees.
    vitrine::AppThemes::Apply(0);
}

WindowHarness::~WindowHarness()
{
    // Deferred deletions run while the engine still exists, and Record stays installed until the
    // engine has gone.
    RunDeferredDeletes();
    m_engine.reset();
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList WindowHarness::TakeWarnings()
{
    // Events run before the lock is taken: a warning raised by one of them enters Record, which
    // would deadlock on this non-recursive mutex.
    QCoreApplication::processEvents();
    QMutexLocker locker(&recordLock);
    QStringList out = recorded;
    recorded.clear();
    return out;
}

bool WindowHarness::Exposed(QQuickWindow& window)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.grabWindow(); // polishes and lays out every item
    return true;
}

QQuickItem* WindowHarness::Find(QQuickWindow& window, const QString& objectName)
{
    return FindBelow(window.contentItem(), objectName);
}

void WindowHarness::Click(QQuickItem& item)
{
    const QPoint centre = item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
    QTest::mouseClick(item.window(), Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
}

QImage WindowHarness::Screenshot(QQuickWindow& window, const QString& fileName)
{
    QCoreApplication::processEvents();
    const QImage image = window.grabWindow();
    const QString folder = QStringLiteral(BRIDGE_BINARY_DIR "/test-artifacts/views");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + fileName);
    return image;
}

void WindowHarness::RunDeferredDeletes()
{
    // processEvents alone can leave deleteLater requests pending, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace testsupport
