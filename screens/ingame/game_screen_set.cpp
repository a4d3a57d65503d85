// The in-game screen set: creation and destruction of the windows, the HUD
// wrappers the front end calls, the item description box and the small
// operations that join the windows with the game.
#include "screens/ingame/game_screen_set.h"

#include <cstdio>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "screens/ingame/character_state_screen.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_settings_screen.h"
#include "screens/ingame/hud.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_screen.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/quiz_dialog.h"
#include "screens/ingame/screen_world.h"
#include "screens/ingame/shop_screen.h"
#include "screens/ingame/system_menu.h"
#include "screens/ingame/team_result_board.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/item_icons.h"
#include "screens/mission_notes.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

GameScreenHandles& H(InGameScreenContext& cx) {
    return cx.Windows();
}

void Show(UiManager& ui, UiHandle w, bool on) {
    if (w) ui.SendMessage(w, UiMsgShow, on ? 1 : 0, 0);
}

// Falls back to an empty string when the display, its database or the text is absent, so the
// result can always be handed to a %s.
const char* GameText(InGameScreenContext& cx, int n) {
    const GameDatabase* db = cx.World().display != nullptr ? cx.World().display->Database() : nullptr;
    const char* text = db != nullptr ? db->GetString(n) : nullptr;
    return text != nullptr ? text : "";
}

// Null while there is no front-end data; ShowNote and ScrollNote then do nothing.
MissionNotes* NotesBook(InGameScreenContext& cx) {
    return cx.FrontData() != nullptr ? cx.FrontData()->Notes() : nullptr;
}

}  // namespace

// iconScreens keeps a reference to the context part of this same object, which is built first
// because it is a base.
GameScreenSet::GameScreenSet(UiManager& ui) : InGameScreenContext(ui), iconScreens(*this) {}

GameScreenSet::~GameScreenSet() = default;

void GameScreenSet::CreateAll(int displayMode) {
    InGameScreenContext& cx = *this;
    // Any mode outside 1..3 is stored as 1, so 5 becomes 1. ShowItemDescription later scales with
    // this stored value, as it is given no mode of its own.
    H(cx).displayMode = displayMode >= 1 && displayMode <= 3 ? displayMode : 1;
    Hud::Create(cx, displayMode);
    ShopScreen::Create(cx, displayMode);
    CharacterStateScreen::Create(cx, displayMode);
    GameSettingsScreen::Create(cx, displayMode);
    QuizDialog::Create(cx, displayMode);
    SystemMenuScreen::Create(cx, displayMode);
    InventoryScreen::Create(cx, displayMode);
    NotesScreen::Create(cx, displayMode);
    // The trade dialogs' creator also builds the three party panels.
    TradeScreen::Create(cx, displayMode);
    TeamScreen::Create(cx, displayMode);
    AdoptWindows();
}

