#include "game/world/game_timer.h"

#include <cstring>

#include "game/world/game_world.h"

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
    if (running && CheckExpired()) running = 0;
}

int GameTimer::CheckExpired() {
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
    return running ? static_cast<double>(duration) - Elapsed() : 0.0;
}

int TimeBarFillWidth(double duration, double elapsed) {
    if (!(duration > 0.0)) return 0;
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
