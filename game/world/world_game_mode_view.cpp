/*
 * Gives the game modes their access to the running world: each call is passed on to the view
 * state, front end, session, script actions, stage or effects, and no copies are kept here. Stage,
 * player, scene and camera may be missing at any time, so the methods that need them test first
 * and then answer null, 0 or do nothing. More than plain forwarding happens when a record is
 * matched to its actor, the player is put at a marker, or a stage object is restarted.
 */
#include "game/world/world_game_mode_view.h"

#include "characters/actor.h"
#include "effects/effect_manager.h"
#include "engine/core/engine_handle.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_engine.h"
#include "game/world/world_link.h"
#include "game/world/world_script_actions.h"
#include "scene/character_model.h"
#include "scene/geometry/follow_camera.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "ui/ui_resources.h"

// ---------------------------------------------------------------- display

int WorldGameModeView::ScreenWidth() const {
    return world_.ViewState().width;
}
int WorldGameModeView::ScreenHeight() const {
    return world_.ViewState().height;
}
uint32_t WorldGameModeView::MainLayer() const {
    return world_.ViewState().mainLayer;
}
std::string WorldGameModeView::MediaFolder() const {
    return world_.Ui().Resources().MediaFolder();
}
const GameDatabase* WorldGameModeView::Database() const {
    return world_.Database();
}
int WorldGameModeView::DrawShadowedText(uint32_t image, const char* text, int x, int y, int r, int g, int b,
                                        int shadowR, int shadowG, int shadowB, int size) {
    return world_engine::DrawShadowedText(image, text, x, y, r, g, b, shadowR, shadowG, shadowB, size);
}
void WorldGameModeView::ShowPointer() {
    // Mouse look goes off before the cursor image comes on, so that the mouse does not turn the
    // view while the pointer is showing.
    world_.Interface().SetMouseLook(false);
    world_engine::SetImageVisible(world_.ViewState().cursorImage, 1);
}
InGameScreenContext* WorldGameModeView::InGameScreens() {
    FrontEnd* front = world_.Front();
    return front != nullptr ? front->GameScreens() : nullptr;
}
bool WorldGameModeView::HasNotice() const {
    return world_.Notice().Shown();
}
void WorldGameModeView::ShowNoticeString(int stringIndex) {
    world_.Notice().ShowString(stringIndex);
}

// ---------------------------------------------------------------- players

