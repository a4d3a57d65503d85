// The small region map in the top-right corner of the game screen: its frame
// and background laid out for the display size, the RegionMap that draws the
// ground and the party markers, and a 0.1-second refresh clock. Also the
// stage's marker effects over what the action key would use and the floating
// numbers over a character. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/interval_timer.h"
#include "engine/image2d/image2d_facade.h"

class Actor;
class FloatingNumbers;
class MarkerEffects;
class RegionMap;

struct RegionMapLayout {
    int pictureX, pictureY;
    int mapSize;
    int frameX, frameY;
    int frameWidth, frameHeight;
    int originX, originY;
    const char* frameImage;
};
// The layout for a display width: 640, 800 and 1024 have their own; other
// widths take the largest layout that fits (below 800: 640's).
const RegionMapLayout& RegionMapLayoutFor(int width);

class RegionMapPanel {
  public:
    RegionMapPanel(uint32_t layer, int width, int height);
    ~RegionMapPanel();
    RegionMapPanel(const RegionMapPanel&) = delete;
    RegionMapPanel& operator=(const RegionMapPanel&) = delete;

    void Destroy();
    void SetOpacity(float value);
    void SetMode(int mode);
    // 0 built, -1 when the map could not be built for that ground.
    int Build(const char* name, uint32_t groundId, int z);
    // -1 when the 0.1 s clock was due and the map was asked to refresh; 0
    // otherwise and while the panel is hidden.
    int Update(int steps);
    void DrawMarker(int marker, float x, float y, float dirX, float dirY);
    void SetMarkerVisible(int marker, int on);

    RegionMap* Map() const { return map_.get(); }
    const RegionMapLayout& Layout() const { return *layout_; }

    uint32_t background = 0, frame = 0, picture = 0;
    int32_t dirty = 0;
    uint8_t mode = 0;
    int32_t visible = 1;

  private:
    const RegionMapLayout* layout_;
    Layer2DHandle layer_;
    std::unique_ptr<RegionMap> map_;
    std::unique_ptr<IntervalTimer> timer_;
};

// Mode 0: the NPC marker at `position` (the action marker finishes); mode 1:
// the action marker (the NPC marker finishes); other modes change nothing.
// Nothing without marker effects.
void ShowStageMarker(MarkerEffects* effects, int mode, const float* position, float size);
void HideStageMarkers(MarkerEffects* effects);
// A floating number of `kind`'s colour at the actor's number anchor.
void ShowFloatingNumber(FloatingNumbers* numbers, Actor* actor, int kind, int value);
