#include "vitrine/toolkit/link_launcher.h"

#include "platform/async.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJSEngine>
#include <QPointer>

namespace vitrine {

LinkLauncher* LinkLauncher::Instance()
{
    // Parented to the application so it goes with it; a later application gets a new one.
    static QPointer<LinkLauncher> instance;
    if (instance.isNull()) {
        instance = new LinkLauncher();
        instance->setParent(QCoreApplication::instance());
    }
    return instance;
}

LinkLauncher* LinkLauncher::create(QQmlEngine*, QJSEngine*)
{
    LinkLauncher* launcher = Instance();
    QJSEngine::setObjectOwnership(launcher, QJSEngine::CppOwnership);
    return launcher;
}

QUrl LinkLauncher::ToAbsoluteAddress(const QString& text)
{
    const QUrl address(text.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.scheme().isEmpty())
        return {};
    return address;
}

bool LinkLauncher::Open(const QString& text)
{
    const QUrl address = ToAbsoluteAddress(text);
    if (address.isEmpty())
        return false;
    bool opened = false;
    try {
        opened = m_handler ? m_handler(address) : QDesktopServices::openUrl(address);
    } catch (...) {
        // Called from QML and click handlers: a failing handler is reported, never thrown.
        platform::ReportUnhandledException(QStringLiteral("link launcher"), std::current_exception());
    }
    if (opened)
        Q_EMIT this->opened(address);
    return opened;
}

LinkLauncher::Handler LinkLauncher::SetHandler(Handler handler)
{
    return std::exchange(m_handler, std::move(handler));
}

} // namespace vitrine
