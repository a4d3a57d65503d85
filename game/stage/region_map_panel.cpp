/*
 * Builds a corner map from three images and a RegionMap, and passes calls on to the marker and
 * number effects. The layout picked from the display width fixes positions and sizes in the
 * constructor. Build gives the map its ground, Update refreshes it with `picture` when the timer
 * is due, and Destroy drops timer, map and images in that order. After Destroy the map calls do
 * nothing, since they test `map_` first.
 */
#include "game/stage/region_map_panel.h"

#include "characters/actor.h"
#include "characters/floating_numbers.h"
#include "effects/marker_effects.h"
#include "ui/hud/region_map.h"

namespace {

constexpr RegionMapLayout kLayouts[3] = {
    {510, 27, 96, 502, 20, 122, 128, 514, 31, "lgame0301"},
    {635, 31, 124, 627, 24, 154, 160, 639, 35, "mgame0301"},
    {810, 37, 168, 802, 30, 196, 204, 814, 41, "game0301"},
};
constexpr float kRefreshPeriod = 0.1f;
constexpr int kBackgroundOrder = 800, kFrameOrder = 1000;
// The map keeps the detail and range it is made with, though neither drives
// its drawing.
constexpr int kMapDetail = 8;
constexpr float kMapRange = 250.0f;

}  // namespace

// The widest limit is tested first: 1280 gives the third row, 1000 the second, and 640 or anything
// smaller the first.
const RegionMapLayout& RegionMapLayoutFor(int width) {
    if (width >= 1024) return kLayouts[2];
    if (width >= 800) return kLayouts[1];
    return kLayouts[0];
}

RegionMapPanel::RegionMapPanel(uint32_t layer, int width, int /*height*/)
    : layout_(&RegionMapLayoutFor(width)) {
    layer_.Set(layer);
    const RegionMapLayout& l = *layout_;
    Image2DHandle img;
    picture = layer_.CreateImage(0);
    img.Set(picture);
    img.Load("", 1, l.mapSize, l.mapSize, 0);
    img.FillFrame(0, 5, 100, 5);
    img.SetColorKey(0, 0, 255, 1);
    img.SetPosition(l.pictureX, l.pictureY);
    // The map picture starts hidden, while the frame below is shown at once.
    img.SetVisible(0);

    frame = layer_.CreateImage(0);
    img.Set(frame);
    img.Load(l.frameImage, 1, l.frameWidth, l.frameHeight, 1);
    img.SetVisible(1);
    img.SetColorKey(0, 0, 255, 1);
    img.SetPosition(l.frameX, l.frameY);
    img.SetDrawOrder(0, 0, kFrameOrder);

    background = layer_.CreateImage(0);
    img.Set(background);
    img.Load("", 1, l.frameWidth, l.frameHeight, 0);
    img.FillFrame(0, 5, 55, 5);
    img.SetColorKey(0, 0, 255, 1);
    img.SetPosition(l.frameX, l.frameY);
    // Same place and size as the frame; the two differ in draw order, 800 here against 1000.
    img.SetDrawOrder(0, 0, kBackgroundOrder);

    map_ = std::make_unique<RegionMap>(layer, kMapDetail, l.mapSize, kMapRange, l.originX, l.originY);
    timer_ = std::make_unique<IntervalTimer>(kRefreshPeriod);
    timer_->enabled = 1;
}

RegionMapPanel::~RegionMapPanel() {
    Destroy();
}

void RegionMapPanel::Destroy() {
    if (timer_) timer_->enabled = 0;
    timer_.reset();
    if (map_) map_->Destroy();
    map_.reset();
    // Zeroing each handle once its image is destroyed makes a second call harmless, as when the
    // destructor follows an explicit Destroy().
    for (uint32_t* image : {&picture, &frame, &background}) {
        if (*image != 0) layer_.DestroyImage(*image);
        *image = 0;
    }
}

void RegionMapPanel::SetOpacity(float value) {
    Image2DHandle img;
    img.Set(background);
    img.SetOpacity(value);
}

void RegionMapPanel::SetMode(int m) {
    mode = static_cast<uint8_t>(m);
    if (map_) map_->SetMode(m);
}

int RegionMapPanel::Build(const char* name, uint32_t groundId, int z) {
    if (!map_) return -1;
    // Any negative result from the map is folded into -1, and the rest into 0.
    return map_->Build(name, groundId, z) < 0 ? -1 : 0;
}

int RegionMapPanel::Update(int /*steps*/) {
    dirty = 1;
    // A hidden panel returns before the timer is asked, so it costs no refresh.
    if (!visible || !timer_ || !map_) return 0;
    if (timer_->IsDue() && dirty == 1) return map_->Refresh(mode, picture);
    return 0;
}

void RegionMapPanel::DrawMarker(int marker, float x, float y, float dirX, float dirY) {
    if (map_) map_->Draw(marker, x, y, dirX, dirY);
}

void RegionMapPanel::SetMarkerVisible(int marker, int on) {
    if (map_) map_->SetMarkerVisible(marker, on);
}

void ShowStageMarker(MarkerEffects* effects, int mode, const float* position, float size) {
    if (effects == nullptr) return;
    if (mode == 0) {
        effects->ShowNpcMarker(position, size);
        effects->StopActionMarker();
    } else if (mode == 1) {
        effects->ShowActionMarker(position, size);
        effects->StopNpcMarker();
    }
}

void HideStageMarkers(MarkerEffects* effects) {
    if (effects == nullptr) return;
    effects->StopActionMarker();
    effects->StopNpcMarker();
}

void ShowFloatingNumber(FloatingNumbers* numbers, Actor* actor, int kind, int value) {
    if (numbers == nullptr || actor == nullptr) return;
    // The number starts at the centre point of the actor's sector, copied to a plain array for
    // Spawn.
    const Vec3& anchor = actor->Sector().CentrePoint();
    const float p[3] = {anchor.x, anchor.y, anchor.z};
    numbers->Spawn(p, value, kind);
}
