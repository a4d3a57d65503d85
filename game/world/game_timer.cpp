/*
 * Measures countdowns against the engine clock and shows timer 0 as a shrinking bar. In a frame of
 * play, Advance runs the expiry checks first, so a label queued there is waiting when the talk
 * updates; FollowTimeBar comes later and redraws or removes the bar. Start and Stop tell the game
 * link about shared timers, while the Apply versions change the same slots and send nothing. Until
 * Create has filled the slots, and again after Release, starting or stopping a timer does nothing.
 */
#include "game/world/game_timer.h"

#include <cstring>

#include "game/world/game_world.h"
#include "game/world/world_engine.h"
#include "game/world/world_link.h"
#include "game/world/world_view_state.h"
#include "talk/talk_session.h"

GameTimer::GameTimer() : GameTimer(nullptr) {}

GameTimer::GameTimer(GameWorld* world) : ticker(-1.0f), world_(world) {
    ticker.interval = 1.0f;
    ticker.enabled = 0;
    ticker.Restart(0);
}

void GameTimer::Start(float tickPeriod, float seconds, const char* text) {
    running = 1;
    ticker.interval = tickPeriod;
    ticker.enabled = 1;
    ticker.Restart(0);
    start = GetEngineTime();
    duration = seconds;
    std::memset(label, 0, sizeof label);
    // At most 31 characters are copied, so the last byte cleared above stays as the terminator;
    // longer labels are cut.
    if (text != nullptr) std::strncpy(label, text, kLabelSize - 1);
}

void GameTimer::Stop() {
    running = 0;
    start = 0.0;
    duration = 0.0f;
    ticker.enabled = 0;
    ticker.Restart(0);
}

void GameTimer::Update(float /*steps*/) {
    // Clearing `running` makes the label go out once per start. Duration and ticker keep their
    // values, unlike after Stop.
    if (running && CheckExpired()) running = 0;
}

int GameTimer::CheckExpired() {
    // The limit itself is not yet expiry: a 5-second timer read at exactly 5.0 still runs.
    if (GetEngineTime() - start <= static_cast<double>(duration)) return 0;
    // A timer without a label has nothing for the talk to run.
    if (label[0] != '\0' && world_ != nullptr) world_->QueueTalkLabel(label);
    return 1;
}

int GameTimer::HasTicked() {
    return running ? ticker.IsDue() : 0;
}

double GameTimer::Elapsed() const {
    return running ? GetEngineTime() - start : 0.0;
}

double GameTimer::Remaining() const {
    // Goes below zero between the deadline and the next Update: 5 seconds read at 5.1 gives about
    // -0.1.
    return running ? static_cast<double>(duration) - Elapsed() : 0.0;
}

int TimeBarFillWidth(double duration, double elapsed) {
    // Written as a negated test so that a NaN duration also ends here.
    if (!(duration > 0.0)) return 0;
    // With 10 seconds set and 2.5 gone, 0.75 * 188 gives 141 pixels.
    const double w = (duration - elapsed) / duration * 188.0;
    if (w <= 0.0) return 0;
    if (w >= 188.0) return 188;
    return static_cast<int>(w);
}

