/*
 * Translates errno values into the kNetErr codes with one switch that keeps no state, so it can be
 * called from any thread. Several causes fold into one code, which means the original errno cannot
 * be recovered from the result. TcpSocket::Fail passes its errors through here before storing
 * them.
 */
#include <errno.h>
#include <platform/net_errors.h>

namespace plat {

int LegacyNetErrorFromErrno(int e) {
    switch (e) {
        case 0:
            return 0;
        case EINTR:
            return kNetErrInterrupted;
        case EACCES:
        case EPERM:
            return kNetErrAccess;
        case EFAULT:
            return kNetErrFault;
        case EINVAL:
            return kNetErrInvalid;
        case EAGAIN:
            return kNetErrWouldBlock;
#if EWOULDBLOCK != EAGAIN
        // Where the two names share a value, a second case label would not compile, so this one
        // exists just where they differ.
        case EWOULDBLOCK:
            return kNetErrWouldBlock;
#endif
        case EINPROGRESS:
            return kNetErrInProgress;
        case EALREADY:
            return kNetErrAlready;
        case EBADF:
        case ENOTSOCK:
            return kNetErrNotSocket;
        case EMSGSIZE:
            return kNetErrMessageSize;
        case EOPNOTSUPP:
            return kNetErrNotSupported;
        case EADDRINUSE:
            return kNetErrAddressInUse;
        case EADDRNOTAVAIL:
            return kNetErrAddressNotAvailable;
        case ENETDOWN:
            return kNetErrNetworkDown;
        case ENETUNREACH:
            return kNetErrNetworkUnreachable;
        case ENETRESET:
            return kNetErrNetworkReset;
        case ECONNABORTED:
            return kNetErrConnectionAborted;
        // Writing to a connection the peer has closed gives EPIPE, and callers see it as a reset.
        case ECONNRESET:
        case EPIPE:
            return kNetErrConnectionReset;
        case ENOBUFS:
        case ENOMEM:
            return kNetErrNoBuffers;
        case EISCONN:
            return kNetErrIsConnected;
        case ENOTCONN:
            return kNetErrNotConnected;
        case ESHUTDOWN:
            return kNetErrShutdown;
        case ETIMEDOUT:
            return kNetErrTimedOut;
        case ECONNREFUSED:
            return kNetErrConnectionRefused;
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return kNetErrHostUnreachable;
        // An errno without a case passes through unchanged, so callers can meet raw system values
        // among the kNetErr codes.
        default:
            return e;
    }
}

}  // namespace plat
