// The in-game screen set: the windows shown while a level is played (head-up
// display, character state, game settings, quiz dialog, system menu,
// inventory, notes, trade dialogs, result board and the shared item
// description box), created together when a level starts and destroyed
// together when it is left; in between they are only shown and hidden. The
// front end owns the set and forwards the world's and the records' HUD calls
// through it. The set is the windows' context (focus sets, pointer, world,
// notes book, game mode) and hands itself to the windows it creates. The
// windows' records live in the set itself. Main thread only.
#pragma once

#include <cstdint>

#include "screens/ingame/ingame_screen_context.h"
#include "screens/item_icons.h"
#include "ui/widget_factory.h"

// What the item icons ask of the in-game windows: the bag's grid, the
// equipment slots, the held icon, and the world behind them.
class GameIconScreens : public ItemIconScreens {
  public:
    explicit GameIconScreens(InGameScreenContext& set) : set_(set) {}
    bool AddInventoryIconAnywhere(const ItemIconImage& image, int* row, int* column) override;
    bool AddInventoryIconAt(const ItemIconImage& image, int row, int column) override;
    int RemoveInventoryIcon(int icon) override;
    bool InventoryHasRoom(int widthCells, int heightCells) override;
    void AddEquipIcon(const ItemIconImage& image, int page, int slotControl) override;
    void RemoveEquipIcon(int icon, int slotControl) override;
    int FindSlotIcon(int slotControl) override;
    void DropItemAtPlayer(int type, int id) override;
    void ShowNotice(const char* text) override;
    void EquipItem(int type, int id, int direction, int position) override;
    void UseItemOnPlayer(int type, int id, bool secondEffect, bool itemUseAction) override;
    int HeldIcon() override;
    int HeldMoney() override;
    void DropHeldIcon() override;
    bool AddExchangeIcon(const ItemIconImage& image, int* row, int* column) override;
    void RemoveExchangeIcon(int icon) override;
    void PutBackHeldIcon() override;
    bool ShopOpen() override;

  private:
    InGameScreenContext& set_;
};

class GameScreenSet : public ImageWidget, public InGameScreenContext {
  public:
    explicit GameScreenSet(UiManager& ui);
    ~GameScreenSet() override;

    // HUD, character state, settings, quiz, system menu, inventory, notes,
    // trade dialogs and team window, in that order, for display mode 1..3.
    void CreateAll(int displayMode);
    // Hides the inventory windows, closes the shop and destroys every window.
    void DestroyAll();
    // The bag, equipment and exchange window images and the two open flags.
    void ReadWindowState(uint32_t images[3], int32_t* equipmentOpen, int32_t* exchangeOpen);
    // Gamma, music and sound into the in-game settings sliders, applied.
    void SetSettingsSliders(int gamma, int music, int sound);

    // ---- the HUD's panels (panel 0 the local player, 1..3 the party)
    void SetHealthBar(int width, int panel);
    void SetManaBar(int width, int panel);
    void SetEnergyBar(int width, int panel);
    void ShowPartyPanel(int panel, int on);
    void FillPartyPanel(int panel, const char* portrait, int width, int height, const char* name, int level,
                        float health, float mana, float energy);
    void ClearPartyPanel(int panel);
    void UpdatePanel(int panel, const char* name, int level, float health, float mana, float energy);
    // Shows status icon `icon` (0..4, or -1 none) of a panel and hides the others.
    void ShowStatusIcon(int panel, int icon);
    void ShowPanelMark(int panel, int mark);
    void AddPlayerEntry(const char* text, int value);
    void RemovePlayerEntry(int value);
    // Set 0..2 is shown and made the local player's active set; the windows
    // stay as they were.
    void SelectEquipmentSet(int set);
    void SetCharacterText(int controlId, const char* text);

    // ---- InGameScreenContext: the focus sets and steps of focus_sets.h
    void FocusHudMenu(int button) override;
    void FocusCharacterState() override;
    void FocusNotes() override;
    void FocusSystemMenu() override;
    void FocusGameQuiz() override;
    void FocusGameSettings() override;
    void FocusTeamBoard() override;
    int FocusPrevColumn() override;
    int FocusNextColumn() override;
    int FocusPrevRow() override;
    int FocusNextRow() override;
    int FocusRow() override;
    int FocusColumn() override;
    int FocusRowLength() override;
    int FocusControl() override;
    void SetFocusPosition(int row, int column) override;
    void PointAtControl(UiHandle widget) override;
    void PointAtSliderThumb(UiHandle slider) override;
    void PressAtPointer() override;
    // ---- the world, the level's notes book and the game mode
    void SetGammaAndVolumes(int gamma, int music, int sound) override;
    float SoundVolume() override;
    void SaveProgress() override;
    void QuitToMenu() override;
    void ShowNote(int position) override;
    void ScrollNote(float fraction) override;
    void LeaveToMenu() override;
    void ChooseFirstOption() override;
    void ChooseSecondOption() override;
    void RepeatLastOption() override;

    GameIconScreens iconScreens;

    // A 1024-based scratch x and y the creators reuse for rows of controls.
    int32_t reserved = -1;
    int32_t layoutX = 0;
    int32_t layoutY = 0;
};

// Equipment slot controls 20008..20034 come in threes (one per set page); the
// equipment position 0..8 of one. Ids outside map to themselves.
int SlotPosition(int slotControl);
// The icon id in slot control `slotControl` of set page 1, else 2, else 3; 0
// when none holds one or the control is no slot.
int FindSlotIcon(InGameScreenContext& cx, int slotControl);
// Fills and places the item description box for an icon held by `holder`
// (a panel holding the icon as a child, or an equipment slot).
void ShowItemDescription(InGameScreenContext& cx, int icon, UiHandle holder);
void SelectStatsEquipmentSet(InGameScreenContext& cx, int set);
void SelectStatsEquipmentSetIfChanged(InGameScreenContext& cx, int set);
// Leaves the level for the front-end menu: a trade is cancelled and a shop
// visit undone first, so nothing the player owned is lost.
void QuitToMenu(InGameScreenContext& cx);
