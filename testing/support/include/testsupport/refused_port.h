#pragma once
// A loopback port that refuses every connection for as long as the object lives: a socket
// bound to 127.0.0.1 on a port the system picks, never listening. A connect there gets
// ECONNREFUSED, and while the socket is held nobody else can bind the port. (A port that was
// merely free a moment ago, found by listening and closing, can be taken by another test
// process in between, and the connect then reaches a live host.)
//
//   const testsupport::RefusedPort closed;
//   EXPECT_THROW(Connect(options.WithPort(closed.Port())), platform::SocketError);

#include <QtGlobal>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class RefusedPort {
public:
    RefusedPort()
    {
        // No SO_REUSEADDR: a later bind of the same port fails even for a socket that asks for it.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback port could be bound";
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~RefusedPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    quint16 Port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace testsupport