// Works in a fixed order: hide and close the windows while their handles are still valid, clear
// what the pointer holds, destroy the widgets, unload the sounds and reset the handle table last.
// Moving the reset up would leave the loop with nothing but zeros to destroy.
void GameScreenSet::DestroyAll() {
    InGameScreenContext& cx = *this;
    GameScreenHandles& h = H(cx);
    Show(Ui(), h.equipWindow, false);
    for (UiHandle page : h.setPages) Show(Ui(), page, false);
    Show(Ui(), h.bagEquipButtons, false);
    h.notesOpen = 0;
    Show(Ui(), h.notesRoot, false);
    // Both Close calls work on the live windows, so they have to stay ahead of the destroy loop.
    InventoryScreen::Close(cx);
    ShopScreen::Close(cx);
    // An item still on the pointer goes with the windows.
    InventoryScreen::ForgetHeldIcon(cx);
    ClearDragRecords(cx);

    // Points at the table's own fields. Handles that are not listed, such as settingsPanel, which
    // is made as a child of settingsRoot, are not destroyed one by one here; the reset below
    // clears them.
    UiHandle* const order[] = {
        &h.descriptionBox, &h.amountDialog,       &h.bagWindow,   &h.bagEquipButtons, &h.bagGrid,
        &h.bagDropZone,    &h.exchangeBackground, &h.equipWindow, &h.setPages[0],     &h.setPages[1],
        &h.setPages[2],    &h.stateRoot,          &h.notesRoot,   &h.quizRoot,        &h.tradeRequest,
        &h.systemMenuRoot, &h.settingsRoot,       &h.teamRoot,    &h.hudRoot};
    for (UiHandle* w : order) {
        // A zero handle stands for a window that was not created or is already gone. After the
        // reset below, a repeated call finds zeros here and destroys nothing twice.
        if (*w) Ui().DestroyWidget(*w);
    }
    // Both ends are included: 5000 is kSoundPush and 5010 is kSoundMove, eleven ids in all.
    for (int id = 5000; id <= 5010; ++id) Ui().UnloadSound(id);

    // A widget made later (a front-end screen) may get a freed handle: the
    // game's HUD calls in the menu must find nothing rather than it. The held
    // icon and the animation frames stay with the set.
    GameScreenHandles fresh;
    // What is not copied over returns to its default: handles and open flags to 0, the party
    // panels' steps and lifts to 0, panelSlideDone and equipmentSetShown to 1. A new field that
    // has to survive the level must be copied here as well.
    fresh.displayMode = h.displayMode;
    fresh.heldIcon = h.heldIcon;
    for (int k = 0; k < 4; ++k) fresh.statusFrames[k] = h.statusFrames[k];
    h = fresh;
}

void GameScreenSet::ReadWindowState(uint32_t images[3], int32_t* equipmentOpen, int32_t* exchangeOpen) {
    InGameScreenContext& cx = *this;
    Hud::GetWindowImages(cx, images, equipmentOpen, exchangeOpen);
}

// SetValues moves the sliders and then calls back into this set's SetGammaAndVolumes, so the
// values also reach the display. The sliders must have been created by then.
void GameScreenSet::SetSettingsSliders(int gamma, int music, int sound) {
    InGameScreenContext& cx = *this;
    GameSettingsScreen::SetValues(cx, gamma, music, sound);
}

// The HUD wrappers from here to RemovePlayerEntry only add this set as the context. Panel numbers
// and values are passed on unchecked.
void GameScreenSet::SetHealthBar(int width, int panel) {
    InGameScreenContext& cx = *this;
    Hud::SetHealthBar(cx, width, panel);
}
void GameScreenSet::SetManaBar(int width, int panel) {
    InGameScreenContext& cx = *this;
    Hud::SetManaBar(cx, width, panel);
}
void GameScreenSet::SetEnergyBar(int width, int panel) {
    InGameScreenContext& cx = *this;
    Hud::SetEnergyBar(cx, width, panel);
}

void GameScreenSet::ShowPartyPanel(int panel, int on) {
    InGameScreenContext& cx = *this;
    Hud::ShowPartyPanel(cx, panel, on);
}

void GameScreenSet::FillPartyPanel(int panel, const char* portrait, int width, int height, const char* name,
                                   int level, float health, float mana, float energy) {
    InGameScreenContext& cx = *this;
    Hud::FillPanel(cx, panel, portrait, width, height, name, level, health, mana, energy);
}

void GameScreenSet::ClearPartyPanel(int panel) {
    InGameScreenContext& cx = *this;
    Hud::ClearPanel(cx, panel);
}

void GameScreenSet::UpdatePanel(int panel, const char* name, int level, float health, float mana,
                                float energy) {
    InGameScreenContext& cx = *this;
    Hud::UpdatePanel(cx, panel, name, level, health, mana, energy);
}

void GameScreenSet::ShowStatusIcon(int panel, int icon) {
    InGameScreenContext& cx = *this;
    Hud::ShowStatusIcon(cx, panel, icon);
}

void GameScreenSet::ShowPanelMark(int panel, int mark) {
    InGameScreenContext& cx = *this;
    Hud::ShowPanelMark(cx, panel, mark);
}

