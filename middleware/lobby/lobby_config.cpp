/*
 * Builds a LobbyConfig in layers: the defaults come first, then each recognised line of text
 * overwrites one field. LoadLobbyConfig reads the file and hands its bytes to
 * ApplyLobbyConfigText, which splits every line into a key and a value and checks the value with
 * the helpers above it. A field is assigned only after its whole value has passed, so a bad line
 * leaves that field as it was.
 */
#include "middleware/lobby/lobby_config.h"

#include <platform/sys.h>

#include <cstdio>
#include <vector>

#include "middleware/util/gut_log.h"

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A host is a dotted address or a plain host name: letters, digits, '.' and '-'.
bool ValidHost(std::string_view h) {
    // 253 characters is the longest DNS name in text form. The empty check also turns down a key
    // that has no value after it.
    if (h.empty() || h.size() > 253) return false;
    for (char c : h) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool ParsePort(std::string_view v, int* port) {
    // At most five digits keep p at or below 99999, so the sum cannot overflow before the range
    // check. *port is written only on success.
    if (v.empty() || v.size() > 5) return false;
    int p = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        p = p * 10 + (c - '0');
    }
    if (p < 1 || p > 65535) return false;
    *port = p;
    return true;
}

void Warn(const char* key, std::string_view value) {
    auto line = GUtTheLog().LockLine();
    GUtTheLog()
        .WriteText("Warning: lobby configuration, bad ")
        .WriteText(key)
        .WriteText(" value \"")
        .WriteText(std::string(value).c_str())
        .WriteText("\", keeping the previous one\n");
}
}  // namespace

LobbyConfig DefaultLobbyConfig() {
    LobbyConfig c;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", 127, 0, 0, 1);
    c.metaServer = GDsAddress(text, kLobbyMetaPort);
    c.newsHost = text;
    return c;
}

void ApplyLobbyConfigText(std::string_view text, LobbyConfig& config) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes text.size()
        // and the loop ends.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i])) ++i;
        // The key stops at a blank or '=' and the value skips any run of both, so "KEY host",
        // "KEY=host" and "KEY = host" read alike.
        size_t keyEnd = i;
        while (keyEnd < line.size() && !IsBlank(line[keyEnd]) && line[keyEnd] != '=') ++keyEnd;
        const std::string_view key = line.substr(i, keyEnd - i);
        size_t v = keyEnd;
        while (v < line.size() && (IsBlank(line[v]) || line[v] == '=')) ++v;
        size_t vEnd = v;
        while (vEnd < line.size() && !IsBlank(line[vEnd])) ++vEnd;
        const std::string_view value = line.substr(v, vEnd - v);
        if (plat::EqualsIgnoringCase(key, "LOBBYSERVER")) {
            std::string_view host = value;
            // Starts from the default, not from the port already in config: "lobby-1" gives port
            // 8251, "lobby-1:9000" gives 9000, and "lobby-1:" is refused because an empty port
            // does not parse.
            int port = kLobbyMetaPort;
            const size_t colon = value.find(':');
            if (colon != std::string_view::npos) {
                host = value.substr(0, colon);
                if (!ParsePort(value.substr(colon + 1), &port)) {
                    Warn("LOBBYSERVER", value);
                    continue;
                }
            }
            if (!ValidHost(host)) {
                Warn("LOBBYSERVER", value);
                continue;
            }
            config.metaServer = GDsAddress(std::string(host).c_str(), port);
        } else if (plat::EqualsIgnoringCase(key, "NEWSSERVER")) {
            if (!ValidHost(value)) {
                Warn("NEWSSERVER", value);
                continue;
            }
            config.newsHost = std::string(value);
        }
    }
}

LobbyConfig LoadLobbyConfig(const char* fileName) {
    LobbyConfig c = DefaultLobbyConfig();
    std::vector<uint8_t> bytes;
    if (plat::ReadWholeFile(fileName ? fileName : "netcfg.ini", &bytes)) {
        ApplyLobbyConfigText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), c);
    }
    return c;
}
