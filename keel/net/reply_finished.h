#pragma once
// Waits until a network reply has finished: at once when it already has, or is gone. What
// QCoro's own reply awaiter does, kept in this header so that no library of ours needs QCoro's
// network library, which the program would otherwise load (with QCoro's core) at every start.

#include <QCoroSignal>
#include <QCoroTask>
#include <QNetworkReply>
#include <QPointer>

namespace keel {

inline QCoro::Task<void> WaitForFinishedAsync(QNetworkReply* reply)
{
    const QPointer<QNetworkReply> alive(reply);
    if (alive.isNull() || alive->isFinished())
        co_return;
    co_await qCoro(alive.data(), &QNetworkReply::finished);
}

} // namespace keel
