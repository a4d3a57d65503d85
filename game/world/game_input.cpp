// The input step of each GameState over the world's polled input
// (WorldInput): the windows, the camera and the stage take their keys, and in
// play the keys become one PlayerCommands record that the stage's step acts
// on, movement and attack alike.

#include <platform/key_numbers.h>

#include "characters/actor_stats.h"
#include "characters/combo_timer.h"
#include "characters/player_record.h"
#include "engine/input/input_devices.h"
#include "engine/input/input_devices_handle.h"
#include "game/script/game_mode.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "game/world/program_managers.h"
#include "game/world/slide_show.h"
#include "game/world/world_engine.h"
#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"
#include "screens/front_end.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_screen.h"
#include "screens/item_icons.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "ui/ime_text_input.h"
#include "ui/ui_input.h"

namespace {

constexpr int kCommands = GameWorld::kCommandCount;

// Settings key codes 0..53 to scan codes; 0 is "no key".
constexpr int kKeyCodeTable[54] = {
    -1,
    plat::kKeyUp,
    plat::kKeyDown,
    plat::kKeyLeft,
    plat::kKeyRight,
    // A..Z
    plat::kKeyA,
    plat::kKeyB,
    plat::kKeyC,
    plat::kKeyD,
    plat::kKeyE,
    plat::kKeyF,
    plat::kKeyG,
    plat::kKeyH,
    plat::kKeyI,
    plat::kKeyJ,
    plat::kKeyK,
    plat::kKeyL,
    plat::kKeyM,
    plat::kKeyN,
    plat::kKeyO,
    plat::kKeyP,
    plat::kKeyQ,
    plat::kKeyR,
    plat::kKeyS,
    plat::kKeyT,
    plat::kKeyU,
    plat::kKeyV,
    plat::kKeyW,
    plat::kKeyX,
    plat::kKeyY,
    plat::kKeyZ,
    // 1..9, then 0
    plat::kKey1,
    plat::kKey1 + 1,
    plat::kKey1 + 2,
    plat::kKey1 + 3,
    plat::kKey1 + 4,
    plat::kKey1 + 5,
    plat::kKey1 + 6,
    plat::kKey1 + 7,
    plat::kKey1 + 8,
    plat::kKey0,
    plat::kKeyEnter,
    plat::kKeySpace,
    plat::kKeyTab,
    plat::kKeyEscape,
    plat::kKeyLeftShift,
    plat::kKeyRightShift,
    plat::kKeyLeftCtrl,
    plat::kKeyRightCtrl,
    plat::kKeyPad1,
    plat::kKeyPad3,
    plat::kKeyPad5,
    plat::kKeyPad7,
    plat::kKeyPad9,
};

}  // namespace

int KeyCodeToScanCode(int code) {
    // The code comes from a file the player edits: anything outside the table is no key.
    return code >= 0 && code < 54 ? kKeyCodeTable[code] : -1;
}

// ---------------------------------------------------------------- bindings

void GameWorld::BuildKeyBindings() {
    controls_.Bind(settings_.Values());
}

// ---------------------------------------------------------------- sampling

void GameWorld::OpenInputDevices() {
    // The console opened them at its Init; open here only what it could not.
    if (input_ && input_->allOpened) return;
    InputDevicesHandle devices;
    devices.Set(input_ ? input_->inputDevices : 0);
    devices.OpenDevices(kInputKeyboard);
    devices.OpenDevices(kInputMouse);
    // Opening twice would list each controller twice.
    if (devices.GetControllerCount() == 0) devices.OpenDevices(kInputControllers);
}

// The devices are read once a step, into the world's input and nowhere else.
void GameWorld::PollInput() {
    controls_.Poll(input_ ? input_->inputDevices : 0);
}

