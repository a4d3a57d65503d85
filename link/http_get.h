// The news page fetch: a minimal HTTP/1.0 GET over TCP with connect and
// receive time-outs, a parsed status line and bounded header and body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamelink {

struct SplitUrlResult {
    std::string scheme;
    std::string host;
    uint16_t port = 80;
    std::string path;
};

// scheme://host[:port]/path. False when there is no host or the port is not
// a number in 1..65535.
bool SplitUrl(const char* url, SplitUrlResult* out);

struct HttpLimits {
    uint32_t connectTimeoutMs = 5000;
    uint32_t receiveTimeoutMs = 5000;
    // The whole fetch gives up after this long, however the server trickles.
    uint32_t totalTimeoutMs = 15000;
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 1024 * 1024;
};

// True when the server answered with status 200 and then closed the
// connection; the body is appended to `body`. Everything else (refused,
// time-out, other status, header or body too long, failed lookup) is false.
bool HttpGet(const char* url, std::vector<uint8_t>* body, const HttpLimits& limits = HttpLimits());

}  // namespace gamelink
