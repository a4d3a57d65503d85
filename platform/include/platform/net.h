// Sockets: IPv4 addresses and UDP/TCP sockets with the few operations the game
// link, the news fetch and the lobby middleware need. No OS type appears here;
// the POSIX backend lives in platform/posix/net.cpp. The lobby's numbering of
// socket errors is in <platform/net_errors.h>.
//
// Result convention of every transfer call: bytes moved (> 0); 0 when a
// non-blocking socket cannot do anything now (never an error); -1 on an error,
// whose OS error number stays readable through NetSocket::LastError() and
// plat::NetLastError(). Sending never raises SIGPIPE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// An IPv4 address and port, both in host byte order.
struct NetAddress {
    static constexpr uint32_t kBroadcast = 0xFFFFFFFFu;
    static constexpr uint32_t kLoopback = 0x7F000001u;

    uint32_t address = 0;
    uint16_t port = 0;

    NetAddress() = default;
    NetAddress(uint32_t a, uint16_t p) : address(a), port(p) {}

    void Clear() {
        address = 0;
        port = 0;
    }
    // Dotted text is taken as it stands ("255.255.255.255" is the broadcast
    // address, with no lookup); anything else is looked up as a host name and
    // the first IPv4 address found is taken. The port is not touched. A failed
    // lookup returns false and leaves the address 0: it never becomes the
    // broadcast address.
    bool SetHost(const char* text);
    // Dotted form of the address ("127.0.0.1"), without the port.
    std::string ToText() const;
    bool IsBroadcast() const { return address == kBroadcast; }

    bool operator==(const NetAddress& o) const { return address == o.address && port == o.port; }
    bool operator!=(const NetAddress& o) const { return !(*this == o); }
};

// The OS error number of the last failed socket call on this thread.
int NetLastError();

// One UDP or TCP socket. Every operation on a socket that is not open does
// nothing and returns -1 or false; but for the readiness and error polls it
// records the OS's bad-handle number as its error. Belongs to one thread at a time.
class NetSocket {
  public:
    enum Kind { kUdp = 1, kTcp = 2 };

    NetSocket();
    ~NetSocket();
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    // Closes any open handle and makes a new IPv4 socket of the kind; the
    // socket starts blocking.
    bool Create(int kind);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    bool Bind(const NetAddress& address);
    // True when connected or, on a non-blocking socket, when the connection is
    // under way (poll CanWrite/HasError for its end).
    bool Connect(const NetAddress& address);

    // Stream servers: listen on the bound address, then take one waiting
    // connection into `client` (false when none waits on a non-blocking
    // socket, or on an error).
    bool Listen(int backlog);
    bool Accept(NetSocket* client, NetAddress* from);

    int SendTo(const void* data, size_t length, const NetAddress& to);
    // The sender is filled only when a datagram was received (or the system
    // reported an error with a source); on 0 it is left as it was.
    int ReceiveFrom(void* buffer, size_t capacity, NetAddress* from);
    int Send(const void* data, size_t length);
    // 0 from a blocking or non-blocking stream also means the peer closed the
    // connection when PeerClosed() is true afterwards.
    int Receive(void* buffer, size_t capacity);
    bool PeerClosed() const { return peerClosed_; }

    bool SetBroadcast(bool on);
    // Lets a listener bind a port whose old connections are still closing.
    bool SetReuseAddress(bool on);
    // Streams: sends each write at once instead of coalescing small segments.
    bool SetNoDelay(bool on);
    // The system's send buffer in bytes (a small one forces partial sends).
    bool SetSendBufferSize(int bytes);
    // The system's receive buffer in bytes (the system may cap it): how much
    // may arrive while the owner is not reading.
    bool SetReceiveBufferSize(int bytes);
    bool SetNonBlocking(bool on);
    bool IsNonBlocking() const { return nonBlocking_; }
    // Limits for blocking calls (0 = wait forever). A blocking call that runs
    // out of time fails with -1 (its LastError is the OS's time-out number).
    bool SetReceiveTimeout(uint32_t milliseconds);
    bool SetSendTimeout(uint32_t milliseconds);

    // The bound address and port.
    bool GetLocalAddress(NetAddress* out) const;
    // The connected peer's address and port.
    bool GetPeerAddress(NetAddress* out) const;
    // The bound port with the address of this host's name.
    bool GetLocalAddressWithHostName(NetAddress* out) const;
    // This host's name; empty text and false on failure.
    static bool GetHostName(char* out, size_t capacity);

    // Readiness of this socket; waits up to `waitMs` (0: does not wait).
    bool CanRead(uint32_t waitMs = 0) const;
    bool CanWrite(uint32_t waitMs = 0) const;
    // A pending error (a failed non-blocking connect); the error is consumed.
    bool HasError();

    // OS error number of this socket's last failed call (0 when none).
    int LastError() const { return lastError_; }

    // Live NetSocket objects in the process (the library start/stop count).
    static int LiveCount();

  private:
    // Record errno (or, for NotOpen, the bad-handle number) and return -1.
    int Fail() const;
    int NotOpen() const;
    bool SetIntOption(int level, int option, int value);
    int fd_ = -1;
    bool nonBlocking_ = false;
    bool peerClosed_ = false;
    mutable int lastError_ = 0;
};

}  // namespace plat
