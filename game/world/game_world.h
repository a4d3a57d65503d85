// The client's one central object: it opens the client's resources once
// (settings, data packs, engine packs, database, front end, timers, text
// input), paces the game at 30 steps a second, runs the handler of the current
// GameState each frame and closes everything again. Main thread only; the
// game server thread reads the database and the packs, which do not change
// after Open.
#pragma once

#include <platform/sys.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/interval_timer.h"
#include "engine/files/pack_entry_source.h"
#include "game/world/game_timer.h"
#include "game/world/held_item.h"
#include "game/world/interface_state.h"
#include "game/world/local_player_side.h"
#include "game/world/media_levels.h"
#include "game/world/program_managers.h"
#include "game/world/talk_focus.h"
#include "game/world/world_actions.h"
#include "game/world/world_drops.h"
#include "game/world/world_input.h"
#include "game/world/world_limits.h"
#include "game/world/world_notice.h"
#include "game/world/world_session.h"
#include "game/world/world_settings.h"
#include "game/world/world_tuning.h"
#include "game/world/world_view_state.h"
#include "gamedata/settings_file.h"
#include "ui/ui_input.h"

class Actor;
class ActorServices;
class ActorStats;
class ActorStatsEvents;
class DataPack;
class FrontEnd;
class GameDatabase;
class GameMode;
class GameModeWorld;
class DroppedItem;
class Region;
class Actor;
class ImeTextInput;
class LoadingBar;
class MessagePopup;
class EngineDevices;
class MediaPlayer;
class PlayerRecord;
class ExchangeServices;
class RegionLoader;
class SlideShow;
class SoundPlayer;
class Stage;
class StageServices;
class WorldActorServices;
class WorldStatsEvents;
class WorldFrontEndPanels;
class WorldHudHooks;
class WorldMediaHost;
class HudHooks;
class UiManager;
class FrontEndLinkHooks;
class WorldLink;
class WorldPanels;
class WorldTalk;
class TalkWorld;
class WorldScriptHandlers;
class ScriptHandlers;
class ScriptTalkSys;
class WorldScreenViews;
class WorldGameModeView;
class WorldMenuSceneLoader;
class TalkSession;
class TextBalloonManager;

enum GameState : int32_t {
    kStateMenu = 0,
    kStatePlay = 1,
    kStateTalk = 2,
    kStateMovie = 3,
    kStateSlideShow = 5,
    kStateDown = 6,  // play while the local player is down
};

class GameWorld : public PackEntrySource {
  public:
    static constexpr int kTimerCount = WorldTimers::kCount;
    static constexpr float kFramePeriod = 1.0f / 30.0f;

    GameWorld();
    ~GameWorld() override;
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // Opens everything in order and ends in the opening movie. Returns the
    // movie's play result. A failure the client cannot run without (no root,
    // a missing pack, no database tables) is logged and kept in OpenError().
    // The devices beside the root play the music and movies and read the
    // input; without them the world opens silent and deaf.
    int Open(uint32_t root, EngineDevices* devices = nullptr);
    void Close();
    bool IsOpen() const { return opened_ != 0; }
    // The GameState whose handler the frame runs.
    int32_t State() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    // The program's managers the application hands over before Open, kept
    // for the world's lifetime; until then, and in a world handed none, an
    // empty set. The characters read definitions from the archive.
    void SetProgramManagers(ProgramManagers* programs);
    // The program's UI manager the application hands over before Open (not
    // owned: it outlives the world); a world handed none makes its own.
    void SetUiManager(UiManager& ui);
    UiManager& Ui() const { return *ui_; }
    const ProgramManagers& Programs() const { return programs_ != nullptr ? *programs_ : noPrograms_; }
    // Why the client cannot run, or null when it can.
    const char* OpenError() const { return openErrors_.empty() ? nullptr : openErrors_.front().c_str(); }
    const std::vector<std::string>& OpenErrors() const { return openErrors_; }
    void Frame();
    // Seconds until the next Frame has a step to run (0 when it has one now);
    // the loop waits for messages that long.
    double SecondsToNextStep() const;
    void RequestQuit() { session_.RequestQuit(); }
    bool QuitRequested() const { return session_.QuitRequested(); }
    // The level, the play mode, the race and the requests to leave play.
    const WorldSession& Session() const { return session_; }
    WorldSession& Session() { return session_; }

