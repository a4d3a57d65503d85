#include "game/world/world_stage_services.h"

#include "characters/actor_stats.h"
#include "game/world/game_world.h"
#include "game/world/held_item.h"
#include "game/world/program_managers.h"
#include "game/world/media_player.h"
#include "game/world/world_engine.h"
#include "link/world_link_hooks.h"
#include "platform/sys.h"

int WorldStageServices::GameState() {
    return world_.state;
}

int WorldStageServices::SlowMotion() {
    return world_.slowMotion;
}

int WorldStageServices::CharacterQuality() {
    return world_.Settings().characterQuality;
}

int WorldStageServices::FarPlane() {
    return world_.farPlane;
}

int WorldStageServices::FogOn() {
    return world_.fogOn;
}

float WorldStageServices::MovementScale() {
    return world_.movementScale;
}

const char* WorldStageServices::LevelFolder() {
    return world_.folders[kLevelFolderIndex];
}

void WorldStageServices::ChangeAttribute(int id, int mode, int value) {
    if (world_.localStats == nullptr) return;
    world_.localStats->ChangeAttr(id, mode, value);
    GetWorldLinkHooks().SendSetAttr(0, id, mode, value);
}

void WorldStageServices::OnAttributeChanged(int id, int change) {
    world_.OnAttributeChanged(id, change);
}

void WorldStageServices::SetFog(int on, float start, float end, float density, const float* rgb) {
    static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
    world_engine::SetFog(world_.mainView, on, start, end, density, rgb != nullptr ? rgb : kBlack);
}

void WorldStageServices::PlayMusic(int number) {
    if (MediaPlayer* media = world_.Media()) media->PlayTableMusic(number, 2);
}

void WorldStageServices::RequestTimedItem(const char* text) {
    plat::DebugPrintf("timed item request \"%s\"\n", text != nullptr ? text : "");
}

int WorldStageServices::StartSound(int soundId) {
    SoundPlayer* sounds = world_.Sounds();
    return sounds != nullptr ? sounds->Play(soundId, 2) : -1;
}

void WorldStageServices::SetSoundVolume(int channel, float volume) {
    if (SoundPlayer* sounds = world_.Sounds()) sounds->SetSlotVolume(channel, volume);
}

void WorldStageServices::StopSound(int channel) {
    if (SoundPlayer* sounds = world_.Sounds()) sounds->StopSlot(channel);
}

int WorldStageServices::HeldIcon() {
    return world_.HeldItems().HeldIcon();
}

void WorldStageServices::RequestPickUp(DroppedItem* item) {
    world_.RequestPickUp(item);
}

int WorldStageServices::ShadowSetting() {
    return world_.Settings().shadow;
}

MarkerEffects* WorldStageServices::Markers() {
    return g_markerEffects.get();
}

uint32_t WorldStageServices::MainLayer() {
    return world_.mainLayer;
}

int WorldStageServices::DisplayWidth() {
    return world_.width;
}

int WorldStageServices::DisplayHeight() {
    return world_.height;
}
