// Shared libraries loaded at run time, for backends whose libraries are large
// and seldom needed (the movie decoders). No OS type appears here; the POSIX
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

}  // namespace plat
