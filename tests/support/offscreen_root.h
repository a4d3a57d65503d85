// An engine root on a hidden window of the OpenGL backend (the offscreen
// driver when no display is set), for tests that draw and read frames back.
#pragma once

#include <gtest/gtest.h>
#include <platform/window.h>

#include <cstdint>
#include <cstdlib>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"

namespace test_support {

inline plat::LResult OffscreenWindowProc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

struct OffscreenRoot {
    plat::WindowHandle window = nullptr;
    uint32_t handle = 0;
    EngineRoot* root = nullptr;
    RenderDevice* device = nullptr;

    // Opens the window, the root (its scene groups and hooks given) and
    // checks for a real OpenGL device. Call through ASSERT_NO_FATAL_FAILURE.
    void Open(const char* title, int width, int height, int lastRootArgument, const RootObjectHooks& hooks) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::ResetWindowBackend();
        plat::WindowDesc desc;
        desc.title = title;
        desc.className = title;
        desc.proc = OffscreenWindowProc;
        desc.width = width;
        desc.height = height;
        desc.visible = false;
        window = plat::CreateAppWindow(desc);
        ASSERT_NE(window, nullptr);
        handle = CreateEngineRoot(window, 0, 0, width, height, 32, 0, 1, lastRootArgument, hooks);
        ASSERT_NE(handle, 0u);
        root = LookupEngineRoot(handle);
        ASSERT_NE(root, nullptr);
        device = LookupRenderDevice(root->Device());
        ASSERT_NE(device, nullptr);
        ASSERT_STREQ(device->device->BackendName(), "gl")
            << "no OpenGL context: is SDL_VIDEODRIVER=offscreen set?";
    }

    void Close() {
        if (handle) DestroyEngineRoot(handle);
        if (window) plat::DestroyAppWindow(window);
        plat::ResetWindowBackend();
        *this = OffscreenRoot{};
    }
};

}  // namespace test_support
