/*
 * Serves the trigger objects by looking up node and chest handles anew on each call, so a handle
 * whose object is gone is noticed instead of followed. Chest setters then do nothing, and a
 * distance comes back as -1. Sounds, item requests and talk pass on to the services.
 */
#include "game/stage/stage_trigger_host.h"

#include <cmath>

#include "game/stage/stage.h"
#include "scene/character_model.h"
#include "scene/scene_node.h"

namespace {

// Leaves `out` untouched when the handle finds no node.
bool WorldPosition(uint32_t node, Vec3* out) {
    SceneNode* n = LookupSceneNode(node);
    if (n == nullptr) return false;
    n->GetWorldPose(out, nullptr, nullptr);
    return true;
}

}  // namespace

int StageTriggerHost::PlayerTouches(uint32_t node, bool /*blocks*/) {
    // Within the reach the stage gives its volumes.
    const float d = PlayerDistance(node);
    // The lower bound keeps out the -1 of an unknown distance, which would otherwise pass as
    // close: 30 touches, 30.5 and -1 do not.
    return d >= 0.0f && d <= 30.0f ? 1 : 0;
}

void StageTriggerHost::SetChestPose(uint32_t chest, int pose) {
    if (CharacterModel* c = LookupCharacterModel(chest)) c->SetPose(pose, 0, 1);
}

float StageTriggerHost::AnimateChest(uint32_t chest, float dt) {
    CharacterModel* c = LookupCharacterModel(chest);
    // A chest that is gone has nothing left to play: its clip is over.
    if (c == nullptr) return -3.0f;
    const float r = c->Animate(dt, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0);
    // Folds Animate's -1 into the -3 of a missing chest, so the caller has one value to test for
    // both; other results pass unchanged.
    return r == -1.0f ? -3.0f : r;
}

void StageTriggerHost::SetChestAlpha(uint32_t chest, float alpha) {
    if (CharacterModel* c = LookupCharacterModel(chest)) c->SetAlpha(alpha < 0.0f ? 0.0f : alpha);
}

void StageTriggerHost::HideChest(uint32_t chest) {
    if (CharacterModel* c = LookupCharacterModel(chest)) c->SetVisible(0);
}

void StageTriggerHost::ReleasePlayerBlock(uint32_t node) {
    if (stage_.Player()) stage_.Player()->ReleaseBlock(node);
}

void StageTriggerHost::RequestTimedItem(const char* text) {
    services_.RequestTimedItem(text);
}

void StageTriggerHost::RunTriggerTalk(TriggerObject& object) {
    // Only sets the flag: a talk without text leaves `waiting` as it was.
    if (services_.RunTriggerTalk(object.name) != 0) object.waiting = 1;
}

int StageTriggerHost::AdvanceTalkBalloon(int steps) {
    return services_.AdvanceTalkBalloon(steps);
}

void StageTriggerHost::EndTriggerTalk(bool clearTrigger) {
    services_.EndTriggerTalk(clearTrigger);
}

// Height counts too: offsets of 10, 20 and 20 give the root of 900, which is 30 and just within
// PlayerTouches' reach.
float StageTriggerHost::PlayerDistance(uint32_t node) {
    Vec3 p{}, q{};
    if (!stage_.Player() || !WorldPosition(stage_.Player()->Node(), &p) || !WorldPosition(node, &q))
        return -1.0f;
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int StageTriggerHost::StartSound(int32_t soundId) {
    return services_.StartSound(soundId);
}

void StageTriggerHost::SetSoundVolume(int channel, float volume) {
    services_.SetSoundVolume(channel, volume);
}

void StageTriggerHost::StopSound(int channel) {
    services_.StopSound(channel);
}