    // The program instance and the screen the window was made with; set by
    // GameApp before Open.
    void SetDisplay(void* instance, int screenWidth, int screenHeight, int resolutionCode);

    // Everything the application hands over before Open, each outliving the world.
    struct ProgramHookup {
        ProgramManagers* programs;
        UiManager& ui;
        WorldLink* link;
        FrontEndLinkHooks* frontEndLink;
        UiInputHooks& input;
        void* instance;
        int screenWidth;
        int screenHeight;
        int resolutionCode;
    };
    void AttachToProgram(const ProgramHookup& hookup);

    // ---- the region's look and the movement tuning the chat line changes
    WorldTuning& Tuning() { return tuning_; }

    // ---- the settings file and the picture and sound levels
    WorldSettings& Settings() { return settings_; }

    // ---- the forty timers and the time bar timer 0 drives
    WorldTimers& Timers() { return timers_; }
    // The display resolution code SetDisplay was given (1 1024x768, 2 800x600, 3 640x480).
    int ResolutionCode() const { return resolutionCode_; }

    // ---- talk
    void QueueTalkLabel(const char* label);

    // ---- saved games
    void SaveProgress(int showNotice);
    void UpdateChapterProgress();

    // ---- the on-screen notice box, in front of the screens: the notice
    // showing now, shown and aged through it.
    WorldNotice& Notice() { return notice_; }

    // ---- world services (world_services.cpp)
    // 1 when the first word of the typed line is the unlock word (any case);
    // it then enables the two locked appearance entries.
    int CheckUnlockWord();
    // Plays the marker effect of `code` (0..5) at the named marker.
    void SpawnMarkerEffect(const char* name, int code);
    void OnLocalPlayerDefeated();
    void Revive();
    // The local player's item warp has run its time: one loading frame, the
    // server catches up, and the stage goes back to its start region.
    void FinishItemWarp();
    // The local player takes the seat the server gave it: its record and its
    // panel mark show it, and the first seat starts the level's talk.
    void TakeSeat(int seat);
    // The front end's mission notes read the changed records and globals again.
    void RefreshMissionNotes();

    // ---- script actions: what the script keywords do to the stage and the
    // local player; the game link applies the other players' copies through
    // the same part.
    WorldActions& Actions() { return actions_; }

    // ---- input and local control (game_input.cpp)
    static constexpr int kCommandCount = WorldInput::kCommandCount;
    enum InputCommand : int {
        kCmdUp = 0,
        kCmdDown,
        kCmdLeft,
        kCmdRight,
        kCmdAction,
        kCmdCameraReset,
        kCmdJump,
        kCmdHeal,
        kCmdMana,
        kCmdSystem,
        kCmdMessage,
        kCmdChangeEquip,
        kCmdEnergy,
        kCmdUiOk,
        kCmdUiCancel,
        kCmdMouseLook,
        kCmdCamLeft,
        kCmdCamRight,
        kCmdZoomIn,
        kCmdZoomOut,
        kCmdPadUp,
        kCmdPadDown,
        kCmdPadLeft,
        kCmdPadRight,
        kCmdPageUp,
        kCmdPageDown,
        kCmdUnbound,
    };
    // Opens the keyboard, mouse and controllers of the input object.
    void OpenInputDevices();
    // Reads the keyboard, mouse and controllers once per step (before the steps below).
    void PollInput();
    // The bindings, the polled states and the repeats of the world's input.
    const WorldInput& Controls() const { return controls_; }
    // A key press the window's messages already used (Escape closing the
    // chat line): the steps do not take it as new until the key is let go.
    void SwallowKeyPress(int scan) { controls_.SwallowPress(scan); }
    // The pointer, the typed line and the overlays as the player works them.
    const InterfaceState& Interface() const { return interface_; }
    InterfaceState& Interface() { return interface_; }
    // The play step's input: what the keys do to the camera, the windows and
    // the stage, then the local character's commands, which the stage's
    // step acts on, moving and attacking.
    void HandleGameInput(float steps);
    // The attack chain on an action command the stage's step acts on: the
    // combo timer picks the attack stage and `player` starts it, unless
    // status effect 1 forbids attacking or the weapon's cost cannot be paid.
    void StepAttackChain(Actor& player, bool actionHeld);
    void UseFirstItemOfType(int type);

