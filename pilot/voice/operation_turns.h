#pragma once
// Runs asynchronous operations of one object one after the other, in the order they were
// called: each takes a ticket, waits for its turn and passes it on when it ends, however it
// ends. Single-threaded: every call on the thread the object lives on.

#include "pilot/pilot_export.h"

#include <QHash>
#include <QObject>

#include <coroutine>
#include <utility>

namespace pilot {

class PILOT_EXPORT OperationTurns : public QObject {
    Q_OBJECT
public:
    // Held for as long as an operation has its turn; passes the turn on when destroyed.
    class Turn {
    public:
        explicit Turn(OperationTurns* turns)
            : m_turns(turns)
        {
        }
        Turn(Turn&& other) noexcept
            : m_turns(std::exchange(other.m_turns, nullptr))
        {
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn()
        {
            if (m_turns)
                m_turns->Pass();
        }

    private:
        OperationTurns* m_turns;
    };

    // co_await gives the Turn once every operation with an earlier ticket has passed it on.
    class Awaiter {
    public:
        Awaiter(OperationTurns* turns, quint64 ticket)
            : m_turns(turns)
            , m_ticket(ticket)
        {
        }
        bool await_ready() const noexcept { return m_turns->m_serving == m_ticket; }
        void await_suspend(std::coroutine_handle<> waiting) { m_turns->m_waiting.insert(m_ticket, waiting); }
        Turn await_resume() const { return Turn(m_turns); }

    private:
        OperationTurns* m_turns;
        quint64 m_ticket;
    };

    using QObject::QObject;

    // A ticket for the next place in the line.
    quint64 TakeTicket() { return m_nextTicket++; }
    Awaiter WaitForTurn(quint64 ticket) { return Awaiter(this, ticket); }
    // Whether an operation holds its turn or waits for one.
    bool IsBusy() const { return m_serving != m_nextTicket; }

private:
    void Pass();

    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    QHash<quint64, std::coroutine_handle<>> m_waiting;
};

} // namespace pilot
