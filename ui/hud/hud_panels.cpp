/*
 * Turns a table of panel rows into live panels: opening stores the screen and place and then runs
 * an ordinary update, and an update creates, feeds or destroys the panel in the slot that shares
 * its row's index. Closing empties the slots, and updates are ignored until the next opening.
 */
#include "ui/hud/hud_panels.h"

#include "ui/hud/ping_icon.h"
#include "ui/hud/screen_label.h"

namespace {

std::unique_ptr<HudPanel> MakePingIcon(const HudPlace& place) {
    return std::make_unique<PingIcon>(place.layer, place.width);
}

std::unique_ptr<HudPanel> MakeScreenLabel(const HudPlace& place) {
    return std::make_unique<ScreenLabel>(place.hud, place.layer, place.width, place.height);
}

const HudPanelRow kPanelRows[] = {
    {"ping icon", HudScreen::kPlay, MakePingIcon, nullptr},
    {"screen label", HudScreen::kPlay, MakeScreenLabel, nullptr},
};

}  // namespace

const std::span<const HudPanelRow> kHudPanels = kPanelRows;

void HudPanelSet::Open(HudScreen screen, const HudPlace& place, const HudReadings& now) {
    screen_ = screen;
    place_ = place;
    open_ = true;
    // Update returns at once while open_ is false, so the flag is set first.
    Update(now);
}

void HudPanelSet::Update(const HudReadings& now) {
    if (!open_) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const HudPanelRow& row = rows_[i];
        std::unique_ptr<HudPanel>& panel = panels_[i];
        const bool shows = row.screen == screen_ && (row.shows == nullptr || row.shows(now));
        if (!shows) {
            panel.reset();
            continue;
        }
        // A panel made here gets the readings on the next line; a row without a maker leaves its
        // slot null.
        if (!panel && row.make != nullptr) panel = row.make(place_);
        if (panel) panel->Update(now);
    }
}

void HudPanelSet::Close() {
    for (auto& panel : panels_) panel.reset();
    open_ = false;
}

HudPanel* HudPanelSet::Find(std::string_view name) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name != nullptr && name == rows_[i].name) return panels_[i].get();
    }
    return nullptr;
}

int HudPanelSet::Shown() const {
    int n = 0;
    for (const auto& p : panels_) n += p != nullptr ? 1 : 0;
    return n;
}
