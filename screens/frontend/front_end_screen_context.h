// What the main menu, chapter, load game, character creation and quiz screens
// need from around them: the words the front-end screens share, the slides,
// the keyboard focus sets, the preview character, the saved characters and
// the world. The front end (or a test's fake) sets it on each screen's root;
// handlers and timers find it through their widget (ContextOf), other calls
// take it from their caller. Without one (a root's own create message, or
// while a level runs) each screen call says what it does without one. Main
// thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/game_create_options.h"
#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/front_end_net_services.h"
#include "screens/frontend/game_options_screen.h"
#include "ui/ui_types.h"

// The transition timer callbacks a screen installs on one of its controls.
enum class FrontEndSlide {
    kLeft,
    kRight,
    kUp,
    kDown,
    kDelayedLeft,
    kDelayedRight,
    kDelayedUp,
    kDelayedDown,
    kShowAfterSlide,
    kHideAfterSlide,
    kHideAfterDelay,
};

// Which screen the preview character belongs to.
enum FrontEndPreviewScreen { kPreviewCreation = 0, kPreviewLoad = 1 };

// The words these screens share with the rest of the front end (0 at start
// unless given).
struct FrontEndWords {
    int32_t displayMode = 1;
    UiHandle mainMenuRoot = 0;
    UiHandle chapterRoot = 0, chapterList = 0;
    UiHandle quizRoot = 0;
    UiHandle accountRoot = 0, accountMessagePanel = 0, accountBox = 0, passwordBox = 0;
    // The lobby: root, game list 40001, info scroll bar 40016, password box
    // 40006, popup layer 40007, and the control ids of the scroll bar's arrows.
    UiHandle lobbyRoot = 0, lobbyList = 0, lobbyInfoBar = 0, lobbyPasswordBox = 0, lobbyPopup = 0;
    int32_t lobbyScrollArrows[2] = {};
    UiHandle loadRoot = 0, slotScrollBar = 0;
    UiHandle creationRoot = 0, creationBackground = 0, creationRows[4] = {}, namePanel = 0, nameBox = 0;
    int32_t loadRefreshCounter = 0, creationRefreshCounter = 0;
    uint8_t menuReady = 1;
    // The timer call at which the lobby's status ticker last moved.
    int32_t tickerLast = 0;
    uint8_t accountBoxEditing = 0, passwordBoxEditing = 0, nameBoxEditing = 0;
    // The lobby: the game-list row last chosen (a found-game key, -1 none),
    // and its keyboard states.
    int32_t selectedGameKey = -1;
    uint8_t joinEnabled = 0, editLobbyPassword = 0, lobbyListMode = 0, lobbyHeaderMode = 0;
    int32_t lobbyHeaderIndex = 0;
    uint8_t loggedIn = 0, online = 0;
    uint8_t previewShown = 0;  // the preview character is shown (a saved character is chosen)
    uint8_t quitPrompt = 0;    // 1 while the quiz asks whether to quit, 0 whether to delete
    int32_t gameKind = 1;      // 1 single player, 2 LAN, 3 online
    int32_t slotLimit = 0;
    uint8_t toLobby = 1;
    int32_t selectedSave = -1;  // index into the saved characters, -1 none
    int32_t pageStart = 0;
    uint8_t loadRefreshPending = 0, deleteRefreshPending = 0, descriptionRefreshPending = 0;
    // The timer call at which the pop-up showing now was first seen; -1 none.
    int32_t popupCloseStart = -1;
    // A scaled column x and row y a creator reuses for several controls.
    int32_t layoutX = 0, layoutY = 0;
    // The menu settings window: root, panel, and the gamma, music and sound sliders.
    UiHandle settingsRoot = 0, settingsPanel = 0, settingsSliders[3] = {};
    // The values the sliders show, kept while the window is not built yet.
    int32_t settingsValues[3] = {};
    // Game options: root, level list, game-name box, password box, option panel, backdrop.
    UiHandle gameOptions[6] = {};
    // 1 while the keyboard edits that box; 1 while the level list is open.
    uint8_t editGameName = 0, editGamePassword = 0, gameOptionsListOpen = 0;
};

// One saved character as the load screen shows it.
struct FrontEndSaveSlotView {
    char icon[16] = {};
    int32_t iconWidth = 0, iconHeight = 0;  // width 0: the slot is free
    char name[16] = {};
    int32_t job = 0, bodyType = 0, face = 0, body = 0;
};

