#include "game/stage/stage.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "characters/actor_template_cache.h"
#include "characters/floating_numbers.h"
#include "effects/delayed_hits.h"
#include "effects/effect_manager.h"
#include "effects/marker_effects.h"
#include "effects/projectiles.h"
#include "engine/core/engine_facade.h"
#include "game/stage/stage_effects.h"
#include "game/stage/stage_party_panels.h"
#include "game/stage/stage_trigger_host.h"
#include "game/stage/text_lines.h"
#include "gamedata/actor_action.h"
#include "gamedata/versus_rules.h"
#include "platform/sys.h"
#include "scene/character_model.h"
#include "scene/geometry/game_geometry.h"
#include "scene/scene_node.h"
#include "ui/hud/hud_panels.h"

namespace {

// The team word of a player's record (0 red, 1 blue, 2 none).

Vec3 PositionOf(uint32_t node) {
    float p[3] = {0, 0, 0};
    SceneNodeHandle(node).GetWorldPose(p, nullptr, nullptr);
    return Vec3{p[0], p[1], p[2]};
}
Vec3 FrontOf(uint32_t node) {
    float f[3] = {0, 1, 0};
    SceneNodeHandle(node).GetWorldPose(nullptr, f, nullptr);
    return Vec3{f[0], f[1], f[2]};
}
Vec3 UpOf(uint32_t node) {
    float u[3] = {0, 0, 1};
    SceneNodeHandle(node).GetWorldPose(nullptr, nullptr, u);
    return Vec3{u[0], u[1], u[2]};
}
float Dist2(const Vec3& a, const Vec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}
// The angle in degrees between the facing and the direction from `from` to `to`.
float AngleTo(const Vec3& facing, const Vec3& from, const Vec3& to) {
    Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float ld = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float lf = std::sqrt(facing.x * facing.x + facing.y * facing.y + facing.z * facing.z);
    if (ld < 1e-6f || lf < 1e-6f) return 0.0f;
    float c = (d.x * facing.x + d.y * facing.y + d.z * facing.z) / (ld * lf);
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c) * 57.29578f;
}
bool InSet(ActorAction v, std::initializer_list<ActorAction> set) {
    for (ActorAction s : set) {
        if (v == s) return true;
    }
    return false;
}

// One mesh node of a character replaced by a freshly loaded one.
uint32_t SwapMesh(Stage* stage, Region* region, Actor* actor, uint32_t old, const char* file) {
    const CharacterModelHandle model(actor->Equipment().ModelHandle());
    const SceneGraphHandle graph(actor->Scene());
    graph.SelectGroup(2);
    const uint32_t node = graph.CreateGroupNode(0);
    // Character meshes load in group 2; the scene's own work goes on in 1.
    graph.SelectGroup(1);
    // A part the content lacks leaves the character the one it wears rather
    // than none.
    if (node == 0 || !SceneNodeHandle(node).LoadModel(file)) {
        plat::DebugPrintf("Warning: SetActorFaceAndBody(): cannot load \"%s\"; the old part stays\n",
                          plat::EscapeLogText(file).c_str());
        if (node != 0) graph.DestroyNode(node);
        return old;
    }
    ShadowCasters* own = stage != nullptr ? stage->Shadows() : nullptr;
    ShadowCasters* other =
        region != nullptr && region->shadows.get() != own ? region->shadows.get() : nullptr;
    if (old != 0) {
        model.DetachNode(old);
        for (ShadowCasters* c : {own, other}) {
            if (c != nullptr) c->Remove(old);
        }
    }
    for (ShadowCasters* c : {own, other}) {
        if (c != nullptr) c->Add(node);
    }
    model.AttachNode(node);
    if (old != 0) graph.DestroyNode(old);
    return node;
}

// Entering a region.
// The loading bar's advance, in percent, after each step of the switch.
constexpr int kBarAfterEntryPlayer = 2;
constexpr int kBarAfterLeaving = 3;
constexpr int kBarAfterAdjacency = 3;
constexpr int kBarAfterSceneSwitch = 2;
constexpr int kBarAfterContents = 2;
constexpr int kBarAfterCurrent = 2;
constexpr int kBarAfterSettling = 3;
constexpr int kBarPerRemotePlayer = 2;
// With no camera before the switch, the new region's camera is put at this
// distance and height and keeps its own zoom (a negative zoom: none held).
constexpr float kFreshViewDistance = 100.0f;
constexpr float kFreshViewHeight = 0.0f;
constexpr float kNoHeldZoom = -1.0f;
// The entry player starts this high over the region's start and drops onto
// the first ground found under it, so a start lying on the ground finds it.
constexpr float kEntryLift = 50.0f;
constexpr float kFeetOnGround = 0.0f;
// The stage passes Actor::Create no flags.
constexpr int kNoCreateFlags = 0;
// The local player's chat balloon slot; a remote player keeps its own.
constexpr int kLocalBalloonSlot = 5;
// The world's state while playing: behind a menu the music stays off.
constexpr int kPlayState = 1;
constexpr int kWeaponSlots = 2;
// A character file without model digits wears model 1, 1 ("m011").
constexpr int kDefaultModelDigit = 1;
constexpr size_t kAdjacencyPathBytes = 256;

// A character file's name without its folder.
std::string BaseNameOf(std::string file) {
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return file;
}

}  // namespace

void SetActorFaceAndBody(Stage* stage, Region* region, Actor* actor, int d1, int d2, int face, int body) {
    if (actor == nullptr || actor->Equipment().ModelHandle() == 0) return;
    char file[48];
    std::snprintf(file, sizeof file, "m0%d%df%d.lb3", d1, d2, face);
    const uint32_t head = SwapMesh(stage, region, actor, actor->HeadNode(), file);
    std::snprintf(file, sizeof file, "m0%d%db%d.lb3", d1, d2, body);
    actor->WearFaceAndBody(head, SwapMesh(stage, region, actor, actor->BodyNode(), file));
    // The new meshes show as the character does.
    for (uint32_t n : {actor->HeadNode(), actor->BodyNode()})
        SceneNodeHandle(n).SetVisible(actor->Presentation().Visible() && actor->Presentation().Drawn());
}

Stage::Stage(StageServices& world, ActorServices& actors) : world_(world), actors_(actors) {}

Stage::~Stage() {
    if (active_) Exit();
}

int Stage::CharacterQuality() const {
    const int q = world_.CharacterQuality();
    return q < 0 ? 0 : (q > 3 ? 3 : q);
}

int Stage::FarPlaneIndex() const {
    const int f = world_.FarPlane();
    return f < 0 ? 0 : (f > 2 ? 2 : f);
}

int Stage::Init(uint32_t rootHandle, const char* file) {
    root_ = rootHandle;
    levelFile_ = file != nullptr ? file : "";
    regions_.Clear();
    control_.Command(PlayerCommands{});
    control_.SetMoving(0);
    hud_.Open(World().MainLayer(), World().Hud(), World().DisplayWidth(), World().DisplayHeight());
    LoadRegion(file);
    for (int i = 0; i < kRemotePlayers; ++i) {
        auto rec = std::make_unique<ActorStats>();
        rec->SetRules(actors_.Database());
        rec->Init("");
        // The other players' records show their equipment on their characters.
        rec->SetClientSide(World().StatsEvents());
        rec->Set(stats_id::kOwnerId, -1);
        cast_.SetPartyRecord(i, std::move(rec));
        cast_.SetPanelTaken(i + 1, 0);
    }
    active_ = 1;
    return 1;
}

void Stage::ReleaseActors() {
    // The carry view holds the player: it lets go before the player goes.
    if (control_.Carrying()) StopCarrying();
    cast_.ReleaseCharacters();
    StopSoundAreas();
    SceneGraphHandle g(scene_ != nullptr ? scene_->graphHandle : 0);
    cast_.ReleaseTriggerObjects(g.Get());
    cast_.ReleaseDroppedItems(g.Get());
    marks_.SetNearestDroppedItem(nullptr);
    camera_.reset();
    active_ = 0;
}

