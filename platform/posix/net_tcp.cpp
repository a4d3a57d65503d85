/*
 * Wraps blocking IPv4 TCP descriptors whose sends, receives and polls nevertheless return at once.
 * Addresses and ports cross the interface in host byte order and are swapped at the system calls.
 * A TcpSocket gets its descriptor from Create, from another socket's Accept or by a move, and is
 * its sole owner until Close. Failures go through Fail, which stores a translated code in
 * lastError_; Send and Receive return -1 for failure and 0 for "nothing now", with peerClosed_
 * marking the end of the stream.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <platform/net_errors.h>
#include <platform/net_tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace plat {
namespace {

// Counts open descriptors: Create and Accept add one, Close takes one away, and a move leaves it
// alone.
std::atomic<int> g_open{0};

sockaddr_in ToSockaddr(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

// Returns 1 for ready, 0 for not ready and -1 for a closed socket or a failed poll. The timeout is
// zero, so it does not wait.
int PollFd(int fd, short events) {
    if (fd < 0) return -1;
    pollfd p{};
    p.fd = fd;
    p.events = events;
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // A hang-up or error counts as readable: the next receive reports it.
    return (p.revents & (events | POLLERR | POLLHUP)) ? 1 : 0;
}

}  // namespace

bool ParseIPv4(const char* text, uint32_t* address) {
    in_addr a{};
    if (!text || ::inet_pton(AF_INET, text, &a) != 1) return false;
    *address = ntohl(a.s_addr);
    return true;
}

// Numeric text is answered without a resolver; a name may block in getaddrinfo. *address is
// written on success alone.
bool ResolveIPv4(const char* host, uint32_t* address) {
    if (ParseIPv4(host, address)) return true;
    if (!host || !*host || std::strlen(host) > 253) return false;
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast of the first result to sockaddr_in
    // below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
    *address = ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(res);
    return true;
}

std::string IPv4ToText(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

TcpSocket::~TcpSocket() {
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor is not closed
// twice.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peerClosed_(other.peerClosed_), lastError_(other.lastError_) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    // Without this test, moving a socket onto itself would close its own descriptor.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        peerClosed_ = other.peerClosed_;
        lastError_ = other.lastError_;
    }
    return *this;
}

// Must run before anything else changes errno.
int TcpSocket::Fail() {
    lastError_ = LegacyNetErrorFromErrno(errno);
    return -1;
}

bool TcpSocket::Create() {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Fail(), false;
    g_open.fetch_add(1);
    peerClosed_ = false;
    return true;
}

void TcpSocket::Close() {
    // The early return keeps the count right: it drops once for one descriptor, however often
    // Close is called.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    g_open.fetch_sub(1);
}

// There is no check for a closed socket here or in the other setup calls: the system refuses
// descriptor -1 with EBADF, which Fail turns into kNetErrNotSocket.
bool TcpSocket::SetReuseAddress(bool on) {
    const int v = on ? 1 : 0;
    if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) != 0) return Fail(), false;
    return true;
}

bool TcpSocket::SetNoDelay(bool on) {
    const int v = on ? 1 : 0;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0) return Fail(), false;
    return true;
}

bool TcpSocket::SetSendBufferSize(int bytes) {
    if (::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) return Fail(), false;
    return true;
}

bool TcpSocket::Bind(uint32_t address, uint16_t port) {
    const sockaddr_in sa = ToSockaddr(address, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Fail(), false;
    return true;
}

bool TcpSocket::Listen(int backlog) {
    if (::listen(fd_, backlog) != 0) return Fail(), false;
    return true;
}

bool TcpSocket::Accept(TcpSocket* out, uint32_t* peerAddress, uint16_t* peerPort) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int fd;
    do {
        // The listener is a blocking descriptor, so this waits for a connection; ask PollRead
        // first to avoid the wait.
        fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(), false;
    // Done after the accept succeeded, so on failure *out keeps its connection. Its Close lowers
    // the count for the old descriptor before the new one is added.
    out->Close();
    out->fd_ = fd;
    out->peerClosed_ = false;
    g_open.fetch_add(1);
    if (peerAddress) *peerAddress = ntohl(sa.sin_addr.s_addr);
    if (peerPort) *peerPort = ntohs(sa.sin_port);
    return true;
}

bool TcpSocket::Connect(uint32_t address, uint16_t port) {
    const sockaddr_in sa = ToSockaddr(address, port);
    int r;
    do {
        r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (r != 0 && errno == EINTR);
    if (r != 0) return Fail(), false;
    return true;
}

int TcpSocket::Send(const void* data, size_t length) {
    if (fd_ < 0) {
        lastError_ = kNetErrNotSocket;
        return -1;
    }
    ssize_t r;
    do {
        // MSG_DONTWAIT makes this one call non-blocking while the descriptor itself stays
        // blocking. A full send buffer gives 0, and a partly full one may take fewer bytes than
        // offered.
        r = ::send(fd_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return Fail();
    }
    return static_cast<int>(r);
}

int TcpSocket::Receive(void* buffer, size_t capacity) {
    if (fd_ < 0) {
        lastError_ = kNetErrNotSocket;
        return -1;
    }
    ssize_t r;
    do {
        r = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return Fail();
    }
    // Both "no data yet" and "peer has finished" return 0; this flag is the difference. A
    // zero-capacity read is left out because it returns 0 regardless.
    if (r == 0 && capacity > 0) peerClosed_ = true;
    return static_cast<int>(r);
}

int TcpSocket::PollRead() {
    return PollFd(fd_, POLLIN);
}
int TcpSocket::PollWrite() {
    return PollFd(fd_, POLLOUT);
}

bool TcpSocket::LocalAddress(uint32_t* address, uint16_t* port) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail(), false;
    *address = ntohl(sa.sin_addr.s_addr);
    *port = ntohs(sa.sin_port);
    return true;
}

bool TcpSocket::PeerAddress(uint32_t* address, uint16_t* port) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail(), false;
    *address = ntohl(sa.sin_addr.s_addr);
    *port = ntohs(sa.sin_port);
    return true;
}

int TcpSocket::OpenCount() {
    return g_open.load();
}

}  // namespace plat
