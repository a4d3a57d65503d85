// A process that ends with exit() while its engine root, views, layers,
// images and materials exist (as when the window system goes away under the
// message pump) runs its static destructors with the engine still standing.
// A static object made before the engine that releases engine objects through
// handles in its destructor must then do nothing, not reach freed tables.
// Run in a child process; under the address sanitizer a fault ends it with a
// non-zero status.
#include <gtest/gtest.h>
#include <platform/window.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"

namespace {

plat::LResult TestProc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// Like a game world kept in a program-wide pointer: its destructor gives back
// what it made through the handles it kept.
struct WorldLike {
    uint32_t root = 0, view = 0, layer = 0, image = 0;
    int material = -1;
    ~WorldLike() {
        Layer2DHandle l;
        l.Set(layer);
        l.DestroyImage(image);
        EngineRootHandle r;
        r.Set(root);
        r.ReleaseMaterial(material);
        r.DestroyView(view);
        if (EngineTablesOpen()) std::abort();  // must be closed by now
        DestroyEngineRoot(root);
    }
};

// Constant-initialised, so its destructor is registered before main, ahead of
// anything the engine makes.
std::unique_ptr<WorldLike> g_world;

[[noreturn]] void RunEngineThenExit() {
    setenv("VH_WINDOW", "null", 1);
    setenv("VH_GFX", "null", 1);
    plat::ResetWindowBackend();
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    plat::WindowDesc desc;
    desc.title = desc.className = "exit test";
    desc.proc = TestProc;
    desc.width = 320;
    desc.height = 240;
    desc.visible = false;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (!window) std::_Exit(10);
    auto w = std::make_unique<WorldLike>();
    w->root = CreateEngineRoot(window, 0, 0, 320, 240, 32, 0, 1, 1, hooks);
    if (!w->root) std::_Exit(11);
    EngineRootHandle r;
    r.Set(w->root);
    w->view = r.CreateView(0, 0, 160, 120);
    w->layer = r.CreateLayer();
    Layer2DHandle l;
    l.Set(w->layer);
    w->image = l.CreateImage(0);
    const float grey[3] = {0.5f, 0.5f, 0.5f}, zero[3] = {0, 0, 0};
    w->material = r.CreateRenderTargetMaterial("exit", 32, 32, grey, grey, zero, 1, zero);
    if (!w->view || !w->layer || !w->image || w->material < 0 || !EngineTablesOpen()) std::_Exit(12);
    g_world = std::move(w);
    std::exit(0);
}

}  // namespace

TEST(ExitTest, StaticDestructorsAfterExitLeaveTheEngineAlone) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunEngineThenExit();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's report is above";
}
