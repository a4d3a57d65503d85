// Stand-in for movies: the root makes, lists and destroys them. This one
// cannot play, so a movie reports that it ended at once; decoding comes with
// the movie player itself.
#pragma once

#include <platform/sys.h>
#include <platform/window.h>

#include <string>

class Movie {
public:
    explicit Movie(plat::WindowHandle window) : window_(window) {}
    plat::WindowHandle Window() const { return window_; }
    virtual ~Movie() = default;
    // 1 when the file exists and could be read; playback then ends at once.
    int Open(const char* path) {
        path_ = path ? path : "";
        plat::File f;
        return path && f.Open(path, plat::File::kRead) ? 1 : 0;
    }
    int SetVideoRect(int left, int top, int right, int bottom) {
        rect_[0] = left, rect_[1] = top, rect_[2] = right, rect_[3] = bottom;
        return 0;
    }
    int Play(int) { return 0; }
    int Stop() { return 0; }
    int Update() { return 0; }
    int GetState() { return 0; }
    int SetVolume(int) { return 0; }
    const std::string& Path() const { return path_; }

private:
    plat::WindowHandle window_;
    std::string path_;
    int rect_[4] = {};
};
