/*
 * Answers the stage's questions and carries out its requests by passing them on to the part of the
 * game world that owns the matter. Its own state is just a reference to the world, so answers are
 * read afresh on every call. Parts that may be absent, such as the link, the sound player and the
 * loading bar, are fetched by pointer and tested on the spot; without them a call does nothing or
 * gives a neutral value. Trigger talks move the world between the play and talk states. The
 * balloon calls make, hand over and release what the talk text is drawn with, and need the view
 * state's handles to be filled first.
 */
#include "game/world/world_stage_services.h"

#include <string>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "engine/core/engine_facade.h"
#include "game/script/game_mode.h"
#include "game/world/game_world.h"
#include "game/world/held_item.h"
#include "game/world/loading_bar.h"
#include "game/world/media_player.h"
#include "game/world/program_managers.h"
#include "game/world/world_engine.h"
#include "game/world/world_link.h"
#include "game/world/world_script_actions.h"
#include "platform/sys.h"
#include "talk/dialogue_host.h"
#include "talk/talk_file_path.h"
#include "talk/talk_session.h"
#include "ui/text_balloon_manager.h"

int WorldStageServices::GameState() {
    return world_.State();
}

int WorldStageServices::SlowMotion() {
    return world_.Session().SlowMotion();
}

int WorldStageServices::CharacterQuality() {
    return world_.Settings().Values().characterQuality;
}

int WorldStageServices::FarPlane() {
    return world_.Tuning().FarPlane();
}

int WorldStageServices::FogOn() {
    return world_.Tuning().FogOn();
}

float WorldStageServices::MovementScale() {
    return world_.LocalSide().movementScale;
}

float WorldStageServices::TurnRate() {
    return world_.Tuning().TurnRate();
}

const char* WorldStageServices::LevelFolder() {
    return world_.Limits().Folder(kLevelFolderIndex);
}

void WorldStageServices::ChangeAttribute(int id, int mode, int value) {
    // Without a local record the call ends here, so the link gets no message about a change that
    // was not made.
    if (world_.LocalStats() == nullptr) return;
    world_.LocalStats()->ChangeAttr(id, mode, value);
    // The message carries the same id, mode and value the record was given, not the value that
    // came out of it.
    if (WorldLink* link = world_.Link()) link->SendSetAttr(0, id, mode, value);
}

void WorldStageServices::OnAttributeChanged(int id, int change) {
    world_.Actions().OnAttributeChanged(id, change);
}

void WorldStageServices::SetFog(int on, float start, float end, float density, const float* rgb) {
    // Stands in for a missing colour: a null rgb gives black fog, and the engine call gets three
    // floats either way.
    static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
    world_engine::SetFog(world_.ViewState().mainView, on, start, end, density, rgb != nullptr ? rgb : kBlack);
}

void WorldStageServices::PlayMusic(int number) {
    if (MediaPlayer* media = world_.Media()) media->PlayTableMusic(number, 2);
}

void WorldStageServices::RequestTimedItem(const char* text) {
    ::RequestTimedItem(world_.Link(), text);
}

int WorldStageServices::StartSound(int soundId) {
    SoundPlayer* sounds = world_.Sounds();
    // The slot returned here is what SetSoundVolume and StopSound take as their channel; -1 means
    // there is no sound player.
    return sounds != nullptr ? sounds->Play(soundId, 2) : -1;
}

void WorldStageServices::SetSoundVolume(int channel, float volume) {
    if (SoundPlayer* sounds = world_.Sounds()) sounds->SetSlotVolume(channel, volume);
}

void WorldStageServices::StopSound(int channel) {
    if (SoundPlayer* sounds = world_.Sounds()) sounds->StopSlot(channel);
}

// ---------------------------------------------------------------- loading bar

void WorldStageServices::ShowLoadingBar() {
    if (LoadingBar* bar = world_.Bar()) bar->ShowStandard();
}

void WorldStageServices::LoadingBarStep(int percent) {
    if (LoadingBar* bar = world_.Bar()) bar->Advance(percent);
}

void WorldStageServices::CloseLoadingBar() {
    if (LoadingBar* bar = world_.Bar()) {
        // The bar is brought to 100 before it is hidden, so it ends full even if the last step
        // reported less, say 80.
        bar->Advance(100);
        bar->Hide();
    }
}

// ---------------------------------------------------------------- attack

void WorldStageServices::StepAttackChain(Actor& player, bool actionHeld) {
    world_.StepAttackChain(player, actionHeld);
}

// ---------------------------------------------------------------- talk