// The saved characters: ten slots, read from the save folder or the lobby.
class FrontEndSaveSlots {
  public:
    static constexpr int kSlotCount = 10;
    virtual ~FrontEndSaveSlots() = default;
    virtual void Clear() {}
    virtual void ScanFolder() {}
    // The slot index, or -1 when every slot is in use.
    virtual int Add(int /*job*/, int /*bodyType*/, int /*face*/, int /*body*/, const char* /*name*/,
                    const char* /*fileName*/) {
        return -1;
    }
    virtual int Count() { return 0; }
    // False for an index outside the ten.
    virtual bool Entry(int /*slot*/, FrontEndSaveSlotView* /*out*/) { return false; }
    virtual void SetFileName(int /*slot*/, const char* /*fileName*/) {}
    // The first free "save%02d" name; empty when all ten are taken.
    virtual void FindFreeName(char* out, size_t size) {
        if (out && size) out[0] = '\0';
    }
    // False when the character could not be written.
    virtual bool CreateLocal(int /*slot*/, const char* /*saveName*/) { return false; }
    virtual bool CreateOnline(int /*slot*/) { return false; }
    virtual void Delete(int /*slot*/) {}
    virtual void DeleteOnline(int /*slot*/) {}
    // Info lines, preview and profile name of a slot on the load screen.
    virtual void Show(int /*slot*/) {}
    virtual void ShowJobDescription() {}
    virtual bool IsChapterOpen(int /*chapter*/) { return false; }
    virtual void SetPreviewVisible(int /*on*/) {}
};

// Keyboard and controller focus of the front-end screens: a grid of control
// ids per screen. Keys never draw a focus frame; they move the pointer onto
// the chosen control (and Enter clicks there).
class FrontEndFocus {
  public:
    // Each returns the control id at the new position, or 0.
    int Right();
    int Left();
    int Up();
    int Down();
    // The id at the current position, or 0.
    int Current() const;
    // Empties the grid and sets the rows and the start position.
    void Set(std::vector<std::vector<int>> newRows, int row, int column);
    // The first control of the first row (0 when empty): which set is active.
    int FirstControl() const;

    std::vector<std::vector<int>> rows;
    int32_t row = -1;
    int32_t column = 0;
};

class FrontEndScreenContext;

// Calls into neighbours that other parts of the front end provide, kept in
// the context. Each is empty (nothing happens) until the front end that
// owns the context sets it.
struct FrontEndScreenHooks {
    // the load screen's slot choice (-1 none)
    void (*selectLoadSlot)(FrontEndScreenContext* fe, int slot) = nullptr;
    // shows or hides the preview character
    void (*setPreviewVisible)(FrontEndScreenContext* fe, int flag) = nullptr;
    // the creation screen's job text
    void (*showJobDescription)(FrontEndScreenContext* fe) = nullptr;
};

class MessagePopup;
class UiManager;

// The words of the front-end screens (all 0 unless noted): the words the
// screens share, plus those of the screens built elsewhere.
struct FrontEndHandles : FrontEndWords {
    MessagePopup* popup = nullptr;  // owned; the context that shows it deletes it
};

class FrontEndScreenContext {
  public:
    // Its screens are made on `ui` (not owned: it outlives the context).
    explicit FrontEndScreenContext(UiManager& ui) : ui_(ui) {}
    virtual ~FrontEndScreenContext();
    FrontEndScreenContext(const FrontEndScreenContext&) = delete;
    FrontEndScreenContext& operator=(const FrontEndScreenContext&) = delete;

    // The UI manager its screens are made on.
    UiManager& Ui() const { return ui_; }

    // The words its screens share; the saved characters (none unless the owner has them).
    FrontEndHandles& Words() { return words_; }
    virtual FrontEndSaveSlots& SaveSlots() { return noSlots_; }
    FrontEndScreenHooks& Hooks() { return hooks_; }
    // The focus grid of the screen showing now.
    FrontEndFocus& Focus() { return focus_; }
    // The game options screen's record of the game to host.
    GameOptionsState& GameOptions() { return gameOptions_; }
    // The rows of the chapter and level lists, by level key.
    std::array<LevelRowRecord, kLevelRowCount>& LevelRows() { return levelRows_; }

    // ---- slides, pointer and keyboard focus
    virtual void Slide(UiHandle /*widget*/, FrontEndSlide /*kind*/) {}
    virtual void SetMenuPreviewState(FrontEndPreviewScreen /*screen*/, int /*on*/) {}
    // The pointer and the keyboard focus are the same for every context: the
    // grid above and the screens' words (front_end_focus.cpp).
    void CentrePointer();
    // Puts the pointer on the centre of control `id` inside `parent`.
    void PointAtControl(UiHandle parent, int id);
    // A left-button press where the pointer is.
    void ClickAtPointer();
    // Navigation of the current focus set: the control id reached, or 0.
    int FocusLeft() { return focus_.Left(); }
    int FocusRight() { return focus_.Right(); }
    int FocusUp() { return focus_.Up(); }
    int FocusDown() { return focus_.Down(); }
    int FocusRow() const { return focus_.row; }
    void SetFocusRow(int row) { focus_.row = row; }
    void SetFocusPosition(int row, int column) {
        focus_.row = row;
        focus_.column = column;
    }
    // The control at the current position, and the first control of the set.
    int FocusControl() const { return focus_.Current(); }
    int FocusFirstControl() const { return focus_.FirstControl(); }
    // The builders: each replaces the grid, gives a widget the keyboard focus
    // and places the pointer.
    void FocusMainMenu();
    void FocusQuizDialog();
    void FocusLoadGame();
    void FocusCharacterCreation();
    void FocusChapterList();
    void FocusChapterBack();
    void FocusCheckUser();
    void FocusMenuSettings();
    void FocusLobby(int start);
    // The game options' grid: 1 from the top, 2 at the level button, 3 at
    // "no password", anything else keeps the position.
    void FocusGameOptions(int start);
    void FocusGameOptionsList();
    void FocusLobbyList(int n);
    void FocusLobbyPanel();
    void FocusLobbyScrollArrows(int n);