    // ---- state handlers
    void ApplyRecordChanges(float frameSteps);

    // ---- levels
    // Loads level n of the level list and puts the local player into it;
    // nothing (logged) for a level the list does not name.
    void EnterLevel(int n);
    // True when another client holds the save folder: this one writes no save.
    bool SavesReadOnly() const { return savesReadOnly_; }
    // True when level n is in the level list and its level file is in the data.
    bool HasLevelFile(int n);
    void LeaveLevel();
    // The level's automatic step: the opening slide show of a chapter, the
    // closing one with the chapter's progress saved, or play with the music.
    void RunAuto(int n);
    // Shows the loading screen, waits for the server and makes the stage's
    // region of that name (any case) current; a name matching nothing
    // switches nothing.
    void ChangeRegion(const char* name);
    void ReturnToMenu();
    void CreateGameMode(int mode);
    // The level is played as a versus game in that mode.
    void StartVersusGame(int mode);
    // What a game mode sees of this world; it lives as long as the world.
    GameModeWorld& GameModeView();
    // Where the polled input's clicks and keys for the windows go: the UI
    // toolkit's input unless the application hands another (it outlives the world).
    void SetUiInput(UiInputHooks& input) { uiInput_ = &input; }
    // The game link the world's messages and queries go through (it outlives
    // the world). Null (the default) plays alone: nothing is sent, a query
    // answers as if the server had nothing, and a wait for the server ends at
    // once.
    void SetLink(WorldLink* link) { link_ = link; }
    WorldLink* Link() const { return link_; }
    // What the front end's screens ask of the game link (it outlives the
    // world); handed to the front end the world makes, so set it before
    // Open. Null (the default): the screens run without the link.
    void SetFrontEndLink(FrontEndLinkHooks* link) { frontEndLink_ = link; }
    // The head-up panels' hooks of this world, for whoever makes a panel over
    // it; they live as long as the world and answer as no world while it is
    // not open.
    HudHooks& Hud();
    // Queues an item use for the server's next update; nothing without a link.
    void QueueItemUse(int type, int id);

    // ---- the items lying on the stage's ground
    WorldDrops& Drops() { return drops_; }
    // The held-icon answers: those handed to SetHeldItems, else the front end's icons.
    HeldItemSource& HeldItems();
    // The local record's change, reported to the game link.
    void ChangeLocalAttribute(int id, int op, int value);
    // Deletes the notice, shows the loading screen and presents one frame.
    void ShowLoadingFrame();
    // Draws the region just entered once behind the shown loading screen, so
    // that the renderer makes its textures and draw states during the load
    // and not in the first frame of play.
    void WarmUpRegion();

    // PackEntrySource: pack index -> the world's packs.
    bool OpenPackEntry(const char* name, int packIndex) override;
    size_t ReadPackEntry(int packIndex, void* buffer, size_t count) override;
    int ClosePackEntry(int packIndex) override;

    GameDatabase* Database() const { return database_.get(); }
    // Reads the database tables again from the "dat" pack (a developer
    // command); 1 when they were read.
    int ReloadDatabase();
    FrontEnd* Front() const { return frontEnd_.get(); }
    MediaPlayer* Media() const { return mediaPlayer_.get(); }
    // The loading bar the scene and region loaders show and advance.
    LoadingBar* Bar() const { return loadingBar_.get(); }
    SoundPlayer* Sounds() const { return soundPlayer_.get(); }
    SlideShow* Slides() const { return slideShow_.get(); }
    // What the world's client-side character records tell it of their changes.
    ActorStatsEvents& StatsEvents();
    // What the world's talk sessions ask of it.
    TalkWorld& Talk();
    // What the script keywords do to this world: handed to whoever runs a
    // command (the chat line, the game modes through their view, the talk
    // through TalkWorld). It lives as long as the world.
    ScriptHandlers& Script();
    // Shows on `panels` from now on (and on the stage there is); null goes
    // back to the world's own. Tests hand a recording one.
    void UsePanels(WorldPanels* panels);
    // Prepares and starts slide show n of the opening (1) or closing table; GameState 5.
    void StartSlideShow(int n, int opening);
    ImeTextInput* Input() const { return input_.get(); }

    // What the world's characters ask of it; lives as long as the world.
    ActorServices& Actors();
    // A stage over this world's services and its characters' (the world
    // makes its own in EnterLevel; tests make theirs to set up by hand).
    std::unique_ptr<Stage> MakeStage();