void Stage::Exit() {
    ClearStageEffects();
    ClearMarks();
    // The weather and the aim sprite live in the scenes about to go.
    effects_.reset();
    ReleaseActors();
    // The current region's casters go with it; the characters released with
    // the regions must not reach them.
    shadows_ = nullptr;
    regions_.UnloadAll();
    for (int i = 0; i < kRemotePlayers; ++i) cast_.SetPartyRecord(i, nullptr);
    hud_.Close();
    scene_ = nullptr;
    leftTalk_.waiting = 0;
    active_ = 0;
}

// ---------------------------------------------------------------- regions

int Stage::LoadRegion(const char* name) {
    // Without a loader nothing reads: the base loader finds no file.
    RegionLoader none;
    RegionLoader& files = loader_ != nullptr ? *loader_ : none;
    std::string text;
    if (name == nullptr || !files.ReadLevelFile(name, &text)) {
        plat::DebugPrintf("Error: Stage::LoadRegion(): cannot open level file \"%s\"\n",
                          plat::EscapeLogText(name ? name : "").c_str());
        return 0;
    }
    const std::string folder = World().LevelFolder();
    std::istringstream lines(text);
    std::string line;
    bool ended = false;
    while (std::getline(lines, line)) {
        if (line.size() > 256) line.resize(256);
        for (char& c : line) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "END") {
            ended = true;
            break;
        }
        if (first == "SCRIPT") {
            // The rest of the line names the level's talk file.
            std::string talkFile;
            std::getline(words >> std::ws, talkFile);
            while (!talkFile.empty() && std::isspace(static_cast<unsigned char>(talkFile.back())))
                talkFile.pop_back();
            if (!talkFile.empty()) World().StartTalk(talkFile.c_str());
            continue;
        }
        if (first != "REGION") continue;
        if (regions_.Count() >= kMaxRegions) continue;
        int start = 0, music = 0, weather = 0;
        std::string sceneWord, triggerWord, tag;
        float f[13];
        if (!(words >> start >> sceneWord >> triggerWord >> music)) {
            plat::DebugPrintf("Error: Stage::LoadRegion(): short REGION line in \"%s\"\n",
                              plat::EscapeLogText(name).c_str());
            continue;
        }
        bool complete = true;
        for (float& v : f) complete = complete && static_cast<bool>(words >> v);
        if (!complete) {
            plat::DebugPrintf("Error: Stage::LoadRegion(): short REGION line in \"%s\"\n",
                              plat::EscapeLogText(name).c_str());
            continue;
        }
        const bool hasWeather = static_cast<bool>(words >> weather);
        words >> tag;

        auto region = std::make_unique<Region>();
        // The base name of the scene word, and the trigger word's base and extension.
        auto baseOf = [](const std::string& w) {
            const size_t slash = w.find_last_of("/\\");
            std::string b = slash == std::string::npos ? w : w.substr(slash + 1);
            const size_t dot = b.find_last_of('.');
            return dot == std::string::npos ? b : b.substr(0, dot);
        };
        const std::string sceneBase = baseOf(sceneWord);
        const size_t dot = triggerWord.find_last_of('.');
        const std::string triggerExt = dot == std::string::npos ? "" : triggerWord.substr(dot + 1);
        region->Load(sceneBase.c_str());
        region->isStart = start;
        region->music = music;
        for (int i = 0; i < 3; ++i) {
            region->farPlane[i] = f[i];
            region->fogStart[i] = f[3 + i];
            region->fogEnd[i] = f[6 + i];
        }
        region->fogDensity = f[9];
        for (int i = 0; i < 3; ++i) region->fogColour[i] = f[10 + i];
        // The weather is applied after the region's own set-up, which clears it.
        if (hasWeather) {
            if (weather == 1) region->snowOn = 1;
            if (weather == 2) region->rainOn = 1;
        }
        textlines::CopyBounded(region->tag, sizeof region->tag, tag);
        textlines::CopyBounded(region->scenePath, sizeof region->scenePath, folder + sceneBase + ".rsd");
        textlines::CopyBounded(region->triggerPath, sizeof region->triggerPath,
                               folder + baseOf(triggerWord) + "." + triggerExt);
        Region* r = regions_.Add(std::move(region));
        files.ReadRegionScene(r->scenePath, &r->scene);
        if (start != 0) EnterRegion(r);
    }
    if (!ended)
        plat::DebugPrintf("Warning: Stage::LoadRegion(): \"%s\" has no END line\n",
                          plat::EscapeLogText(name).c_str());
    return 1;
}

void Stage::EnterRegion(Region* region) {
    if (region == nullptr || region == regions_.Current()) return;
    World().ShowLoadingBar();
    DropRegionBindings();
    // Without a loader nothing reads: the base loader finds no file.
    RegionLoader none;
    RegionLoader& files = loader_ != nullptr ? *loader_ : none;
    if (regions_.Current() == nullptr) regions_.SetFirst(region);
    const HeldView view = HoldView();
    ReadRegionFiles(files, *region);
    Region* old = regions_.Current();
    if (!region->player && old != nullptr && Player()) MakeEntryPlayer(*region);
    World().LoadingBarStep(kBarAfterEntryPlayer);
    if (old != nullptr) LeaveRegion(*old, *region);
    World().LoadingBarStep(kBarAfterLeaving);
    LoadRegionAdjacency(files, *region);
    World().LoadingBarStep(kBarAfterAdjacency);
    SwitchSceneTo(*region);
    TakeRegionContents(*region);
    DressEntryPlayer(*region, old);
    SettleInRegion(*region, old);
    World().LoadingBarStep(kBarAfterSettling);
    control_.Stop();
    RemakeRemotePlayers(*region);
    RestoreView(view);
    regions_.CountEntry();
    World().CloseLoadingBar();
}

void Stage::DropRegionBindings() {
    // The carried object holds the player that is about to go.
    if (control_.Carrying()) StopCarrying();
    // The marks point at the props, trigger objects and drops the switch
    // frees; the next frame's markers must not read them before the finders
    // run again.
    ClearMarks();
    // Effects and numbers stay in the scene they were built in: the old
    // region's go.
    ClearStageEffects();
    World().ClearTalkPartner();
}

Stage::HeldView Stage::HoldView() const {
    if (!camera_) return HeldView{kFreshViewDistance, kFreshViewHeight, kNoHeldZoom};
    return HeldView{camera_->currentDistance, camera_->heightValue, camera_->desiredDistance};
}

void Stage::ReadRegionFiles(RegionLoader& files, Region& region) {
    region.scene.SetLoadingProgress([this](int percent) { World().LoadingBarStep(percent); });
    files.ReadRegionObjects(region.scenePath, &region.scene);
    files.LoadTriggers(region.triggerPath, &region);
    region.scene.SetLoadingProgress(nullptr);
}

// The new region's player: the local player's character again, at the start.
void Stage::MakeEntryPlayer(Region& region) {
    const float p[3] = {region.scene.startPosition[0], region.scene.startPosition[1],
                        region.scene.startPosition[2] + kEntryLift};
    const std::string base = BaseNameOf(Player()->Identity().FileName());
    region.player = Actor::Create(actors_, region.scene.graphHandle, Player()->Identity().Dir().c_str(),
                                  base.c_str(), nullptr, ActorIdentity::kLocalPlayer, kNoCreateFlags);
    if (!region.player) return;
    region.player->Identity().TakePlayerName(Player()->Identity().Name());
    const SceneNodeHandle node(region.player->Node());
    node.SetWorldPose(p, nullptr, nullptr);
    for (const auto& g : region.scene.grounds) {
        if (node.DropOnto(g->node, kFeetOnGround)) break;
    }
}

void Stage::LeaveRegion(Region& old, Region& region) {
    ShowPortalEffects(0);
    old.entered = 0;
    if (Player()) Player()->Hide();
    old.player = cast_.TakePlayer();
    cast_.PutObjectsIn(old);
    StopSoundAreas();
    // Server characters and dropped items come back from the game link.
    cast_.ReleaseNpcs();
    cast_.ReleaseDroppedItems(old.scene.graphHandle);
    marks_.SetNearestDroppedItem(nullptr);
    old.camera = std::move(camera_);
    look_.PutIn(old);
    World().ShutdownBalloons();
    if (region.player && old.player) {
        region.player->BindStats(old.player->Stats());
    }
    // A talk that one of the old region's objects fired can outlive it
    // (the portal's talk changes the region while it runs): its wait is
    // followed to the talk's end, or the world stays held by it.
    for (const auto& t : old.triggerObjects) {
        const TriggerObject* fired = t && t->box ? static_cast<const TriggerObject*>(t->box.get())
                                     : t         ? &t->talk
                                                 : nullptr;
        if (fired != nullptr && fired->waiting == 1) leftTalk_.waiting = 1;
    }
    old.ReleaseTriggerObjects();
    // The old scene's objects are made again when the region is entered again.
    old.scene.ReleaseObjects();
    old.scene.FreeAdjacency();
}

