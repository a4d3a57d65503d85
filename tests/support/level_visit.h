// A scripted visit to a level, run after each frame of the client by the
// driven client (level_client) and the benchmarks:
//   once the menu runs, enter level `level` of the level list;
//   then hold the forward key for `walkFrames` play frames;
//   then change to the region named `region`, when one is given;
//   `hostChapter`: start the level as the menu starts a chapter: a new
//     character is saved and chosen, then the in-process server runs, the
//     client joins it and the level enters when the server starts the game;
//   `fight`: in place of the walk, steer the player to the nearest bandit
//     with the movement keys, attack it with the action key until it is
//     defeated, then walk to the item it dropped and pick it up with the
//     action key (the player jumps once on the way, and the actions it went
//     through are written to the log at the end); a talk met on the way is
//     confirmed through with the action key, and a beaten player ends the
//     fight; `fightFrames` bounds the fight in world frames, whatever the
//     state;
//   `lookDir`: the player's character is looked at by pixels when play
//     starts, after the walk and after the region change (the frames go to
//     that folder); `everyBody`: before the walk the level is entered once
//     for each job and body type a new character can have, each looked at;
// and the client is asked to close. Keys are pressed on the null input
// backend (VH_INPUT=null); each stage of the visit is written to the log as
// a line starting "LevelVisit:".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/game_app.h"
#include "tests/support/player_steering.h"

struct LevelVisitOptions {
    int level = 1;
    int walkFrames = 20;
    std::string region;
    bool hostChapter = false;
    bool fight = false;
    int fightFrames = 3000;
    std::string lookDir;
    bool everyBody = false;
    // After the walk (in chapter 1's courtyard): round the bandits' reach to
    // the west wall and into it, turn round to face away from it and reset
    // the camera behind, so the wall stands right behind the player.
    bool backToWall = false;
};

// Reads the driven client's arguments into `out`:
//   --level N  --walk-frames K  --change-region NAME  --host-chapter
//   --fight  --fight-frames K  --look DIR  --every-body  --back-to-wall
// False, with the reason, on an unknown argument or a missing or bad value.
bool ParseLevelVisitArguments(int argc, const char* const* argv, LevelVisitOptions* out, std::string* error);

class LevelVisit : public GameFrameObserver {
  public:
    explicit LevelVisit(LevelVisitOptions options);

    // One step of the visit; once it is over, the app is asked to close.
    void AfterWorldFrame(GameApp& app, GameWorld& world) override;
    // Runs after each world frame. True once the visit is over.
    bool Step(GameWorld& world);

  private:
    enum Phase {
        kWaitForMenu,
        kWaitForGame,
        kSkipSlides,
        kWalk,
        kToWall,
        kTurnFromWall,
        kSettleAtWall,
        kSeekBandit,
        kFight,
        kSeekDrop,
        kPickUp,
        kChangeRegion,
        kSettle,
        kDone
    };
    void Log(GameWorld& world, const char* what) const;
    // Looks at the player by pixels (with lookDir); logged as
    // "LevelVisit: look NAME: whole" or "... not whole: why".
    void Look(GameWorld& world, const std::string& name);
    // One step of the scripted fight; the phase moves on when it is over.
    void FightStep(GameWorld& world, bool due);
    // Lets go of the keys, logs `why` and moves on to the region change.
    void EndFight(GameWorld& world, const char* why);
    // A talk volume met on the way: the movement keys up, the action key
    // pressed in rhythm confirms the talk through.
    void ConfirmTalk(const GameWorld& world, bool due);
    // Holds the keys of the shared walk towards `to`; false (keys up) once
    // within `reach`.
    bool Approach(const GameWorld& world, const float to[3], float reach);
    // The world's own time: the steps of the frames it ran, in milliseconds.
    uint32_t GameMs() const { return static_cast<uint32_t>(gameMs_); }
    // Money and occupied inventory slots of the local player.
    void Belongings(const GameWorld& world, int* money, int* items) const;

    LevelVisitOptions options_;
    int budget_ = 0;
    int banditSlot_ = -1;
    int dropId_ = -1;
    int attacks_ = 0, lastAction_ = 0;
    PlayerWalk walk_;
    int jumpFrames_ = 0;
    uint64_t actionsSeen_ = 0;  // bit a: the player was in action a during the fight
    int stagesSeen_ = 0;        // bit i: attack stage i + 1 was played
    int banditsBeaten_ = 0;
    static constexpr int kMostBandits = 3;
    int banditHealth_ = -1;                  // the fought bandit's health last frame
    int moneyAfter_ = -1, itemsAfter_ = -1;  // belongings right after the pick-up
    int ticks_ = 0;
    int fightState_ = -1;  // the world's state last seen in the fight, for the log
    int moneyBefore_ = 0, itemsBefore_ = 0;
    std::vector<int> earlierDrops_;
    uint32_t hostedAt_ = 0;
    double gameMs_ = 0.0;
    Phase phase_ = kWaitForMenu;
    int frames_ = 0;
    bool noticeSeen_ = false;  // a notice showed at some frame in play
    float from_[3] = {};
    bool closeAsked_ = false;
    int body_ = 0;     // with everyBody: index of the job and body type entered
    int looking_ = 0;  // frames waited in play before the look
    int stuck_ = 0;    // with backToWall: frames in a row the walk came no nearer the wall
    float lastAt_[3] = {};
    size_t wayPoint_ = 0;  // with backToWall: the point of the way to the wall headed for
};