bool TimeBarLayoutFor(int resolutionCode, TimeBarLayout* out) {
    switch (resolutionCode) {
        case 1:
            *out = {426, 148, 430, 152};
            return true;
        case 2:
            *out = {308, 110, 312, 114};
            return true;
        case 3:
            *out = {230, 88, 234, 92};
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- the world's timers

WorldTimers::WorldTimers(GameWorld& world, WorldViewState& view) : world_(world), view_(view) {}

WorldTimers::~WorldTimers() = default;

void WorldTimers::Create() {
    for (auto& t : timers_) {
        t = std::make_unique<GameTimer>(&world_);
        t->Stop();
    }
}

void WorldTimers::Release() {
    for (auto& t : timers_) {
        if (t) t->Stop();
        t.reset();
    }
    HideTimeBar();
}

void WorldTimers::Start(int n, float seconds, const char* label, int value, int localOnly) {
    if (n < 0 || n >= kCount || !timers_[n]) return;
    timers_[n]->Start(1.0f, seconds, label);
    if (localOnly == 0) {
        // The link is told only of shared starts; the flag stored below lets Stop decide the same
        // way later.
        if (WorldLink* link = world_.Link()) link->SendSetTimer(n, seconds, label, value);
        timers_[n]->localOnly = 0;
    } else {
        timers_[n]->localOnly = 1;
    }
    if (n == 0) ShowTimeBar();
}

void WorldTimers::ApplyStart(int n, float seconds, const char* label, int /*value*/) {
    if (n < 0 || n >= kCount || !timers_[n]) return;
    timers_[n]->Start(1.0f, seconds, label);
    // Marks the timer as shared, so a later Stop on this side is sent to the link.
    timers_[n]->localOnly = 0;
    if (n == 0) ShowTimeBar();
}

void WorldTimers::Stop(int n) {
    if (n < 0 || n >= kCount || !timers_[n]) return;
    timers_[n]->Stop();
    // GameTimer::Stop leaves `localOnly` alone, so it can still be read here.
    if (timers_[n]->localOnly == 0)
        if (WorldLink* link = world_.Link()) link->SendStopTimer(n);
    if (n == 0) HideTimeBar();
}

void WorldTimers::ApplyStop(int n) {
    if (n < 0 || n >= kCount || !timers_[n]) return;
    timers_[n]->Stop();
    if (n == 0) HideTimeBar();
}

void WorldTimers::StartTalkDelay(float seconds) {
    if (TalkSession* talk = world_.Focus().Talk()) talk->StartDelay(seconds);
}

void WorldTimers::Advance(float steps) {
    for (auto& t : timers_) {
        if (t) t->Update(steps);
    }
}

void WorldTimers::FollowTimeBar() {
    if (!view_.timeBarShown) return;
    // An expired timer keeps its duration while Elapsed drops to 0, which would draw a full
    // 188-pixel bar, so `running` is tested first.
    if (!timers_[0] || !timers_[0]->running)
        HideTimeBar();
    else
        UpdateTimeBar();
}

void WorldTimers::ShowTimeBar() {
    TimeBarLayout at{};
    // An unlisted resolution code puts both pictures at 0, 0.
    const bool placed = TimeBarLayoutFor(world_.ResolutionCode(), &at);
    // A nonzero handle means the picture exists, so restarting timer 0 reuses it.
    if (view_.timeBarImages[0] == 0) {
        view_.timeBarImages[0] =
            world_engine::CreateImage(view_.mainLayer, "timebar0.bmp", 1, 194, 20, true, 1, 1, 0,
                                      placed ? at.frameX : 0, placed ? at.frameY : 0);
    }
    if (view_.timeBarImages[1] == 0) {
        view_.timeBarImages[1] =
            world_engine::CreateImage(view_.mainLayer, "timebar1.bmp", 1, 188, 12, false, 1, 1, 20,
                                      placed ? at.fillX : 0, placed ? at.fillY : 0);
    }
    view_.timeBarShown = 1;
}

// Leaves timer 0 itself running; the bar stays away until the timer is started again.
void WorldTimers::HideTimeBar() {
    view_.timeBarShown = 0;
    for (uint32_t& image : view_.timeBarImages) {
        if (image != 0) world_engine::DestroyImage(view_.mainLayer, image);
        // Zeroed through the reference, so a second call destroys nothing and ShowTimeBar creates
        // the pictures anew.
        image = 0;
    }
}

void WorldTimers::UpdateTimeBar() {
    const GameTimer* t = timers_[0].get();
    if (t == nullptr) return;
    timeBarWidth_ = TimeBarFillWidth(t->duration, t->Elapsed());
    world_engine::SetImageSourceRect(view_.timeBarImages[1], 0, 0, timeBarWidth_, 12);
}
