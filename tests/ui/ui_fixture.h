// A UI manager of the test's own on a null engine root: null graphics and text, the UI layer is the
// root's main layer, a hand-moved millisecond clock, and a recorder that
// screen handlers write what they receive into.
#pragma once

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/text.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_root.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/image2d/layer_font.h"
#include "engine/render/render_device.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"
#include "ui/widget_factory.h"

namespace ui_test {

inline uint32_t g_now = 1000;
inline uint32_t TestClock() {
    return g_now;
}

// Everything the handlers heard, one line each.
inline std::vector<std::string> g_trace;
inline int Recorder(UiManager&, UiHandle h, uint32_t message, UiParam wparam, UiParam lparam) {
    if (message == UiMsgInputPreview) return 0;
    const bool notify = message == UiMsgNotify;
    const uint32_t event = notify ? static_cast<uint32_t>(wparam >> 16) : message;
    const UiParam value = notify ? lparam : wparam;
    char head[48], tail[48];
    if (notify)
        std::snprintf(head, sizeof head, "%x notify %x id %u", h - kUiHandleBase, event,
                      static_cast<unsigned>(wparam & 0xFFFF));
    else
        std::snprintf(head, sizeof head, "%x event %x", h - kUiHandleBase, event);
    // Drag events carry a copy of the drop queue: show what is in it.
    if (event >= UiMsgDragEnter && event <= UiMsgDragCancel) {
        const auto* q = reinterpret_cast<const DropQueue*>(value);
        std::snprintf(tail, sizeof tail, " queue %zu:%lx", q->size(),
                      q->empty() ? 0ul : static_cast<unsigned long>(q->front()));
    } else {
        std::snprintf(tail, sizeof tail, " value %ld", static_cast<long>(static_cast<int32_t>(value)));
    }
    g_trace.push_back(std::string(head) + tail);
    return 0;
}

class UiTest : public ::testing::Test {
  protected:
    // What a fixture's root makes beyond the 2-D layers.
    virtual void AddRootHooks(RootObjectHooks&) {}
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        AddRootHooks(hooks);
        system_ = plat::gfx::MakeNullSystem(plat::gfx::NullSystemConfig{});
        plat::gfx::SetSystemOverride(system_.get());
        text_ = plat::CreateNullTextSystem();
        root_ = CreateEngineRoot(nullptr, 0, 0, 1024, 768, 32, 0, 1, 1, hooks);
        ASSERT_NE(root_, 0u);
        RootTextFaces(LookupEngineRoot(root_))->UseSystem(text_.get());
        layer_ = LookupEngineRoot(root_)->GetMainLayer();
        ui_.Resources().Init(layer_, root_);
        ui_.SetClock(TestClock);
        ui_.ResetCaretBlink();
        g_now = 1000;
        g_trace.clear();
    }
    void TearDown() override {
        ui_.Resources().Shutdown();
        if (root_) DestroyEngineRoot(root_);
        plat::gfx::SetSystemOverride(nullptr);
    }

    Widget* W(UiHandle h) const { return ui_.LookupWidget(h); }
    Image2D* Skin(UiHandle h) const {
        uint32_t img = 0;
        Widget* w = W(h);
        if (auto* s = dynamic_cast<SkinnedWidget*>(w)) img = s->Skin();
        return LookupImage2D(img);
    }
    UiHandle Panel(int x, int y, int w, int h, UiHandle parent = 0, int id = 0,
                   ScreenHandler handler = nullptr) {
        return ui_.CreateWidget(UiTypeImage, nullptr, x, y, w, h, 0, id, parent, handler, nullptr);
    }

    // The manager every test works on: a fresh one each test (clock,
    // display mode, counters).
    UiManager ui_;
    std::unique_ptr<plat::gfx::System> system_;
    std::unique_ptr<plat::TextSystem> text_;
    uint32_t root_ = 0;
    uint32_t layer_ = 0;
};

}  // namespace ui_test