void Stage::LoadRegionAdjacency(RegionLoader& files, Region& region) {
    for (const auto& ground : region.scene.grounds) {
        char path[kAdjacencyPathBytes];
        std::snprintf(path, sizeof path, "%s%s_%s.adj", World().LevelFolder(), region.name, ground->name);
        files.LoadAdjacency(path, &region.scene, ground->name);
        std::snprintf(path, sizeof path, "%s%s_%s.dhe", World().LevelFolder(), region.name, ground->name);
        files.LoadFaceAdjacency(path, ground->node);
    }
}

void Stage::SwitchSceneTo(Region& region) {
    World().InitBalloons(region.scene.graphHandle, region.scene.cameraHandle);
    scene_ = &region.scene;
    shadows_ = region.shadows.get();
    control_.SetCarryCamera(scene_->cameraHandle);
    cast_.SetPlayer(std::move(region.player));
    World().LoadingBarStep(kBarAfterSceneSwitch);
    // Effects started from now on (the portals') belong to the new scene.
    if (EffectManager* e = World().MadeEffects();
        e != nullptr && e->OwnScene() != 0 && e->World().stageScene != scene_->graphHandle) {
        e->World().cameraNode = scene_->cameraHandle;
        e->LoadStageEffects(root_, scene_->graphHandle);
    }
    if (Player()) Player()->Show();
    // A region's player made on entry gets the region's shadow once.
    if (Player() && shadows_ != nullptr && !shadows_->ready) {
        const uint32_t ground = scene_->grounds.empty() ? 0 : scene_->grounds.front()->node;
        shadows_->Setup(root_, scene_, ground, Player()->Node(), World().ShadowSetting());
        SetActorShadows(Player(), 1);
    }
}

void Stage::TakeRegionContents(Region& region) {
    cast_.TakeObjectsFrom(region);
    camera_ = std::move(region.camera);
    look_.TakeFrom(region);
    for (int i = 0; i < kMaxNpcs; ++i) cast_.SetNpc(i, std::move(region.npcs[i]));
    if (World().GameState() == kPlayState) World().PlayMusic(region.music);
    World().LoadingBarStep(kBarAfterContents);
}

// The new region's player wears the record's face and body and carries the
// weapons the old one held.
void Stage::DressEntryPlayer(Region& region, const Region* old) {
    if (Player() && Player()->Stats() != nullptr) {
        WearRecordModel(region, *Player(), *Player()->Stats());
        // The old region's balloons went with its balloon manager.
        Player()->CreateBalloon(kLocalBalloonSlot);
    }
    if (!Player() || old == nullptr || !old->player || Player()->Stats() == nullptr) return;
    bool equipped = false;
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
        if (old->player->Equipment().WeaponType(slot) == 0) continue;
        Player()->EquipModel(slot, old->player->Equipment().WeaponType(slot),
                             old->player->Equipment().WeaponId(slot));
        equipped = true;
    }
    if (equipped) Player()->StandIdle();
}

void Stage::WearRecordModel(Region& region, Actor& actor, ActorStats& stats) {
    int first = kDefaultModelDigit, second = kDefaultModelDigit;
    ModelDigits(actor, &first, &second);
    SetActorFaceAndBody(this, &region, &actor, first, second, stats.Word(stats_id::kHeadId),
                        stats.Word(stats_id::kBodyId));
}

void Stage::SettleInRegion(Region& region, Region* old) {
    regions_.SetCurrent(&region);
    ApplyRegionLook();
    World().LoadingBarStep(kBarAfterCurrent);
    if (World().ShadowSetting() <= 0) ShowShadows(0);
    region.entered = 1;
    ReapplyHiddenProps();
    if (old != nullptr && old->player) {
        old->player->Release();
        old->player.reset();
    }
    ShowPortalEffects(1);
    regions_.SetCurrentName(region.name);
    // The new region's player moves as its record says, as the first did.
    if (Player() && Player()->Stats() != nullptr && old != nullptr) {
        Player()->ApplyRecordMovement(*Player()->Stats());
        Player()->ApplyCharacterData();
    }
    if (Player()) {
        Player()->StandIdle();
        SetupPlayerCamera();
        if (camera_) camera_->SnapBehind();
        RegisterBlockers();
    }
}

// Remote players are made again in the new scene from their records, under
// the character file's base name as every other caller uses.
void Stage::RemakeRemotePlayers(Region& region) {
    for (int slot = 0; slot < kRemotePlayers; ++slot) {
        World().LoadingBarStep(kBarPerRemotePlayer);
        if (cast_.RemotePlayers()[slot] != nullptr) RemakeRemotePlayer(region, slot);
    }
}

void Stage::RemakeRemotePlayer(Region& region, int slot) {
    Actor* r = cast_.RemotePlayers()[slot].get();
    const std::string base = BaseNameOf(r->Identity().FileName());
    const int id = r->Identity().NetId();
    ActorStats* stats = r->Stats();
    const int32_t row = r->Presentation().BalloonRow(),
                  balloonSlot = r->Presentation().Balloon() >= 0 ? r->Presentation().Balloon() : slot;
    // The same player in a new body: what the snapshots showed of it stays.
    const ReportedStatus report = *cast_.PlayerReport(slot);
    r->Release();
    cast_.SetRemotePlayer(
        slot, Actor::Create(actors_, scene_->graphHandle, r->Identity().Dir().c_str(), base.c_str(), nullptr,
                            ActorIdentity::kRemotePlayer, kNoCreateFlags));
    r = cast_.RemotePlayers()[slot].get();
    if (r == nullptr) return;
    *cast_.PlayerReport(slot) = report;
    r->Identity().TakeLinkId(id);
    r->BindStats(stats);
    // Its face, body and equipment come from its record again.
    if (stats != nullptr) {
        WearRecordModel(region, *r, *stats);
        r->WearEquipmentSet(stats);
    }
    r->CreateBalloon(balloonSlot, row);
}

// The view keeps its distance and height across the switch instead of
// starting again from the stage's set-up values, and the player's zoom stays
// what it was.
void Stage::RestoreView(const HeldView& view) {
    if (!camera_) return;
    if (view.zoom >= 0.0f) camera_->desiredDistance = view.zoom;
    camera_->currentDistance = view.distance;
    camera_->heightValue = view.height;
    camera_->zooming = 1;
    camera_->raising = 1;
}

void Stage::ReapplyHiddenProps() {
    for (auto& prop : cast_.Props()) {
        if (prop && !prop->Presentation().Visible()) World().HideNpc(prop->Identity().Name().c_str());
    }
}

void Stage::ClearMarks() {
    marks_.Clear();
    HideStageMarkers(World().Markers());
}

void StageServices::ResetProgramManagers() {
    if (MarkerEffects* m = Markers()) m->Clear();
    if (CharacterEffectList* c = CharacterEffects()) c->Clear();
    // A flying projectile holds its effect: it goes before the effects do.
    if (ProjectileList* p = Projectiles()) p->Clear();
    if (EffectManager* e = MadeEffects()) e->StopAll();
    if (FloatingNumbers* n = Numbers()) n->Clear();
}

void Stage::ClearStageEffects() {
    World().ResetProgramManagers();
}

void Stage::ShowPortalEffects(int on) {
    EffectManager* effects = World().MadeEffects();
    if (regions_.Current() == nullptr || effects == nullptr) return;
    const Region* region = regions_.Current();
    for (int i = 0; i < kMaxTriggers; ++i) {
        const StageTrigger* t = cast_.TriggerObjects()[i].get();
        if (t == nullptr || strcasecmp(t->name.c_str(), "portal") != 0) continue;
        const int32_t key = i + 100 * region->regionNumber;
        if (on) {
            const Vec3 p = PositionOf(t->node);
            const float at[3] = {p.x, p.y, p.z};
            // Keyed and looping: the manager keeps one copy per key.
            effects->PlayEffectAt(key, kPortalEffect, at, true);
        } else {
            effects->StopEffectAt(key);
        }
    }
}

