// The polled side of the game's input: key bindings from the settings, one
// sampling pass of keyboard, mouse and the first controller into 27 logical
// commands (held, newly pressed, released), and the input step of each
// GameState, up to full local control of the player in play.
#include <cstring>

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
#include "screens/ingame/inventory_screen.h"
#include "screens/item_icons.h"
#include "talk/talk_session.h"
#include "ui/ime_text_input.h"
#include "ui/ui_input.h"

namespace {

using Cmd = GameWorld::InputCommand;
constexpr int kCommands = GameWorld::kCommandCount;

// Settings key codes 0..53 to scan codes; 0 is "no key".
constexpr int kKeyCodeTable[54] = {
    -1, 200, 208, 203, 205,                                           // none, arrows
    30, 48,  46,  32,  18,  33, 34, 35,  23, 36, 37, 38, 50, 49, 24,  // A..O
    25, 16,  19,  31,  20,  22, 47, 17,  45, 21, 44,                  // P..Z
    2,  3,   4,   5,   6,   7,  8,  9,   10, 11,                      // 1..9, 0
    28, 57,  15,  1,   42,  54, 29, 157,                              // Enter .. right Ctrl
    79, 81,  76,  71,  73,                                            // keypad 1, 3, 5, 7, 9
};

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr int kScanEscape = 1, kScanTab = 15, kScanEnter = 28, kScanF1 = 59, kScanF11 = 87;

bool Down(uint8_t b) {
    return (b & 0x80) != 0;
}

void Edge(bool now, bool before, int c, uint8_t* held, uint8_t* pressed, uint8_t* released) {
    if (c < 0 || c >= kCommands) return;
    if (now) held[c] = 1;
    if (now && !before) pressed[c] = 1;
    if (!now && before) released[c] = 1;
}

}  // namespace

int KeyCodeToScanCode(int code) {
    // The code comes from a file the player edits: anything outside the table is no key.
    return code >= 0 && code < 54 ? kKeyCodeTable[code] : -1;
}

// ---------------------------------------------------------------- bindings