void GameWorld::SampleInput(uint8_t held[kCommandCount], uint8_t pressed[kCommandCount],
                            uint8_t released[kCommandCount]) {
    // The mouse buttons count unless the press began over a UI image (with mouse-look off).
    controls_.Sample(input_ ? input_->inputDevices : 0,
                     interface_.PointedImage() == 0 || interface_.MouseLook(), held, pressed, released);
    // The windows hear the release of what they were sent down before any
    // new press of this step.
    int up[WorldInput::kUiKeysNoted];
    const int ups = controls_.TakeReleasedUiKeys(held, up);
    for (int i = 0; i < ups; ++i) uiInput_->KeyUp(up[i]);
    // A pending left click goes to the toolkit.
    // The result board of a versus round takes no clicks.
    const bool boardUp = state_ == kStatePlay && session_.Versus() && gameMode_ &&
                         gameMode_->Phase() == GameMode::kResultBoard;
    const int32_t x = interface_.MouseX(), y = interface_.MouseY();
    if (interface_.TakeClick() && !interface_.MouseLook() && frontEnd_ && !boardUp) {
        uiInput_->LButtonDown(x, y);
        // What the windows did not take, a click outside them drops.
        if (state_ == kStatePlay) frontEnd_->DropHeldItemIfOutside(x, y);
    }
}

void GameWorld::SendUiKeyDown(int holder, int virtualKey) {
    uiInput_->KeyDown(virtualKey);
    // No room to wait for the holder: the release follows the press at once.
    if (!controls_.NoteUiKeyDown(holder, virtualKey)) uiInput_->KeyUp(virtualKey);
}

void GameWorld::InjectPointer(bool hoverTalk) {
    if (!controls_.MouseMoved()) return;
    uiInput_->MouseMove(interface_.MouseX(), interface_.MouseY());
    if (!hoverTalk || !focus_.Talk() || !focus_.Talk()->host) return;
    focus_.Talk()->host->HoverChoice(interface_.MouseX(), interface_.MouseY());
}

// ---------------------------------------------------------------- menu, movie, slides, down

void GameWorld::MenuInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    InjectPointer();
    auto newly = [this](int scan) { return controls_.KeyNewlyDown(scan); };
    constexpr int kByTab = WorldInput::kHeldByKey + plat::kKeyTab,
                  kByEnter = WorldInput::kHeldByKey + plat::kKeyEnter;
    if (newly(plat::kKeyTab)) {
        SendUiKeyDown(kByTab, vk::kDown);
        // Tab onto the account or password box also clicks it, so the caret follows.
        const int focus = frontEnd_ ? frontEnd_->FocusedControl() : 0;
        if (focus == 25001 || focus == 25002) SendUiKeyDown(kByTab, vk::kReturn);
    }
    if (newly(plat::kKeyEnter)) SendUiKeyDown(kByEnter, vk::kReturn);
    if (pressed[kCmdUiOk]) SendUiKeyDown(kCmdUiOk, vk::kReturn);
    if (pressed[kCmdUiCancel]) SendUiKeyDown(kCmdUiCancel, vk::kEscape);

    static constexpr int kPadKeys[4] = {vk::kNumpad8, vk::kNumpad2, vk::kNumpad4, vk::kNumpad6};
    static constexpr int kArrows[4] = {vk::kUp, vk::kDown, vk::kLeft, vk::kRight};
    for (int i = 0; i < 4; ++i) {
        if (!pressed[kCmdPadUp + i]) continue;
        SendUiKeyDown(kCmdPadUp + i, kPadKeys[i]);
        controls_.RestartMenuRepeat();
    }
    // A held direction repeats as an arrow key every fifth step.
    if (controls_.MenuRepeatDue()) {
        for (int i = 0; i < 4; ++i) {
            if (held[kCmdPadUp + i]) SendUiKeyDown(kCmdPadUp + i, kArrows[i]);
        }
    }
    if (pressed[kCmdMessage]) {
        interface_.SetMenuTyping(!interface_.MenuTyping());
        if (interface_.MenuTyping()) {
            interface_.ClearTypedLine();
        } else {
            CheckUnlockWord();
        }
    }
    controls_.StorePrevious(true, true, true, true);
}

void GameWorld::MovieInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    if ((pressed[kCmdAction] || pressed[kCmdUiOk] || pressed[kCmdUiCancel]) && mediaPlayer_)
        mediaPlayer_->StopMovie();
    // The keyboard is not stored: a key held since before the movie counts as new.
    controls_.StorePrevious(false, true, true, true);
}