    // ---- screens these do not build
    virtual void ShowMenuSettings() {}
    virtual void ShowLobby() {}
    virtual void StartLanLobby() {}
    // The hosting screen, reached by the lobby's host button.
    virtual void ShowGameOptions() {}
    // The game link, the lobby and the world for the network screens.
    virtual FrontEndNetServices& Net() { return noNet_; }
    // The front end's message pop-up with a string-table text, replacing any.
    virtual void ShowPopup(int /*stringId*/) {}
    virtual void DeletePopup() {}
    virtual bool HasPopup() { return false; }

    // ---- the preview character and the player profile
    virtual int PreviewJob() { return 1; }
    virtual int PreviewBodyType() { return 1; }
    virtual int PreviewFace() { return 0; }
    virtual int PreviewBody() { return 0; }
    virtual void SetPreviewJobAndType(int /*job*/, int /*bodyType*/) {}
    // Rebuilds the character for the current job and body type, face 0, body 0.
    virtual void ReloadPreview() {}
    virtual void SetPreviewCharacter(int /*job*/, int /*bodyType*/, int /*face*/, int /*body*/) {}
    // Steps to the next (+1) or previous (-1) offered face or body.
    virtual int StepPreviewFace(int /*direction*/) { return 0; }
    virtual int StepPreviewBody(int /*direction*/) { return 0; }
    virtual void SetPlayerName(const char* /*name*/) {}

    // ---- the world
    virtual void ShowNotice(int /*stringId*/) {}
    // A notice for which the string table has no entry.
    virtual void ShowNoticeText(const char* /*text*/) {}
    virtual void RequestQuit() {}
    // Saved characters allowed for a game kind (1..3).
    virtual int SaveLimit(int /*gameKind*/) { return 0; }
    // String n of the game's string table; empty when it has none.
    virtual const char* GameText(int n) = 0;
    // The level list's name of level n, or null.
    virtual const char* LevelName(int /*n*/) { return nullptr; }
    // True when the data holds level n's file: a row for a level that is not
    // there would lead nowhere.
    virtual bool HasLevel(int n) = 0;
    virtual void HostChapterGame(int /*chapter*/) {}
    // Hosts a LAN or online game (by the network mode the menu chose) with
    // these options on `level`; false with the reason in `failure` when no
    // game could be started (nothing of it is left running then).
    virtual bool HostGame(const GameCreateOptions& /*options*/, int /*level*/, std::string* failure) {
        if (failure) failure->clear();
        return false;
    }
    // Race variable n of the world, before any game mode exists.
    virtual void SetRaceVariable(int /*n*/, int /*value*/) {}
    // Sets the gamma ramp and the volumes and rewrites the settings file.
    virtual void SetGammaAndVolumes(int /*gamma*/, int /*music*/, int /*sound*/) {}
    // The game's sound volume, 0..1.
    virtual float SoundVolume() { return 1.0f; }
    // The chat input line of the menu.
    virtual void SetChatLineEnabled(int /*on*/) {}

  private:
    UiManager& ui_;
    FrontEndScreenHooks hooks_;
    FrontEndFocus focus_;
    FrontEndHandles words_;
    GameOptionsState gameOptions_;
    std::array<LevelRowRecord, kLevelRowCount> levelRows_{};
    FrontEndSaveSlots noSlots_;
    FrontEndNetServices noNet_;
};

// The context of the screen `widget` belongs to, or null before its root has
// one. The toolkit calls handlers and timers as plain functions with the
// manager of their widget, so they find their screen's state through it.
FrontEndScreenContext* ContextOf(UiManager& ui, UiHandle widget);
// `context`'s words, or `none` (a caller's own, all defaults) when there is no
// context.
FrontEndHandles& FrontEndWordsOr(FrontEndScreenContext* context, FrontEndHandles& none);

// The four front-end UI sounds.
constexpr int kSoundPushButton = 15000, kSoundButtonMove = 15001, kSoundInterfaceMove = 15002,
              kSoundStartGame = 15003;

// The style record every front-end control is created with: pure blue is transparent.
inline const StyleRecord kFrontEndStyle{1, 0xFF0000};
