// IPv4 UDP and TCP sockets on POSIX.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <platform/net.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace plat {
namespace {

// Kept per thread, so a failure on one thread does not show up in NetLastError on another. A
// successful Create sets it to 0; other successful calls leave the old value, so read it right
// after a call reports failure.
thread_local int t_lastError = 0;
// Counts NetSocket objects, not open descriptors: a closed socket still counts until its
// destructor runs.
std::atomic<int> g_liveSockets{0};

sockaddr_in ToSockaddr(const NetAddress& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.address);
    sa.sin_port = htons(a.port);
    return sa;
}

NetAddress FromSockaddr(const sockaddr_in& sa) {
    return NetAddress(ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port));
}

// POSIX lets the two codes differ, so both are tested.
bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

// Host names are letters, digits, '-', '_' and '.'; anything else is refused
// before it can reach a resolver.
bool PlausibleHostName(const char* text) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return std::strlen(text) < 254;
}

// True means poll reported something and *revents was written; a timeout, a failure or a closed
// socket gives false and leaves *revents alone.
bool PollOne(int fd, short events, uint32_t waitMs, short* revents) {
    if (fd < 0) return false;
    pollfd p{};
    p.fd = fd;
    p.events = events;
    int r;
    do {
        // poll takes a negative timeout as "wait for ever". Without the clamp, 0xFFFFFFFF would
        // become -1; with it the wait is at most 0x7FFFFFFF ms, about 24 days.
        r = ::poll(&p, 1, static_cast<int>(waitMs > 0x7FFFFFFF ? 0x7FFFFFFF : waitMs));
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return false;
    *revents = p.revents;
    return true;
}

// The bound (or, with `peer`, the connected) address of a socket.
bool AddressOf(int fd, bool peer, NetAddress* out) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    auto* name = reinterpret_cast<sockaddr*>(&sa);
    if ((peer ? ::getpeername(fd, name, &len) : ::getsockname(fd, name, &len)) != 0) return false;
    *out = FromSockaddr(sa);
    return true;
}

}  // namespace

int NetLastError() {
    return t_lastError;
}

// ---------------------------------------------------------------- NetAddress

bool NetAddress::SetHost(const char* text) {
    if (!text) {
        address = 0;
        return false;
    }
    in_addr in{};
    // Dotted text is tried first, so a numeric address needs no resolver and returns without a
    // lookup.
    if (::inet_pton(AF_INET, text, &in) == 1) {
        address = ntohl(in.s_addr);
        return true;
    }
    // Cleared before the lookup, so a false return leaves address at 0 and not at the previous
    // host. The port is not touched on any path.
    address = 0;
    if (!PlausibleHostName(text)) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (::getaddrinfo(text, nullptr, &hints, &result) != 0 || !result) return false;
    bool found = false;
    // The first IPv4 entry wins. The loop breaks out and does not return, so that the list is
    // freed on both outcomes.
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sa;
            std::memcpy(&sa, ai->ai_addr, sizeof sa);
            address = ntohl(sa.sin_addr.s_addr);
            found = true;
            break;
        }
    }
    ::freeaddrinfo(result);
    return found;
}

std::string NetAddress::ToText() const {
    char buf[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = htonl(address);
    if (!::inet_ntop(AF_INET, &in, buf, sizeof buf)) return std::string();
    return buf;
}

// ---------------------------------------------------------------- NetSocket

NetSocket::NetSocket() {
    g_liveSockets.fetch_add(1);
}

NetSocket::~NetSocket() {
    Close();
    g_liveSockets.fetch_sub(1);
}

int NetSocket::LiveCount() {
    return g_liveSockets.load();
}

// Call this straight after the failing system call, before anything else can change errno. It
// returns -1 so the int methods can return it directly; the bool methods write "Fail(), false".
int NetSocket::Fail() const {
    lastError_ = errno;
    t_lastError = lastError_;
    return -1;
}

// No system call has failed here, so errno says nothing useful and EBADF is stored in its place.
int NetSocket::NotOpen() const {
    lastError_ = t_lastError = EBADF;
    return -1;
}

bool NetSocket::Create(int kind) {
    // An object can be created again: the old descriptor is closed first, and the flags are reset
    // because the new one starts out blocking with no peer.
    Close();
    nonBlocking_ = false;
    peerClosed_ = false;
    int type;
    if (kind == kUdp) {
        type = SOCK_DGRAM;
    } else if (kind == kTcp) {
        type = SOCK_STREAM;
    } else {
        lastError_ = t_lastError = EINVAL;
        return false;
    }
    // SOCK_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
    fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Fail();
        return false;
    }
    lastError_ = t_lastError = 0;
    return true;
}

void NetSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    // The -1 is what the other methods test for, and it makes a second Close do nothing. The flags
    // and the last error stay as they were.
    fd_ = -1;
}

bool NetSocket::Bind(const NetAddress& address) {
    if (fd_ < 0) return NotOpen(), false;
    const sockaddr_in sa = ToSockaddr(address);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Fail(), false;
    return true;
}

bool NetSocket::Connect(const NetAddress& address) {
    if (fd_ < 0) return NotOpen(), false;
    const sockaddr_in sa = ToSockaddr(address);
    int r;
    do {
        r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (r != 0 && errno == EINTR && !nonBlocking_);
    if (r == 0) return true;
    // On a non-blocking socket a connection still under way counts as success. The caller learns
    // the outcome later: wait for CanWrite, then ask HasError.
    if (nonBlocking_ && (errno == EINPROGRESS || WouldBlock(errno))) return true;
    Fail();
    return false;
}

bool NetSocket::Listen(int backlog) {
    if (fd_ < 0) return NotOpen(), false;
    if (::listen(fd_, backlog) != 0) return Fail(), false;
    return true;
}

bool NetSocket::Accept(NetSocket* client, NetAddress* from) {
    if (fd_ < 0) return NotOpen(), false;
    if (!client) return false;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int fd;
    do {
        fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // An empty queue on a non-blocking listener returns false without recording an error, so a
        // caller that polls must not take the old LastError value for a new failure.
        if (!(nonBlocking_ && WouldBlock(errno))) Fail();
        return false;
    }
    // The client's old descriptor is closed after the accept has succeeded, so a failed Accept
    // leaves the client as it was.
    client->Close();
    client->fd_ = fd;
    // accept4 was not given SOCK_NONBLOCK, so the new descriptor blocks even if the listener does
    // not; the flag has to say the same.
    client->nonBlocking_ = false;
    client->peerClosed_ = false;
    if (from) *from = FromSockaddr(sa);
    return true;
}

int NetSocket::SendTo(const void* data, size_t length, const NetAddress& to) {
    if (fd_ < 0) return NotOpen();
    const sockaddr_in sa = ToSockaddr(to);
    ssize_t r;
    do {
        // MSG_NOSIGNAL turns a broken connection into an EPIPE error; otherwise SIGPIPE would end
        // the process by default.
        r = ::sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (r < 0 && errno == EINTR);
    if (r >= 0) return static_cast<int>(r);
    if (nonBlocking_ && WouldBlock(errno)) return 0;
    return Fail();
}

int NetSocket::ReceiveFrom(void* buffer, size_t capacity, NetAddress* from) {
    if (fd_ < 0) return NotOpen();
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t r;
    do {
        // One call takes one datagram, and whatever does not fit in capacity is lost. A result of
        // 0 is either an empty datagram or, when non-blocking, nothing waiting.
        r = ::recvfrom(fd_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    } while (r < 0 && errno == EINTR);
    if (r < 0 && nonBlocking_ && WouldBlock(errno)) return 0;
    // The family starts as zero, so *from keeps its value when the system wrote no sender address.
    if (from && len >= sizeof sa && sa.sin_family == AF_INET) *from = FromSockaddr(sa);
    if (r < 0) return Fail();
    return static_cast<int>(r);
}

// May accept fewer bytes than given, so the caller sends the rest from the returned count on. 0 on
// a non-blocking socket means the send buffer is full.
int NetSocket::Send(const void* data, size_t length) {
    if (fd_ < 0) return NotOpen();
    ssize_t r;
    do {
        r = ::send(fd_, data, length, MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    if (r >= 0) return static_cast<int>(r);
    if (nonBlocking_ && WouldBlock(errno)) return 0;
    return Fail();
}

int NetSocket::Receive(void* buffer, size_t capacity) {
    if (fd_ < 0) return NotOpen();
    ssize_t r;
    do {
        r = ::recv(fd_, buffer, capacity, 0);
    } while (r < 0 && errno == EINTR);
    // On a stream, 0 bytes means the peer has finished sending. A non-blocking read with no data
    // also returns 0, and peerClosed_ tells the two apart. A read with zero capacity returns 0 as
    // well and proves nothing, hence the test.
    if (r == 0 && capacity > 0) peerClosed_ = true;
    if (r >= 0) return static_cast<int>(r);
    if (nonBlocking_ && WouldBlock(errno)) return 0;
    return Fail();
}

bool NetSocket::SetIntOption(int level, int option, int value) {
    if (fd_ < 0) return NotOpen(), false;
    if (::setsockopt(fd_, level, option, &value, sizeof value) != 0) return Fail(), false;
    return true;
}

bool NetSocket::SetBroadcast(bool on) {
    return SetIntOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

bool NetSocket::SetReuseAddress(bool on) {
    return SetIntOption(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool NetSocket::SetNoDelay(bool on) {
    return SetIntOption(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

bool NetSocket::SetSendBufferSize(int bytes) {
    return SetIntOption(SOL_SOCKET, SO_SNDBUF, bytes);
}

bool NetSocket::SetReceiveBufferSize(int bytes) {
    return SetIntOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

bool NetSocket::SetNonBlocking(bool on) {
    if (fd_ < 0) return NotOpen(), false;
    // The current flags are read first so that changing O_NONBLOCK keeps the others.
    const int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags < 0) return Fail(), false;
    if (::fcntl(fd_, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) != 0) return Fail(), false;
    // Set after the system call has succeeded: the send and receive methods use this flag to
    // decide whether "would block" is a 0 or a failure.
    nonBlocking_ = on;
    return true;
}

static bool SetTimeoutOption(int fd, int option, uint32_t ms) {
    timeval tv{};
    // 2500 ms becomes 2 s and 500000 us. Zero in both fields switches the timeout off. When a
    // timeout expires on a blocking socket the call fails with EAGAIN, which Send and Receive
    // report as -1, not as 0.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

bool NetSocket::SetReceiveTimeout(uint32_t milliseconds) {
    if (fd_ < 0) return NotOpen(), false;
    if (!SetTimeoutOption(fd_, SO_RCVTIMEO, milliseconds)) return Fail(), false;
    return true;
}

bool NetSocket::SetSendTimeout(uint32_t milliseconds) {
    if (fd_ < 0) return NotOpen(), false;
    if (!SetTimeoutOption(fd_, SO_SNDTIMEO, milliseconds)) return Fail(), false;
    return true;
}

bool NetSocket::GetLocalAddress(NetAddress* out) const {
    if (fd_ < 0) return NotOpen(), false;
    if (!out) return false;
    return AddressOf(fd_, false, out) || (Fail(), false);
}

bool NetSocket::GetPeerAddress(NetAddress* out) const {
    if (fd_ < 0) return NotOpen(), false;
    if (!out) return false;
    return AddressOf(fd_, true, out) || (Fail(), false);
}

bool NetSocket::GetLocalAddressWithHostName(NetAddress* out) const {
    NetAddress local;
    if (!GetLocalAddress(&local)) return false;
    char name[256];
    NetAddress host;
    if (GetHostName(name, sizeof name) && host.SetHost(name)) {
        local.address = host.address;
    }
    *out = local;
    return true;
}

bool NetSocket::GetHostName(char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    if (::gethostname(out, capacity) != 0) {
        t_lastError = errno;
        out[0] = '\0';
        return false;
    }
    // gethostname may leave a truncated name without a terminator.
    out[capacity - 1] = '\0';
    return out[0] != '\0';
}

bool NetSocket::CanRead(uint32_t waitMs) const {
    short re = 0;
    // A hang-up or an error counts as ready, since the next receive will then return at once and
    // report it.
    return PollOne(fd_, POLLIN, waitMs, &re) && (re & (POLLIN | POLLHUP | POLLERR));
}

bool NetSocket::CanWrite(uint32_t waitMs) const {
    short re = 0;
    return PollOne(fd_, POLLOUT, waitMs, &re) && (re & (POLLOUT | POLLERR | POLLHUP));
}

// Reading SO_ERROR also clears it, so a pending error is reported once and then kept in
// lastError_. A failed query counts as an error; a closed socket does not.
bool NetSocket::HasError() {
    if (fd_ < 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return Fail(), true;
    if (err != 0) {
        lastError_ = t_lastError = err;
        return true;
    }
    return false;
}

}  // namespace plat
