/*
 * Shows loading progress by cropping a fill picture laid over a back picture. Show creates both
 * images on the bound overlay layer with the fill cropped to nothing. Each Advance widens the
 * crop, then draws and presents a frame itself, because the loading code does not return to the
 * frame loop in between. A target must be bound before Show, and the destructor still needs that
 * target's layer to destroy the images.
 */
#include "game/world/loading_bar.h"

#include <algorithm>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"

// The factor is 1/1024, so a 1280 pixel wide display gives 1.25.
float DesignScaleX(int width) {
    return static_cast<float>(width) * 0.0009765625f;
}
float DesignScaleY(int height) {
    return static_cast<float>(height) * 0.0013020834f;
}

LoadingBar::~LoadingBar() {
    Hide();
}

int LoadingBar::Show(const char* fillFile, const char* backFile, int px, int py, int w, int h) {
    // Any earlier pair is destroyed first; overwriting the handles would leave those images on the
    // layer.
    Hide();
    width = w;
    height = h;
    const float sx = DesignScaleX(target_.width), sy = DesignScaleY(target_.height);
    Layer2DHandle layer;
    layer.Set(target_.layer);
    fillImage = layer.CreateImage(0);
    backImage = layer.CreateImage(0);

    Image2DHandle img;
    image.Set(fillImage);
    img.Set(fillImage);
    img.Load(fillFile, 1, w, h, 0);
    img.SetPosition(px, py);
    img.SetColorKey(0, 0, 255, 1);
    // A zero-width source rectangle hides the fill until the first Advance; the back image keeps
    // its whole picture.
    img.SetSourceRect(0, 0, 0, h);
    img.SetDrawOrder(1, 1, kLoadingBarFillDepth);
    img.SetScale(sx, sy);

    image.Set(backImage);
    img.Set(backImage);
    img.Load(backFile, 1, w, h, 0);
    img.SetPosition(px, py);
    img.SetColorKey(0, 0, 255, 1);
    img.SetDrawOrder(1, 1, kLoadingBarBackDepth);
    img.SetScale(sx, sy);

    percent = 0;
    return 0;
}

int LoadingBar::Hide() {
    Layer2DHandle layer;
    layer.Set(target_.layer);
    if (fillImage) layer.DestroyImage(fillImage);
    fillImage = 0;
    if (backImage) layer.DestroyImage(backImage);
    backImage = 0;
    return 1;
}

void LoadingBar::Advance(int delta) {
    if (!fillImage) return;
    // The sum is clamped, not the step: 95 + 10 ends at 100, and a negative delta moves the bar
    // back.
    percent = std::clamp(percent + delta, 0, 100);
    Image2DHandle img;
    img.Set(fillImage);
    // Whole-number division rounds down: at 322 wide, 1 % shows 3 pixels and 50 % shows 161.
    img.SetSourceRect(0, 0, ShownWidth(), height);
    RenderViewHandle view;
    view.Set(target_.view);
    view.DrawLayer(target_.layer, 1);
    EngineRootHandle root;
    root.Set(target_.root);
    root.Present();
}