void Stage::ApplyRegionLook() {
    if (regions_.Current() == nullptr) return;
    const int f = FarPlaneIndex();
    const Region& r = *regions_.Current();
    const float rgb[3] = {r.fogColour[0] * 0.00392157f, r.fogColour[1] * 0.00392157f,
                          r.fogColour[2] * 0.00392157f};
    if (scene_ != nullptr) SceneNodeHandle(scene_->cameraHandle).SetFarPlane(r.farPlane[f]);
    look_.SetAppliedFarPlane(r.farPlane[f]);
    World().SetFog(World().FogOn(), r.fogStart[f], r.fogEnd[f], r.fogDensity, rgb);
    look_.ShowSnow(r.snowOn);
    look_.ShowRain(r.rainOn);
}

// ---------------------------------------------------------------- characters

int Stage::PlaceOnGround(uint32_t node) {
    const SceneNodeHandle n(node);
    if (n.GetWorldMatrix() == nullptr || scene_ == nullptr) return 0;
    for (const auto& g : scene_->grounds) {
        if (n.DropOnto(g->node, 0.0f)) return 1;
    }
    return 0;
}

void Stage::SetupPlayerCamera() {
    if (!Player() || scene_ == nullptr) return;
    SceneGraphHandle g(scene_->graphHandle);
    if (Player()->PlayerSide().CameraTarget() != 0) g.DestroyNode(Player()->PlayerSide().CameraTarget());
    Player()->PlayerSide().TakeCameraTarget(g.CreateGroupNode(Player()->Node()));
    // The camera's lengths are made for a body of FollowCamera::kFramedBodyHeight;
    // a taller body is framed the same way, with every length grown with it.
    const float scale = FollowCamera::ScaleForBody(PlayerBodyHeight());
    SceneNodeHandle(Player()->PlayerSide().CameraTarget()).Translate(0, 0, 37.0f * scale, 0);
    if (!camera_) camera_ = std::make_unique<FollowCamera>();
    camera_->Init(scene_->graphHandle, scene_->grounds.empty() ? 0 : scene_->grounds[0]->node,
                  Player()->PlayerSide().CameraTarget(), scene_->cameraHandle);
    camera_->SetWalls(scene_->wallNodes, scene_->wallCount);
    camera_->ConfigureForStage(scale);
}

float Stage::PlayerBodyHeight() const {
    const Actor* p = Player();
    if (p == nullptr || p->TopBone() == 0) return 0.0f;
    float feet[3] = {}, top[3] = {};
    if (SceneNodeHandle(p->Node()).GetWorldPose(feet, nullptr, nullptr) != 1 ||
        SceneNodeHandle(p->TopBone()).GetWorldPose(top, nullptr, nullptr) != 1)
        return 0.0f;
    return top[2] - feet[2] + p->TopHeight();
}

std::unique_ptr<Actor> Stage::CloneFromTemplate(ActorTemplateCache& cache, const char* dir,
                                                const char* file) {
    const std::string name = file != nullptr ? file : "";
    TemplateRef ref = cache.Acquire(name);
    if (!ref) {
        // The first character of a file loads it once, as a hidden prototype
        // that later ones copy.
        // Named after its file: the cache finds it by that name.
        std::unique_ptr<Actor> proto =
            Actor::Create(actors_, scene_->graphHandle, dir, file, name.c_str(), 3, 0);
        if (!proto) return nullptr;
        proto->Hide();
        ref = cache.Add(std::move(proto));
    }
    auto a = std::make_unique<Actor>(actors_);
    a->Identity().TakeTemplate(dir, name, ref);
    a->CloneModel(ref.actor);
    if (a->Node() == 0) {
        cache.Release(ref);
        a->Release();
        return nullptr;
    }
    return a;
}

void Stage::ReleaseTemplateOf(Actor& actor) {
    if (ActorTemplateCache* cache = World().ActorTemplates()) cache->Release(actor.Identity().Template());
    actor.Identity().DropTemplate();
}

Actor* Stage::SpawnActor(const char* dir, const char* file, int kind, const float* position) {
    if (scene_ == nullptr) return nullptr;
    ActorTemplateCache* templates = kind == 3 ? World().ActorTemplates() : nullptr;
    std::unique_ptr<Actor> a = templates != nullptr
                                   ? CloneFromTemplate(*templates, dir, file)
                                   : Actor::Create(actors_, scene_->graphHandle, dir, file, nullptr, kind, 0);
    if (!a) return nullptr;
    const SceneNodeHandle node(a->Node());
    if (position != nullptr) node.SetWorldPose(position, nullptr, nullptr);
    PlaceOnGround(a->Node());
    // The motion smoothing starts from where the character now stands.
    a->AttachSmoother();
    const int slot = kind == 0   ? 0
                     : kind == 1 ? cast_.FreeRemotePlayerSlot()
                     : kind == 3 ? cast_.FreeNpcSlot()
                                 : -1;
    // With every slot taken the stage would hold the character nowhere.
    if (slot < 0) {
        ReleaseTemplateOf(*a);
        a->Release();
        return nullptr;
    }
    Actor* out = a.get();
    if (kind == 0) {
        if (Player()) Player()->Release();
        cast_.SetPlayer(std::move(a));
    } else if (kind == 1) {
        cast_.SetRemotePlayer(slot, std::move(a));
    } else {
        cast_.SetNpc(slot, std::move(a));
    }
    if (kind == 0) {
        camera_.reset();
        SetupPlayerCamera();
        if (camera_) camera_->SnapBehind();
        if (shadows_ != nullptr) {
            shadows_->Release();
            const uint32_t ground = scene_->grounds.empty() ? 0 : scene_->grounds.front()->node;
            shadows_->Setup(root_, scene_, ground, out->Node(), World().ShadowSetting());
            SetActorShadows(out, 1);
            for (auto& p : cast_.Props()) {
                if (p) shadows_->Add(p->BodyNode());
            }
            shadows_->Show(look_.ShadowsOn());
        }
    } else if (kind == 3 && shadows_ != nullptr) {
        shadows_->Add(out->BodyNode());
    }
    return out;
}

Actor* Stage::AddRemotePlayer(int playerId, const char* dir, const char* file, const float* position) {
    int index = -1;
    for (int i = 0; i < kRemotePlayers; ++i) {
        if (cast_.PartyRecords()[i] && cast_.PartyRecords()[i]->Word(stats_id::kOwnerId) == -1) {
            index = i;
            break;
        }
    }
    // No record to link the player to: refused.
    if (index < 0) return nullptr;
    Actor* a = SpawnActor(dir, file, 1, position);
    if (a == nullptr) return nullptr;
    cast_.PartyRecords()[index]->Set(stats_id::kOwnerId, playerId);
    a->Identity().TakeLinkId(playerId);
    a->CreateBalloon(index);
    a->BindStats(cast_.PartyRecords()[index].get());
    return a;
}

