// The game limits the front end's settings give (saving allowed; three
// main-menu entries; three saved-character limits) and the world's nine
// folders (see kLevelFolderIndex). Owned by the world and reached through
// GameWorld::Limits.
#pragma once

#include <cstdint>
#include <cstdio>

class WorldLimits {
  public:
    static constexpr int kCount = 7;
    static constexpr int kFolderCount = 9;

    const int32_t* Values() const { return limits_; }
    // Limit n (0..6); another n is ignored.
    void Set(int n, int32_t value) {
        if (n >= 0 && n < kCount) limits_[n] = value;
    }
    // Folder n (0..8); "" for another n.
    const char* Folder(int n) const { return n >= 0 && n < kFolderCount ? folders_[n] : ""; }
    // Sets folder n (0..8), cut to 127 characters; another n is ignored.
    void SetFolder(int n, const char* path) {
        if (n >= 0 && n < kFolderCount) std::snprintf(folders_[n], sizeof folders_[n], "%s", path);
    }

  private:
    int32_t limits_[kCount] = {};
    char folders_[kFolderCount][128] = {};
};
