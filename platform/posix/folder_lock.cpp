// The folder hold of FolderLock: flock on a lock file, which the kernel
// drops with the last descriptor, so a crash never leaves the folder held.
#include <fcntl.h>
#include <platform/sys.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace plat {

FolderLock::~FolderLock() {
    Release();
}

bool FolderLock::Acquire(std::string_view folder, std::string_view name) {
    if (fd_ >= 0) return true;
    std::string path = ResolvePath(folder);
    if (!path.empty() && !MakeDirectories(path)) {
        DebugPrintf("FolderLock: cannot make the folder %s\n", plat::EscapeLogText(path).c_str());
        return false;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        DebugPrintf("FolderLock: cannot make %s\n", plat::EscapeLogText(path).c_str());
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace plat
