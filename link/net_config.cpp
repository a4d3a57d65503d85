/*
 * Reads settings text line by line and takes one value from it, the game server port. Load fetches
 * the file and hands its bytes to LoadText, which cuts them into lines for ApplyLine. A missing
 * file, an unknown key or a bad value leaves the current port in place, and of several valid lines
 * the last one wins.
 */
#include "link/net_config.h"

#include <platform/sys.h>

#include <string>
#include <vector>

namespace gamelink {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void NetConfig::ApplyLine(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == ';') return;
    size_t keyEnd = i;
    while (keyEnd < line.size() && line[keyEnd] != ' ' && line[keyEnd] != '\t' && line[keyEnd] != '=')
        ++keyEnd;
    const std::string_view key = line.substr(i, keyEnd - i);
    if (!plat::EqualsIgnoringCase(key, "GAMESERVERPORT")) return;
    // Any run of blanks and equals signs separates key and value, so "GAMESERVERPORT 8080" and
    // "GAMESERVERPORT = 8080" read the same.
    size_t v = keyEnd;
    while (v < line.size() && (IsBlank(line[v]) || line[v] == '=')) ++v;
    // The value ends at the first blank, so text after it is ignored.
    size_t vEnd = v;
    while (vEnd < line.size() && !IsBlank(line[vEnd])) ++vEnd;
    const std::string_view value = line.substr(v, vEnd - v);
    // A port is 1..65535 in plain digits; anything else would leave the LAN
    // server on a random port that nobody searches, so the port stays.
    long port = 0;
    // Five characters at most keep the sum below 100000, so it cannot overflow before the range
    // test.
    bool ok = !value.empty() && value.size() <= 5;
    for (char c : value) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        port = port * 10 + (c - '0');
    }
    if (!ok || port < 1 || port > 65535) {
        plat::DebugPrintf("Warning: NetConfig::Load(), bad GAMESERVERPORT value \"%.*s\", keeping %d\n",
                          static_cast<int>(value.size()), value.data(), gameServerPort_);
        return;
    }
    gameServerPort_ = static_cast<int>(port);
}

void NetConfig::Load(const char* fileName) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(fileName ? fileName : "netcfg.ini", &bytes)) return;
    LoadText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void NetConfig::LoadText(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Lines are read 255 characters at a time, as the original reader did.
        while (line.size() > 255) {
            // Each piece is parsed as a line of its own, so a key that starts at character 256 is
            // recognised.
            ApplyLine(line.substr(0, 255));
            line.remove_prefix(255);
        }
        ApplyLine(line);
        start = end + 1;
    }
}

}  // namespace gamelink