void GameWorld::SlideShowInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    if (slideShow_ && (pressed[kCmdAction] || pressed[kCmdUiOk] || pressed[kCmdUiCancel])) {
        slideShow_->Advance();
        if (pressed[kCmdUiCancel]) slideShow_->Stop();
    }
    controls_.StorePrevious(false, true, true, true);
}

void GameWorld::DownInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    InjectPointer(true);
    if (controls_.KeyNewlyDown(plat::kKeyEscape)) {
        Revive();
        state_ = kStatePlay;
    }
    controls_.StorePrevious(false, true, true, true);
}

// ---------------------------------------------------------------- play

void GameWorld::HandleGameInput(float s) {
    const PlayerCommands commands = PlayCommands(s);
    // The stage's step acts on them, movement and attack alike.
    if (stage_) stage_->Control().Command(commands);
}

PlayerCommands GameWorld::PlayCommands(float s) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    PlayerCommands commands;
    Actor* actor = stage_ ? stage_->Player() : nullptr;
    FollowCamera* camera = stage_ ? stage_->Camera() : nullptr;
    DialogueHost* host = focus_.Talk() ? focus_.Talk()->host.get() : nullptr;

    // Typing, or the character is not the player's to steer.
    if (interface_.ChatTyping() || (actor != nullptr && !actor->Motion().Controllable())) {
        SampleInput(held, pressed, released);
        InjectPointer(true);
        controls_.StorePrevious(true, true, true, false);
        return commands;
    }
    // A talk or a window that holds the input.
    const bool shopOrTrade = local_.playerRecord && local_.playerRecord->exchangeState != PlayerRecord::kNone;
    const bool choosingTeam = session_.Versus() && gameMode_ && gameMode_->ChoiceWindowOpen();
    const bool modalDialog = frontEnd_ && frontEnd_->ModalDialogOpen();
    if (state_ == kStateTalk || modalDialog || shopOrTrade || choosingTeam) {
        SampleInput(held, pressed, released);
        if (pressed[kCmdAction] && host != nullptr) host->OnKey(kDialogueKeyEnter);
        InjectPointer(true);
        if (pressed[kCmdMouseLook]) interface_.SetMouseLook(!interface_.MouseLook());
        controls_.StorePrevious(true, true, true, false);
        return commands;
    }

    SampleInput(held, pressed, released);
    if (state_ == kStateMenu || state_ == kStateSlideShow) return commands;

    // Controller axes drive the camera.
    if (controls_.ControllerCount() > 0 && camera != nullptr) {
        const int32_t z = controls_.ControllerZ(), rz = controls_.ControllerRotationZ();
        if (z > 200 || z < -200) camera->Zoom(-(static_cast<float>(z) * 0.02f));
        if (rz > 200 || rz < -200) camera->Turn(-(static_cast<float>(rz) * 0.01f));
    }

    const float mouseDx = static_cast<float>(controls_.MouseMove(0));
    if (stage_ && stage_->Control().Carrying()) {
        const float rate = s * 0.005f;
        float tilt = stage_->Control().CarryTilt(), swing = stage_->Control().CarrySwing();
        if (held[kCmdUp]) tilt += rate;
        if (held[kCmdDown]) tilt -= rate;
        if (held[kCmdRight]) swing += rate;
        if (held[kCmdLeft]) swing -= rate;
        swing += mouseDx * 0.002f * s;
        tilt += static_cast<float>(controls_.MouseMove(1)) * 0.002f * s;
        // The carry view turns by this step's input.
        stage_->Control().AimCarried(tilt, swing);
    } else {
        if (held[kCmdUp]) commands.move |= Actor::kMoveUp;
        if (held[kCmdDown]) commands.move |= Actor::kMoveDown;
        if (held[kCmdRight]) commands.move |= Actor::kMoveRight;
        if (held[kCmdLeft]) commands.move |= Actor::kMoveLeft;
        if (held[kCmdJump]) commands.move |= Actor::kMoveJump;
        if (camera != nullptr) {
            if (held[kCmdZoomIn]) camera->Zoom(-5.0f);
            if (held[kCmdZoomOut]) camera->Zoom(5.0f);
            if (held[kCmdPageUp]) camera->Raise(-5.0f);
            if (held[kCmdPageDown]) camera->Raise(5.0f);
            if (held[kCmdCamLeft]) camera->Turn(static_cast<float>(local_.turnSpeed) * -8.0f);
            if (held[kCmdCamRight]) camera->Turn(static_cast<float>(local_.turnSpeed) * 8.0f);
        }
        if (pressed[kCmdChangeEquip] && local_.localStats) local_.localStats->CycleEquipmentSet();
        if (pressed[kCmdHeal]) UseFirstItemOfType(20);
        if (pressed[kCmdMana]) UseFirstItemOfType(21);
        if (pressed[kCmdEnergy]) UseFirstItemOfType(30);
        if (pressed[kCmdCameraReset] && camera != nullptr) camera->ResetBehind();
        if (pressed[kCmdMouseLook]) {
            interface_.SetMouseLook(!interface_.MouseLook());
            world_engine::SetImageVisible(view_.cursorImage, interface_.MouseLook() ? 0 : 1);
        }
    }

    // Holding camera-reset while standing picks up; letting go throws or drops.
    if (held[kCmdCameraReset]) {
        if (controls_.HoldCarry(static_cast<int32_t>(s)) && actor != nullptr &&
            (actor->Motion().Action() == kActIdle || actor->Motion().Action() == kActArmedIdle) && stage_ &&
            stage_->StartCarrying()) {
            if (camera != nullptr) camera->BeginCarryView();
            if (ComboTimer* combo = Programs().Combo()) combo->Cancel(0);
            actor->Combat().HoldOffMelee();
        }
    }
    if (released[kCmdCameraReset]) {
        controls_.ReleaseCarry();
        if (stage_ && stage_->StopCarrying()) {
            if (camera != nullptr) camera->SnapBehind();
            if (ComboTimer* combo = Programs().Combo()) combo->Cancel(1);
            if (actor != nullptr) actor->Combat().AllowMelee();
        }
    }

    // The mouse: turning and zooming in mouse-look, else the pointer.
    if (interface_.MouseLook()) {
        if (camera != nullptr) {
            if (mouseDx != 0.0f) camera->Turn(static_cast<float>(local_.turnSpeed) * mouseDx * 0.6f);
            if (const int32_t wheel = controls_.MouseMove(2); wheel != 0)
                camera->Zoom(static_cast<float>(wheel) * 0.2f);
        }
    } else {
        InjectPointer(true);
    }

    // UI keys, with the keypad repeating while held.
    if (pressed[kCmdUiOk]) SendUiKeyDown(kCmdUiOk, vk::kNumpad5);
    if (pressed[kCmdUiCancel]) SendUiKeyDown(kCmdUiCancel, vk::kEscape);
    static constexpr int kPadKeys[4] = {vk::kNumpad8, vk::kNumpad2, vk::kNumpad4, vk::kNumpad6};
    for (int i = 0; i < 4; ++i) {
        if (!pressed[kCmdPadUp + i]) continue;
        SendUiKeyDown(kCmdPadUp + i, kPadKeys[i]);
        controls_.RestartGameRepeat();
    }
    if (controls_.GameRepeatDue()) {
        for (int i = 0; i < 4; ++i) {
            if (held[kCmdPadUp + i]) SendUiKeyDown(kCmdPadUp + i, kPadKeys[i]);
        }
    }
    if (state_ == kStateMenu || state_ == kStateSlideShow) return commands;

    // Hot keys F1..F11: the bottom two inventory rows.
    auto newly = [this](int scan) { return controls_.KeyNewlyDown(scan); };
    for (int i = 0; i < 5; ++i) {
        if (newly(plat::kKeyF1 + i)) UseItemAtPosition(i, 7);
        if (newly(plat::kKeyF1 + 5 + i)) UseItemAtPosition(i, 6);
    }
    if (newly(plat::kKeyF11)) UseItemAtPosition(5, 6);

    // The action key: the stage may take it (talk, interaction); otherwise it attacks.
    if (pressed[kCmdAction]) {
        controls_.SetActionTaken(stage_ ? stage_->PressAction() : 0);
        if (host != nullptr) host->OnKey(kDialogueKeyEnter);
    }
    if (released[kCmdAction]) controls_.SetActionTaken(0);
    const bool talkShowsText = host != nullptr && host->ShowsText();
    commands.action = held[kCmdAction] != 0;
    commands.attack = !controls_.ActionTaken() && !talkShowsText;

    controls_.StorePrevious(true, true, true, true);
    return commands;
}

