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

#include "gamedata/versus_rules.h"

class ActorStats;
class Actor;
class GameModeWorld;

class GameMode {
  public:
    enum Phase : int32_t {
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
    void Respawn();
    void PlaceFlags();
    // The team window's four buttons.
    void ChooseFirstOption();
    void ChooseSecondOption();
    void RepeatLastOption();
    void LeaveToMenu();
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
    void BuildTeamBoard();
    void SlideTeamPanels();
    void DestroyTeamBoard();
    // The board of the match's kind, whichever is up.
    void DestroyResultBoard();
    // The score display's position for the current display size ("/XY").
    void SetScorePosition(int x, int y);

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
    // The mode's title, column and total strings.
    const char* Text(int n) const;
    // 0 for 1024 pixels wide, 1 for 800, 2 for 640.
    int SizeClass() const;

    // ---- state (read by the world, the chat line and the tests)
    GameModeWorld* world = nullptr;
    int32_t number = 0;  // the mode: the level number
    int32_t running = 0;
    int32_t phase = kWaiting;
    int32_t teamGame = 0;
    int32_t waitForChoices = 0;
    int32_t choiceWindowOpen = 0;
    int32_t goalReached = 0;
    int32_t placedRed = 0, placedBlue = 0, placedNeutral = 0;
    int32_t minPlayers = 2;
    int32_t timeLimit = 3;  // minutes
    int32_t scoreGoal = 5;
    int32_t roundsLimit = 3;
    int32_t roundsPlayed = 0;
    float raceStartTime = 0.0f;
    int32_t scores[kSlots] = {};
    int32_t teamTotals[2] = {};
    std::string message;
    float readyOpacity = 0.0f, goOpacity = 0.0f, goScale = 1.0f, pulseScale = 1.0f;
    int32_t pulseRising = 1;
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t lineWidth = 24;
    // Mode 14: the goals.
    int32_t goalRising = 0, goalSinking = 0, openGoal = 0;
    float goalHeight = 0.0f;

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
    Clock phaseClock, goalSwitchClock, goalDisplayClock;

    // Images on the world's main layer (0 when not made).
    uint32_t readyImage = 0, goImage = 0, textImage = 0, timeImage = 0, scoreImage = 0;
    uint32_t boardImages[6] = {};
    int32_t boardBuilt = 0;  // 1 free-for-all, 2 team
    int32_t redPanelX = 0, bluePanelX = 0;

    // The choice remembered for the repeat button, kept across matches.
    static int32_t lastChoice;

  private:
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

    int32_t waitingChecked_ = 0;
    float secondSum_ = 0.0f;
    int32_t countedSeconds_ = 0;
    int32_t lastMoney_ = -1;
};

// The score display's positions by display size (1024, 800, 640 wide); the
// developer command "/XY" changes the current size's entry.
struct ScorePosition {
    int x, y;
};
extern ScorePosition g_scorePositions[3];
