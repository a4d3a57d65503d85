// Run-time loading of shared libraries through the dynamic linker.
#include <dlfcn.h>
#include <limits.h>
#include <platform/shared_library.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_LEAK_CHECKED 1
#endif
#endif

namespace plat {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string* error,
                                                   bool staysLoaded) {
    // Local symbols: the library's own dependencies stay out of the program's lookups.
    int flags = RTLD_NOW | RTLD_LOCAL;
    if (staysLoaded) flags |= RTLD_NODELETE;
#if VH_LEAK_CHECKED
    // Under the leak checker a library stays mapped once loaded: what a
    // module's dependencies allocate at load and never free is otherwise
    // reported, with no names, as the program's.
    flags |= RTLD_NODELETE;
#endif
    void* handle = ::dlopen(path.c_str(), flags);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        if (error) *error = why != nullptr ? why : "cannot load " + path;
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() {
    ::dlclose(handle_);
}

void* SharedLibrary::Find(const char* symbol) const {
    return ::dlsym(handle_, symbol);
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

ModuleLibrary OpenModule(const ModulePlaces& places, const char* entry, const char* what, bool staysLoaded,
                         std::string* reasons) {
    std::vector<std::string> paths;
    const char* named = places.pathVariable ? std::getenv(places.pathVariable) : nullptr;
    if (named && named[0] != '\0') {
        paths.push_back(named);
    } else {
        const std::string folder = ProgramFolder();
        if (!folder.empty()) paths.push_back(folder + "/" + places.file);
        if (places.buildPath) paths.push_back(places.buildPath);
    }
    std::string refused;
    for (const std::string& path : paths) {
        std::string why;
        auto library = SharedLibrary::Open(path, &why, staysLoaded);
        if (!library) {
            refused += (refused.empty() ? "" : "; ") + why;
            continue;
        }
        if (void* found = library->Find(entry)) return ModuleLibrary{std::move(library), found};
        refused += (refused.empty() ? "" : "; ") + path + ": not the " + what;
    }
    if (reasons) *reasons = refused;
    return {};
}

}  // namespace plat
