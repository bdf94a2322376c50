#include "keel/ftp/transfer_progress.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace keel {
namespace {

// The application object on its own thread; elsewhere one object per thread, gone with it.
QObject* ContextOfThisThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && application->thread() == QThread::currentThread())
        return application;
    thread_local std::unique_ptr<QObject> context = std::make_unique<QObject>();
    return context.get();
}

} // namespace

ProgressRelay::ProgressRelay(TransferProgress receiver)
    : m_receiver(std::move(receiver))
    , m_context(ContextOfThisThread())
{
}

void ProgressRelay::Report(const platform::LocalizedMessage& message) const
{
    if (!m_receiver)
        return;
    QMetaObject::invokeMethod(
        m_context, [receiver = m_receiver, message] { receiver(message); }, Qt::QueuedConnection);
}

} // namespace keel
