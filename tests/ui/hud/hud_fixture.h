// Head-up panels on a null engine root of a chosen screen size: null
// graphics and text, the panels' hooks answering with that root, a small
// string table and a keyboard state the test sets.
#pragma once

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/text.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine_root.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/image2d/layer_font.h"
#include "engine/input/input_devices_handle.h"
#include "engine/render/render_device.h"
#include "ui/hud/hud_hooks.h"
#include "ui/hud/notice_box.h"

namespace hud_test {

// Answers the panels from plain fields: a test sets root, devices, strings and keys beforehand and
// reads polls and the cursor sums afterwards.
class TestHooks : public HudHooks {
  public:
    uint32_t Root() override { return root; }
    const char* GameString(int id) override {
        auto it = strings.find(id);
        return it != strings.end() ? it->second.c_str() : "";
    }
    void PollInput() override {
        ++polls;
        // The poll refreshes the registered devices only. It does not write to keys, so a key
        // stays down until the test clears it.
        InputDevicesHandle in;
        in.Set(devices);
        in.Poll(2);
    }
    const uint8_t* KeyboardState() override { return keys; }
    uint32_t InputDevices() override { return devices; }
    void MoveCursor(int dx, int dy) override {
        // Movements add up, so a test sees the total since the fixture was made and not the last
        // step.
        cursorX += dx;
        cursorY += dy;
    }
    uint32_t SceneCamera() override { return 0; }
    uint32_t UiLayer() override { return 0; }
    UiManager* Ui() override { return ui; }

    UiManager* ui = nullptr;  // none: each box reads the display size again
    uint32_t root = 0;
    uint32_t devices = 0;
    std::map<int, std::string> strings{{8, "Face"}, {59, "Connecting"}, {60, "Link lost"}, {61, "Press Esc"}};
    uint8_t keys[256] = {};
    int polls = 0;
    int cursorX = 0, cursorY = 0;
};

// Prepares the null systems but opens no root: each test calls OpenRoot with the size it needs,
// and may call it again for another size.
class HudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rootHooks_ = RootObjectHooks{};
        InstallImage2DHooks(rootHooks_);
        system_ = plat::gfx::MakeNullSystem(plat::gfx::NullSystemConfig{});
        // The override is a bare pointer to an object system_ owns, so TearDown has to clear it
        // before the members are destroyed.
        plat::gfx::SetSystemOverride(system_.get());
        text_ = plat::CreateNullTextSystem();
    }
    void TearDown() override {
        // The root goes first, while the null graphics system it was made on is still installed.
        CloseRoot();
        plat::gfx::SetSystemOverride(nullptr);
    }
    void OpenRoot(int width, int height) {
        CloseRoot();
        root_ = CreateEngineRoot(nullptr, 0, 0, width, height, 32, 0, 1, 1, rootHooks_);
        // A failed assertion only returns from this function, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(root_, 0u);
        RootTextFaces(LookupEngineRoot(root_))->UseSystem(text_.get());
        hooks_.root = root_;
        layer_ = LookupEngineRoot(root_)->GetMainLayer();
    }
    void CloseRoot() {
        // Clearing the handles makes a second close harmless. layer_ keeps its old value, so use
        // it only while a root is open.
        if (root_) DestroyEngineRoot(root_);
        root_ = 0;
        hooks_.root = 0;
    }
    static Image2D* Img(uint32_t h) { return LookupImage2D(h); }
    static std::pair<int, int> Pos(uint32_t h) {
        Image2DHandle i;
        i.Set(h);
        int x = 0, y = 0;
        i.GetPosition(&x, &y);
        return {x, y};
    }
    static bool Visible(uint32_t h) {
        Image2D* i = LookupImage2D(h);
        // A handle that no longer finds an image counts as not visible.
        return i != nullptr && (i->flags & kImageVisible) != 0;
    }

    std::unique_ptr<plat::gfx::System> system_;
    std::unique_ptr<plat::TextSystem> text_;
    TestHooks hooks_;
    RootObjectHooks rootHooks_;
    uint32_t root_ = 0;
    uint32_t layer_ = 0;
};

}  // namespace hud_test
