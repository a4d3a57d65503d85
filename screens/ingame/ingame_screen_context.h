// The in-game windows' context: the records every in-game window keeps
// (handles and open flags, the focus grid, the two item grids and the drag,
// the shop, trade, bag, HUD, notes and result board state), and what the
// windows need from the screen set around them: the focus sets with their
// pointer moves, and the world, mission notes and game mode they drive. The
// screen set implements it and sets itself on the root of every window it
// creates; a handler or timer finds it through its widget (InGameContextOf),
// other code is handed it. Two contexts keep apart whatever their windows do.
// The tests hand a fake. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/screen_world.h"
#include "screens/ingame/team_result_board.h"
#include "ui/ui_types.h"

class InGameScreenContext {
  public:
    // Its windows are made on `ui` (not owned: it outlives the context).
    explicit InGameScreenContext(UiManager& ui);
    virtual ~InGameScreenContext();
    InGameScreenContext(const InGameScreenContext&) = delete;
    InGameScreenContext& operator=(const InGameScreenContext&) = delete;

    // The UI manager its windows are made on.
    UiManager& Ui() const { return ui_; }

    // ---- the windows' records
    GameScreenHandles& Windows() { return windows_; }
    const GameScreenHandles& Windows() const { return windows_; }
    FocusGrid& Focus() { return focus_; }
    // The bag's grid and the exchange window's grid.
    ItemGrid& InventoryGrid() { return inventoryGrid_; }
    ItemGrid& ExchangeGrid() { return exchangeGrid_; }
    ItemDragState& ItemDrag() { return itemDrag_; }
    // The records of the item being dragged (see NewDragRecord).
    std::list<DragRecord>& DragRecords() { return dragRecords_; }
    ShopScreenState& Shop() { return shop_; }
    TradeDialogState& Trade() { return trade_; }
    InventoryWindowState& Inventory() { return inventory_; }
    std::vector<HudPlayerEntry>& PlayerEntries() { return playerEntries_; }
    std::vector<NotesScreen::Line>& NoteLines() { return noteLines_; }
    std::vector<TeamScreen::Line>& TeamLines() { return teamLines_; }
    // The notes window as the level's notes book sees it.
    NotesScreenView& NotesView() { return notesView_; }
    // The world the windows show and change, and the data of the front end
    // that shows them (item icons, notes book); null views until the owner
    // hands them, and then the windows change nothing in the world.
    void SetWorld(const ScreenWorld& world, ScreenFrontEndData* frontData) {
        world_ = world;
        frontData_ = frontData;
    }
    const ScreenWorld& World() const { return world_; }
    ScreenFrontEndData* FrontData() const { return frontData_; }
    // Makes this the context of every window root in the handles record, so
    // their handlers and timers find it.
    void AdoptWindows();

    // ---- the focus grid (one set installed at a time)
    virtual void FocusHudMenu(int button) = 0;
    virtual void FocusCharacterState() = 0;
    virtual void FocusNotes() = 0;
    virtual void FocusSystemMenu() = 0;
    virtual void FocusGameQuiz() = 0;
    virtual void FocusGameSettings() = 0;
    virtual void FocusTeamBoard() = 0;
    // The four steps: the control id reached, or 0 without a current row.
    virtual int FocusPrevColumn() = 0;
    virtual int FocusNextColumn() = 0;
    virtual int FocusPrevRow() = 0;
    virtual int FocusNextRow() = 0;
    // The current row (-1: none) and column, the current row's length and
    // the control there (0: none).
    virtual int FocusRow() = 0;
    virtual int FocusColumn() = 0;
    virtual int FocusRowLength() = 0;
    virtual int FocusControl() = 0;
    virtual void SetFocusPosition(int row, int column) = 0;

    // ---- the pointer
    // Puts the pointer on the centre of a widget (nothing for handle 0).
    virtual void PointAtControl(UiHandle widget) = 0;
    virtual void PointAtSliderThumb(UiHandle slider) = 0;
    // A left-button press where the pointer is.
    virtual void PressAtPointer() = 0;

    // ---- the world
    // Applies gamma, music and sound (0..100 each) and keeps them in the settings file.
    virtual void SetGammaAndVolumes(int gamma, int music, int sound) = 0;
    // The world's sound volume, 0..1.
    virtual float SoundVolume() = 0;
    // Saves the local player's progress (with the notice that says so).
    virtual void SaveProgress() = 0;
    // Cancels a trade or shop in progress and returns to the front-end menu.
    virtual void QuitToMenu() = 0;

    // ---- the mission notes book
    virtual void ShowNote(int position) = 0;
    virtual void ScrollNote(float fraction) = 0;

    // ---- the game mode behind the result board
    virtual void ChooseFirstOption() = 0;
    virtual void ChooseSecondOption() = 0;
    virtual void RepeatLastOption() = 0;
    virtual void LeaveToMenu() = 0;

  private:
    UiManager& ui_;
    GameScreenHandles windows_;
    FocusGrid focus_;
    ItemGrid inventoryGrid_;
    ItemGrid exchangeGrid_;
    ItemDragState itemDrag_;
    std::list<DragRecord> dragRecords_;
    ShopScreenState shop_;
    TradeDialogState trade_;
    InventoryWindowState inventory_;
    std::vector<HudPlayerEntry> playerEntries_;
    std::vector<NotesScreen::Line> noteLines_;
    std::vector<TeamScreen::Line> teamLines_;
    NotesScreenView notesView_;
    ScreenWorld world_;
    ScreenFrontEndData* frontData_ = nullptr;
};

// The context of the windows a widget belongs to; null for a widget of no
// in-game window (or one whose root is still being made), and then a
// handler does nothing. `ui` is the manager the handler or timer was called with.
InGameScreenContext* InGameContextOf(UiManager& ui, UiHandle widget);

// The in-game UI sounds these windows play.
constexpr int kSoundInGamePush = ingame::kSoundPush, kSoundInGameHover = ingame::kSoundMove;
constexpr int kFirstInGameSound = 5000, kLastInGameSound = 5010;

// The style record of every in-game control but the full-screen roots: pure blue is transparent.
inline const StyleRecord kGameScreenStyle{1, 0xFF0000};