ActorStats* WorldGameModeView::LocalStats() const {
    return world_.LocalStats();
}
ActorStats* WorldGameModeView::PartyRecord(int index) const {
    // Valid indexes run from 0 to kRemotePlayers - 1. A slot in that range can still be empty,
    // which also gives null.
    if (!world_.CurrentStage() || index < 0 || index >= Stage::kRemotePlayers) return nullptr;
    return world_.CurrentStage()->Cast().PartyRecords()[index].get();
}
bool WorldGameModeView::HasStage() const {
    return static_cast<bool>(world_.CurrentStage());
}
Actor* WorldGameModeView::PlayerActor() const {
    return world_.CurrentStage() ? world_.CurrentStage()->Player() : nullptr;
}
Actor* WorldGameModeView::ActorOf(const ActorStats* record) const {
    if (record == nullptr || !world_.CurrentStage()) return nullptr;
    Stage& s = *world_.CurrentStage();
    // Records are compared by address, not by id or name, so a copy of a record finds no actor.
    // The local player is tried before the remote ones.
    if (s.Player() && s.Player()->Stats() == record) return s.Player();
    for (auto& r : s.Cast().RemotePlayers()) {
        if (r && r->Stats() == record) return r.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- race and level

int WorldGameModeView::RaceVar(int n) const {
    return world_.Session().RaceVar(n);
}
void WorldGameModeView::SetRaceVar(int n, int value) {
    world_.Session().SetRaceVar(n, value);
}
int WorldGameModeView::ScriptGlobal(int n) const {
    return ::GetScriptGlobal(world_.Link(), n);
}
// The leading :: in the call is needed: without it the name would find this two-argument method,
// and the call with the link would not compile.
void WorldGameModeView::SetScriptGlobal(int n, int value) {
    ::SetScriptGlobal(world_.Link(), n, value);
}
void WorldGameModeView::EndRace(int value) {
    world_.Actions().EndRace(value);
}
void WorldGameModeView::ReturnToMenu() {
    world_.ReturnToMenu();
}
void WorldGameModeView::ChangeAttribute(int id, int op, int value, int scope) {
    world_.Actions().ChangeAttribute(id, op, value, scope);
}
void WorldGameModeView::ChangeItem(const char* text, int op, int value, int scope) {
    world_.Actions().ChangeItem(text, op, value, scope);
}
ScriptHandlers& WorldGameModeView::Script() {
    return world_.Script();
}
void WorldGameModeView::SendModeChoice(int choice) {
    // Without a link the choice is dropped, and the caller is not told.
    if (WorldLink* link = world_.Link()) link->SendModeChoice(choice);
}

// ---------------------------------------------------------------- markers and stage objects

bool WorldGameModeView::FindMarker(const char* name, uint32_t* node) {
    const WorldActions::MarkerRef m = world_.Actions().FindMarker(name);
    // `node` is written only on a hit, so a miss leaves the caller's value alone. Passing null
    // just asks whether the marker exists.
    if (m && node != nullptr) *node = m.node;
    return static_cast<bool>(m);
}
int WorldGameModeView::GetMarkerBlock(const char* name) const {
    return world_.Actions().GetMarkerBlock(name);
}
void WorldGameModeView::SetBlock(const char* name, int block) {
    world_.Actions().ApplyBlock(name, block);
}
void WorldGameModeView::SetMarkerEnable(const char* name, int value) {
    world_.Actions().SetMarkerEnable(name, value);
}

void WorldGameModeView::PlacePlayerAt(const char* marker) {
    // All three are checked before anything moves, so an unknown marker name leaves the player and
    // the camera where they were.
    if (!world_.CurrentStage() || !world_.CurrentStage()->Player() || !world_.Actions().FindMarker(marker))
        return;
    // The three nulls leave the marker name as the only source of the new place.
    world_.Actions().SetPlayerPosition(nullptr, nullptr, nullptr, marker);
    // Lifted first, so the drop to the ground starts above it.
    SceneNodeHandle node(world_.CurrentStage()->Player()->Node());
    float p[3], f[3], u[3];
    // The whole pose is read and written back with only the height changed, so the player keeps
    // the facing: a height of 250 becomes 350. If the read fails the lift is skipped, but the
    // ground placement below still runs.
    if (node.GetWorldPose(p, f, u) == 1) {
        p[2] += 100.0f;
        node.SetWorldPose(p, f, u);
    }
    world_.CurrentStage()->PlaceOnGround(world_.CurrentStage()->Player()->Node());
    // Comes last, so the camera snaps to where the player finally stands and not to the lifted
    // position.
    if (world_.CurrentStage()->Camera()) world_.CurrentStage()->Camera()->SnapBehind();
}

uint32_t WorldGameModeView::StageObjectNode(const char* name) const {
    if (!world_.CurrentStage() || world_.CurrentStage()->CurrentScene() == nullptr) return 0;
    const SceneObject* o = world_.CurrentStage()->CurrentScene()->FindObject(name);
    // 0 stands for a missing stage, scene or object alike; the caller cannot tell which.
    return o != nullptr ? o->node : 0;
}

void WorldGameModeView::RestartStageObject(const char* name) {
    if (!world_.CurrentStage() || world_.CurrentStage()->CurrentScene() == nullptr) return;
    SceneObject* o = world_.CurrentStage()->CurrentScene()->FindObject(name);
    if (o == nullptr) return;
    // Both flags are set even if the object has no character model; only the pose change depends
    // on finding one.
    o->looping = 1;
    o->playing = 1;
    if (CharacterModel* m = LookupCharacterModel(o->character)) m->SetPose(1, 0, 1);
}

// ---------------------------------------------------------------- camera

void WorldGameModeView::TurnCamera(float degrees) {
    if (world_.CurrentStage() && world_.CurrentStage()->Camera())
        world_.CurrentStage()->Camera()->Turn(degrees);
}
void WorldGameModeView::SetCameraResetSpeed(float speed) {
    // Written straight into the present camera. Without one the value is lost, not saved for a
    // camera made later.
    if (world_.CurrentStage() && world_.CurrentStage()->Camera())
        world_.CurrentStage()->Camera()->resetSpeed = speed;
}

void WorldGameModeView::PlayEffectAt(int key, int effect, const float* position) {
    // `key` is the caller's name for this effect, and StopEffectAt needs the same one to end it.
    if (EffectManager* fx = world_.Effects()) fx->PlayEffectAt(key, effect, position, false);
}

void WorldGameModeView::StopEffectAt(int key) {
    // Asks only for a manager that has already been made; without one no effect can be playing, so
    // there is nothing to stop.
    if (EffectManager* fx = world_.Programs().MadeEffects()) fx->StopEffectAt(key);
}
