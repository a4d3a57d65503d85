// Files and the Windows-style path resolver on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <platform/sys.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <unordered_map>

namespace plat {
namespace {

// Upper-cases ASCII letters; the trail byte of a Big5 pair may fall in the
// letter range and is another character, so pairs stay as they are.
std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i + 1 < out.size() && IsBig5Pair(out[i], out[i + 1])) {
            ++i;
            continue;
        }
        char& c = out[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Position of the next separator ('/' or a '\' that is not the trail byte of
// a Big5 pair) at or after `pos`, or npos.
size_t FindSeparator(std::string_view s, size_t pos) {
    for (size_t i = pos; i < s.size(); ++i) {
        if (i + 1 < s.size() && IsBig5Pair(s[i], s[i + 1])) {
            ++i;
            continue;
        }
        if (s[i] == '/' || s[i] == '\\') return i;
    }
    return std::string_view::npos;
}

// '\' separators become '/'; a Big5 pair whose trail byte is '\' stays whole.
std::string HostSeparators(std::string_view s) {
    std::string out(s);
    for (size_t i = FindSeparator(out, 0); i != std::string::npos; i = FindSeparator(out, i + 1))
        out[i] = '/';
    return out;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Folder listings keyed by host path, revalidated by the folder's change time
// so a lookup costs one stat of the folder, not a scan.
struct Listing {
    int64_t stamp = -1;
    std::unordered_map<std::string, std::string> byUpperName;
};

class ListingCache {
  public:
    // Returns the real spelling of `name` inside `folder`, or empty.
    std::string Match(const std::string& folder, std::string_view name) {
        struct stat st;
        const std::string& dir = folder;
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        const int64_t stamp = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        LockGuard lock(mutex_);
        Listing& listing = cache_[dir];
        if (listing.stamp != stamp) {
            listing.byUpperName.clear();
            listing.stamp = stamp;
            if (DIR* d = ::opendir(dir.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    // First spelling wins when two names differ only in case.
                    listing.byUpperName.emplace(UpperAscii(e->d_name), e->d_name);
                }
                ::closedir(d);
            }
        }
        auto it = listing.byUpperName.find(UpperAscii(name));
        return it == listing.byUpperName.end() ? std::string() : it->second;
    }

    void Flush() {
        LockGuard lock(mutex_);
        cache_.clear();
    }

  private:
    Mutex mutex_;
    std::map<std::string, Listing> cache_;
};

ListingCache& Cache() {
    static ListingCache cache;
    return cache;
}

bool FinalTarget(std::string path, std::string* out);

}  // namespace

bool IsBig5Pair(char lead, char trail) {
    const auto l = static_cast<unsigned char>(lead);
    const auto t = static_cast<unsigned char>(trail);
    return l >= 0x81 && l <= 0xFE && ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string ResolvePath(std::string_view windowsPath) {
    std::string path = HostSeparators(windowsPath);
    if (path.empty() || Exists(path)) return path;

    std::string out;
    size_t pos = 0;
    if (path[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string_view comp(path.data() + pos, slash - pos);
        const bool last = slash == path.size();
        if (!comp.empty()) {
            std::string candidate = out + std::string(comp);
            if (matching && comp != "." && comp != ".." && !Exists(candidate)) {
                std::string real = Cache().Match(out.empty() ? std::string(".") : out, comp);
                if (!real.empty()) {
                    candidate = out + real;
                } else {
                    matching = false;  // nothing below a missing folder can match
                }
            }
            out = candidate;
            if (!last) out += '/';
        } else if (!last && !out.empty() && out.back() != '/') {
            out += '/';
        }
        pos = slash + 1;
    }
    return out;
}

bool ResolveConfinedPath(std::string_view base, std::string_view name, std::string* out) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = FindSeparator(name, pos);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(pos, end - pos) == "..") return false;
        pos = end + 1;
    }
    if (name.find('\0') != std::string_view::npos) return false;
    std::string joined(base);
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += name;
    *out = ResolvePath(joined);
    return true;
}

bool ResolveExactFileName(std::string_view folder, std::string_view fileName, std::string* out) {
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        FindSeparator(fileName, 0) != std::string_view::npos || fileName.find('\0') != std::string_view::npos)
        return false;
    std::string host = ResolvePath(folder);
    if (!host.empty() && host.back() != '/') host += '/';
    *out = host + std::string(fileName);
    return true;
}

void FlushPathCache() {
    Cache().Flush();
}

// ---------------------------------------------------------------- File

File::~File() {
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::Open(std::string_view path, Mode mode) {
    return OpenExact(ResolvePath(path), mode);
}

bool File::OpenInFolder(std::string_view hostPath, Mode mode) {
    Close();
    // A link is followed only to a regular file of the same folder; the file
    // it names is then opened without following any further link.
    std::string target;
    if (!FinalTarget(std::string(hostPath), &target)) return false;
    return OpenHost(target, mode, O_NOFOLLOW);
}

bool File::OpenExact(std::string_view hostPath, Mode mode) {
    return OpenHost(std::string(hostPath), mode, 0);
}

bool File::OpenHost(const std::string& host, Mode mode, int extraFlags) {
    Close();
    int flags = O_CLOEXEC | extraFlags;
    switch (mode) {
        case kRead:
            flags |= O_RDONLY;
            break;
        case kWrite:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case kReadWrite:
            flags |= O_RDWR;
            break;
        case kAppend:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
    }
    // Opened without waiting, so a FIFO with no writer cannot hold the
    // caller; the type is checked on what was opened, then reads block again.
    do {
        fd_ = ::open(host.c_str(), flags | O_NONBLOCK, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) {
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd_, F_SETFL, flags & O_APPEND) != 0)
            Close();
    }
    return fd_ >= 0;
}

void File::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

size_t File::Read(void* buffer, size_t count) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool File::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (fd_ < 0) return false;
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

size_t File::Write(const void* buffer, size_t count) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t File::Seek(int64_t offset, int origin) {
    if (fd_ < 0) return -1;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::Tell() const {
    if (fd_ < 0) return -1;
    off_t r = ::lseek(fd_, 0, SEEK_CUR);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::Size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// ---------------------------------------------------------------- helpers

bool FileExists(std::string_view path) {
    struct stat st;
    const std::string host = ResolvePath(path);
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>* out) {
    File f;
    if (!f.Open(path, File::kRead)) return false;
    const int64_t size = f.Size();
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    return f.Read(out->data(), out->size()) == out->size();
}

namespace {

// A write past the process's file-size limit would raise SIGXFSZ and end the
// program; ignored, the write fails with EFBIG and the old file stays.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

// The folder of `path` with links and dots taken out, or empty.
std::string RealFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result(real);
    std::free(real);
    return result;
}

// Follows symbolic links to the file they name. A link is followed only to an
// existing regular file in the folder the path names: one that leads
// elsewhere, or to nothing, is refused, so a planted link cannot make a read
// reach outside. False for that and for a loop of links.
bool FinalTarget(std::string path, std::string* out) {
    const std::string start = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (hops > 0) {
                const std::string home = RealFolderOf(start);
                if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || home.empty() ||
                    RealFolderOf(path) != home)
                    return false;
            }
            *out = path;
            return true;
        }
        char buf[4096];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return false;
        std::string link(buf, static_cast<size_t>(n));
        if (link[0] != '/') {
            const size_t slash = path.rfind('/');
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = std::move(link);
    }
    return false;
}

// Creates a temporary file beside `target` under a name no other writer uses.
int CreateTemporary(const std::string& target, std::string* temp) {
    static std::atomic<uint32_t> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%08x.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1), static_cast<unsigned>(random()));
        *temp = folder + "." + base + suffix;
        int fd;
        do {
            fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomic(std::string_view path, const void* data, size_t size) {
    return WriteFileAtomicExact(ResolvePath(path), data, size);
}

bool WriteFileAtomicExact(std::string_view hostPath, const void* data, size_t size) {
    IgnoreFileSizeSignal();
    const std::string host(hostPath);
    struct stat old;
    // Never through a symbolic link, wherever it leads: one save planted as a
    // link to another player's would otherwise overwrite that one. The link
    // and what it names are left as they are.
    if (::lstat(host.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) return false;
    const bool exists = ::stat(host.c_str(), &old) == 0;
    if (exists) {
        // A file the user may not write, or one nobody may write (a user who
        // runs as root included), is kept as it is.
        if (!S_ISREG(old.st_mode) || ::access(host.c_str(), W_OK) != 0 ||
            (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return false;
        }
    }
    std::string temp;
    const int fd = CreateTemporary(host, &temp);
    if (fd < 0) return false;
    bool ok = true;
    if (exists) {
        // The new file keeps the old one's permissions (and owner, where allowed).
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Another owner cannot be given away: the file stays ours.
        }
    }
    size_t done = 0;
    auto* p = static_cast<const uint8_t*>(data);
    while (ok && done < size) {
        ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ok = ok && done == size && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), host.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(host);
    return true;
}

namespace {

// The writing process of a temporary file named as CreateTemporary names
// them, for a NAME that ends with `suffix` (or is `suffix`, when `exact`);
// 0 for any other name.
long TemporaryWriter(std::string_view name, std::string_view suffix, bool exact) {
    constexpr std::string_view kTail = ".tmp";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTail)) return 0;
    std::string_view rest = name.substr(1, name.size() - 1 - kTail.size());
    // From the right: eight hex digits, a counter, the process id.
    auto field = [&rest](bool hex) -> std::string_view {
        const size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) return {};
        const std::string_view f = rest.substr(dot + 1);
        rest = rest.substr(0, dot);
        for (char c : f) {
            if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
                return {};
        }
        return f;
    };
    const std::string_view random = field(true), counter = field(false), pid = field(false);
    if (random.size() != 8 || counter.empty() || counter.size() > 10 || pid.empty() || pid.size() > 9)
        return 0;
    if (exact ? rest != suffix : rest.size() <= suffix.size() || !rest.ends_with(suffix)) return 0;
    return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

bool ProcessRuns(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int RemoveStaleTemporaries(std::string_view folder, std::string_view suffix, bool exact) {
    const std::string host = ResolvePath(folder);
    int removed = 0;
    for (const std::string& name : ListFiles(folder)) {
        const long pid = TemporaryWriter(name, suffix, exact);
        if (pid <= 0 || ProcessRuns(pid)) continue;
        if (::unlink((host.empty() ? name : host + "/" + name).c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace

int RemoveStaleWriteTemporaries(std::string_view folder, std::string_view suffix) {
    return RemoveStaleTemporaries(folder, suffix, false);
}

int RemoveStaleWriteTemporariesOf(std::string_view folder, std::string_view fileName) {
    return RemoveStaleTemporaries(folder, fileName, true);
}

bool MakeDirectories(std::string_view path) {
    std::string host = ResolvePath(path);
    if (host.empty()) return false;
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '/') {
            std::string part = host.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(std::string_view path) {
    return RemoveFileExact(ResolvePath(path));
}

bool RemoveFileExact(std::string_view hostPath) {
    return ::unlink(std::string(hostPath).c_str()) == 0;
}

std::vector<std::string> ListFiles(std::string_view folder) {
    std::vector<std::string> names;
    const std::string host = ResolvePath(folder);
    DIR* d = ::opendir(host.empty() ? "." : host.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string full = host + "/" + e->d_name;
        struct stat st;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace plat