void GameWorld::BuildKeyBindings() {
    const GameSettings& s = settings_;
    const int32_t keyboard[20] = {
        s.up,
        s.down,
        s.left,
        s.right,
        s.action.keyboard,
        s.cameraReset.keyboard,
        s.jump.keyboard,
        s.heal.keyboard,
        s.mana.keyboard,
        s.system.keyboard,
        s.message.keyboard,
        s.changeEquip.keyboard,
        s.eng.keyboard,
        s.uiOk.keyboard,
        s.uiCancel.keyboard,
        s.camRot.keyboard,
        s.camLeft,
        s.camRight,
        s.camZoomIn,
        s.camZoomOut,
    };
    for (int c = 0; c < 20; ++c) commandKeys[c] = KeyCodeToScanCode(keyboard[c]);
    // The system command never comes from a key.
    commandKeys[kCmdSystem] = -1;
    const int32_t fixed[6] = {72, 80, 75, 77, 201, 209};
    for (int i = 0; i < 6; ++i) commandKeys[kCmdPadUp + i] = fixed[i];
    commandKeys[kCmdUnbound] = -1;

    for (int32_t& m : mouseCommands) m = kCmdUnbound;
    const struct {
        const KeyBinding* binding;
        int command;
    } kMouse[] = {{&s.action, kCmdAction},   {&s.cameraReset, kCmdCameraReset},
                  {&s.jump, kCmdJump},       {&s.heal, kCmdHeal},
                  {&s.mana, kCmdMana},       {&s.system, -1},
                  {&s.message, kCmdMessage}, {&s.changeEquip, kCmdChangeEquip},
                  {&s.eng, kCmdEnergy},      {&s.camRot, kCmdMouseLook}};
    for (const auto& b : kMouse) {
        const int m = b.binding->mouse;
        if (b.command >= 0 && m >= 1 && m <= 3) mouseCommands[m - 1] = b.command;
    }

    for (int32_t& j : controllerCommands) j = kCmdUnbound;
    const struct {
        const KeyBinding* binding;
        int command;
    } kPad[] = {{&s.action, kCmdAction},     {&s.cameraReset, kCmdCameraReset},
                {&s.jump, kCmdJump},         {&s.heal, kCmdHeal},
                {&s.mana, kCmdMana},         {&s.system, -1},
                {&s.message, kCmdMessage},   {&s.changeEquip, kCmdChangeEquip},
                {&s.eng, kCmdEnergy},        {&s.uiOk, kCmdUiOk},
                {&s.uiCancel, kCmdUiCancel}, {&s.camRot, kCmdMouseLook}};
    for (const auto& b : kPad) {
        const int j = b.binding->controller;
        if (b.command >= 0 && j >= 1 && j <= 10) controllerCommands[j] = b.command;
    }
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

// The console polls every device once a frame and keeps the keyboard state;
// polling the mouse a second time would lose its movement.
void GameWorld::PollInput() {
    if (!input_) {
        std::memset(keyboardState, 0, sizeof keyboardState);
        controllerCount = 0;
        return;
    }
    input_->PollInput();
    std::memcpy(keyboardState, input_->keyboard, sizeof keyboardState);
    InputDevicesHandle devices;
    devices.Set(input_->inputDevices);
    controllerCount = devices.GetControllerCount();
}

void GameWorld::SampleInput(uint8_t held[kCommandCount], uint8_t pressed[kCommandCount],
                            uint8_t released[kCommandCount]) {
    std::memset(held, 0, kCommandCount);
    std::memset(pressed, 0, kCommandCount);
    std::memset(released, 0, kCommandCount);
    InputDevicesHandle devices;
    devices.Set(input_ ? input_->inputDevices : 0);

    // 1. The mouse.
    if (!devices.GetMouseState(mouseMove, mouseButtons)) {
        std::memset(mouseMove, 0, sizeof mouseMove);
        std::memset(mouseButtons, 0, sizeof mouseButtons);
    }
    // 2. Its buttons, unless the press began over a UI image (with mouse-look off).
    if (pointedImage == 0 || mouseLook) {
        for (int b = 0; b < 3; ++b)
            Edge(Down(mouseButtons[b]), Down(prevMouseButtons[b]), mouseCommands[b], held, pressed, released);
    }
    // 3. A pending left click goes to the toolkit.
    // The result board of a versus round takes no clicks.
    const bool boardUp =
        state == kStatePlay && versusGame && gameMode && gameMode->Phase() == GameMode::kResultBoard;
    if (leftClickPending && !mouseLook && frontEnd_ && !boardUp) {
        uiInput_->LButtonDown(mouseX, mouseY);
        // What the windows did not take, a click outside them drops.
        if (state == kStatePlay) frontEnd_->DropHeldItemIfOutside(mouseX, mouseY);
    }
    leftClickPending = 0;
    // 4. The keyboard.
    for (int c = 0; c < kCommandCount; ++c) {
        const int k = commandKeys[c];
        if (k < 0 || k > 255) continue;  // unbound
        Edge(Down(keyboardState[k]), Down(prevKeyboard[k]), c, held, pressed, released);
    }
    // 5. The first controller.
    if (controllerCount > 0 &&
        devices.GetControllerState(0, controller.axes, controller.rotations, controller.sliders,
                                   controller.pov, controller.buttons)) {
        for (int b = 0; b <= 10; ++b)
            Edge(Down(controller.buttons[b]), Down(prevControllerButtons[b]), controllerCommands[b + 1], held,
                 pressed, released);
        if (controller.axes[1] < -100) held[kCmdUp] = 1;
        if (controller.axes[1] > 100) held[kCmdDown] = 1;
        if (controller.axes[0] > 100) held[kCmdRight] = 1;
        if (controller.axes[0] < -100) held[kCmdLeft] = 1;
        if (controller.pov[0] != kHatCentred) {
            static constexpr int kHat[4] = {kCmdPadUp, kCmdPadRight, kCmdPadDown, kCmdPadLeft};
            const uint32_t quarter = controller.pov[0] / 9000;
            if (quarter < 4) {
                held[kHat[quarter]] = 1;
                if (prevPov[0] == kHatCentred) pressed[kHat[quarter]] = 1;
            }
        }
    }
}

void GameWorld::StorePrevious(bool keyboard, bool mouse, bool controllerButtons, bool hats) {
    if (keyboard) std::memcpy(prevKeyboard, keyboardState, sizeof prevKeyboard);
    if (mouse) std::memcpy(prevMouseButtons, mouseButtons, sizeof prevMouseButtons);
    if (controllerButtons)
        std::memcpy(prevControllerButtons, controller.buttons, sizeof prevControllerButtons);
    if (hats) std::memcpy(prevPov, controller.pov, sizeof prevPov);
}

void GameWorld::InjectPointer(bool hoverTalk) {
    if (mouseMove[0] == 0 && mouseMove[1] == 0) return;
    uiInput_->MouseMove(mouseX, mouseY);
    if (!hoverTalk || !talkSession || !talkSession->host) return;
    talkSession->host->HoverChoice(mouseX, mouseY);
}

// ---------------------------------------------------------------- menu, movie, slides, down

void GameWorld::MenuInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    InjectPointer();
    auto newly = [this](int scan) { return Down(keyboardState[scan]) && !Down(prevKeyboard[scan]); };
    if (newly(kScanTab)) {
        uiInput_->KeyDown(vk::kDown);
        // Tab onto the account or password box also clicks it, so the caret follows.
        const int focus = frontEnd_ ? frontEnd_->FocusedControl() : 0;
        if (focus == 25001 || focus == 25002) uiInput_->KeyDown(vk::kReturn);
    }
    if (newly(kScanEnter)) uiInput_->KeyDown(vk::kReturn);
    if (pressed[kCmdUiOk]) uiInput_->KeyDown(vk::kReturn);
    if (pressed[kCmdUiCancel]) uiInput_->KeyDown(vk::kEscape);

    static constexpr int kPadKeys[4] = {vk::kNumpad8, vk::kNumpad2, vk::kNumpad4, vk::kNumpad6};
    static constexpr int kArrows[4] = {vk::kUp, vk::kDown, vk::kLeft, vk::kRight};
    for (int i = 0; i < 4; ++i) {
        if (!pressed[kCmdPadUp + i]) continue;
        uiInput_->KeyDown(kPadKeys[i]);
        menuRepeat = 0;
    }
    // A held direction repeats as an arrow key every fifth step.
    if (menuRepeat++ > 3) {
        for (int i = 0; i < 4; ++i) {
            if (held[kCmdPadUp + i]) uiInput_->KeyDown(kArrows[i]);
        }
        menuRepeat = 0;
    }
    if (pressed[kCmdMessage]) {
        menuTyping = !menuTyping;
        if (menuTyping) {
            typedLine[0] = '\0';
        } else {
            CheckUnlockWord();
        }
    }
    StorePrevious(true, true, true, true);
}

