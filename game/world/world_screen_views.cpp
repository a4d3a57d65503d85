/*
 * Gives the screens their view of the game world by passing each question and request on to the
 * part of the world that handles it. Nothing is cached here, so an answer reflects the world at
 * the moment of the call. Views hands this one object out under three roles, together with the
 * head-up display and the front end's link. Calls that need a stage, a game mode, a text input or
 * a link check for it first and otherwise return an empty result or do nothing.
 */
#include "game/world/world_screen_views.h"

#include "characters/player_record.h"
#include "game/script/game_mode.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/world_link.h"
#include "ui/ime_text_input.h"

// PartyRecord checks its index against the screens' count but then indexes the stage's records, so
// the two counts must agree.
static_assert(ScreenPlayerView::kPartyMembers == Stage::kRemotePlayers);

// ---------------------------------------------------------------- display

ScreenWorld WorldScreenViews::Views() {
    // The result points at this object and at the world's display, so it is usable only while both
    // live.
    ScreenWorld views{this, this, this};
    views.hud = &world_.Hud();
    views.link = world_.FrontEndLink();
    return views;
}

int WorldScreenViews::ScreenWidth() const {
    return world_.ViewState().width;
}
int WorldScreenViews::ScreenHeight() const {
    return world_.ViewState().height;
}
int WorldScreenViews::Resolution() const {
    return world_.Settings().Values().resolution;
}
uint32_t WorldScreenViews::RootHandle() const {
    return world_.ViewState().rootHandle;
}
const GameDatabase* WorldScreenViews::Database() const {
    return world_.Database();
}
// A null pointer skips that value, so a caller can ask for just one of the three.
void WorldScreenViews::GammaAndVolumes(int* gamma, int* music, int* sound) const {
    if (gamma != nullptr) *gamma = world_.Levels().gamma;
    if (music != nullptr) *music = world_.Levels().music;
    if (sound != nullptr) *sound = world_.Levels().sound;
}
void WorldScreenViews::SetGammaAndVolumes(int gamma, int music, int sound) {
    world_.Settings().SetGammaAndVolumes(gamma, music, sound);
}
float WorldScreenViews::SoundVolume() const {
    return world_.Levels().soundVolume;
}
void WorldScreenViews::ShowNotice(int stringId) {
    world_.Notice().ShowString(stringId);
}
void WorldScreenViews::ShowNoticeText(const char* text) {
    world_.Notice().Show(text);
}
void WorldScreenViews::SetMenuChatLine(int on) {
    // Set before the input check, so the world knows of the typing even when it has no text input.
    world_.Interface().SetMenuTyping(on);
    ImeTextInput* input = world_.Input();
    if (input == nullptr) return;
    if (on) {
        input->OpenForTextField();
    } else {
        input->CloseLine(nullptr, -1);
    }
}

// ---------------------------------------------------------------- player

ActorStats* WorldScreenViews::LocalStats() const {
    return world_.LocalStats();
}
PlayerRecord* WorldScreenViews::Record() const {
    return world_.LocalRecord();
}
Actor* WorldScreenViews::PlayerActor() const {
    return world_.CurrentStage() ? world_.CurrentStage()->Player() : nullptr;
}
// Null has three causes: no stage, an index out of range, or a place that holds no record.
const ActorStats* WorldScreenViews::PartyRecord(int index) const {
    if (!world_.CurrentStage() || index < 0 || index >= kPartyMembers) return nullptr;
    return world_.CurrentStage()->Cast().PartyRecords()[index].get();
}
void WorldScreenViews::ChangeAttribute(int id, int op, int value, int scope) {
    world_.Actions().ChangeAttribute(id, op, value, scope);
}
// Changes the local record first and tells the server, with scope 0, only when the record took the
// change.
void WorldScreenViews::ChangeLocalAttribute(int id, int op, int value) {
    world_.ChangeLocalAttribute(id, op, value);
}
void WorldScreenViews::EquipItem(int type, int id, int count, int slot) {
    world_.Actions().EquipItem(type, id, count, slot);
}
void WorldScreenViews::DropSelectedItem() {
    world_.Drops().DropHeld();
}
// Only sends a drop of one item to the server; the player's record is not touched here, unlike the
// drop of a held flag.
void WorldScreenViews::DropItemAtPlayer(int type, int id) {
    world_.Drops().DropAtPlayer(type, id);
}
void WorldScreenViews::QueueItemUse(int type, int id) {
    world_.QueueItemUse(type, id);
}
void WorldScreenViews::SaveProgress(int showNotice) {
    world_.SaveProgress(showNotice);
}

// ---------------------------------------------------------------- play

bool WorldScreenViews::EnterLevel(int n) {
    world_.EnterLevel(n);
    // Success is read from the stage: true when the world has one after the call.
    return world_.CurrentStage() != nullptr;
}
bool WorldScreenViews::HasLevel(int n) {
    return world_.HasLevelFile(n);
}
void WorldScreenViews::RequestQuit() {
    world_.RequestQuit();
}
int WorldScreenViews::PlayMode() const {
    return world_.Session().Mode();
}
void WorldScreenViews::SetPlayMode(int mode) {
    world_.Session().SetMode(mode);
}
int WorldScreenViews::Limit(int n) const {
    // The world's array has no check of its own on reading, so the range is tested here; 0 also
    // stands for a number out of range.
    return n >= 0 && n < kLimitCount ? world_.Limits().Values()[n] : 0;
}
void WorldScreenViews::SetLimit(int n, int value) {
    if (n >= 0 && n < kLimitCount) world_.Limits().Set(n, value);
}
void WorldScreenViews::SetRaceVariable(int n, int value) {
    world_.Session().SetRaceVar(n, value);
}
void WorldScreenViews::ReturnToMenu() {
    // Only files a request: the world's own ReturnToMenu clears the record and leaves the level at
    // once, which would happen while the calling screen is still running.
    world_.Session().RequestReturnToMenu();
}
// The query waits for the server, so a call can hold up the frame. Without a link the result is 0,
// the same as a global that holds 0.
int WorldScreenViews::ScriptGlobal(int n) {
    WorldLink* link = world_.Link();
    return link != nullptr ? link->QueryGlobal(n) : 0;
}
void WorldScreenViews::ChooseFirstOption() {
    if (world_.CurrentGameMode()) world_.CurrentGameMode()->ChooseFirstOption();
}
void WorldScreenViews::ChooseSecondOption() {
    if (world_.CurrentGameMode()) world_.CurrentGameMode()->ChooseSecondOption();
}
void WorldScreenViews::RepeatLastOption() {
    if (world_.CurrentGameMode()) world_.CurrentGameMode()->RepeatLastOption();
}