void GameScreenSet::AddPlayerEntry(const char* text, int value) {
    InGameScreenContext& cx = *this;
    Hud::AddPlayerEntry(cx, text, value);
}

void GameScreenSet::RemovePlayerEntry(int value) {
    InGameScreenContext& cx = *this;
    Hud::RemovePlayerEntry(cx, value);
}

void GameScreenSet::SelectEquipmentSet(int set) {
    InGameScreenContext& cx = *this;
    // Sets count from 0 here and in the stats, but from 1 in the window pages: set 2 shows page 3
    // and stores 3 in equipmentSetShown, while the stats receive 2. Any other set is ignored
    // before anything changes.
    if (set < 0 || set > 2) return;
    GameScreenHandles& h = H(cx);
    h.equipmentSetShown = set + 1;
    InventoryScreen::ShowSetPage(cx, set + 1);
    SelectStatsEquipmentSet(cx, set);
    // Switching sets from the game opens no window.
    if (!h.equipWindowOpen) {
        // The hiding comes after ShowSetPage, so that a page it may have shown does not stay on
        // screen while the equipment window is closed.
        Show(Ui(), h.equipWindow, false);
        for (UiHandle page : h.setPages) Show(Ui(), page, false);
        Show(Ui(), h.bagEquipButtons, false);
    }
}

void GameScreenSet::SetCharacterText(int controlId, const char* text) {
    InGameScreenContext& cx = *this;
    // SetText takes the text before the control id, the reverse of this method's order.
    CharacterStateScreen::SetText(cx, text, controlId);
}

// ---------------------------------------------------------------- the windows' context

void GameScreenSet::FocusHudMenu(int button) {
    // The leading :: reaches the free function. A plain call would find the member of the same
    // name first and fail to compile on its different parameters; the other wrappers below that
    // carry :: need it for the same reason.
    InGameScreenContext& cx = *this;
    ::FocusHudMenu(cx, button);
}
void GameScreenSet::FocusCharacterState() {
    InGameScreenContext& cx = *this;
    ::FocusCharacterState(cx);
}
void GameScreenSet::FocusNotes() {
    InGameScreenContext& cx = *this;
    ::FocusNotes(cx);
}
void GameScreenSet::FocusSystemMenu() {
    InGameScreenContext& cx = *this;
    ::FocusSystemMenu(cx);
}
void GameScreenSet::FocusGameQuiz() {
    InGameScreenContext& cx = *this;
    ::FocusGameQuiz(cx);
}
void GameScreenSet::FocusGameSettings() {
    InGameScreenContext& cx = *this;
    ::FocusGameSettings(cx);
}
void GameScreenSet::FocusTeamBoard() {
    InGameScreenContext& cx = *this;
    ::FocusTeamBoard(cx);
}
int GameScreenSet::FocusPrevColumn() {
    InGameScreenContext& cx = *this;
    // The settings window takes the result of the column and row steps as the id of the control
    // now in focus, and 0 as nothing to point at.
    return ::FocusPrevColumn(cx);
}
int GameScreenSet::FocusNextColumn() {
    InGameScreenContext& cx = *this;
    return ::FocusNextColumn(cx);
}
int GameScreenSet::FocusPrevRow() {
    InGameScreenContext& cx = *this;
    return ::FocusPrevRow(cx);
}
int GameScreenSet::FocusNextRow() {
    InGameScreenContext& cx = *this;
    return ::FocusNextRow(cx);
}
int GameScreenSet::FocusRow() {
    InGameScreenContext& cx = *this;
    // -1 tells a caller that no row is in focus. FocusColumn makes no such test, so its value has
    // a meaning only when this one is not -1.
    return cx.Focus().HasRow() ? cx.Focus().row : -1;
}
int GameScreenSet::FocusColumn() {
    InGameScreenContext& cx = *this;
    return cx.Focus().column;
}
int GameScreenSet::FocusRowLength() {
    InGameScreenContext& cx = *this;
    return cx.Focus().RowLength();
}
int GameScreenSet::FocusControl() {
    InGameScreenContext& cx = *this;
    return cx.Focus().Current();
}
// Changes the focus record alone: the pointer stays where it is, and neither number is checked
// against the rows of the current set.
void GameScreenSet::SetFocusPosition(int row, int column) {
    InGameScreenContext& cx = *this;
    cx.Focus().row = row;
    cx.Focus().column = column;
}
void GameScreenSet::PointAtControl(UiHandle widget) {
    ::PointAtControl(Ui(), widget);
}
void GameScreenSet::PointAtSliderThumb(UiHandle slider) {
    ::PointAtSliderThumb(Ui(), slider);
}
void GameScreenSet::PressAtPointer() {
    ::PressAtPointer(Ui());
}

