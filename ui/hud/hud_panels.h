// The standing head-up panels, one row each in one table: the panel's name,
// the screen it shows on, its maker and when it shows. The owner of a screen
// (the stage, for play) keeps a HudPanelSet over the table: the set makes
// each row's panel on that screen while the row says it shows, hands it the
// screen's readings, and tears it down when the row stops showing or the
// screen closes. A panel draws by keeping its pictures on the place's 2-D
// layer, which the world draws. A new panel is a HudPanel class in ui/hud/
// and a row in kHudPanels. Main thread only.
//
// Boxes made for one moment with a text of their own (message pop-ups, the
// connection indicator) are not standing panels: whoever shows one makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class HudHooks;

// Where a panel shows: over the world `hud` serves (null: none; it must
// outlive the panel), on the 2-D layer `layer`, on a screen of width x
// height pixels. A panel takes what it needs of the place.
struct HudPlace {
    HudHooks* hud = nullptr;
    uint32_t layer = 0;
    int width = 0, height = 0;
};

// What the panels of a screen may show, kept by the screen's owner.
struct HudReadings {
    // The last round trip to the game server in milliseconds; -1 before the first.
    int pingMs = -1;
    // Frame steps since the last update: the frame's steps once a frame, 0
    // when a reading changed between frames.
    float steps = 0.0f;
};

class HudPanel {
  public:
    virtual ~HudPanel() = default;
    // The screen's readings: once a frame, whenever one changes, and once
    // right after the panel is made.
    virtual void Update(const HudReadings& now) = 0;
};

enum class HudScreen : uint8_t {
    kPlay,  // the play screen, for the life of a level, on the main 2-D layer
};

struct HudPanelRow {
    const char* name;
    HudScreen screen;
    std::unique_ptr<HudPanel> (*make)(const HudPlace& place);
    // Whether the panel shows with these readings; null: for as long as its
    // screen is open.
    bool (*shows)(const HudReadings& now);
};

// The game's panels, in the order they are made (and laid on the layer).
extern const std::span<const HudPanelRow> kHudPanels;

// The panels of one screen, made from a table of rows.
class HudPanelSet {
  public:
    explicit HudPanelSet(std::span<const HudPanelRow> rows = kHudPanels)
        : rows_(rows), panels_(rows.size()) {}
    HudPanelSet(const HudPanelSet&) = delete;
    HudPanelSet& operator=(const HudPanelSet&) = delete;

    // Opens `screen` on `place` and makes its panels that show with `now`.
    void Open(HudScreen screen, const HudPlace& place, const HudReadings& now);
    // Makes the screen's panels that now show, tears down those that no
    // longer do, and hands every shown panel the readings. Nothing while
    // closed.
    void Update(const HudReadings& now);
    // Every panel gone with the screen.
    void Close();

    bool IsOpen() const { return open_; }
    // The panel of the first row named `name` while it shows, else null.
    HudPanel* Find(std::string_view name) const;
    // The number of panels showing.
    int Shown() const;

  private:
    std::span<const HudPanelRow> rows_;
    // One slot a row, null while the row's panel does not show.
    std::vector<std::unique_ptr<HudPanel>> panels_;
    HudScreen screen_ = HudScreen::kPlay;
    HudPlace place_;
    bool open_ = false;
};
