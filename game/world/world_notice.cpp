#include "game/world/world_notice.h"

#include "game/world/game_world.h"
#include "gamedata/game_database.h"
#include "ui/hud/notice_box.h"

namespace {
constexpr float kNoticeSteps = 75.0f;
// Above every widget (a root's key is its place in the root list << 24) and
// just below the front end's own pop-up.
constexpr int kNoticeDepth = 0x7FFFFFFF - 14;
}  // namespace

WorldNotice::WorldNotice(GameWorld& world) : world_(world) {}
WorldNotice::~WorldNotice() = default;

void WorldNotice::Show(const char* text) {
    // One clock serves all notices: a notice that replaces another before
    // its time ran out stays only for the remainder, so a burst of notices
    // never keeps the screen covered.
    text_ = text != nullptr ? text : "";
    shown_ = true;
    popup_.reset();
    // Without an engine root (a headless world) nothing is drawn; the text
    // and the clock still run.
    const WorldViewState& view = world_.ViewState();
    if (view.rootHandle == 0 || view.mainLayer == 0) return;
    popup_ = std::make_unique<MessagePopup>(&world_.Hud(), text_.c_str());
    // In front of the screens and windows: a notice about the shop or the
    // creation screen must not hide behind them.
    popup_->Raise(kNoticeDepth);
}

void WorldNotice::ShowString(int stringIndex) {
    const GameDatabase* db = world_.Database();
    const char* text = db != nullptr ? db->GetString(stringIndex) : nullptr;
    Show(text != nullptr ? text : "");
}

void WorldNotice::Update(float steps) {
    if (!shown_) return;
    clock_ += steps;
    if (clock_ > kNoticeSteps) Clear();
}

void WorldNotice::Clear() {
    text_.clear();
    popup_.reset();
    shown_ = false;
    clock_ = 0.0f;
}
