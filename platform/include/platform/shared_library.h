// Shared libraries loaded at run time, for backends whose libraries are large
// and seldom needed (the MIDI renderer, the input bus). No OS type appears here; the POSIX
// backend lives in platform/posix.
#pragma once

#include <memory>
#include <string>

namespace plat {

// A loaded library; unloaded when the object goes.
class SharedLibrary {
  public:
    // Loads the library at `path`; null, with the loader's reason, when it cannot.
    // A library that `staysLoaded` is never unmapped, even when the object
    // goes: for libraries that register themselves with one that stays (type
    // systems, atexit handlers) and would leave it pointing into freed code.
    static std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string* error,
                                               bool staysLoaded = false);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // The address of an exported symbol; null when there is none.
    void* Find(const char* symbol) const;

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The folder of the running program, without a trailing '/'; empty when unknown.
std::string ProgramFolder();

// Where a module library of the program is looked for, in turn: the path
// the environment variable `pathVariable` names outright; else `file`
// beside the program; else `buildPath` (where the build put it, for tests
// and tools run from elsewhere; null for none).
struct ModulePlaces {
    const char* pathVariable;
    const char* file;
    const char* buildPath;
};

// A module library and the entry it exports.
struct ModuleLibrary {
    std::unique_ptr<SharedLibrary> library;
    void* entry = nullptr;
};

// Loads the first of `places` that loads and exports `entry`. When none
// does, the library is null and `reasons` says why each place was refused,
// a place without the entry as not being `what`.
ModuleLibrary OpenModule(const ModulePlaces& places, const char* entry, const char* what, bool staysLoaded,
                         std::string* reasons);

}  // namespace plat
