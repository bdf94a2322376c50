/*
 * Captures Qt messages and QML load errors in one process-wide list while test QML lives in a
 * shown window. The constructor empties the list and hooks Qt's message handler; loading adds
 * items to the window, grabbing renders them, and taking the warnings drains the list. Since the
 * list and the saved handler are globals, only one harness may exist at a time.
 */
#include "qml_harness.h"

#include "vitrine/shell/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlError>

namespace testsupport {
namespace {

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
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

} // namespace

QmlHarness::QmlHarness()
{
    {
        QMutexLocker locker(&recordLock);
        recorded.clear();
    }
    // Hooked before the engine exists, so messages from registering the module and showing the
    // window are recorded too.
    previousHandler = qInstallMessageHandler(Record);
    m_engine = std::make_unique<QQmlEngine>();
    vitrine::RegisterQmlModule(*m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(900, 700);
    m_window->show();
}

QmlHarness::~QmlHarness()
{
    // Load creates the items without a parent object, so the harness has to delete them, while the
    // window and engine are still alive.
    for (QQuickItem* item : m_items)
        delete item;
    // One more frame lets the scene graph release the nodes of the deleted items.
    m_window->grabWindow();
    m_window.reset();
    m_engine.reset();
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QQuickItem* QmlHarness::Load(const QString& qml)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/test/Subject.qml")));
    QObject* object = component.create();
    if (object == nullptr) {
        QMutexLocker locker(&recordLock);
        for (const QQmlError& error : component.errors())
            recorded << error.toString();
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        // Deleted before the lock is taken: a warning from the destructor would enter Record,
        // which takes the same non-recursive mutex.
        delete object;
        QMutexLocker locker(&recordLock);
        recorded << QStringLiteral("root object is not an item");
        return nullptr;
    }
    item->setParentItem(m_window->contentItem());
    m_items << item;
    return item;
}

QImage QmlHarness::Grab()
{
    QCoreApplication::processEvents();
    return m_window->grabWindow();
}

QStringList QmlHarness::TakeWarnings()
{
    // Delivers queued work first so that its warnings land in this batch. It must stay ahead of
    // the lock, which Record also takes.
    QCoreApplication::processEvents();
    QMutexLocker locker(&recordLock);
    QStringList out = recorded;
    recorded.clear();
    return out;
}

QString ArtifactPath(const QString& fileName)
{
    const QString folder = QStringLiteral(BRIDGE_BINARY_DIR "/test-artifacts/theme");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

} // namespace testsupport
