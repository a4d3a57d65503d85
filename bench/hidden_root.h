// The benchmarks that draw scenes open the same hidden window (640x480
// unless they ask for another size) and engine root on the off-screen
// driver; one place keeps them alike.
#pragma once

#include <platform/memory.h>
#include <platform/window.h>

#include <cstdlib>

#include "engine/core/engine_root.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"

namespace bench {

inline plat::LResult HiddenWindowProc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// Returns the root handle (0 when no OpenGL context could be made).
inline uint32_t OpenHiddenRoot(const char* title, plat::WindowHandle* windowOut = nullptr, int width = 640,
                               int height = 480) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The client's heap, so that a frame's allocations cost what they cost in
    // the game.
    plat::ShareOneHeap();
    plat::KeepFreedMemory();
    RootObjectHooks hooks;
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    plat::WindowDesc desc;
    desc.title = title;
    desc.className = title;
    desc.proc = HiddenWindowProc;
    desc.width = width;
    desc.height = height;
    desc.visible = false;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (windowOut) *windowOut = window;
    const uint32_t rootHandle = CreateEngineRoot(window, 0, 0, width, height, 32, 0, 1, 3, hooks);
    return LookupEngineRoot(rootHandle) != nullptr ? rootHandle : 0;
}

}  // namespace bench