void WorldStageServices::StartTalk(const char* talkFile) {
    // A null name returns before anything is stopped, so a running talk goes on.
    if (!world_.Focus().Talk() || talkFile == nullptr) return;
    // The name comes from a level file: it must stay inside the data folder.
    std::string path;
    if (!ResolveTalkFilePath("..\\Data", talkFile, &path)) {
        plat::DebugPrintf("Error: the level's talk file \"%s\" lies outside the data folder\n",
                          plat::EscapeLogText(talkFile).c_str());
        // Refusing a path also comes before the stop: the running talk and the remembered file
        // stay as they were.
        return;
    }
    // The old talk is stopped first. After that the resolved path, not the name from the level, is
    // both recorded and started, so the two agree.
    world_.Focus().Talk()->Stop();
    world_.Focus().SetFile(path);
    world_.Focus().Talk()->Start(world_.ViewState().rootHandle, path.c_str(), world_.ViewState().width,
                                 world_.ViewState().height);
}

// Returns 1 when the talk started and the world was put into the talk state. It returns 0 without
// a session, host or name, or when the host finds nothing to run; in that last case the state is
// left alone. The trigger's name is stored just when no partner is held, because a partner already
// makes TalkBusy answer 1.
int WorldStageServices::RunTriggerTalk(const char* name) {
    TalkSession* talk = world_.Focus().Talk();
    if (talk == nullptr || !talk->host || name == nullptr) return 0;
    talk->RunAutoCheck();
    const bool started = talk->host->RunTalk(name) != nullptr;
    if (world_.Focus().Partner() == nullptr) world_.Focus().SetTrigger(name);
    if (!started) {
        // Nothing to say: the trigger does not hold the talk.
        world_.Focus().SetTrigger("");
        return 0;
    }
    world_.SetState(kStateTalk);
    return 1;
}

// Gives -1 when there is no session or host, 1 while the host shows text and 0 once it shows none,
// so a waiting caller can tell a finished talk from a missing one.
int WorldStageServices::AdvanceTalkBalloon(int /*steps*/) {
    // The world steps the balloon with the talk every frame; the trigger
    // waits for the talk it started to end.
    const TalkSession* talk = world_.Focus().Talk();
    if (talk == nullptr || !talk->host) return -1;
    return talk->host->ShowsText() ? 1 : 0;
}

void WorldStageServices::EndTriggerTalk(bool clearTrigger) {
    // The state goes back to play only from the talk state, so a state that something else has set
    // meanwhile is kept.
    if (world_.State() == kStateTalk) world_.SetState(kStatePlay);
    // Without the clear a stored name stays, and TalkBusy goes on answering 1.
    if (clearTrigger) world_.Focus().SetTrigger("");
}

int WorldStageServices::TalkBusy() {
    // Either ground is enough: a held partner, or a trigger name not yet cleared. The conditional
    // binds more loosely than ||, so it covers both tests.
    return world_.Focus().Partner() != nullptr || !world_.Focus().Trigger().empty() ? 1 : 0;
}

int WorldStageServices::QueryStageObject(int slot) {
    // Without a link no server hands the object over.
    WorldLink* link = world_.Link();
    // 0 also stands for a missing link. Any answer other than 1 is passed back without a prop
    // being held.
    const int answer = link != nullptr ? link->QueryObject(slot) : 0;
    // The prop handed over is the player's until a script lets go of it.
    if (answer == 1) world_.HoldProp(slot);
    return answer;
}

void WorldStageServices::BeginTalkWith(Actor& partner) {
    // The partner is set before the state changes, so code that reacts to the talk state finds the
    // partner in place.
    world_.Focus().BeginWith(&partner);
    world_.SetState(kStateTalk);
}

void WorldStageServices::ClearTalkPartner() {
    world_.Focus().LetGoOfPartner();
}

// Works in a fixed order: pictures, tail material, balloon manager, and last the host's balloon,
// which is thus created when the manager has its handles. The pictures are kept from one call to
// the next, while the tail is made anew.
void WorldStageServices::InitBalloons(uint32_t sceneGraph, uint32_t camera) {
    // A nonzero first handle means the pictures exist. Without a main layer they are left out, and
    // a later call that has one makes them.
    if (world_.ViewState().balloonImages[0] == 0 && world_.ViewState().mainLayer != 0) {
        uint32_t images[2];
        const BalloonImageRow& row = kBalloonImages;
        const std::string title = std::string(row.title) + ".bmp", body = std::string(row.body) + ".bmp";
        images[0] = world_engine::CreateImage(world_.ViewState().mainLayer, title.c_str(), 1, row.titleWidth,
                                              row.titleHeight, false, 0, 0, 0, 0, 0);
        images[1] = world_engine::CreateImage(world_.ViewState().mainLayer, body.c_str(), 1, row.bodyWidth,
                                              row.bodyHeight, false, 0, 0, 0, 0, 0);
        // Runs before the handles are stored, so whoever reads them from the view state gets
        // pictures already keyed and hidden.
        for (int i = 0; i < 2; ++i) {
            world_engine::SetImageColorKey(images[i], kBalloonKey[0], kBalloonKey[1], kBalloonKey[2]);
            world_engine::SetImageVisible(images[i], 0);
        }
        world_.SetBalloonImages(images[0], images[1]);
    }
    // The view state has room for one tail material. Storing a new number over the old one would
    // leave the old material with nobody to release it.
    ReleaseBalloonTail();
    if (world_.ViewState().rootHandle != 0) {
        EngineRootHandle root;
        root.Set(world_.ViewState().rootHandle);
        const float white[3] = {1, 1, 1};
        // The tail's texture is drawn on the same blue colour key as the balloon pictures.
        world_.SetBalloonTailMaterial(root.CreateMaterial(kBalloonTailTexture, 0, white, white, white, 1.0f,
                                                          white, 1, 0, 0, 255, nullptr, nullptr, 0, nullptr,
                                                          0, 0));
    }
    // Read after the pictures and the material have been stored, so Init is given the new handles.
    const WorldViewState& view = world_.ViewState();
    world_.Balloons().Init(sceneGraph, view.mainView, camera, view.balloonImages[0], view.balloonImages[1],
                           view.balloonTailMaterial);
    // A talk that runs on into the region shows its text in a new balloon.
    if (world_.Focus().Talk() && world_.Focus().Talk()->host) world_.Focus().Talk()->host->CreateBalloon();
}

