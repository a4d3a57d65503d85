// A game folder of a run's own, laid out as the built one: bin/ with the
// sample's "vhconfig.ini" and a "netcfg.ini", the sample data linked in, an
// empty Save/. Tests and benchmarks running at once never write into each
// other's (or the build's) folders.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

struct GameCopySettings {
    explicit GameCopySettings(std::filesystem::path sampleFolder, int resolutionCode = -1)
        : sample(std::move(sampleFolder)), resolution(resolutionCode) {}
    // The built game folder: its bin/ settings are copied, its Data/ linked.
    std::filesystem::path sample;
    // "Resolution" code the copy's settings get (2: 1024 x 768); -1 keeps
    // the sample's.
    int resolution;
    // The copy's "netcfg.ini"; empty copies the sample's, when it has one.
    std::string netcfg;
};

// A UDP port for a run's own game server, free when asked: it starts from
// the process id below the kernel's ephemeral range (so no test's client
// socket is handed it meanwhile) and skips ports someone holds. `salt`
// separates the ports of two copies in one process.
inline uint16_t FreeGamePort(int salt = 0) {
    constexpr int kFirst = 20000, kSpan = 12000;  // 20000..31999
    const int start = static_cast<int>((::getpid() + 7919 * salt) % kSpan);
    for (int i = 0; i < kSpan; ++i) {
        const uint16_t port = static_cast<uint16_t>(kFirst + (start + i) % kSpan);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return port;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return port;
    }
    return static_cast<uint16_t>(kFirst + start);
}

// Makes the folder at `root`, removing whatever was there.
inline void MakeGameCopy(const std::filesystem::path& root, const GameCopySettings& s) {
    namespace fs = std::filesystem;
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "Save");
    const fs::path settings = s.sample / "bin" / "vhconfig.ini";
    if (s.resolution < 0) {
        if (fs::exists(settings)) fs::copy_file(settings, root / "bin" / "vhconfig.ini");
    } else {
        std::ifstream in(settings);
        std::ofstream out(root / "bin" / "vhconfig.ini");
        const std::string wanted = "Resolution " + std::to_string(s.resolution) + "\r";
        bool written = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Resolution ", 0) == 0) {
                line = wanted;
                written = true;
            }
            out << line << "\n";
        }
        if (!written) out << wanted << "\n";
    }
    const fs::path netcfg = s.sample / "bin" / "netcfg.ini";
    if (!s.netcfg.empty()) {
        std::ofstream(root / "bin" / "netcfg.ini") << s.netcfg;
    } else if (fs::exists(netcfg)) {
        fs::copy_file(netcfg, root / "bin" / "netcfg.ini");
    }
    fs::create_directory_symlink(s.sample / "Data", root / "Data");
}

// The folder under the temporary folder as "<prefix>_<pid>_<n>", removed
// when the object goes.
class GameCopy {
  public:
    GameCopy(const char* prefix, const GameCopySettings& s)
        : root_(std::filesystem::temp_directory_path() /
                (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(next_++))) {
        MakeGameCopy(root_, s);
    }
    ~GameCopy() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    GameCopy(const GameCopy&) = delete;
    GameCopy& operator=(const GameCopy&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Bin() const { return root_ / "bin"; }

  private:
    static inline int next_ = 0;
    std::filesystem::path root_;
};