void GameScreenSet::SetGammaAndVolumes(int gamma, int music, int sound) {
    InGameScreenContext& cx = *this;
    // Without a display the values are dropped, not kept for later.
    if (cx.World().display != nullptr) cx.World().display->SetGammaAndVolumes(gamma, music, sound);
}
float GameScreenSet::SoundVolume() {
    InGameScreenContext& cx = *this;
    // Without a display the volume counts as full, so GameSettingsScreen::SetValues still gives
    // the interface sounds a usable volume.
    return cx.World().display != nullptr ? cx.World().display->SoundVolume() : 1.0f;
}
void GameScreenSet::SaveProgress() {
    InGameScreenContext& cx = *this;
    if (cx.World().player != nullptr) cx.World().player->SaveProgress(1);
}
void GameScreenSet::QuitToMenu() {
    InGameScreenContext& cx = *this;
    ::QuitToMenu(cx);
}
void GameScreenSet::ShowNote(int position) {
    InGameScreenContext& cx = *this;
    if (MissionNotes* notes = NotesBook(cx)) {
        // The view is attached on every call and before the note is shown, so the book works on
        // this set's view even if another one was attached in the meantime. ScrollNote keeps the
        // same order.
        notes->SetView(&NotesView());
        notes->ShowNote(position);
    }
}
void GameScreenSet::ScrollNote(float fraction) {
    InGameScreenContext& cx = *this;
    if (MissionNotes* notes = NotesBook(cx)) {
        notes->SetView(&NotesView());
        notes->ScrollNote(fraction);
    }
}
// The result board's choices go to the running match.
void GameScreenSet::ChooseFirstOption() {
    InGameScreenContext& cx = *this;
    if (cx.World().play != nullptr) cx.World().play->ChooseFirstOption();
}
void GameScreenSet::ChooseSecondOption() {
    InGameScreenContext& cx = *this;
    if (cx.World().play != nullptr) cx.World().play->ChooseSecondOption();
}
void GameScreenSet::RepeatLastOption() {
    InGameScreenContext& cx = *this;
    if (cx.World().play != nullptr) cx.World().play->RepeatLastOption();
}
// Goes directly to the match. Unlike QuitToMenu, it does not end a trade or a shop visit first.
void GameScreenSet::LeaveToMenu() {
    InGameScreenContext& cx = *this;
    // The board's own handler asked: the windows go at the next frame, as
    // with the system menu's quit.
    if (cx.World().play != nullptr) cx.World().play->ReturnToMenu();
}

