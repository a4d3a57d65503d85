// Windows that exist only in memory: creation always works, the pump has no
// native events, and messages come from posts alone.
#include "platform/common/window_backend.h"

namespace plat::detail {
namespace {

class NullWindowBackend final : public WindowBackend {
  public:
    const char* Name() const override { return "null"; }
    bool Start(std::string*) override { return true; }
    bool CreateNative(WindowImpl*, const WindowDesc&) override { return true; }
    void DestroyNative(WindowImpl*) override {}
    void Pump() override {}
    void SetPointerVisible(bool) override {}
    // No native pointer: the move is posted as the native one would be.
    void WarpPointer(WindowImpl* window, int x, int y) override {
        PostMessage(window, kMsgMouseMove, 0, MakeLParam(x, y));
    }
    bool SetTitle(WindowImpl*, const char*) override { return true; }
    bool Show(WindowImpl*, bool) override { return true; }
};

}  // namespace

std::unique_ptr<WindowBackend> MakeNullWindowBackend() {
    return std::make_unique<NullWindowBackend>();
}

}  // namespace plat::detail
