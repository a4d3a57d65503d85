// The rules of a versus level (level number above 10): the rounds of a match
// with their phases (waiting for players and team choices, "ready", "go",
// play under a time limit and a score goal, the result, the result board),
// the mode's way of counting a player's score, the team and neutral flags of
// modes 13 and 14, the moving goals of mode 14, the respawn, and everything
// the match shows on screen (game_mode_display.cpp). The world creates one
// when a versus level starts, steps it every in-game frame and ends it when
// the level is left, handing it the world's view (game_mode_world.h). Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/script/match_rules.h"
#include "gamedata/versus_rules.h"

class ActorStats;
class Actor;
class GameModeWorld;

class GameMode {
  public:
    enum MatchPhase : int32_t {
        kWaiting = 0,
        kReady = 1,
        kGo = 2,
        kPlaying = 3,
        kGameSet = 4,
        kResultBoard = 5,
        kGoalScored = 6,
    };
    static constexpr int kSlots = 4;
    // The record words the mode reads: the seat, the team choice and the
    // word the level start sets for the one player that counts the rounds.
    static constexpr int kSeatWord = 109, kTeamWord = versus::kTeamWord, kRoundKeeperWord = 118;
    static constexpr int kNoTeam = versus::kNoTeam;

    // Bound to `world`, which outlives the mode; a null world makes a mode
    // that does nothing.
    explicit GameMode(GameModeWorld* world);
    ~GameMode();
    GameMode(const GameMode&) = delete;
    GameMode& operator=(const GameMode&) = delete;

    void Start(int mode);
    void End();
    // One in-game frame of `dt` steps (1/30 s each); nothing while not running.
    void Update(float dt);
    // The world's frame step: 1 when this step ended the match (the world
    // went back to the menu), so the frame must not touch the level again.
    int Step(float dt);
    void EnterPhase(int phase);
    // The race starts: the "ready" phase counts in from `raceStartTime`
    // (negative: the seconds before the start).
    void StartCountIn(float raceStartTime);
    void Respawn();
    void PlaceFlags();
    // A player joined or left: the slots' scores and the team totals are
    // taken afresh (a leaver's points are no goal of the other team), and
    // a score display on screen shows who plays now.
    void RefreshTeams();
    // The team window's four buttons.
    void ChooseFirstOption();
    void ChooseSecondOption();
    void RepeatLastOption();
    void LeaveToMenu();

    // ---- the developer commands' displays ("/RESULT", "/XY")
    void BuildTeamBoard();
    void DestroyTeamBoard();
    // The board of the match's kind, whichever is up.
    void DestroyResultBoard();
    // The score display's position for the current display size, kept for
    // the next matches.
    void SetScorePosition(int x, int y);

    // ---- the match's state
    int Running() const { return running_; }
    int Phase() const { return phase_; }
    const MatchRules& Rules() const { return rules_; }
    int ChoiceWindowOpen() const { return choiceWindowOpen_; }
    // 1 when the last round ended at the score goal rather than the time.
    int GoalReached() const { return goalReached_; }
    int RoundsPlayed() const { return roundsPlayed_; }
    // Slot 0..3's score as the mode counts it, as of the last frame.
    int Score(int slot) const { return slot >= 0 && slot < kSlots ? scores_[slot] : 0; }
    // The big message of the last round's end or goal.
    const std::string& Message() const { return message_; }

    // ---- what the displays show, as text (no engine needed)
    // The record of slot 0..3, null for an empty slot.
    ActorStats* Slot(int slot) const;
    int FilledSlots() const;
    // The big message of phase 4 from the slots' scores.
    std::string ResultMessage() const;
    // The score list's lines (after the time line), each with its colour.
    struct TextLine {
        std::string text;
        uint8_t r, g, b;
    };
    std::vector<TextLine> ScoreLines() const;
    // "Time mm:ss" of the phase timer's run.
    std::string TimeLine() const;
    // The rows of the free-for-all board: title, column line, a row per
    // filled slot and the total line.
    std::vector<std::string> FreeForAllBoardLines() const;
    // The lines of one team's panel of the team board (0 red, 1 blue).
    std::vector<std::string> TeamBoardLines(int team) const;
    // The six lines of the team window with their colour indices.
    struct WindowLine {
        int colour;
        std::string text;
    };
    std::vector<WindowLine> TeamWindowLines() const;

  private:
    // The mode's clocks, in seconds, advanced by the world's frame steps.
    struct Clock {
        float duration = 0.0f;
        float elapsed = 0.0f;
        int32_t running = 0;
        void Start(float seconds) {
            duration = seconds;
            elapsed = 0.0f;
            running = 1;
        }
        void Advance(float steps) {
            if (running) elapsed += steps / 30.0f;
        }
        bool Expired() const { return running && elapsed > duration; }
    };

    void CollectPlayers();
    void ApplyModeOptions();
    void ResetRecord(ActorStats& record);
    void MoveToStart();
    void PlaceAt(const char* marker);
    void ResetRound();
    void ResetPoints();
    void UpdateScores();
    int IsGoalReached() const;
    void UpdateGoals(float dt);
    void SwitchGoal();
    void PlayEffectAtMarker(int key, int effect, const char* marker);
    Actor* SlotActor(int slot) const;
    void Choose(int choice);
    int SlotScore(int slot) const;
    int RaceVar(int n) const;
    void SetRaceVar(int n, int value);
    void ShowTeamChoice(int show);
    void UpdateTeamChoice();

    // ---- the displays (game_mode_display.cpp)
    void CreateImages();
    void DestroyImages();
    void CreateScoreDisplay();
    void DestroyScoreDisplay();
    void DrawScoreDisplay(int allLines);
    void ShowResultText();
    void ShowGoalText();
    void BuildFreeForAllBoard();
    void DestroyBoard();
    void SlideTeamPanels();
    // The mode's title, column and total strings.
    const char* Text(int n) const;
    // 0 for 1024 pixels wide, 1 for 800, 2 for 640.
    int SizeClass() const;

    GameModeWorld* world_ = nullptr;
    MatchRules rules_;
    int32_t running_ = 0;
    int32_t phase_ = kWaiting;
    int32_t waitForChoices_ = 0;
    int32_t choiceWindowOpen_ = 0;
    int32_t goalReached_ = 0;
    int32_t placedRed_ = 0, placedBlue_ = 0, placedNeutral_ = 0;
    int32_t roundsPlayed_ = 0;
    float raceStartTime_ = 0.0f;
    int32_t scores_[kSlots] = {};
    int32_t teamTotals_[2] = {};
    std::string message_;
    float readyOpacity_ = 0.0f, goOpacity_ = 0.0f, goScale_ = 1.0f, pulseScale_ = 1.0f;
    int32_t pulseRising_ = 1;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    int32_t lineWidth_ = 24;
    // Mode 14: the goals.
    int32_t goalRising_ = 0, goalSinking_ = 0, openGoal_ = 0;
    float goalHeight_ = 0.0f;
    Clock phaseClock_, goalSwitchClock_, goalDisplayClock_;

    // Images on the world's main layer (0 when not made).
    uint32_t readyImage_ = 0, goImage_ = 0, textImage_ = 0, timeImage_ = 0, scoreImage_ = 0;
    uint32_t boardImages_[6] = {};
    int32_t boardBuilt_ = 0;  // 1 free-for-all, 2 team
    int32_t redPanelX_ = 0, bluePanelX_ = 0;

    int32_t waitingChecked_ = 0;
    float secondSum_ = 0.0f;
    int32_t countedSeconds_ = 0;
    int32_t lastMoney_ = -1;
};