bool GameIconScreens::AddInventoryIconAnywhere(const ItemIconImage& image, int* row, int* column) {
    InGameScreenContext& cx = set_;
    // AddIcon takes the column pointer before the row pointer, while this interface has the row
    // first. Both are int pointers, so a mix-up would compile and put later icons in the wrong
    // cell.
    return InventoryScreen::AddIcon(cx, image.name, image.widthPx, image.heightPx, image.icon,
                                    image.widthCells, image.heightCells, column, row) != 0;
}
bool GameIconScreens::AddInventoryIconAt(const ItemIconImage& image, int row, int column) {
    InGameScreenContext& cx = set_;
    // Here the row goes before the column, unlike in AddIcon above.
    InventoryScreen::AddIconAt(cx, image.name, image.widthPx, image.heightPx, image.icon, image.widthCells,
                               image.heightCells, row, column);
    // A constant, so it does not tell whether the cells were free; InventoryHasRoom is the call
    // that answers a question about space.
    return true;
}
int GameIconScreens::RemoveInventoryIcon(int icon) {
    InGameScreenContext& cx = set_;
    InventoryScreen::RemoveIcon(cx, icon);
    return 1;
}
bool GameIconScreens::InventoryHasRoom(int widthCells, int heightCells) {
    InGameScreenContext& cx = set_;
    return cx.InventoryGrid().HasRoom(widthCells, heightCells) != 0;
}
void GameIconScreens::AddEquipIcon(const ItemIconImage& image, int page, int slotControl) {
    InGameScreenContext& cx = set_;
    // The page goes between the picture size and the icon id. All are plain integers, so the
    // compiler would not notice a swap.
    InventoryScreen::AddEquipIcon(cx, image.name, image.widthPx, image.heightPx, page, image.icon,
                                  slotControl);
}
void GameIconScreens::RemoveEquipIcon(int icon, int slotControl) {
    InGameScreenContext& cx = set_;
    InventoryScreen::RemoveEquipIcon(cx, icon, slotControl);
}
int GameIconScreens::FindSlotIcon(int slotControl) {
    InGameScreenContext& cx = set_;
    return ::FindSlotIcon(cx, slotControl);
}
void GameIconScreens::DropItemAtPlayer(int type, int id) {
    InGameScreenContext& cx = set_;
    if (cx.World().player != nullptr) cx.World().player->DropItemAtPlayer(type, id);
}
void GameIconScreens::ShowNotice(const char* text) {
    InGameScreenContext& cx = set_;
    // A null text is ignored, as is any notice while there is no display.
    if (cx.World().display != nullptr && text != nullptr) cx.World().display->ShowNoticeText(text);
}
void GameIconScreens::EquipItem(int type, int id, int direction, int position) {
    InGameScreenContext& cx = set_;
    if (cx.World().player != nullptr) cx.World().player->EquipItem(type, id, direction, position);
}
void GameIconScreens::UseItemOnPlayer(int type, int id, bool secondEffect, bool itemUseAction) {
    InGameScreenContext& cx = set_;
    Actor* actor = cx.World().player != nullptr ? cx.World().player->PlayerActor() : nullptr;
    if (actor == nullptr) {
        // With a player but no actor yet, the use is queued instead of lost. The queue receives
        // only the type and id; the two flags are not passed on.
        if (cx.World().player != nullptr) cx.World().player->QueueItemUse(type, id);
        return;
    }
    // This effect starts on every use that reaches an actor; the two calls after it depend on the
    // caller's flags.
    actor->StartItemEffect(type, id);
    if (secondEffect) actor->PlayItemEffect(type, id, 0);
    if (itemUseAction) actor->StartItemWarp();
}
int GameIconScreens::HeldIcon() {
    InGameScreenContext& cx = set_;
    return Hud::GetHeldIcon(cx);
}
int GameIconScreens::HeldMoney() {
    InGameScreenContext& cx = set_;
    // The amount in the drag record counts only while the money icon is on the pointer. With any
    // other icon, or none, the result is 0 whatever amount the record still holds.
    return Hud::GetHeldIcon(cx) == kMoneyIcon ? cx.ItemDrag().heldMoney : 0;
}
// Clears the pointer by the same call DestroyAll uses. Putting an item into the world is the
// separate job of DropItemAtPlayer.
void GameIconScreens::DropHeldIcon() {
    InGameScreenContext& cx = set_;
    InventoryScreen::ForgetHeldIcon(cx);
}
void GameIconScreens::PutBackHeldIcon() {
    InGameScreenContext& cx = set_;
    InventoryScreen::PutBackHeldIcon(cx);
}
bool GameIconScreens::ShopOpen() {
    InGameScreenContext& cx = set_;
    // Reads the flag in the drag record, not exchangeOpen in the handle table.
    return cx.ItemDrag().shopOpen != 0;
}
bool GameIconScreens::AddExchangeIcon(const ItemIconImage& image, int* row, int* column) {
    InGameScreenContext& cx = set_;
    // The column pointer goes before the row pointer here too, as in AddInventoryIconAnywhere.
    return ShopScreen::AddItemIconAuto(cx, image.name, image.widthPx, image.heightPx, image.icon,
                                       image.widthCells, image.heightCells, column, row) != 0;
}
void GameIconScreens::RemoveExchangeIcon(int icon) {
    InGameScreenContext& cx = set_;
    ShopScreen::RemoveItemIcon(cx, icon);
}