void GameWorld::StepAttackChain(Actor& actor, bool actionHeld) {
    // Status effect 1, set by the game link, forbids attacking.
    if (local_.statusFlags[1] != 0) return;
    ComboTimer* const combo = Programs().Combo();
    if (combo == nullptr) return;
    const int stageNumber = combo->Update(actionHeld ? 1 : 0);
    if (stageNumber == -1) return;
    Trace('6');
    if (local_.localStats && !local_.localStats->CanPayWeaponCost()) return;
    switch (stageNumber) {
        case 0:
            Trace('0');
            actor.StartAttack(kActAttack1, combo->Variant());
            break;
        case 1:
            Trace('1');
            actor.StartAttack(kActAttack2, 0);
            break;
        case 2:
            Trace('2');
            actor.StartAttack(kActAttack3, 0);
            break;
        case 3:
            Trace('3');
            // The chain ended: a change of stance, not a ban on attacking.
            // Only carrying takes that away, and only carrying gives it back.
            actor.ChangeStance(combo->Variant());
            break;
        case 4:
            Trace('4');
            actor.StandIdle();
            break;
        default:
            break;
    }
    Trace('5');
}

// ---------------------------------------------------------------- quick items

namespace {

// The bag's icon of an inventory slot, when the in-game windows show one.
ItemIconTable* BagIcons(GameWorld& w, const ItemSlot& slot) {
    FrontEnd* front = w.Front();
    ItemIconTable* icons = front != nullptr && front->gameScreensCreated ? front->icons.get() : nullptr;
    int type = 0, id = 0;
    if (icons == nullptr || slot.icon <= 0 || !icons->GetIconItem(slot.icon, &type, &id)) return nullptr;
    return type == slot.type && id == slot.id ? icons : nullptr;
}

}  // namespace