// Takes things down from the user to the used: the host's balloon, the manager, then the tail
// material the manager was given. The two pictures are not released here, and InitBalloons uses
// them again.
void WorldStageServices::ShutdownBalloons() {
    if (world_.Focus().Talk() && world_.Focus().Talk()->host) world_.Focus().Talk()->host->DestroyBalloon();
    world_.Balloons().Shutdown();
    ReleaseBalloonTail();
}

void WorldStageServices::ReleaseBalloonTail() {
    // A negative number means there is no material to release.
    if (world_.ViewState().balloonTailMaterial < 0) return;
    if (world_.ViewState().rootHandle != 0) {
        EngineRootHandle root;
        root.Set(world_.ViewState().rootHandle);
        root.ReleaseMaterial(world_.ViewState().balloonTailMaterial);
    }
    // The number is forgotten with or without a root, since it means nothing apart from the root
    // that made it.
    world_.ForgetBalloonTailMaterial();
}

void WorldStageServices::PlaySound(int soundId) {
    // Plays with mode 0 where StartSound uses 2, and drops the slot, so the caller cannot stop or
    // adjust this sound later.
    if (SoundPlayer* sounds = world_.Sounds()) sounds->Play(soundId, 0);
}
ActorStatsEvents* WorldStageServices::StatsEvents() {
    return &world_.StatsEvents();
}

MarkerEffects* WorldStageServices::Markers() {
    return world_.Programs().Markers();
}

void WorldStageServices::ResetProgramManagers() {
    world_.ResetManagers();
}

ProjectileList* WorldStageServices::Projectiles() {
    return world_.Programs().Projectiles();
}

CharacterEffectList* WorldStageServices::CharacterEffects() {
    return world_.Programs().CharacterEffects();
}

FloatingNumbers* WorldStageServices::Numbers() {
    return world_.Programs().Numbers();
}

EffectManager* WorldStageServices::MadeEffects() {
    return world_.Programs().MadeEffects();
}
ActorTemplateCache* WorldStageServices::ActorTemplates() {
    return world_.Programs().Templates();
}
int WorldStageServices::HeldIcon() {
    return world_.HeldItems().HeldIcon();
}

void WorldStageServices::RequestPickUp(DroppedItem* item) {
    world_.Drops().RequestPickUp(item);
}

int WorldStageServices::ShadowSetting() {
    return world_.Settings().Values().shadow;
}

uint32_t WorldStageServices::MainLayer() {
    return world_.ViewState().mainLayer;
}

int WorldStageServices::DisplayWidth() {
    return world_.ViewState().width;
}

int WorldStageServices::DisplayHeight() {
    return world_.ViewState().height;
}

HudHooks* WorldStageServices::Hud() {
    return &world_.Hud();
}

int WorldStageServices::GameModeNumber() {
    const GameMode* mode = world_.CurrentGameMode();
    // 0 covers both cases: no mode at all, and a mode that is set but not running.
    return mode != nullptr && mode->Running() ? mode->Rules().number : 0;
}

bool WorldStageServices::MatchOver() {
    const GameMode* mode = world_.CurrentGameMode();
    // A mode that is no longer running answers false, whatever phase it stopped in.
    return mode != nullptr && mode->Running() &&
           (mode->Phase() == GameMode::kGameSet || mode->Phase() == GameMode::kResultBoard);
}

int WorldStageServices::TeamGame() {
    const GameMode* mode = world_.CurrentGameMode();
    return mode != nullptr && mode->Running() && mode->Rules().teamGame ? 1 : 0;
}

void WorldStageServices::RefreshTeams() {
    GameMode* mode = world_.CurrentGameMode();
    if (mode != nullptr && mode->Running()) mode->RefreshTeams();
}

void WorldStageServices::HideNpc(const char* name) {
    // Hiding is the script action for showing an NPC, called with 0, so the stage and the scripts
    // share one path.
    world_.Actions().ShowNpc(name, 0);
}