    // ---- the world's parts as others see them
    // The stage of the level; null outside a level.
    Stage* CurrentStage() const { return stage_.get(); }
    // Puts `stage` in place of the world's stage (null takes it away): the
    // game link's and the tests' stages made by MakeStage.
    void SetStage(std::unique_ptr<Stage> stage);
    // Puts `mode` in place of the level's versus mode (null ends it); the
    // product makes its modes through CreateGameMode.
    void SetGameMode(std::unique_ptr<GameMode> mode);
    // The files of the stages the world creates; made over the world's packs
    // when a stage is created and none is set.
    RegionLoader* RegionFiles() const { return regionLoader_.get(); }
    // Loads the stages' files through `loader` from now on (tests hand their own).
    void SetRegionFiles(std::unique_ptr<RegionLoader> loader);
    // The versus mode of the level; null in a story chapter.
    GameMode* CurrentGameMode() const { return gameMode_.get(); }
    // The world's text balloons, living as long as the world.
    TextBalloonManager& Balloons() const { return *balloons_; }
    // The talk running now, its file, the partner and the trigger.
    TalkFocus& Focus() { return focus_; }
    // The screen, the engine's handles and the loading and black screens.
    const WorldViewState& ViewState() const { return view_; }
    // The screen size the world lays its pictures out for.
    void SetScreenSize(int width, int height);
    // The engine's root, main view and overlay layer the world draws on
    // (Open sets its own; tests hand those of an engine they made).
    void SetEngineHandles(uint32_t root, uint32_t mainView, uint32_t overlayLayer);
    // Where the loading bar stands on the screen.
    void SetLoadingBarPlace(int x, int y) {
        view_.loadingBarX = x;
        view_.loadingBarY = y;
    }
    // The loading picture and the black screen on the overlay layer
    // (loading_screen.h); the frame fades them out once normal frames run again.
    void ShowLoadingPicture();
    void ShowBlackPicture();
    void HideLoadingPicture();
    // The picture and sound levels.
    const MediaLevels& Levels() const { return levels_; }
    // The local player's side: record, statistics, what it holds, appearance.
    const LocalPlayerSide& LocalSide() const { return local_; }
    ActorStats* LocalStats() const { return local_.localStats; }
    // Points the local player's statistics at `stats` (not owned; tests and
    // the game link hand their own), or back to none with null.
    void SetLocalStats(ActorStats* stats) { local_.localStats = stats; }
    PlayerRecord* LocalRecord() const { return local_.playerRecord.get(); }
    // Sets the local player's record (null: none); the world makes its own
    // when a level is entered.
    void SetLocalRecord(std::unique_ptr<PlayerRecord> record);
    // Enables or disables appearance entry `n` (0..5) of body `body` (0..7).
    void SetAppearanceEnabled(int body, int n, bool enabled);
    // Answers the held-icon questions from `items` (not owned) instead of
    // the front end's icons; null goes back to those.
    void SetHeldItems(HeldItemSource* items) { local_.heldItems = items; }
    // The game limits the front end's settings give, and the world's nine folders.
    WorldLimits& Limits() { return limits_; }
    // The steps of the frame being run (30 a second).
    float Steps() const { return steps_; }
    // How many frames the menu handler ran (read by tests and the start-up check).
    int MenuFrames() const { return menuFrames_; }
    static constexpr int kRaceVarCount = WorldSession::kRaceVarCount;

    // What the world and its records show on the front end: the world's own
    // panels over its front end, or the ones handed in by UsePanels. The
    // world hands them to each stage it makes.
    WorldPanels& Panels() { return *panels_; }
    // Ends the black screen (the lost link's box must not stay covered).
    void HideBlackPicture();

