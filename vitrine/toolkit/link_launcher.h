#pragma once
// Where every link of the interface goes: the main view's help and update links and the
// About window's buttons call LinkLauncher.open(address) (QML) or Instance()->Open (C++).
// An address is opened only when the text forms an absolute address; the system's launcher
// (QDesktopServices) opens it, unless a handler has been set in its place, as tests do to
// see which address would have been opened:
//
//   const auto previous = LinkLauncher::Instance()->SetHandler([&](const QUrl& url) {
//       opened << url; return true; });
//   ...
//   LinkLauncher::Instance()->SetHandler(previous);
//
// The launch is not awaited; a failure the platform reports later is not seen here.

#include "vitrine/vitrine_export.h"
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace vitrine {

class VITRINE_EXPORT LinkLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Opens the address; false when it could not.
    using Handler = std::function<bool(const QUrl& address)>;

    // The process-wide instance, owned by C++; every engine shares it.
    static LinkLauncher* Instance();
    static LinkLauncher* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The absolute address the text forms (surrounding white space ignored), else an empty URL.
    static QUrl ToAbsoluteAddress(const QString& text);

    // Hands the address to the handler. False without launching anything when the text forms
    // no absolute address; false too when the handler could not open it.
    bool Open(const QString& text);
    // Replaces the handler and returns the one before; an empty handler restores the system's
    // launcher (the previous value is then empty too when the system's was in place).
    Handler SetHandler(Handler handler);

    Q_INVOKABLE bool open(const QString& address) { return Open(address); }

Q_SIGNALS:
    // After a handler has accepted the address.
    void opened(const QUrl& address);

private:
    LinkLauncher() = default;

    Handler m_handler;
};

} // namespace vitrine