int Stage::SetupRemotePlayer(Actor* actor, int seat) {
    if (actor == nullptr) return 0;
    ActorStats* rec = nullptr;
    for (auto& r : cast_.PartyRecords()) {
        if (r && actor->Stats() == r.get()) rec = r.get();
    }
    int first = 1, second = 1;
    ModelDigits(*actor, &first, &second);
    // The player's chosen face and body; a player without a record shows the
    // first character's first ones.
    if (rec == nullptr) {
        SetActorFaceAndBody(this, regions_.Current(), actor, 1, 1, 0, 0);
        return 0;
    }
    SetActorFaceAndBody(this, regions_.Current(), actor, first, second, rec->Word(stats_id::kHeadId),
                        rec->Word(stats_id::kBodyId));
    int panel = rec->Word(stats_id::kHudSlot);
    if (cast_.PanelTaken(panel)) {
        // Filled again (the player came back): the same panel, one list entry.
        if (partyPanels_ != nullptr) partyPanels_->RemovePlayerEntry(panel);
    } else {
        panel = 0;
        for (int i = 0; i < kRemotePlayers && panel == 0; ++i) {
            if (!cast_.PanelTaken(i + 1)) panel = i + 1;
        }
        // Three records share three panels: a record always finds one.
        if (panel == 0) return 0;
        cast_.SetPanelTaken(panel, 1);
        rec->Set(stats_id::kHudSlot, panel);
    }
    auto fraction = [rec](int value, int max, float none) {
        const int m = rec->Word(max);
        return m == 0 ? none : static_cast<float>(rec->Word(value)) / static_cast<float>(m);
    };
    // The player's chat balloon keeps to its seat's row.
    actor->KeepBalloonToRow(seat);
    // A running versus game counts the new player in.
    World().RefreshTeams();
    // Without panels the player keeps its panel number and shows nowhere.
    if (partyPanels_ == nullptr) return panel;
    char portrait[16];
    std::snprintf(portrait, sizeof portrait, "m%d%di0%d", first, second, rec->Word(stats_id::kHeadId));
    const std::string name(rec->Name());
    partyPanels_->ShowPartyMember(panel, portrait, 52, 52, name.c_str(), rec->Word(stats_id::kLevel),
                                  fraction(stats_id::kHealth, stats_id::kMaxHealth, 0.0f),
                                  fraction(stats_id::kMana, stats_id::kMaxMana, 1.0f),
                                  fraction(stats_id::kEnergy, stats_id::kMaxEnergy, 0.0f));
    partyPanels_->AddPlayerEntry(name.c_str(), panel);
    partyPanels_->ShowPanelMark(panel, seat + 1);
    return panel;
}

void Stage::ModelDigits(const Actor& actor, int* first, int* second) {
    // "m011.cha": the two digits after "m0".
    std::string file = actor.Stats() != nullptr ? std::string(actor.Stats()->Filename()) : std::string();
    if (file.size() < 4) file = actor.Identity().FileName();
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file = file.substr(slash + 1);
    if (file.size() >= 4 && std::isdigit(static_cast<unsigned char>(file[2])) &&
        std::isdigit(static_cast<unsigned char>(file[3]))) {
        *first = file[2] - '0';
        *second = file[3] - '0';
    }
}

void Stage::RemoveRemotePlayer(int playerId) {
    for (int i = 0; i < kRemotePlayers; ++i) {
        Actor* r = cast_.RemotePlayers()[i].get();
        if (r == nullptr || r->Identity().NetId() != playerId) continue;
        r->DestroyBalloon();
        SetActorShadows(r, 0);
        r->Release();
        cast_.SetRemotePlayer(i, nullptr);
    }
    for (auto& rec : cast_.PartyRecords()) {
        if (!rec || rec->Word(stats_id::kOwnerId) != playerId) continue;
        // The player's party panel and list entry go with the player.
        const int panel = rec->Word(stats_id::kHudSlot);
        if (panel >= 1 && panel <= kRemotePlayers) {
            if (partyPanels_ != nullptr) {
                partyPanels_->RemovePlayerEntry(panel);
                partyPanels_->HidePartyMember(panel);
            }
            cast_.SetPanelTaken(panel, 0);
        }
        rec->Set(stats_id::kHudSlot, 0);
        rec->Set(stats_id::kOwnerId, -1);
    }
    // A running versus game counts the leaver out.
    World().RefreshTeams();
}

void Stage::RegisterBlockers() {
    if (!Player() || scene_ == nullptr) return;
    for (const auto& o : scene_->objects) {
        if (o->kind == 14 || o->kind == 15)
            Player()->BlockAgainst(o->node, 0, 1);
        else if (o->kind == 2 || o->kind == 9)
            Player()->BlockAgainst(o->node, 0, 0);
    }
    for (const auto& t : cast_.TriggerObjects()) {
        if (t && t->blocks && t->node != 0) Player()->BlockAgainst(t->node, 0, 0);
    }
}

void Stage::TargetPlayers(bool on) {
    if (!effects_) effects_ = std::make_unique<StageEffects>(*this);
    effects_->finder.alsoPlayers = on ? 1 : 0;
}

int Stage::StartCarrying() {
    if (control_.Carrying()) return 0;
    if (scene_ != nullptr) control_.SetCarryCamera(scene_->cameraHandle);
    control_.StartCarrying(Player());
    if (Player()) Player()->Combat().HoldOffMelee();
    if (!effects_) effects_ = std::make_unique<StageEffects>(*this);
    effects_->SetAiming(true, World());
    return 1;
}

int Stage::StopCarrying() {
    if (!control_.StopCarrying()) return 0;
    if (Player()) Player()->Combat().AllowMelee();
    if (effects_) effects_->SetAiming(false, World());
    return 1;
}

void Stage::ShowShadows(int on) {
    look_.SetShadowsOn(on);
    if (shadows_ != nullptr) shadows_->Show(on);
}

void Stage::SetActorShadows(Actor* actor, int add) {
    if (actor == nullptr || shadows_ == nullptr) return;
    const uint32_t nodes[4] = {actor->BodyNode(), actor->HeadNode(), actor->Equipment().WeaponNode(0),
                               actor->Equipment().WeaponNode(1)};
    for (uint32_t n : nodes) {
        if (n == 0) continue;
        if (add)
            shadows_->Add(n);
        else
            shadows_->Remove(n);
    }
}

void Stage::RefreshRegionMap() {
    const int32_t ground = look_.GroundId();
    if (ground != 0 && ground != -1) hud_.BuildMap(static_cast<uint32_t>(ground));
}

// ---------------------------------------------------------------- the frame

uint32_t Stage::GroundUnder(Actor* actor) const {
    return actor != nullptr ? SceneNodeHandle(actor->Node()).GetGround() : 0;
}

void Stage::PrepareScene() {
    if (active_ && scene_ != nullptr) scene_->CullOctree();
}

void Stage::RenderScene(uint32_t view) {
    if (!active_ || scene_ == nullptr || scene_->cameraHandle == 0) return;
    RenderViewHandle v;
    v.Set(view);
    v.Render(scene_->cameraHandle, 1, 1);
}

void Stage::WarmUpScene(uint32_t view) {
    if (!active_ || scene_ == nullptr || scene_->cameraHandle == 0) return;
    // The shadow pass too: its first draw made its states in the first frame of play.
    if (look_.ShadowsOn() && shadows_ != nullptr) shadows_->WarmUp();
    // The region's weather too: made by the first update, its first draw
    // made the rasterizer's program in the first frame that showed the scene.
    if (!effects_) effects_ = std::make_unique<StageEffects>(*this);
    effects_->ReadyWeather();
    RenderViewHandle v;
    v.Set(view);
    v.WarmUp(scene_->cameraHandle);
}

void Stage::PrepareSceneTextures(uint32_t view) {
    if (!active_ || scene_ == nullptr || scene_->cameraHandle == 0) return;
    RenderViewHandle v;
    v.Set(view);
    v.PrepareTextures(scene_->cameraHandle);
}

void Stage::Update(float dt) {
    if (!active_) return;
    if (scene_ != nullptr) scene_->Update(dt);
    if (control_.AdvanceHazardClock(dt)) {
        CheckHazards();
        control_.SetHazardClock(0.0f);
    }
    const float step = World().SlowMotion() ? dt * 0.7f : dt;
    const PlayerCommands commands = control_.TakeCommands();
    if (Player()) StepLocalPlayer(dt, step, commands);
    UpdateTriggerVolumes();
    UpdateTriggerObjects(dt);
    // The hits the server reported for the other characters play when due,
    // as the local player's do: their reactions, sparks and damage numbers.
    // A reaction that starts this frame places the character itself.
    auto stepOther = [&](Actor* a) {
        if (a == nullptr) return;
        if (a->ApplyDueHits(dt) == 0) StepRemoteActor(*a, dt);
        a->Update(dt);
    };
    for (auto& r : cast_.RemotePlayers()) stepOther(r.get());
    // The trigger file's characters: moved by the server's samples (or held
    // where they stand), then their own behaviour, which animates them and
    // turns a talker to the player.
    for (auto& prop : cast_.Props()) {
        if (!prop) continue;
        StepRemoteActor(*prop, dt);
        prop->Update(dt);
    }
    for (auto& n : cast_.Npcs()) stepOther(n.get());
    if (!effects_) effects_ = std::make_unique<StageEffects>(*this);
    effects_->Update(dt, World());
    // Effects run after the characters and the stage's effects that start
    // them, on their own clock.
    if (EffectManager* e = World().MadeEffects()) e->Update(dt);
    FindMarkers();
    for (auto& d : cast_.DroppedItems()) {
        if (d) d->Update(dt);
    }
    UpdateRegionMapMarkers(dt);
    hud_.Update(dt);
    CullByDistance();
    if (look_.ShadowsOn() && shadows_ != nullptr) shadows_->Update(dt);
}

