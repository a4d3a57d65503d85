/*
 * Splits a URL and fetches it over one TCP connection, where the server's close marks the end of
 * the body. HttpGet resolves the host, connects under a time limit, sends the request, reads the
 * header byte by byte and then the body in chunks. The body gathers in a local buffer, so the
 * caller's vector is untouched unless the whole fetch succeeds.
 */
#include "link/http_get.h"

#include <platform/sys.h>

#include <cstring>

#include "link/net_socket.h"

namespace gamelink {

// Works on a local result, so *out keeps its old value on failure.
bool SplitUrl(const char* url, SplitUrlResult* out) {
    if (!url || !out) return false;
    const std::string u = url;
    const size_t schemeEnd = u.find_first_of(":/");
    if (schemeEnd == std::string::npos) return false;
    SplitUrlResult r;
    r.scheme = u.substr(0, schemeEnd);
    size_t i = schemeEnd;
    // Steps over at most three separators, normally a colon and two slashes; fewer are accepted
    // too.
    for (int k = 0; k < 3 && i < u.size() && (u[i] == ':' || u[i] == '/'); ++k) ++i;
    const size_t hostEnd = u.find('/', i);
    std::string hostPart = u.substr(i, hostEnd == std::string::npos ? std::string::npos : hostEnd - i);
    const size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        const std::string portText = hostPart.substr(colon + 1);
        long port = 0;
        // Five digits at most keep the sum below 100000, so it cannot overflow before the range
        // check.
        if (portText.empty() || portText.size() > 5) return false;
        for (char c : portText) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return false;
        r.port = static_cast<uint16_t>(port);
        hostPart.resize(colon);
    }
    if (hostPart.empty()) return false;
    r.host = hostPart;
    // The search stopped at the slash, so it is put back here; a URL without a path asks for "/".
    r.path = "/" + (hostEnd == std::string::npos ? std::string() : u.substr(hostEnd + 1));
    *out = r;
    return true;
}

namespace {

// "HTTP/1.x 200 ..." -> 200; -1 when the line is no status line.
int ParseStatus(const std::string& line) {
    if (line.compare(0, 5, "HTTP/") != 0) return -1;
    const size_t sp = line.find(' ');
    // Three characters must follow the space. In "HTTP/1.0 200 OK" the space is at 8, the digits
    // at 9 to 11, and index 12 must be a space or the line's end, which rules out "2000".
    if (sp == std::string::npos || sp + 4 > line.size()) return -1;
    int code = 0;
    for (size_t i = sp + 1; i < sp + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        code = code * 10 + (line[i] - '0');
    }
    if (sp + 4 < line.size() && line[sp + 4] != ' ') return -1;
    return code;
}

// Non-blocking mode lets CanWrite bound the wait for the connection. A failed connect can make a
// socket writable too, so HasError decides. Blocking mode is then restored for the send and
// receive time-outs set afterwards.
bool ConnectWithTimeout(NetSocket& s, const NetAddress& to, uint32_t timeoutMs) {
    if (!s.SetNonBlocking(true) || !s.Connect(to)) return false;
    if (!s.CanWrite(timeoutMs) || s.HasError()) return false;
    return s.SetNonBlocking(false);
}

}  // namespace

bool HttpGet(const char* url, std::vector<uint8_t>* body, const HttpLimits& limits) {
    SplitUrlResult u;
    if (!body || !SplitUrl(url, &u)) return false;
    NetAddress addr;
    if (!addr.SetHost(u.host.c_str())) {
        plat::DebugPrintf("Error: HttpGet(), cannot find host \"%s\"\n", plat::EscapeLogText(u.host).c_str());
        return false;
    }
    addr.port = u.port;
    NetSocket s;
    if (!s.Create(NetSocket::kTcp) || !ConnectWithTimeout(s, addr, limits.connectTimeoutMs) ||
        !s.SetReceiveTimeout(limits.receiveTimeoutMs) || !s.SetSendTimeout(limits.receiveTimeoutMs)) {
        plat::DebugPrintf("Error: HttpGet(), cannot connect to %s:%u\n", plat::EscapeLogText(u.host).c_str(),
                          u.port);
        return false;
    }
    std::string request = "GET " + u.path + " HTTP/1.0\r\nHost: " + u.host;
    if (u.port != 80) request += ":" + std::to_string(u.port);
    request += "\r\n\r\n";
    if (s.Send(request.data(), request.size()) != static_cast<int>(request.size())) return false;

    const uint32_t start = plat::Milliseconds();
    // Looked at after a receive returns: the receive time-out bounds a single wait, this one a
    // server that keeps sending slowly.
    auto outOfTime = [&] { return plat::Milliseconds() - start > limits.totalTimeoutMs; };

    // Header: byte by byte up to the empty line; a carriage return ends a line
    // like a line feed does.
    std::string statusLine, line;
    bool firstLine = true, headerDone = false;
    size_t headerBytes = 0;
    char prev = 0;
    while (!headerDone) {
        char c;
        const int r = s.Receive(&c, 1);
        if (r != 1 || outOfTime()) return false;
        // Counted before the byte is stored, so the line being gathered stays bounded as well.
        if (++headerBytes > limits.maxHeaderBytes) {
            plat::DebugPrintf("Error: HttpGet(), header longer than %zu bytes\n", limits.maxHeaderBytes);
            return false;
        }
        if (c == '\r' || c == '\n') {
            // The carriage return has already ended the line. Without this skip its line feed
            // would look like an empty line and end the header right after the status line.
            const bool crlf = prev == '\r' && c == '\n';
            prev = c;
            if (crlf) continue;
            // Tested before the empty-line case, so a leading blank line becomes the status line
            // and fails in ParseStatus.
            if (firstLine) {
                statusLine = line;
                firstLine = false;
            } else if (line.empty()) {
                headerDone = true;
            }
            line.clear();
            continue;
        }
        prev = c;
        line.push_back(c);
    }
    if (ParseStatus(statusLine) != 200) return false;
    std::vector<uint8_t> got;
    // With "\r\n\r\n" the loop stops at the second carriage return and leaves one line feed
    // unread. Any other byte here is the body's first and is kept; 0 means the server closed
    // without a body.
    if (prev == '\r') {
        // The empty line ended on a carriage return: its line feed is no body.
        char c;
        const int r = s.Receive(&c, 1);
        if (r < 0) return false;
        if (r == 1 && c != '\n') got.push_back(static_cast<uint8_t>(c));
    }
    for (;;) {
        uint8_t chunk[256];
        const int r = s.Receive(chunk, sizeof chunk);
        if (r == 0) break;
        if (r < 0 || outOfTime()) return false;
        // Tested before the chunk is added; a body of exactly maxBodyBytes still passes.
        if (got.size() + static_cast<size_t>(r) > limits.maxBodyBytes) return false;
        got.insert(got.end(), chunk, chunk + r);
    }
    body->insert(body->end(), got.begin(), got.end());
    return true;
}

}  // namespace gamelink