    // ---- what the world's adapters (stage, talk, screens, effects) ask of it
    // The program's effect manager, made on its first use; null in a world
    // handed no managers.
    EffectManager* Effects();
    // Empties the program's managers between levels.
    void ResetManagers();
    // What the front end's screens ask of the game link (null without one).
    FrontEndLinkHooks* FrontEndLink() const { return frontEndLink_; }
    // The same as the talk's system sink.
    ScriptTalkSys& ScriptSink();
    // The balloons' title bar and body pictures the balloons copy from.
    void SetBalloonImages(uint32_t title, uint32_t body) {
        view_.balloonImages[0] = title;
        view_.balloonImages[1] = body;
    }
    void SetBalloonTailMaterial(int material) { view_.balloonTailMaterial = material; }
    // The talk balloons' text cell, square, in pixels.
    void SetTextCellSize(int size) { view_.textCellW = view_.textCellH = size; }
    // The balloons' tail material goes with the level's materials; the next
    // level makes it again.
    void ForgetBalloonTailMaterial() { view_.balloonTailMaterial = -1; }
    // The local player takes hold of stage prop `slot` for push and pull.
    void HoldProp(int32_t slot) { local_.heldProp = slot; }

  private:
    void ReportOpenFailure(const char* text, bool fatal);
    void OpenGamePacks();
    void OpenEnginePacks();
    void LoadDatabase();
    // The play step's keys, turned into what the local character is to do;
    // the camera, the windows and the stage take theirs on the way.
    PlayerCommands PlayCommands(float steps);
    // A key down to the windows, noted with what holds it (a command, or
    // WorldInput::kHeldByKey + a scan code); its release follows on the
    // same road, from the sampling pass that finds the holder let go.
    void SendUiKeyDown(int holder, int virtualKey);
    // The pointer to the UI and, with `hoverTalk`, to the talk's choices.
    void InjectPointer(bool hoverTalk = false);
    void RenderInGame(bool trace);
    void Trace(char letter);
    void DrawOverlays();
    // The two fades of a due frame, and the level's title once they end in play.
    void RunFades();
    void ShowLevelTitle();
    // The stage's panels and files, installed when the stage is created.
    void InstallStageParts();
    void ShowLocalPlayerPanel();

    // ---- the world's own steps, called from its frame and its parts
    // Fills the command keys and the mouse and controller maps from the settings.
    void BuildKeyBindings();
    // The local player of the current region, made from its character file
    // "m0%d%d.cha" and model name, with its record filled from the saved game
    // (world_level.cpp). Nothing without a stage scene.
    void CreateLocalPlayer(const char* modelFile, const char* modelName);
    void DrawDebugLine(int row, const char* text);
    void DropMoney(int amount);
    void FadeBlackScreen();
    void FadeLoadingScreen();
    void FrameMenu();
    void FrameMovie();
    void FrameNoLocalControl();
    void FrameSlideShow();
    // Takes the hold on the save folder, or goes read-only and says so.
    void HoldSaveFolder();
    void LeaveToMenuNow();
    // True when the level just entered has no region, or the front end's
    // player has no character file: nothing a player could play.
    bool LevelContentMissing() const;
    // The display name of the level entered last ("" when none).
    const char* LevelTitle() const;
    // The current region's music, when there is a stage with a region.
    void PlayRegionMusic();
    // Money held on the cursor goes back into the record and the icon back
    // to the inventory (leaving a level or the game).
    void ReturnHeldItem();
    void ShowRaceResult();
    void SlideShowInput(float steps);
    void StandUp();
    // The players' chat balloons follow them and close after their time.
    void UpdateBalloons(float frameSteps);
    // The talk session's step and its balloon's opening or closing.
    void UpdateTalk(float frameSteps);
    void UseItemAtPosition(int column, int row);
    // Uses the item of inventory slot 0..47 through the bag; `checkUsable`
    // first asks whether the player may use it.
    void UseSlotItem(int slot, bool checkUsable);

    // ---- reached by the world's frame and adapters
    void DownInput(float steps);
    void FrameInGame();
    // One sampling pass of keyboard, mouse and controller 0 into the 27 commands.
    void SampleInput(uint8_t held[kCommandCount], uint8_t pressed[kCommandCount],
                     uint8_t released[kCommandCount]);
    void MenuInput(float steps);
    void MovieInput(float steps);