// ---------------------------------------------------------------- operations

int SlotPosition(int slotControl) {
    // One entry per group of three slot ids: 20008..20010 use entry 0 and give position 3, while
    // 20032..20034 use entry 8 and give position 1.
    static const int kPositions[9] = {3, 2, 5, 4, 6, 7, 8, 0, 1};
    if (slotControl < 20008 || slotControl > 20034) return slotControl;
    // The range check above keeps the index within 0..8. Slot 20020, for example, gives 12 / 3 = 4
    // and so position 6.
    return kPositions[(slotControl - 20008) / 3];
}

int FindSlotIcon(InGameScreenContext& cx, int slotControl) {
    if (slotControl < 20008 || slotControl > 20034) return 0;
    for (UiHandle page : H(cx).setPages) {
        // A page without this control yields no handle, and the search goes on to the next page.
        const UiHandle slot = cx.Ui().FindChild(page, slotControl);
        if (!slot) continue;
        // The widget fills this vector through the pointer sent with the message, so the type here
        // must match what UiMsgGetChildren writes.
        std::vector<UiHandle> children;
        cx.Ui().SendMessage(slot, UiMsgGetChildren, reinterpret_cast<UiParam>(&children), 0);
        if (children.empty()) continue;
        uint32_t id = 0;
        // Only the first child is asked, since a slot is taken to hold a single icon. An id of 0
        // counts as no icon, and the next page is tried.
        cx.Ui().SendMessage(children.front(), UiMsgGetId, reinterpret_cast<UiParam>(&id), 0);
        if (id != 0) return static_cast<int>(id);
    }
    return 0;
}

