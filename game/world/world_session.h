// The world's session: which level it plays and how (a story chapter, LAN or
// online; versus or not), the race and its variables, and the requests to
// leave play that the frame carries out.
#pragma once

#include <cstdint>

class WorldSession {
  public:
    static constexpr int kRaceVarCount = 16;
    enum PlayMode : int32_t { kStory = 0, kLan = 1, kOnline = 2 };

    int32_t LevelNumber() const { return levelNumber_; }
    void SetLevelNumber(int32_t n) { levelNumber_ = n; }
    // 0 story chapter, 1 LAN, 2 online.
    int32_t Mode() const { return playMode_; }
    void SetMode(int32_t mode) { playMode_ = mode; }
    bool Versus() const { return versusGame_ != 0; }
    void SetVersus(bool on) { versusGame_ = on ? 1 : 0; }

    // The race: running from a count-in (negative time) on.
    bool RaceRunning() const { return raceRunning_ != 0; }
    float RaceTime() const { return raceTime_; }
    void SetRaceRunning(bool on) { raceRunning_ = on ? 1 : 0; }
    void SetRaceTime(float time) { raceTime_ = time; }
    // Race variables 0..kRaceVarCount-1; another number reads 0 and is not written.
    int32_t RaceVar(int n) const { return n >= 0 && n < kRaceVarCount ? raceVars_[n] : 0; }
    void SetRaceVar(int n, int32_t value) {
        if (n >= 0 && n < kRaceVarCount) raceVars_[n] = value;
    }
    // The level's side switch: race variable 1 sets it when a story level starts.
    int32_t SideFlag() const { return sideFlag_; }
    void SetSideFlag(int32_t side) { sideFlag_ = side; }
    bool SlowMotion() const { return slowMotion_ != 0; }
    void SetSlowMotion(bool on) { slowMotion_ = on ? 1 : 0; }

    // Leaving play: the next frame goes back to the menu.
    bool ReturnToMenuPending() const { return returnToMenuPending_ != 0; }
    void RequestReturnToMenu() { returnToMenuPending_ = 1; }
    void ClearReturnToMenu() { returnToMenuPending_ = 0; }
    bool QuitRequested() const { return quit_ != 0; }
    void RequestQuit() { quit_ = 1; }
    void ClearQuit() { quit_ = 0; }

  private:
    int32_t levelNumber_ = 0;
    int32_t playMode_ = kStory;
    int32_t versusGame_ = 0;
    int32_t raceRunning_ = 0;
    float raceTime_ = 0.0f;
    int32_t raceVars_[kRaceVarCount] = {};
    int32_t sideFlag_ = 0;
    int32_t slowMotion_ = 0;
    int32_t returnToMenuPending_ = 0;
    int32_t quit_ = 0;
};
