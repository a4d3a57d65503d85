/*
 * Passes the questions and reports of the head-up panels, the character records and the media
 * player on to one GameWorld. The head-up hooks test that the world is open before each use of it
 * and otherwise answer 0, null or a plain text. Record events go to the world's panels; the
 * front-end version of those panels passes each call on while a front end is active and drops it
 * otherwise. The media host reads folders, sizes and volume from the world at each call and makes
 * no such test. Apart from the hooks' own key state, these classes keep no data, so no answer here
 * outdates the world.
 */
#include "game/world/world_hooks.h"

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/world_engine.h"
#include "game/world/world_link.h"
#include "gamedata/game_database.h"
#include "screens/front_end.h"
#include "ui/hud/hud_hooks.h"
#include "ui/ime_text_input.h"

uint32_t WorldHudHooks::Root() {
    return world_.IsOpen() ? world_.ViewState().rootHandle : 0;
}
const char* WorldHudHooks::GameString(int id) {
    // Tested before the world, so a negative id gives this text even while the world is closed. A
    // missing database or an unknown id gives an empty string below; callers get no null from
    // here.
    if (id < 0) return "Error...";
    const GameDatabase* db = world_.IsOpen() ? world_.Database() : nullptr;
    const char* text = db != nullptr ? db->GetString(id) : nullptr;
    return text != nullptr ? text : "";
}
void WorldHudHooks::PollInput() {
    // Without an input the key state stays as it was, but KeyboardState then answers null, so the
    // old keys are not seen.
    if (ImeTextInput* input = Input()) waitInput_.Poll(input->inputDevices);
}
const uint8_t* WorldHudHooks::KeyboardState() {
    // Points into waitInput_, so the contents change with the next PollInput. Call PollInput
    // first, or these are the keys of an earlier poll.
    return Input() != nullptr ? waitInput_.Keyboard() : nullptr;
}
uint32_t WorldHudHooks::InputDevices() {
    ImeTextInput* input = Input();
    return input != nullptr ? input->inputDevices : 0;
}
void WorldHudHooks::MoveCursor(int dx, int dy) {
    if (!world_.IsOpen()) return;
    InterfaceState& ui = world_.Interface();
    ui.MovePointer(Clamp(ui.MouseX() + dx, world_.ViewState().width),
                   Clamp(ui.MouseY() + dy, world_.ViewState().height));
    // Reads the position back after the move, so the cursor image stands at the clamped point and
    // not at the raw sum.
    world_engine::SetImagePosition(world_.ViewState().cursorImage, ui.MouseX(), ui.MouseY());
}
uint32_t WorldHudHooks::SceneCamera() {
    if (!world_.IsOpen()) return 0;
    const FrontEnd* front = world_.Front();
    // The menu's own scene goes before the stage, so a stage that exists behind the menu does not
    // supply the camera.
    if (front != nullptr && front->menuScene) return front->camera;
    // In play a waiting box keeps the level in view behind it.
    const Stage* stage = world_.CurrentStage();
    const Scene* scene = stage != nullptr ? stage->CurrentScene() : nullptr;
    return scene != nullptr ? scene->cameraHandle : 0;
}
uint32_t WorldHudHooks::UiLayer() {
    return world_.IsOpen() ? world_.ViewState().overlayLayer : 0;
}

UiManager* WorldHudHooks::Ui() {
    return world_.IsOpen() ? &world_.Ui() : nullptr;
}

// Null both for a closed world and for an open one without an input, so the callers need a single
// test.
ImeTextInput* WorldHudHooks::Input() const {
    return world_.IsOpen() ? world_.Input() : nullptr;
}

int32_t WorldHudHooks::Clamp(int64_t v, int size) {
    if (v < 0) return 0;
    // With a size of 800, 900 becomes 799, the last pixel, and -5 has already become 0. A size of
    // 0 or less sets no upper limit; without that test the result would be -1.
    if (size > 0 && v > size - 1) return size - 1;
    return static_cast<int32_t>(v);
}

// ------------------------------------------------------------ record events

int WorldStatsEvents::CreateItemIcon(int type, int id, int* ix, int* iy) {
    // Goes through the panels and not straight to the front end, so the records work the same when
    // nothing is shown.
    return world_.Panels().CreateItemIcon(type, id, ix, iy);
}
void WorldStatsEvents::RemoveItemIcon(int icon) {
    world_.Panels().RemoveItemIcon(icon);
}
void WorldStatsEvents::ClearEquipmentSlot(int set, int slot) {
    world_.Panels().ClearEquipmentSlot(set, slot);
}
void WorldStatsEvents::RefreshPlayerStatus() {
    world_.Panels().RefreshPlayerStatus();
}
void WorldStatsEvents::UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                                         float energy) {
    world_.Panels().UpdatePartyMember(panel, name, level, health, mana, energy);
}
void WorldStatsEvents::SelectEquipmentSet(int set) {
    world_.Panels().SelectEquipmentSet(set);
}
void WorldStatsEvents::RefreshMissionNotes() {
    world_.Panels().RefreshMissionNotes();
}