// Collects the text lines for the icon, shows the box, places it beside the icon and finally fits
// its picture to the number of lines. The line count decides both the position and the height, so
// the lines must be complete before either is set.
void ShowItemDescription(InGameScreenContext& cx, int icon, UiHandle holder) {
    const UiHandle box = H(cx).descriptionBox;
    // Looks the widget up instead of testing for 0, which also covers a handle whose box no longer
    // exists.
    if (cx.Ui().LookupWidget(box) == nullptr) return;
    // The lines are added below one by one under the same item id, so the previous description has
    // to be cleared first.
    cx.Ui().ClearItem(box, ingame::kDescriptionText);

    std::vector<std::string> lines;
    char text[128];
    // Icons from 1000 up take their lines from the icon table, 999 shows the player's own money
    // and 998 the money offered in a trade. Anything else gets one empty line, which keeps the
    // line count at 1.
    if (icon >= 1000) {
        const ItemIconTable* icons = cx.FrontData() != nullptr ? cx.FrontData()->Icons() : nullptr;
        const int n = icons ? icons->GetIconLineCount(icon) : 0;
        for (int i = 0; i < n; ++i) {
            const char* line = icons->GetIconLine(i, icon);
            // A null line becomes an empty one, so the lines after it keep their places.
            lines.emplace_back(line ? line : "");
        }
    } else if (icon == 999) {
        const ActorStats* local = cx.World().player != nullptr ? cx.World().player->LocalStats() : nullptr;
        const int money = local != nullptr ? local->GetMoney() : 0;
        // snprintf cuts the text to 127 characters and the terminator, so long game texts are
        // shortened and cannot overrun the buffer.
        std::snprintf(text, sizeof text, "%s %d %s", GameText(cx, 27), money, GameText(cx, 28));
        lines.emplace_back(text);
    } else if (icon == 998) {
        const PlayerRecord* record = cx.World().player != nullptr ? cx.World().player->Record() : nullptr;
        // The offer comes from the player record, and is 0 while there is none.
        const int offered = record != nullptr ? record->offeredMoney : 0;
        std::snprintf(text, sizeof text, "%s%s %d %s", GameText(cx, 124), GameText(cx, 27), offered,
                      GameText(cx, 28));
        lines.emplace_back(text);
    } else {
        lines.emplace_back("");
    }
    const int n = static_cast<int>(lines.size());

    Show(cx.Ui(), box, true);
    uint32_t holderId = 0;
    cx.Ui().SendMessage(holder, UiMsgGetId, reinterpret_cast<UiParam>(&holderId), 0);
    const UiHandle iconWidget = cx.Ui().FindChild(holder, icon);
    // An equipment slot gives the position itself, while in a panel the icon does, since the
    // panel's own corner may lie far from it. The size is the icon's in both cases.
    const UiHandle anchor = holderId >= 20008 && holderId <= 20034 ? holder : iconWidget;
    UiPoint at{};
    UiSize size{};
    cx.Ui().SendMessage(anchor, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&at), 0);
    cx.Ui().SendMessage(iconWidget, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
    const int bottom = GsScale(768, cx.Windows().displayMode);
    UiPoint place{at.x + size.width + GsScale(30, cx.Windows().displayMode), at.y};
    // A box that would reach the bottom edge is moved up to end 20 above it. With bottom at 768,
    // five lines at y 700 would reach 780, so the box goes to 768 - 80 - 20 = 668. The 16 per line
    // is not scaled, as the lines below are 16 apart in every mode.
    if (at.y + 16 * n >= bottom) place.y = bottom - 16 * n - 20;
    cx.Ui().SendMessage(box, UiMsgSetPosition, reinterpret_cast<UiParam>(&place), 0);
    // The first line starts one font height down: with a height of 12 the lines lie at 12, 28 and
    // 44.
    const int h = cx.Ui().GetFontHeight();
    for (int i = 0; i < n; ++i)
        cx.Ui().SetItemText(box, ingame::kDescriptionText, lines[i].c_str(), 0, h + 16 * i);
    uint32_t image = 0;
    cx.Ui().SendMessage(box, UiMsgGetImage, reinterpret_cast<UiParam>(&image), 0);
    // Fits the picture to the text at 18 per line, slightly more than the line step of 16: three
    // lines give 160 by 54.
    UiResources::SetImageRect(image, 0, 0, 160, 18 * n);
}

void SelectStatsEquipmentSet(InGameScreenContext& cx, int set) {
    ActorStats* local = cx.World().player != nullptr ? cx.World().player->LocalStats() : nullptr;
    if (local != nullptr) local->SelectEquipmentSet(set);
}

void SelectStatsEquipmentSetIfChanged(InGameScreenContext& cx, int set) {
    ActorStats* local = cx.World().player != nullptr ? cx.World().player->LocalStats() : nullptr;
    if (local == nullptr) return;
    // Selects only on a real change, so asking again for the active set does not repeat the work.
    // Both values count from the same base and are compared directly.
    if (local->Word(stats_id::kEquipSet) != set) local->SelectEquipmentSet(set);
}

void QuitToMenu(InGameScreenContext& cx) {
    // Tested first, so that a trade or shop visit is not ended when there is no match to leave.
    if (cx.World().play == nullptr) return;
    if (PlayerRecord* record = cx.World().player != nullptr ? cx.World().player->Record() : nullptr) {
        // The state holds one value, so at most one of the two is ended; any other state needs
        // nothing. This has to come before ReturnToMenu, while the exchange can still be settled.
        if (record->exchangeState == PlayerRecord::kTrade) {
            record->CancelTrade();
        } else if (record->exchangeState == PlayerRecord::kShop) {
            record->UndoShop();
        }
    }
    // Leaving destroys every in-game window, the one whose handler asked for
    // this among them: the world leaves at the start of its next frame.
    cx.World().play->ReturnToMenu();
}