void Stage::UpdateRegionMapMarkers(float dt) {
    if (!hud_.HasMap() || !Player()) return;
    int drawn[4] = {};
    auto draw = [&](Actor* a, int marker) {
        if (a == nullptr || marker < 0 || marker > 3) return;
        const Vec3 p = PositionOf(a->Node()), f = FrontOf(a->Node());
        hud_.DrawMapMarker(marker, p.x, p.y, f.y, f.z);
        drawn[marker] = 1;
    };
    draw(Player(), 0);
    for (int i = 0; i < kRemotePlayers; ++i) {
        if (cast_.RemotePlayers()[i] && cast_.RemotePlayers()[i]->Presentation().Visible())
            draw(cast_.RemotePlayers()[i].get(), i + 1);
    }
    for (int m = 0; m < 4; ++m) {
        if (!drawn[m]) hud_.HideMapMarker(m);
    }
    hud_.UpdateMap(static_cast<int>(dt));
}

void Stage::StepRemoteActor(Actor& a, float dt) {
    const ActorAction action = a.Motion().Action();
    if (InSet(action, {kActJump, kActLand, kActFall})) {
        a.LandWhenDown();
        a.UpdateRemoteMotion(dt);
    } else if (IsReactionToAttacker(action)) {
        // Reactions and being blown away keep to the line from the attacker.
        a.Motion().FollowSmoothAttachment();
    } else if (InSet(action, {kActTalking, kActStartTalk, kActEmote, kActAttack1, kActAttack2, kActAttack3,
                              kActTargetAttack1, kActTargetAttack2, kActTargetAttack3, kActKnockDown,
                              kActVanish, kActFadeOut, kActEnterDrop, kActEnterAppear, kActEnterRise,
                              kActGetUpA, kActGetUpB, kActDefeated})) {
        // Talking, emotes, attacks, knock-downs, appearing and getting up
        // play where the character stands (or move it by their own clips).
    } else {
        a.UpdateRemoteMotion(dt);
    }
}

// Movement and attack are acted on here, in this order: the attack on the
// busy state the last hit step left, then this frame's due hits, then the
// walk. Both show in the frame their keys went down, before the player's
// own update.
void Stage::StepLocalPlayer(float dt, float step, const PlayerCommands& commands) {
    if (commands.attack && !Player()->Motion().Busy()) World().StepAttackChain(*Player(), commands.action);
    if (Player()->ApplyDueHits(dt) == 0 && World().GameState() == 1) {
        MoveLocalPlayer(step, commands.move);
        const uint32_t g = GroundUnder(Player());
        if (g != 0 && static_cast<int32_t>(g) != look_.GroundId() && GroundUnder(Player()) == g) {
            look_.SetGroundId(static_cast<int32_t>(g));
            // The map shows the ground the player stands on.
            RefreshRegionMap();
        }
    }
    if (control_.Carrying()) control_.StepCarried(dt);
    Player()->Update(step);
    if (camera_ && !control_.Carrying()) camera_->Update(dt, 1);
}

void Stage::MoveLocalPlayer(float dt, uint32_t move) {
    Actor* p = Player();
    if (p == nullptr || !p->Motion().MayMove() || scene_ == nullptr) return;
    const SceneNodeHandle node(p->Node());
    if (node.GetWorldMatrix() == nullptr) return;
    control_.SetMoving(0);
    const ActorAction action = p->Motion().Action();
    if (InSet(action, {kActEmote, kActFaceTo, kActWalkTo, kActRunTo, kActClimbOff})) return;
    const bool fwd = (move & Actor::kMoveUp) != 0, back = (move & Actor::kMoveDown) != 0;
    if (p->ClimbLadder(fwd, back)) return;
    p->LandWhenDown();
    if (!p->Motion().Airborne() && action != kActLand && (move & Actor::kMoveJump)) p->TakeOff();
    const Vec3 cf = FrontOf(scene_->cameraHandle), cu = UpOf(scene_->cameraHandle);
    const Vec3 right{cf.y * cu.z - cf.z * cu.y, cf.z * cu.x - cf.x * cu.z, cf.x * cu.y - cf.y * cu.x};
    Vec3 dir{0, 0, 0};
    if (fwd)
        dir = {dir.x + cf.x, dir.y + cf.y, 0};
    else if (back)
        dir = {dir.x - cf.x, dir.y - cf.y, 0};
    if (move & Actor::kMoveRight)
        dir = {dir.x + right.x, dir.y + right.y, 0};
    else if (move & Actor::kMoveLeft)
        dir = {dir.x - right.x, dir.y - right.y, 0};
    if (move & (Actor::kMoveUp | Actor::kMoveDown | Actor::kMoveRight | Actor::kMoveLeft)) {
        control_.SetMoving(1);
        control_.SetDesiredDirection(dir.x, dir.y, 0.0f);
    }
    const float distance = p->Motion().MoveSpeed() * dt;
    if (control_.Moving() && p->Motion().Action() != kActTakeOff && p->Motion().Action() != kActLand) {
        const Vec3 oldPos = PositionOf(p->Node());
        const int32_t oldGround = static_cast<int32_t>(GroundUnder(p));
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        if (len > 1e-6f) {
            // The world's turn rate is the share of the turn made in a step.
            const float share = World().TurnRate() * dt;
            const Vec3 f = FrontOf(p->Node());
            if (share > 0.0f && share < 1.0f && (f.x != 0.0f || f.y != 0.0f)) {
                const float cross = f.x * dir.y - f.y * dir.x, dot = f.x * dir.x + f.y * dir.y;
                node.Turn(-std::atan2(cross, dot) * 57.29578f * share, 0);
            } else {
                float front[3] = {dir.x / len, dir.y / len, 0.0f}, up[3] = {0, 0, 1};
                node.SetWorldPose(nullptr, front, up);
            }
        }
        p->WalkFromStand();
        bool blocked = false;
        if (node.MoveForward(distance, 1, 0.0f, 0, 1) != 0) {
            // A wall ahead: try a side step either way, then go on.
            if (node.MoveSideways(3.0f, 1, 0.0f, 0, 1) == 0 || node.MoveSideways(-6.0f, 1, 0.0f, 0, 1) == 0)
                blocked = node.MoveForward(distance, 1, 0.0f, 0, 1) != 0 && p->IsBlocked();
            else
                blocked = true;
            if (!blocked && p->IsBlocked()) blocked = true;
        } else {
            stepState_ = 0;
        }
        const Vec3 newPos = PositionOf(p->Node());
        if (!blocked) {
            if (newPos.z - oldPos.z > 10.0f) {
                blocked = true;
                stepState_ = 3;
            } else if (p->IsBlocked()) {
                blocked = true;
                stepState_ = 1;
            } else if (oldPos.z - newPos.z > 15.0f && p->Motion().Action() != kActJump) {
                p->StartFalling(oldPos.z - newPos.z);
            }
        }
        const int32_t newGround = static_cast<int32_t>(GroundUnder(p));
        if (blocked || (newGround != oldGround && std::fabs(newPos.z - oldPos.z) > 10.0f)) {
            const float back10[3] = {oldPos.x, oldPos.y, oldPos.z + 10.0f};
            node.SetWorldPose(back10, nullptr, nullptr);
            const uint32_t g = look_.GroundId() > 0 ? static_cast<uint32_t>(look_.GroundId())
                                                    : static_cast<uint32_t>(oldGround);
            if (!node.DropOnto(g, 0.0f)) {
                node.MoveForward(-2.0f, 0, 0.0f, 0, 0);
                node.DropOnto(g, 0.0f);
            }
            stepState_ = 3;
        }
    }
    if (!control_.Moving() || p->Motion().Action() == kActTakeOff || p->Motion().Action() == kActLand) {
        const float* desired = control_.DesiredDirection();
        const float d2 = desired[0] * desired[0] + desired[1] * desired[1];
        if (d2 > 1e-10f) {
            const Vec3 f = FrontOf(p->Node());
            const float cross = f.x * desired[1] - f.y * desired[0];
            const float dot = f.x * desired[0] + f.y * desired[1];
            // Turn() turns clockwise seen from above for positive degrees.
            const float angle = -std::atan2(cross, dot) * 57.29578f;
            const float turn = angle * control_.TurnFactor();
            if (std::fabs(turn) > 1.0f) node.Turn(turn, 0);
        }
    }
    // Letting go of the keys coasts a walk or run to a stand.
    if (!control_.Moving()) p->CoastToStand();
}