    // The balloons the talks, the stage and the chat show text in: they go
    // after everything that holds one.
    std::unique_ptr<TextBalloonManager> balloons_;
    // Declared first, as they were, so that they go after everything below.
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<RegionLoader> regionLoader_;
    // Goes after the versus mode below, and the talk session with it.
    TalkFocus focus_;
    std::unique_ptr<GameMode> gameMode_;
    LocalPlayerSide local_;
    WorldActions actions_{*this, local_};
    WorldDrops drops_{*this};
    WorldViewState view_;
    WorldLimits limits_;
    MediaLevels levels_;
    float steps_ = 0.0f;
    int menuFrames_ = 0;
    int32_t opened_ = 0;
    int32_t state_ = kStateMenu;
    void* moduleInstance_ = nullptr;
    int resolutionCode_ = 2;
    WorldTuning tuning_;
    WorldInput controls_;
    InterfaceState interface_;
    WorldSession session_;
    ProgramManagers* programs_ = nullptr;
    ProgramManagers noPrograms_{ProgramManagers::kNone};
    std::vector<std::string> openErrors_;
    WorldSettings settings_{*this, levels_, menuNotice_};
    IntervalTimer frameTimer_{kFramePeriod};
    WorldTimers timers_{*this, view_};
    std::unique_ptr<DataPack> packs_[kWorldPackCount];
    std::unique_ptr<GameDatabase> database_;
    // Declared before everything that makes panels over them.
    std::unique_ptr<WorldHudHooks> hud_;
    // What the screens see of this world; made before the front end, which holds it.
    std::unique_ptr<WorldScreenViews> screenViews_;
    std::unique_ptr<WorldGameModeView> gameModeView_;
    // Reads the menu scene for the front end; made before it, which holds it.
    std::unique_ptr<WorldMenuSceneLoader> menuSceneLoader_;
    // Its own UI manager while none is handed; declared before the front end,
    // which is made on it.
    std::unique_ptr<UiManager> ownUi_;
    UiManager* ui_;
    // The UI manager's input unless someone hands the world another.
    UiInputHooks* uiInput_;
    WorldLink* link_ = nullptr;
    FrontEndLinkHooks* frontEndLink_ = nullptr;
    std::unique_ptr<FrontEnd> frontEnd_;
    FrontEndHeldItems frontEndHeldItems_{this};
    std::unique_ptr<SoundPlayer> soundPlayer_;
    // What the media player reads of the world; it outlives the player.
    std::unique_ptr<WorldMediaHost> mediaHost_;
    std::unique_ptr<MediaPlayer> mediaPlayer_;
    std::unique_ptr<SlideShow> slideShow_;
    std::unique_ptr<LoadingBar> loadingBar_;
    std::unique_ptr<ImeTextInput> input_;
    std::unique_ptr<StageServices> stageServices_;
    std::unique_ptr<WorldActorServices> actorServices_;
    std::unique_ptr<WorldScriptHandlers> scriptHandlers_;
    std::unique_ptr<ScriptTalkSys> scriptSink_;
    std::unique_ptr<WorldStatsEvents> statsEvents_;
    std::unique_ptr<WorldFrontEndPanels> frontEndPanels_;
    WorldPanels* panels_ = nullptr;  // never null once constructed
    std::unique_ptr<WorldTalk> talk_;
    std::unique_ptr<ActorStats> ownedStats_;
    WorldNotice notice_{*this};
    // Shown on the next menu frame (why a level was left, a damaged settings file).
    std::string menuNotice_;
    // The hold on the save folder; without it (another client in this game
    // folder has it) the saves are read, never written.
    plat::FolderLock saveLock_;
    bool savesReadOnly_ = false;
    // The menu music could not be started: the menu does not try again every frame.
    int menuMusicRefused_ = 0;
    std::FILE* trace_ = nullptr;
    double frameStart_ = 0.0;
    float fpsSum_ = 0.0f;  // frame-rate overlay: ten samples make one shown value
    int fpsCount_ = 0;
    float fpsShown_ = 0.0f;  // "test.txt", only with VH_FRAME_TRACE set
};

// The debug overlay's text lines for a statistics record: the flag table, the
// inventory, the equipment, the attributes and the money, in their colours.
struct DebugLine {
    std::string text;
    uint8_t r, g, b;
};
std::vector<DebugLine> BuildDebugOverlayLines(const ActorStats& stats);

// The folder of the level and note files among the world's nine folders.
constexpr int kLevelFolderIndex = 3;

// The pack files in world pack order (dat, cha, tgr, rsd, ptk, lvl, adj, dhe,
// eff, stg, slv) and the pack index each one answers to.
extern const char* const kWorldPackFiles[kWorldPackCount];
int WorldPackSlotForIndex(int packIndex);

// The scan code of a settings key code 0..53; -1 for no key and for codes
// outside the table.
int KeyCodeToScanCode(int code);
