// An engine root over the null graphics device and null sound, for tests that
// build scenes without drawing them.
#pragma once

#include <gtest/gtest.h>
#include <platform/gfx.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "scene/scene_root.h"

namespace test_support {

struct NullRoot {
    std::unique_ptr<gfx::System> system;
    uint32_t handle = 0;

    // A 640x480 root made with the given hooks and the scene hooks. Call
    // through ASSERT_NO_FATAL_FAILURE.
    void Open(RootObjectHooks hooks = {}) {
        setenv("VH_AUDIO", "null", 1);
        system = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        gfx::SetSystemOverride(system.get());
        InstallSceneHooks(hooks);
        handle = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 1, hooks);
        ASSERT_NE(handle, 0u);
    }

    void Close() {
        if (handle != 0) DestroyEngineRoot(handle);
        handle = 0;
        gfx::SetSystemOverride(nullptr);
        system.reset();
        unsetenv("VH_AUDIO");
    }
};

}  // namespace test_support