void GameWorld::MovieInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    if ((pressed[kCmdAction] || pressed[kCmdUiOk] || pressed[kCmdUiCancel]) && mediaPlayer_)
        mediaPlayer_->StopMovie();
    // The keyboard is not stored: a key held since before the movie counts as new.
    StorePrevious(false, true, true, true);
}

void GameWorld::SlideShowInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    if (slideShow_ && (pressed[kCmdAction] || pressed[kCmdUiOk] || pressed[kCmdUiCancel])) {
        slideShow_->Advance();
        if (pressed[kCmdUiCancel]) slideShow_->Stop();
    }
    StorePrevious(false, true, true, true);
}

void GameWorld::DownInput(float /*steps*/) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    SampleInput(held, pressed, released);
    InjectPointer(true);
    if (Down(keyboardState[kScanEscape]) && !Down(prevKeyboard[kScanEscape])) {
        Revive();
        state = kStatePlay;
    }
    StorePrevious(false, true, true, true);
}

// ---------------------------------------------------------------- play

void GameWorld::HandleGameInput(float s) {
    uint8_t held[kCommands], pressed[kCommands], released[kCommands];
    Actor* actor = stage ? stage->player.get() : nullptr;
    FollowCamera* camera = stage ? stage->camera.get() : nullptr;
    DialogueHost* host = talkSession ? talkSession->host.get() : nullptr;
    if (stage) stage->inputBits = 0;

    // Typing, or the character is not the player's to steer.
    if (chatTyping || (actor != nullptr && !actor->controllable)) {
        SampleInput(held, pressed, released);
        InjectPointer(true);
        StorePrevious(true, true, true, false);
        return;
    }
    // A talk or a window that holds the input.
    const bool shopOrTrade = playerRecord && playerRecord->exchangeState != PlayerRecord::kNone;
    const bool choosingTeam = versusGame && gameMode && gameMode->ChoiceWindowOpen();
    const bool modalDialog = frontEnd_ && frontEnd_->ModalDialogOpen();
    if (state == kStateTalk || modalDialog || shopOrTrade || choosingTeam) {
        SampleInput(held, pressed, released);
        if (pressed[kCmdAction] && host != nullptr) host->OnKey(13);
        InjectPointer(true);
        if (pressed[kCmdMouseLook]) mouseLook = !mouseLook;
        StorePrevious(true, true, true, false);
        return;
    }

    SampleInput(held, pressed, released);
    if (state == kStateMenu || state == kStateSlideShow) return;

    // Controller axes drive the camera.
    if (controllerCount > 0 && camera != nullptr) {
        const int32_t z = controller.axes[2], rz = controller.rotations[2];
        if (z > 200 || z < -200) camera->Zoom(-(static_cast<float>(z) * 0.02f));
        if (rz > 200 || rz < -200) camera->Turn(-(static_cast<float>(rz) * 0.01f));
    }

    if (stage && stage->carrying) {
        const float rate = s * 0.005f;
        const float swingBefore = stage->carrySwing, tiltBefore = stage->carryTilt;
        if (held[kCmdUp]) stage->carryTilt += rate;
        if (held[kCmdDown]) stage->carryTilt -= rate;
        if (held[kCmdRight]) stage->carrySwing += rate;
        if (held[kCmdLeft]) stage->carrySwing -= rate;
        stage->carrySwing += static_cast<float>(mouseMove[0]) * 0.002f * s;
        stage->carryTilt += static_cast<float>(mouseMove[1]) * 0.002f * s;
        // The carry view turns by this step's input.
        const float dYaw = stage->carrySwing - swingBefore, dPitch = stage->carryTilt - tiltBefore;
        if (dYaw != 0.0f || dPitch != 0.0f) stage->carried.Turn(dYaw, dPitch, 1);
    } else {
        uint32_t word = 0;
        if (held[kCmdUp]) word |= Actor::kMoveUp;
        if (held[kCmdDown]) word |= Actor::kMoveDown;
        if (held[kCmdRight]) word |= Actor::kMoveRight;
        if (held[kCmdLeft]) word |= Actor::kMoveLeft;
        if (held[kCmdJump]) word |= Actor::kMoveJump;
        if (stage) stage->inputBits = word;
        if (camera != nullptr) {
            if (held[kCmdZoomIn]) camera->Zoom(-5.0f);
            if (held[kCmdZoomOut]) camera->Zoom(5.0f);
            if (held[kCmdPageUp]) camera->Raise(-5.0f);
            if (held[kCmdPageDown]) camera->Raise(5.0f);
            if (held[kCmdCamLeft]) camera->Turn(static_cast<float>(turnSpeed) * -8.0f);
            if (held[kCmdCamRight]) camera->Turn(static_cast<float>(turnSpeed) * 8.0f);
        }
        if (pressed[kCmdChangeEquip] && localStats) localStats->CycleEquipmentSet();
        if (pressed[kCmdHeal]) UseFirstItemOfType(20);
        if (pressed[kCmdMana]) UseFirstItemOfType(21);
        if (pressed[kCmdEnergy]) UseFirstItemOfType(30);
        if (pressed[kCmdCameraReset] && camera != nullptr) camera->ResetBehind();
        if (pressed[kCmdMouseLook]) {
            mouseLook = !mouseLook;
            world_engine::SetImageVisible(cursorImage, mouseLook ? 0 : 1);
        }
    }

    // Holding camera-reset while standing picks up; letting go throws or drops.
    if (held[kCmdCameraReset]) {
        carryHold += static_cast<int32_t>(s);
        if (carryHold > 10 && actor != nullptr &&
            (actor->action == kActIdle || actor->action == kActArmedIdle) && stage && stage->SetCarrying(1)) {
            if (camera != nullptr) camera->BeginCarryView();
            if (ComboTimer* combo = Programs().Combo()) combo->Cancel(0);
            actor->canMelee = 0;
        }
    }
    if (released[kCmdCameraReset]) {
        carryHold = 0;
        if (stage && stage->SetCarrying(0)) {
            if (camera != nullptr) camera->SnapBehind();
            if (ComboTimer* combo = Programs().Combo()) combo->Cancel(1);
            if (actor != nullptr) actor->canMelee = 1;
        }
    }

    // The mouse: turning and zooming in mouse-look, else the pointer.
    if (mouseLook) {
        if (camera != nullptr) {
            if (mouseMove[0] != 0)
                camera->Turn(static_cast<float>(turnSpeed) * static_cast<float>(mouseMove[0]) * 0.6f);
            if (mouseMove[2] != 0) camera->Zoom(static_cast<float>(mouseMove[2]) * 0.2f);
        }
    } else {
        InjectPointer(true);
    }

    // UI keys, with the keypad repeating while held.
    if (pressed[kCmdUiOk]) uiInput_->KeyDown(vk::kNumpad5);
    if (pressed[kCmdUiCancel]) uiInput_->KeyDown(vk::kEscape);
    static constexpr int kPadKeys[4] = {vk::kNumpad8, vk::kNumpad2, vk::kNumpad4, vk::kNumpad6};
    for (int i = 0; i < 4; ++i) {
        if (!pressed[kCmdPadUp + i]) continue;
        uiInput_->KeyDown(kPadKeys[i]);
        gameRepeat = 0;
    }
    if (gameRepeat++ > 3) {
        for (int i = 0; i < 4; ++i) {
            if (held[kCmdPadUp + i]) uiInput_->KeyDown(kPadKeys[i]);
        }
        gameRepeat = 0;
    }
    if (state == kStateMenu || state == kStateSlideShow) return;

    // Hot keys F1..F11: the bottom two inventory rows.
    auto newly = [this](int scan) { return Down(keyboardState[scan]) && !Down(prevKeyboard[scan]); };
    for (int i = 0; i < 5; ++i) {
        if (newly(kScanF1 + i)) UseItemAtPosition(i, 7);
        if (newly(kScanF1 + 5 + i)) UseItemAtPosition(i, 6);
    }
    if (newly(kScanF11)) UseItemAtPosition(5, 6);

    // The action key: the stage may take it (talk, interaction); otherwise it attacks.
    if (pressed[kCmdAction]) {
        actionConsumed = stage ? stage->PressAction() : 0;
        if (host != nullptr) host->OnKey(13);
    }
    if (released[kCmdAction]) actionConsumed = 0;
    const bool talkShowsText = host != nullptr && host->ShowsText();
    // Status effect 1, set by the game link, forbids attacking.
    if (!actionConsumed && actor != nullptr && !actor->busy && statusFlags[1] == 0 && !talkShowsText)
        LocalAttackStep(s, held[kCmdAction]);

    StorePrevious(true, true, true, true);
}

