/*
 * Keeps one full-screen image that serves as either the loading picture or the black screen.
 * Showing either one replaces the image, sets its own shown flag and starts its own fade at 1.
 * Hiding clears that flag and destroys the shared image. The GameWorld methods only pass their
 * view on to the free functions.
 */
#include "game/world/loading_screen.h"

#include <platform/sys.h>

#include <cstdio>

#include "engine/image2d/image2d_facade.h"
#include "game/world/game_world.h"
#include "game/world/loading_bar.h"

namespace {

// Replaces the screen image by a new full-screen one loaded from `file`
// (blank frames when empty).
void MakeScreenImage(WorldViewState& w, const char* file) {
    Layer2DHandle layer;
    layer.Set(w.overlayLayer);
    // The slot may still hold the other screen's picture, so it is destroyed before the handle is
    // overwritten.
    if (w.screenImage) layer.DestroyImage(w.screenImage);
    w.screenImage = layer.CreateImage(0);
    Image2DHandle image;
    image.Set(w.screenImage);
    image.SetDrawOrder(100, 100, kScreenImageDepth);
    image.Load(file, 1, 1024, 768, 0);
    image.SetScale(DesignScaleX(w.width), DesignScaleY(w.height));
}

void DestroyScreenImage(WorldViewState& w) {
    Layer2DHandle layer;
    layer.Set(w.overlayLayer);
    if (w.screenImage) layer.DestroyImage(w.screenImage);
    w.screenImage = 0;
}

}  // namespace

void ShowLoadingScreen(WorldViewState& w) {
    // A repeated call keeps the picture chosen first and does not restart its fade.
    if (w.loadingScreenShown) return;
    w.loadingScreenShown = 1;
    char file[32];
    // The remainder gives 0 to 10, padded to two digits: 7 becomes loading07.bmp.
    std::snprintf(file, sizeof file, "loading%02d.bmp", plat::Rand() % 11);
    MakeScreenImage(w, file);
    w.loadingFade = 1.0f;
}

void ShowBlackScreen(WorldViewState& w) {
    if (w.blackScreenShown) return;
    w.blackScreenShown = 1;
    // A null file name asks for a blank picture in place of a loaded one.
    MakeScreenImage(w, nullptr);
    w.blackFade = 1.0f;
}

void HideLoadingScreen(WorldViewState& w) {
    w.loadingScreenShown = 0;
    DestroyScreenImage(w);
}

void HideBlackScreen(WorldViewState& w) {
    w.blackScreenShown = 0;
    DestroyScreenImage(w);
}

void GameWorld::ShowLoadingPicture() {
    ::ShowLoadingScreen(view_);
}

void GameWorld::ShowBlackPicture() {
    ::ShowBlackScreen(view_);
}

void GameWorld::HideLoadingPicture() {
    ::HideLoadingScreen(view_);
}

void GameWorld::HideBlackPicture() {
    ::HideBlackScreen(view_);
}
