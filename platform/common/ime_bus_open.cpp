// ConnectImeBus: looks for a desktop first, and only then loads the input
// bus's client library (ibus/ime_module.h) and asks it to connect.
#include <platform/ime.h>
#include <platform/shared_library.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/ime_bus.h"
#include "platform/ibus/ime_module.h"

namespace plat::detail {
namespace {

void LogIme(const char* line) {
    DebugPrintf("%s\n", EscapeLogText(line).c_str());
}
bool IsActive(WindowHandle window) {
    return ImeIsActive(window);
}
void SetActive(WindowHandle window, bool active, const char* name) {
    ImeSetActive(window, active, name);
}
void SetLookupTable(WindowHandle window, const ImeLookupTable& table) {
    ImeSetCandidateList(window, ImeCandidatesFromLookupTable(table));
}
bool Post(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    return PostMessage(window, message, wParam, lParam);
}

// The bus keeps the host for its life; the host lives as long as the program.
const ImeModuleHost kHost{kImeModuleVersion, LogIme,       IsActive,       SetActive,
                          ImeSetComposition, ImeSetResult, SetLookupTable, Post};

// Where the library is: VH_IME_LIBRARY names it outright; else beside the
// program; else where the build put it (tests and tools run from elsewhere).
#ifdef VH_IME_MODULE_PATH
const ModulePlaces kPlaces{"VH_IME_LIBRARY", kImeModuleFile, VH_IME_MODULE_PATH};
#else
const ModulePlaces kPlaces{"VH_IME_LIBRARY", kImeModuleFile, nullptr};
#endif

// The library's bus, which goes before the library.
class ModuleImeBus final : public ImeBus {
  public:
    ModuleImeBus(std::unique_ptr<SharedLibrary> library, ImeBus* bus)
        : library_(std::move(library)), bus_(bus) {}
    void Attach(WindowHandle window) override { bus_->Attach(window); }
    void Focus(bool in) override { bus_->Focus(in); }
    bool OfferKey(const ImeKey& key) override { return bus_->OfferKey(key); }
    void Pump() override { bus_->Pump(); }

  private:
    std::unique_ptr<SharedLibrary> library_;
    std::unique_ptr<ImeBus> bus_;
};

}  // namespace

std::unique_ptr<ImeBus> ConnectImeBus() {
    // Without a desktop there is no bus to look for (and its library would
    // warn about the missing display).
    if (std::getenv("IBUS_ADDRESS") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        return nullptr;
    std::string reasons;
    // The bus registers its types with the GLib type system, which keeps
    // pointing into the library: once loaded, it stays for the process.
    ModuleLibrary module =
        OpenModule(kPlaces, kImeModuleEntry, "input bus library", /*staysLoaded=*/true, &reasons);
    if (module.library) {
        ImeBus* bus = reinterpret_cast<ConnectImeModule>(module.entry)(kHost);
        if (bus == nullptr) return nullptr;
        return std::make_unique<ModuleImeBus>(std::move(module.library), bus);
    }
    DebugPrintf("input bus: the input bus library cannot be loaded: %s\n", reasons.c_str());
    return nullptr;
}

}  // namespace plat::detail