int Stage::CheckHazards() {
    control_.CountHazardCheck();
    Actor* p = Player();
    if (p == nullptr || scene_ == nullptr || p->Motion().Action() == kActEmote) return 0;
    if (p->Stats() != nullptr && p->Stats()->GetAttr(stats_id::kHealth) <= 0) return 0;
    for (const auto& o : scene_->objects) {
        if ((o->kind != 18 && o->kind != 19) || !o->playing) continue;
        if (!HazardTouchesPlayer(*o)) continue;
        p->PlayEmoteClip(29);
        p->PlayActionEffect(29, 0.0f, 0);
        p->StartEffect(1, 0);
        World().ChangeAttribute(stats_id::kHealth, 2, 15);
        World().OnAttributeChanged(stats_id::kHealth, 15);
        return 1;
    }
    return 0;
}

bool Stage::HazardTouchesPlayer(const SceneObject& hazard) const {
    // The player's collision parts against the hazard's model (a character
    // model, or the plain node): a zero move of the hazard that touches.
    const int parts = std::clamp(Player()->CollisionCount(), 0, 2);
    const CharacterModelHandle model(hazard.character);
    const SceneNodeHandle node(hazard.node);
    auto pair = [&](uint32_t part, bool on) {
        if (part == 0) return;
        if (hazard.character != 0) {
            on ? model.SetCollisionPair(part, 0, 0, 0, 0) : model.RemoveCollisionPair(part);
        } else {
            on ? node.SetCollisionPair(part, 0, 0, 0, 0) : node.RemoveCollisionPair(part);
        }
    };
    for (int i = 0; i < parts; ++i) pair(Player()->CollisionNode(i), true);
    const int result = hazard.character != 0 ? model.MoveUp(0.0f, 1) : node.MoveUp(0.0f, 1);
    for (int i = 0; i < parts; ++i) pair(Player()->CollisionNode(i), false);
    return result == -2;
}

int Stage::IsPlayerInside(const StageTrigger& t) {
    return IsPlayerTouching(t.node, t.blocks);
}

int Stage::IsPlayerTouching(uint32_t markerNode, int blocks) {
    const SceneNodeHandle node(markerNode);
    if (!Player() || node.GetWorldMatrix() == nullptr) return 0;
    // The volume's own shape (its model under its placement) against the
    // player's collision parts: a zero move of the volume that touches them.
    // A blocking object is not paired: the player's parts are its pairs
    // already, and removing them would let the player through.
    const int parts = Player()->CollisionCount() < 2 ? Player()->CollisionCount() : 2;
    if (!blocks) {
        for (int i = 0; i < parts; ++i) {
            if (Player()->CollisionNode(i) != 0)
                node.SetCollisionPair(Player()->CollisionNode(i), 0, 0, 0, 0);
        }
    }
    const int result = node.MoveUp(0.0f, 1);
    if (!blocks) {
        for (int i = 0; i < parts; ++i) {
            if (Player()->CollisionNode(i) != 0) node.RemoveCollisionPair(Player()->CollisionNode(i));
        }
    }
    return result == -2 ? 1 : 0;
}

void Stage::UpdateTriggerVolumes() {
    if (!Player()) return;
    for (auto& t : cast_.TriggerObjects()) {
        if (!t || t->kind != 0 || !t->active || !t->enabled) continue;
        const bool inside = IsPlayerInside(*t) != 0;
        if (t->inside && !inside) t->inside = 0;
        if (!t->inside && inside) {
            ++t->fires;
            t->inside = t->fired = 1;
            if (t->talk.node != t->node || t->talk.active == 0) t->talk.Init(t->node, t->name.c_str());
            StageTriggerHost host(*this, World());
            t->talk.Fire(host);
            return;
        }
    }
}

void Stage::UpdateTriggerObjects(float dt) {
    StageTriggerHost host(*this, World());
    for (auto& t : cast_.TriggerObjects()) {
        if (!t) continue;
        if (t->box && t->box->active && !t->box->gone) t->box->Update(dt, host);
        // A box that is gone is no longer drawn, but a talk it fired still ends.
        if (t->box && t->box->gone && t->box->waiting != 0) t->box->TriggerObject::Update(dt, host);
        if (t->kind == 0 && t->talk.waiting != 0) t->talk.Update(dt, host);
    }
    if (leftTalk_.waiting != 0) leftTalk_.Update(dt, host);
    if (regions_.Current() == nullptr) return;
    for (auto& s : regions_.Current()->soundObjects) {
        if (s && s->active) s->Update(dt, host);
    }
}

void Stage::StopSoundAreas() {
    if (regions_.Current() == nullptr) return;
    for (auto& s : regions_.Current()->soundObjects) {
        if (!s || !s->playing) continue;
        World().StopSound(s->channel);
        s->playing = 0;
    }
}

void Stage::FindMarkers() {
    marks_.ForgetNearest();
    if (!Player()) return;
    const Vec3 pp = PositionOf(Player()->Node()), facing = FrontOf(Player()->Node());
    for (int i = 0; i < cast_.PropCount() && i < kMaxProps; ++i) {
        Actor* a = cast_.Props()[i].get();
        if (a == nullptr || !a->Presentation().Visible()) continue;
        const Vec3 q = PositionOf(a->Node());
        if (Dist2(pp, q) <= 80.0f * 80.0f && std::fabs(AngleTo(facing, pp, q)) <= 90.0f) {
            marks_.SetNearestProp(a);
            break;
        }
    }
    for (auto& t : cast_.TriggerObjects()) {
        if (!t || t->kind == 0) continue;
        const Vec3 q = PositionOf(t->node);
        if (Dist2(pp, q) <= 30.0f * 30.0f && AngleTo(facing, pp, q) <= 60.0f) {
            marks_.SetNearestTriggerObject(t.get());
            break;
        }
    }
    // In capture the flag a player's own team's flag is not for taking.
    int ownFlag = 0;
    if (World().GameModeNumber() == versus::kCaptureTheFlag && Player()->Stats() != nullptr) {
        const int team = Player()->Stats()->Word(versus::kTeamWord);
        ownFlag = team == 0 ? versus::kRedFlagItem : (team == 1 ? versus::kBlueFlagItem : 0);
    }
    for (auto& d : cast_.DroppedItems()) {
        if (!d || d->hidden || (ownFlag != 0 && d->itemType == ownFlag)) continue;
        const Vec3 q = PositionOf(d->node);
        if (Dist2(pp, q) <= 80.0f * 80.0f && AngleTo(facing, pp, q) < 90.0f) {
            marks_.SetNearestDroppedItem(d.get());
            break;
        }
    }
    marks_.SetMarkedThing(StageMarks::kNothing);
    const Actor* prop = marks_.NearestProp();
    DroppedItem* item = marks_.NearestDroppedItem();
    const StageTrigger* trigger = marks_.NearestTriggerObject();
    if (prop == nullptr && trigger == nullptr && item == nullptr) {
        HideStageMarkers(World().Markers());
        return;
    }
    const float kNone = 1000000.0f;
    const int dp = static_cast<int>(prop ? Dist2(pp, PositionOf(prop->Node())) : kNone);
    const int di = static_cast<int>(item ? Dist2(pp, PositionOf(item->node)) : kNone);
    const bool boxOpen = trigger && trigger->kind == 1 && trigger->opened;
    const int dt = static_cast<int>(trigger && !boxOpen ? Dist2(pp, PositionOf(trigger->node)) : kNone);
    if (dp <= di && dp <= dt) {
        marks_.SetMarkedThing(StageMarks::kProp);
        // Only an opened box was found: nothing to mark.
        if (prop != nullptr) {
            const Vec3 q = PositionOf(prop->Node());
            const float at[3] = {q.x, q.y, q.z + 18.0f};
            ShowStageMarker(World().Markers(), 0, at, 10.0f);
        } else {
            HideStageMarkers(World().Markers());
        }
    } else if (di <= dt) {
        marks_.SetMarkedThing(StageMarks::kItem);
        // Marked from the item's next update: the key takes it the frame after.
        item->markRequest = 1;
        const Vec3 q = PositionOf(item->node);
        const float at[3] = {q.x, q.y, q.z};
        ShowStageMarker(World().Markers(), 1, at, 10.0f);
    } else {
        marks_.SetMarkedThing(StageMarks::kTriggerObject);
        const Vec3 q = PositionOf(trigger->node);
        const float at[3] = {q.x, q.y, q.z};
        ShowStageMarker(World().Markers(), 1, at, 10.0f);
    }
}