// ------------------------------------------------------------ front-end panels

FrontEnd* WorldFrontEndPanels::Shown() const {
    // Looks the front end up anew at each call; a kept pointer could outlast it. One that exists
    // but is not active counts as missing.
    FrontEnd* front = world_.Front();
    return front != nullptr && front->active ? front : nullptr;
}

int WorldFrontEndPanels::CreateItemIcon(int type, int id, int* ix, int* iy) {
    FrontEnd* front = Shown();
    // On 0 for want of a front end, `ix` and `iy` are left unwritten, so the caller must not read
    // them then.
    return front != nullptr ? front->CreateItemIcon(type, id, ix, iy) : 0;
}
void WorldFrontEndPanels::RemoveItemIcon(int icon) {
    if (FrontEnd* front = Shown()) front->RemoveItemIcon(icon);
}
void WorldFrontEndPanels::ClearEquipmentSlot(int set, int slot) {
    if (FrontEnd* front = Shown()) front->ClearEquipmentSlot(set, slot);
}
void WorldFrontEndPanels::RefreshPlayerStatus() {
    // A call made while nothing is shown is dropped and not kept for later; this holds for the
    // other updates here too.
    if (FrontEnd* front = Shown()) front->RefreshPlayerStatus();
}
void WorldFrontEndPanels::UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                                            float energy) {
    if (FrontEnd* front = Shown()) front->UpdatePartyMember(panel, name, level, health, mana, energy);
}
void WorldFrontEndPanels::SelectEquipmentSet(int set) {
    if (FrontEnd* front = Shown()) front->SelectEquipmentSet(set);
}
void WorldFrontEndPanels::RefreshMissionNotes() {
    if (FrontEnd* front = Shown()) front->RefreshMissionNotes();
}
void WorldFrontEndPanels::ShowPartyMember(int panel, const char* portrait, int width, int height,
                                          const char* name, int level, float health, float mana,
                                          float energy) {
    if (FrontEnd* front = Shown())
        front->ShowPartyMember(panel, portrait, width, height, name, level, health, mana, energy);
}
void WorldFrontEndPanels::HidePartyMember(int panel) {
    if (FrontEnd* front = Shown()) front->HidePartyMember(panel);
}
void WorldFrontEndPanels::AddPlayerEntry(const char* text, int value) {
    if (FrontEnd* front = Shown()) front->AddPlayerEntry(text, value);
}
void WorldFrontEndPanels::RemovePlayerEntry(int value) {
    if (FrontEnd* front = Shown()) front->RemovePlayerEntry(value);
}
void WorldFrontEndPanels::ShowPanelMark(int panel, int mark) {
    if (FrontEnd* front = Shown()) front->ShowPanelMark(panel, mark);
}

void WorldFrontEndPanels::ShowStatusIcon(int panel, int status) {
    // The front end has this call under another name.
    if (FrontEnd* front = Shown()) front->ShowHudStatusIcon(panel, status);
}

// Without a link no other player sees the switch.
void WorldStatsEvents::SendChangeEquipSet(int set) {
    if (WorldLink* link = world_.Link()) link->SendChangeEquipSet(set);
}

// ---------------------------------------------------------------- media host

const char* WorldMediaHost::MusicFolder() const {
    // The number is the folder's place in the world's limits; the movie folder is the next one, 7.
    return world_.Limits().Folder(6);
}

const char* WorldMediaHost::MovieFolder() const {
    return world_.Limits().Folder(7);
}

int WorldMediaHost::ScreenWidth() const {
    // Read at each call, so a changed display size is seen the next time.
    return world_.ViewState().width;
}

int WorldMediaHost::ScreenHeight() const {
    return world_.ViewState().height;
}

float WorldMediaHost::MusicVolume() const {
    return world_.Levels().musicVolume;
}

const char* WorldMediaHost::SoundName(int n) const {
    const GameDatabase* db = world_.Database();
    // Null without a database, unlike GameString, which gives an empty string; the caller has to
    // test it.
    return db != nullptr ? db->SoundName(n) : nullptr;
}

void WorldMediaHost::EnterMovieState() {
    world_.SetState(kStateMovie);
}