void GameWorld::LocalAttackStep(float /*steps*/, int actionHeld) {
    Actor* actor = stage ? stage->player.get() : nullptr;
    ComboTimer* const combo = Programs().Combo();
    if (combo == nullptr || actor == nullptr) return;
    const int stageNumber = combo->Update(actionHeld ? 1 : 0);
    if (stageNumber == -1) return;
    Trace('6');
    if (localStats && !localStats->CanPayWeaponCost()) return;
    switch (stageNumber) {
        case 0:
            Trace('0');
            actor->StartAttack(kActAttack1, combo->Variant());
            break;
        case 1:
            Trace('1');
            actor->StartAttack(kActAttack2, 0);
            break;
        case 2:
            Trace('2');
            actor->StartAttack(kActAttack3, 0);
            break;
        case 3:
            Trace('3');
            // The chain ended: a change of stance, not a ban on attacking.
            // Only carrying takes that away, and only carrying gives it back.
            actor->ChangeStance(combo->Variant());
            break;
        case 4:
            Trace('4');
            if (combo->Missed()) actor->pendingHit = 0;
            actor->SetAction(kActIdle, 0);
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
    if (localStats == nullptr || slot < 0 || slot >= ActorStats::kInventorySlots) return;
    const ItemSlot item = localStats->Inventory(slot);
    if (ItemIconTable* icons = BagIcons(*this, item)) {
        const Actor* actor = stage ? stage->player.get() : nullptr;
        if (checkUsable &&
            !icons->IsItemUsableByPlayer(item.icon, *localStats, actor ? actor->action : kActIdle))
            return;
        InventoryScreen::UseBagIcon(item.icon, item.ix, item.iy);
        return;
    }
    QueueItemUse(item.type, item.id);
}

void GameWorld::UseFirstItemOfType(int type) {
    if (!stage || localStats == nullptr) return;
    int best = -1, bestRow = 100, bestColumn = 100;
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) {
        const ItemSlot slot = localStats->Inventory(i);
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
    if (localStats == nullptr) return;
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) {
        const ItemSlot slot = localStats->Inventory(i);
        if (slot.type <= 0 || slot.ix != column || slot.iy != row) continue;
        UseSlotItem(i, true);
        return;
    }
}
