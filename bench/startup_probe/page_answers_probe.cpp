// Loaded into the program by bench_startup (LD_PRELOAD), so that the program is timed as
// built: once the Qt application exists, it presses Alt+S in the main window every
// millisecond until the Session menu shows (the key goes through Qt's own input path, as a
// key of the window system does), and when the frame with the menu has been drawn it writes
// "page answers" to standard error. Each try is made only when the event loop runs, so the
// time it writes is when the page answers input.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

// Qt Gui's entry for synthetic keys, which Qt Test uses (it delivers the key as the window
// system's, shortcuts included).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
    const QString& text = QString(), bool autorepeat = false, ushort count = 1);

namespace {

constexpr int TryIntervalMs = 1;
constexpr const char* MenuName = "menuSession";

void PressAltS(QWindow* window)
{
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
}

void StartProbe()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(TryIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick == nullptr || !quick->isExposed())
                continue;
            QObject* menu = quick->contentItem()->findChild<QObject*>(QString::fromLatin1(MenuName));
            if (menu == nullptr)
                continue;
            PressAltS(quick);
            if (!menu->property("visible").toBool())
                return;
            timer->stop();
            QObject::connect(
                quick, &QQuickWindow::frameSwapped, quick,
                [] {
                    std::fprintf(stderr, "page answers\n");
                    std::fflush(stderr);
                },
                Qt::SingleShotConnection);
            quick->update();
            return;
        }
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