void Stage::CullByDistance() {
    if (scene_ == nullptr) return;
    const Vec3 cam = PositionOf(scene_->cameraHandle);
    if (Player()) {
        const uint32_t target = Player()->PlayerSide().CameraTarget() != 0
                                    ? Player()->PlayerSide().CameraTarget()
                                    : Player()->Node();
        SceneNodeHandle(Player()->Node()).SetVisible(Dist2(cam, PositionOf(target)) >= 100.0f ? 1 : 0);
    }
    const float limit = drawDistanceSquared_[CharacterQuality()];
    auto cull = [&](Actor* a, int index) {
        if (a == nullptr) return;
        SceneNodeHandle n(a->Node());
        const float d2 = Dist2(cam, PositionOf(a->Node()));
        if (d2 > limit) {
            n.SetVisible(0);
            return;
        }
        n.SetVisible(1);
        if (d2 < 5000.0f) {
            n.SetAlpha(d2 * 0.0002f);
            return;
        }
        n.SetAlpha(1.0f);
        const int level = static_cast<int>(d2 / limit * 10.0f);
        if (level != detailLevel_[index]) {
            // At the limit the level reaches 10: the detail stops at nothing.
            const float detail = 1.0f - static_cast<float>(level) * 0.12f;
            n.SetDetail(detail < 0.0f ? 0.0f : detail, 0);
            detailLevel_[index] = level;
        }
    };
    for (int i = 0; i < kMaxProps; ++i) cull(cast_.Props()[i].get(), i);
    for (int i = 0; i < kMaxNpcs; ++i) cull(cast_.Npcs()[i].get(), kMaxProps + i);
}

int Stage::PressAction() {
    Actor* p = Player();
    if (p == nullptr) return 0;
    if (InSet(p->Motion().Action(), {kActJump, kActTakeOff, kActLand})) return 0;
    // Game set and the result board: the match is over, the key does nothing.
    if (World().MatchOver()) return 0;
    if (p->Motion().Action() == kActHoldObject) {
        p->Equipment().HoldNode(0);
        p->StandIdle();
    }
    // With someone to hit in reach the key attacks: it never picks up or talks.
    if (effects_) {
        int targets = 0;
        effects_->finder.GetTargets(&targets);
        if (targets > 0) return 0;
    }
    if (World().HeldIcon() == 0) {
        for (auto& d : cast_.DroppedItems()) {
            if (!d || !d->marked || d->hidden) continue;
            World().RequestPickUp(d.get());
            return 1;
        }
    }
    if (Actor* prop = marks_.NearestProp();
        prop != nullptr && (prop->PlayerSide().MoveMode() == 1 || prop->PlayerSide().MoveMode() == 2) &&
        World().TalkBusy() == 0) {
        int slot = -1;
        for (int i = 0; i < kMaxProps; ++i) {
            if (cast_.Props()[i].get() == prop) slot = i;
        }
        // The server hands a prop to one player at a time.
        if (slot < 0 || World().QueryStageObject(slot) != 1) return 1;
        World().BeginTalkWith(*prop);
        prop->BeginTalk();
        if (p->Motion().Action() != kActIdle) p->StandIdle();
        p->FaceToward(prop);
        const Vec3 pp = PositionOf(p->Node()), q = PositionOf(prop->Node());
        control_.SetDesiredDirection(q.x - pp.x, q.y - pp.y, 0.0f);
        World().PlaySound(102);
        return 1;
    }
    StageTrigger* t = marks_.NearestTriggerObject();
    if (t == nullptr) return 0;
    switch (t->kind) {
        case 0:
        case 2:
            return 1;
        case 1:
            if (!t->opened) {
                t->opened = 1;
                if (t->box) {
                    StageTriggerHost host(*this, World());
                    t->box->Open(host);
                }
            }
            return 1;
        case 3: {
            // The block is pushed along one of its sides: the player faces it
            // along the side's axis that points most toward the player.
            const Vec3 q = PositionOf(t->node), pp = PositionOf(p->Node());
            const Vec3 f = FrontOf(t->node), u = UpOf(t->node);
            Vec3 side{};
            CrossProduct(&side, f, u);
            const float toward[2] = {pp.x - q.x, pp.y - q.y};
            const float axes[4][2] = {{f.x, f.y}, {-f.x, -f.y}, {side.x, side.y}, {-side.x, -side.y}};
            int best = 0;
            float bestDot = -1e30f;
            for (int i = 0; i < 4; ++i) {
                const float d = axes[i][0] * toward[0] + axes[i][1] * toward[1];
                if (d > bestDot) {
                    bestDot = d;
                    best = i;
                }
            }
            float front[3] = {-axes[best][0], -axes[best][1], 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
            if (front[0] != 0.0f || front[1] != 0.0f)
                SceneNodeHandle(p->Node()).SetWorldPose(nullptr, front, up);
            control_.SetDesiredDirection(front[0], front[1], 0.0f);
            p->TakeHoldOf(t->node);
            return 1;
        }
        case 4:
        case 5: {
            // A ladder end is used only with its partner: "...t" tops pair with "...b" bottoms.
            std::string partner = t->name;
            if (partner.empty()) return 0;
            partner.back() = t->kind == 4 ? 'b' : 't';
            const StageTrigger* other = nullptr;
            for (auto& o : cast_.TriggerObjects()) {
                if (o && strcasecmp(o->name.c_str(), partner.c_str()) == 0) other = o.get();
            }
            if (other == nullptr) {
                plat::DebugPrintf("Warning: ladder \"%s\" has no partner \"%s\"\n",
                                  plat::EscapeLogText(t->name).c_str(), plat::EscapeLogText(partner).c_str());
                return 0;
            }
            p->Motion().GrabLadder(t->kind == 4 ? static_cast<const void*>(t) : other,
                                   t->kind == 4 ? static_cast<const void*>(other) : t,
                                   t->kind == 4 ? t->node : other->node,
                                   t->kind == 4 ? other->node : t->node);
            // On the ladder the player faces along it and stands 5.0 back
            // from its end, its top end 20.0 lower.
            Vec3 q = PositionOf(t->node);
            if (t->kind == 4) q.z -= 20.0f;
            const Vec3 along = FrontOf(t->node);
            float front[3] = {along.x, along.y, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
            const float length = std::sqrt(front[0] * front[0] + front[1] * front[1]);
            const SceneNodeHandle node(p->Node());
            if (length > 1e-6f) {
                front[0] /= length;
                front[1] /= length;
                node.SetWorldPose(nullptr, front, up);
            }
            const float pos[3] = {q.x - front[0] * 5.0f, q.y - front[1] * 5.0f, q.z};
            node.SetWorldPose(pos, nullptr, nullptr);
            control_.SetDesiredDirection(front[0], front[1], 0.0f);
            p->HangOnLadder();
            if (camera_) camera_->ResetBehind();
            return 1;
        }
        default:
            return 0;
    }
}

std::unique_ptr<DroppedItem> Stage::TakeDroppedItem(int i) {
    if (i < 0 || i >= kMaxItems) return nullptr;
    marks_.ForgetDroppedItem(cast_.DroppedItems()[i].get());
    return cast_.TakeDroppedItem(i);
}
