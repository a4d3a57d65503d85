// Socket error numbers as the lobby middleware's log texts name them: the
// numbers of the original platform's socket library. POSIX errors are mapped
// onto them so the texts stay the same; an error with no counterpart keeps its
// POSIX number (and is logged as undefined).
#pragma once

namespace plat {

// Error numbers the lobby middleware names in its logs.
enum LegacyNetError : int {
    kNetErrInterrupted = 10004,
    kNetErrAccess = 10013,
    kNetErrFault = 10014,
    kNetErrInvalid = 10022,
    kNetErrWouldBlock = 10035,
    kNetErrInProgress = 10036,
    kNetErrAlready = 10037,
    kNetErrNotSocket = 10038,
    kNetErrMessageSize = 10040,
    kNetErrNotSupported = 10045,
    kNetErrAddressInUse = 10048,
    kNetErrAddressNotAvailable = 10049,
    kNetErrNetworkDown = 10050,
    kNetErrNetworkUnreachable = 10051,
    kNetErrNetworkReset = 10052,
    kNetErrConnectionAborted = 10053,
    kNetErrConnectionReset = 10054,
    kNetErrNoBuffers = 10055,
    kNetErrIsConnected = 10056,
    kNetErrNotConnected = 10057,
    kNetErrShutdown = 10058,
    kNetErrTimedOut = 10060,
    kNetErrConnectionRefused = 10061,
    kNetErrHostUnreachable = 10065,
    kNetErrNotInitialised = 10093,
};

// Maps a POSIX errno value; 0 stays 0.
int LegacyNetErrorFromErrno(int posixErrno);

}  // namespace plat
