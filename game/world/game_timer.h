// The game's countdown timers. A timer runs for a duration in seconds and, on
// expiry, asks the running talk to jump to its label; scripts and talks use
// them to schedule later events. The world keeps forty (slots 0..39); timer 0
// also drives the on-screen time bar.
#pragma once

#include <memory>

#include "engine/app/interval_timer.h"

class GameWorld;
struct WorldViewState;

class GameTimer {
  public:
    static constexpr int kLabelSize = 32;

    GameTimer();
    // A timer of `world`, whose talk its label goes to on expiry; without a
    // world the label goes nowhere.
    explicit GameTimer(GameWorld* world);

    // Starts (or restarts) the timer from now. `tickPeriod` is the period of
    // the once-a-second ticker; a null label means none.
    void Start(float tickPeriod, float seconds, const char* label);
    void Stop();
    // Runs the expiry check while running; an expired timer stops.
    void Update(float steps);
    // 1 once more than the duration has passed since the start (the label is
    // then queued on the talk), else 0. Does not look at `running`.
    int CheckExpired();
    // While running, 1 once per tick period.
    int HasTicked();
    // Seconds since the start while running, else 0.
    double Elapsed() const;
    // Seconds left (duration minus elapsed); 0 when not running.
    double Remaining() const;

    int running = 0;
    int localOnly = 0;  // started by the world without telling the game link
    IntervalTimer ticker;
    double start = 0.0;  // engine time; kept in double so a long uptime keeps its precision
    float duration = 0.0f;
    char label[kLabelSize] = {};

  private:
    GameWorld* world_ = nullptr;
};

// The time bar's fill width for a timer of `duration` seconds with `elapsed`
// seconds gone: 188 pixels shrinking to 0. A duration of 0 or less has no
// width (the bar may be drawn in the very frame such a timer starts).
int TimeBarFillWidth(double duration, double elapsed);

// Where the time bar's frame and fill go for a display resolution code
// (1 1024x768, 2 800x600, 3 640x480). False for other codes.
struct TimeBarLayout {
    int frameX, frameY;
    int fillX, fillY;
};
bool TimeBarLayoutFor(int resolutionCode, TimeBarLayout* out);

// The world's forty timers and the time bar timer 0 drives. Owned by the
// world and reached through GameWorld::Timers; it tells the game link and the
// talk through the world's accessors and draws the bar on the world's view.
class WorldTimers {
  public:
    static constexpr int kCount = 40;

    // `view` is the owner's view: the bar's pictures are kept there.
    WorldTimers(GameWorld& world, WorldViewState& view);
    ~WorldTimers();
    WorldTimers(const WorldTimers&) = delete;
    WorldTimers& operator=(const WorldTimers&) = delete;

    // The timers are made stopped when the world opens and go when it closes.
    void Create();
    void Release();

    // Timer n started here; unless `localOnly`, the game link hears of it.
    void Start(int n, float seconds, const char* label, int value, int localOnly);
    // Timer n as another player started it (nothing is sent).
    void ApplyStart(int n, float seconds, const char* label, int value);
    void Stop(int n);
    void ApplyStop(int n);
    // The running talk waits `seconds` before its next line.
    void StartTalkDelay(float seconds);
    // Timer n as it stands; null outside 0..39 and while the world is closed.
    const GameTimer* Timer(int n) const { return n >= 0 && n < kCount ? timers_[n].get() : nullptr; }

    // Runs every timer `steps` on.
    void Advance(float steps);
    // The shown bar follows timer 0, and goes once timer 0 has stopped.
    void FollowTimeBar();
    void UpdateTimeBar();
    void HideTimeBar();
    // The fill's source width set by the last UpdateTimeBar.
    int TimeBarWidth() const { return timeBarWidth_; }

  private:
    void ShowTimeBar();

    GameWorld& world_;
    WorldViewState& view_;
    std::unique_ptr<GameTimer> timers_[kCount];
    int timeBarWidth_ = 0;
};
