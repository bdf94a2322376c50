/*
 * Turns Qt messages into data a test can check, and drives a window offscreen. The WindowHarness
 * constructor puts a message handler in front of the current one; it appends warnings and worse to
 * one process-wide list, which TakeWarnings empties. QmlHarness adds a window, and items loaded
 * from QML text are hung into it and deleted before it. Because the list and the saved handler are
 * shared by the whole process, harnesses have to live one after another, not overlap.
 */
#include "qml_harness.h"

#include "vitrine/shell/application.h"
#include "vitrine/toolkit/app_themes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlError>
#include <QTest>

namespace testsupport {
namespace {

// Guards `recorded`, since Qt calls a message handler on whichever thread reports.
QMutex recordLock;
QStringList recorded;
QtMessageHandler previousHandler = nullptr;

void RecordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The offscreen platform says the first of every window it shows; Qt's animation timer says
    // the second when a stop it posted arrives after its driver stopped, which a loaded machine
    // can make happen. Neither is about our code.
    const bool platformNoise = message.contains(QStringLiteral("does not support propagateSizeHints"))
        || message.contains(QStringLiteral("QUnifiedTimer::stopAnimationDriver: driver is not running"));
    if (type != QtDebugMsg && type != QtInfoMsg && !platformNoise) {
        QMutexLocker locker(&recordLock);
        recorded << message;
    }
    // Noise is kept out of the record only; the earlier handler still gets every message.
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
        // The block frees the lock before the engine is made: a warning from there reaches
        // RecordMessage, which takes this non-recursive mutex itself.
        QMutexLocker locker(&recordLock);
        recorded.clear();
    }
    previousHandler = qInstallMessageHandler(RecordMessage);
    m_engine = std::make_unique<QQmlEngine>();
    vitrine::RegisterQmlModule(*m_engine);
    // The application's default theme, so that pictures show what a user sees.
    vitrine::AppThemes::Apply(0);
}

WindowHarness::~WindowHarness()
{
    RunDeferredDeletes();
    // The engine goes while the handler is still installed, so what its teardown reports passes
    // through RecordMessage too.
    m_engine.reset();
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

void WindowHarness::Record(const QString& message)
{
    QMutexLocker locker(&recordLock);
    recorded << message;
}

QStringList WindowHarness::TakeWarnings()
{
    // Runs before the lock is taken, as a handled event may warn and RecordMessage would then wait
    // on this thread's own lock.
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
    // In scene coordinates: an unscaled 100 by 40 item at (10, 20) is clicked at (60, 40).
    const QPoint centre = item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
    QTest::mouseClick(item.window(), Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
}

QImage WindowHarness::Screenshot(QQuickWindow& window, const QString& relativePath)
{
    QCoreApplication::processEvents();
    const QImage image = window.grabWindow();
    image.save(ArtifactPath(relativePath));
    return image;
}

void WindowHarness::RunDeferredDeletes()
{
    // Named explicitly because processEvents alone leaves a deleteLater pending when no event loop
    // is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QmlHarness::QmlHarness()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(900, 700);
    m_window->show();
}

QmlHarness::~QmlHarness()
{
    // The harness owns the loaded items, so a test must not delete one itself. They go here
    // because the base destructor, which runs later, destroys their engine.
    for (QQuickItem* item : m_items)
        delete item;
    // One more frame lets the scene graph release the nodes of the deleted items.
    m_window->grabWindow();
    m_window.reset();
}

QQuickItem* QmlHarness::Load(const QString& qml, const QVariantMap& initialProperties)
{
    QQmlComponent component(&Engine());
    // The URL only names the text in errors and resolves its relative imports; nothing is read
    // from it.
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/test/Subject.qml")));
    QObject* object = component.createWithInitialProperties(initialProperties);
    if (object == nullptr) {
        // Creation errors are returned, not printed, so they are recorded by hand for
        // TakeWarnings.
        for (const QQmlError& error : component.errors())
            Record(error.toString());
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        delete object;
        Record(QStringLiteral("root object is not an item"));
        return nullptr;
    }
    // Sets the visual parent, which makes the item show but does not own it; m_items keeps it for
    // deletion.
    item->setParentItem(m_window->contentItem());
    m_items << item;
    return item;
}

QImage QmlHarness::Grab()
{
    QCoreApplication::processEvents();
    return m_window->grabWindow();
}

QString ArtifactPath(const QString& relativePath)
{
    const QString path = QStringLiteral(BRIDGE_BINARY_DIR "/test-artifacts/") + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

} // namespace testsupport
