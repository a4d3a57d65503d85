// Tests run in a scratch game folder laid out like the real one: the world
// opens "vhconfig.ini" from bin/ and its packs from ../Data. The folder is
// the working folder while the object lives and is removed after.
#pragma once

#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchGameDir {
  public:
    explicit ScratchGameDir(const char* prefix = "vh_world") {
        root_ = std::filesystem::temp_directory_path() /
                (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::create_directories(root_ / "bin");
        std::filesystem::create_directories(root_ / "Save");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "bin");
        plat::FlushPathCache();
    }
    ~ScratchGameDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        plat::FlushPathCache();
    }
    ScratchGameDir(const ScratchGameDir&) = delete;
    ScratchGameDir& operator=(const ScratchGameDir&) = delete;

    std::filesystem::path Path(const char* rel) const { return root_ / rel; }
    const std::filesystem::path& Root() const { return root_; }

  private:
    static inline int counter_ = 0;
    std::filesystem::path root_;
    std::filesystem::path old_;
};
