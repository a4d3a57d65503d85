// Stream sockets for the lobby middleware: the listening and accepting side
// as well as connecting, with zero-wait readiness polls and a send that never
// blocks. Errors are reported in the numbering of <platform/net_errors.h>.
// No OS type appears here; the POSIX backend is platform/posix/net_tcp.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// IPv4 helpers: address in host byte order.
// Dotted text only ("127.0.0.1"); false for anything else.
bool ParseIPv4(const char* text, uint32_t* address);
// Dotted text, or a host name looked up for its first IPv4 address.
bool ResolveIPv4(const char* host, uint32_t* address);
std::string IPv4ToText(uint32_t address);

// One TCP socket. Operations on a closed socket fail. One thread at a time.
class TcpSocket {
  public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Closes any handle and makes a new blocking IPv4 stream socket.
    bool Create();
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool SetReuseAddress(bool on);
    // Sends each write at once instead of waiting to coalesce small segments.
    bool SetNoDelay(bool on);
    // Shrinks or grows the system's send buffer (tests force partial sends).
    bool SetSendBufferSize(int bytes);
    bool Bind(uint32_t address, uint16_t port);
    bool Listen(int backlog);
    // Takes one pending connection into `out` (which is closed first).
    bool Accept(TcpSocket* out, uint32_t* peerAddress, uint16_t* peerPort);
    // Blocking connect.
    bool Connect(uint32_t address, uint16_t port);

    // Bytes sent (> 0), 0 when the system buffer is full, -1 on error. Never
    // blocks and never raises SIGPIPE.
    int Send(const void* data, size_t length);
    // Bytes received (> 0); 0 when nothing is waiting or the peer has closed
    // (then PeerClosed() is true); -1 on error. Never blocks.
    int Receive(void* buffer, size_t capacity);
    bool PeerClosed() const { return peerClosed_; }

    // 1 ready, 0 not ready, -1 error; never waits.
    int PollRead();
    int PollWrite();

    bool LocalAddress(uint32_t* address, uint16_t* port);
    bool PeerAddress(uint32_t* address, uint16_t* port);

    // Error of the last failed call, in the legacy numbering.
    int LastError() const { return lastError_; }

    // TcpSocket objects holding a handle in the process.
    static int OpenCount();

  private:
    int Fail();
    int fd_ = -1;
    bool peerClosed_ = false;
    int lastError_ = 0;
};

}  // namespace plat
