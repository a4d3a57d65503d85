/*
 * Builds a window, an engine root and a world's view state by hand, enough to draw the loading
 * screen without running the game. Start must succeed before ShowLoading, which puts up the
 * picture, cursor and bar; ReadFrame then redraws the overlay layer and reads it back. The engine
 * handles are shared through the world's view state, so Stop clears them there before it destroys
 * the root.
 */
#include "tests/game/world/overlay/client_overlay.h"

#include <platform/sys.h>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "game/world/loading_screen.h"

namespace {

plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

}  // namespace

// Only the width chooses the place: 800 gives (540, 562) whatever the height.
void LoadingBarPlace(int width, int* x, int* y) {
    switch (width) {
        case 640:
            *x = 430, *y = 450;
            break;
        case 800:
            *x = 540, *y = 562;
            break;
        case 1024:
            *x = 690, *y = 720;
            break;
        default:
            *x = *y = 0;
            break;
    }
}

ClientOverlay::~ClientOverlay() {
    Stop();
}

// A failure returns at once and leaves what was already made; Stop, which the destructor also
// calls, destroys the window and the root if they exist.
bool ClientOverlay::Start(const std::string& imagePack, int width, int height, std::string* error) {
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    plat::WindowDesc desc;
    desc.title = "Brightfen";
    desc.className = "Brightfen_Window";
    desc.proc = Proc;
    desc.width = width;
    desc.height = height;
    window_ = plat::CreateAppWindow(desc);
    if (!window_) {
        *error = "no window";
        return false;
    }
    root_ = CreateEngineRoot(window_, 0, 0, width, height, 32, 0, 1, 1, hooks);
    EngineRoot* root = LookupEngineRoot(root_);
    if (!root) {
        *error = "no engine root";
        return false;
    }
    if (root->OpenPack(imagePack.c_str(), 3) != 1) {
        *error = "cannot open " + imagePack;
        return false;
    }
    // The view state must hold the handles before the bar is bound, because the bar's target is
    // filled from it.
    world.SetEngineHandles(root_, root->GetMainView(), root->CreateLayer());
    world.SetScreenSize(width, height);
    int barX = 0, barY = 0;
    LoadingBarPlace(width, &barX, &barY);
    world.SetLoadingBarPlace(barX, barY);
    bar.x = world.ViewState().loadingBarX;
    bar.y = world.ViewState().loadingBarY;
    bar.Bind(LoadingTarget{root_, world.ViewState().mainView, world.ViewState().overlayLayer, width, height});
    // The cursor as the world makes it: 24 × 24, blue keyed, order (1, 1, 0).
    Layer2DHandle layer;
    layer.Set(world.ViewState().overlayLayer);
    cursor = layer.CreateImage(0);
    Image2DHandle img;
    img.Set(cursor);
    if (img.Load("cursor.bmp", 1, 24, 24, 0) != 1) {
        *error = "cursor.bmp did not load";
        return false;
    }
    img.SetColorKey(0, 0, 255, 1);
    img.SetDrawOrder(1, 1, 0);
    return true;
}

void ClientOverlay::ShowLoading(int cursorX, int cursorY, int percent) {
    world.ShowLoadingPicture();
    Image2DHandle img;
    img.Set(cursor);
    img.SetPosition(cursorX, cursorY);
    // Above the bar, as the pointer stays on top.
    img.SetDrawOrder(1, 1, 30000);
    bar.ShowStandard();
    bar.Advance(percent);
}

std::vector<uint32_t> ClientOverlay::ReadFrame() {
    std::vector<uint32_t> out;
    EngineRoot* root = LookupEngineRoot(root_);
    // Without a root or a device the result stays empty, so callers compare its size with width ×
    // height.
    RenderDevice* d = root ? LookupRenderDevice(root->Device()) : nullptr;
    if (!d) return out;
    // Draw once more without presenting, so the back buffer holds the frame.
    RenderViewHandle view;
    view.Set(world.ViewState().mainView);
    view.DrawLayer(world.ViewState().overlayLayer, 1);
    d->device->ReadPixels(0, 0, world.ViewState().width, world.ViewState().height, &out);
    return out;
}

void ClientOverlay::Stop() {
    // The bar and the picture are taken down while their root still exists, and the root goes
    // before the window it was created on. The zeroed handles keep a second Stop, such as the
    // destructor's, from destroying either twice.
    bar.Hide();
    if (world.ViewState().screenImage) world.HideLoadingPicture();
    world.SetEngineHandles(0, 0, 0);
    if (root_) DestroyEngineRoot(root_);
    root_ = 0;
    if (window_) plat::DestroyAppWindow(window_);
    window_ = nullptr;
}