// A quick use goes through the bag, so the icon, the inventory record and
// the stats change together; a world without the in-game windows has no bag
// to keep in step and only reports the use.
void GameWorld::UseSlotItem(int slot, bool checkUsable) {
    if (local_.localStats == nullptr || slot < 0 || slot >= ActorStats::kInventorySlots) return;
    const ItemSlot item = local_.localStats->Inventory(slot);
    if (ItemIconTable* icons = BagIcons(*this, item)) {
        const Actor* actor = stage_ ? stage_->Player() : nullptr;
        if (checkUsable && !icons->IsItemUsableByPlayer(item.icon, *local_.localStats,
                                                        actor ? actor->Motion().Action() : kActIdle))
            return;
        if (InGameScreenContext* screens = Front() != nullptr ? Front()->GameScreens() : nullptr)
            InventoryScreen::UseBagIcon(*screens, item.icon, item.ix, item.iy);
        return;
    }
    QueueItemUse(item.type, item.id);
}

void GameWorld::UseFirstItemOfType(int type) {
    if (!stage_ || local_.localStats == nullptr) return;
    int best = -1, bestRow = 100, bestColumn = 100;
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) {
        const ItemSlot slot = local_.localStats->Inventory(i);
        if (slot.type != type) continue;
        // The smallest row, then column; on a tie the later slot wins.
        if (slot.iy < bestRow || (slot.iy == bestRow && slot.ix <= bestColumn)) {
            best = i;
            bestRow = slot.iy;
            bestColumn = slot.ix;
        }
    }
    if (best >= 0) UseSlotItem(best, false);
}

void GameWorld::UseItemAtPosition(int column, int row) {
    if (local_.localStats == nullptr) return;
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) {
        const ItemSlot slot = local_.localStats->Inventory(i);
        if (slot.type <= 0 || slot.ix != column || slot.iy != row) continue;
        UseSlotItem(i, true);
        return;
    }
}
