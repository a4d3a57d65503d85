// The character class on a test scene: its actions and their transitions,
// hits and reactions, weapons and the pending equipment change, trigger
// props, the action controllers, and forgetting characters that leave.
#include "characters/actor.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/combo_timer.h"
#include "characters/trigger_prop.h"
#include "scene/character_model.h"
#include "tests/characters/actor_fixture.h"
#include "tests/characters/stats_fixture.h"
#include "tests/scene/scene_fixture.h"

namespace {

// Records what the character asks of the world; a definition is any non-null
// pointer, and its hit rows are the table below.
std::vector<std::string>& ModelLog() {
    static std::vector<std::string> lines;
    return lines;
}

class FakeServices : public ActorServices {
  public:
    const GameDatabase* db = nullptr;
    std::vector<std::pair<int, int>> hitRows{{29, 5}};  // (clip, frame) of every attack clip
    std::vector<std::pair<int, int>> blownRows;
    std::vector<int> effects, stopped, actionEffects, hitEffects;
    std::vector<int> magicEffects;  // code * 10 + part
    std::vector<std::pair<int, int>> equipped;
    int movedToFirst = 0, localDefeats = 0, warps = 0, released = 0;
    std::vector<int> remoteDefeats;
    std::vector<std::pair<int, int>> numbers;
    std::vector<Actor*> finderTargets;
    ComboTimer* combo = nullptr;
    int talkEnded = 1;

    ComboTimer* Combo() override { return combo; }
    const char* TextureFolder() override { return ""; }
    NoActorBalloons balloons;
    ActorBalloons& Balloons() override { return balloons; }

    const GameDatabase* Database() override { return db; }
    CharDefinition* AcquireDefinition(int, const char*, const char*, const HitFrameRecord*) override {
        return Def();
    }
    CharDefinition* AcquireNpcDefinition(int, const char*, const KongFuRecord*, const KongFuRecord*,
                                         const KongFuRecord*) override {
        return Def();
    }
    void ReleaseDefinition(CharDefinition*) override { ++released; }
    int HitRows(const CharDefinition* d, int, ActorHitRow* out) override {
        if (d == nullptr) return 0;
        int n = 0;
        for (auto& r : hitRows) {
            if (n < 2) out[n++] = ActorHitRow{r.first, r.second};
        }
        return n;
    }
    int BlownAwayRows(const CharDefinition* d, ActorHitRow* out) override {
        if (d == nullptr) return 0;
        int n = 0;
        for (auto& r : blownRows) {
            if (n < 2) out[n++] = ActorHitRow{r.first, r.second};
        }
        return n;
    }
    float StartMagicTargetEffect(Actor&, int) override { return 12.0f; }
    void PlayActionEffect(Actor&, int number, float, int) override { actionEffects.push_back(number); }
    void StartEffect(Actor&, int id, int) override { effects.push_back(id); }
    void StopEffect(Actor&, int id) override { stopped.push_back(id); }
    void StartMagicEffect(Actor&, int code, int part, int) override {
        magicEffects.push_back(code * 10 + part);
    }
    void AddHitEffect(Actor&, int clip, float) override { hitEffects.push_back(clip); }
    std::vector<int> magicLaunches;  // the codes cast
    int LaunchMagicProjectile(Actor&, int code, Actor*, float) override {
        magicLaunches.push_back(code);
        return 1;
    }
    void LaunchPartEffects(Actor&, int partKind, const std::vector<Actor*>& targets) override {
        launches.emplace_back(partKind, targets);
    }
    std::vector<std::pair<int, std::vector<Actor*>>> launches;
    void FillTargets(Actor& a) override {
        a.Combat().ClearTargets();
        for (Actor* t : finderTargets) a.Combat().AddTarget(Actor::Target{t, 0});
    }
    void ShowFloatingNumber(Actor&, int kind, int value) override { numbers.emplace_back(kind, value); }
    void EquipItem(int type, int id, int, int) override { equipped.emplace_back(type, id); }
    void MoveWeaponToFirstSlot() override { ++movedToFirst; }
    void OnLocalPlayerDefeated() override { ++localDefeats; }
    void OnRemotePlayerDefeated(int id) override { remoteDefeats.push_back(id); }
    int TalkEnded() override { return talkEnded; }
    void FinishItemWarp() override { ++warps; }
    std::string WeaponSkin(const char* model, int t0, int t1) override {
        // m011 with a sword (type 1) alone: m011w03; with a spear (7) in the second hand: m011w07.
        if (std::string(model) != "m011") return {};
        if (t0 == 1 && t1 == 7) return "m011w07";
        if (t0 == 1) return "m011w03";
        return {};
    }

  private:
    CharDefinition* Def() { return reinterpret_cast<CharDefinition*>(&defSlot_); }
    int defSlot_ = 0;
};

class ActorTest : public SceneFixture {
  protected:
    void SetUp() override { SceneFixture::SetUp(); }
    void TearDown() override {
        actors_.clear();
        SceneFixture::TearDown();
    }
    // A character of `kind` named m011 with the test model, standing at the origin.
    Actor& Make(int kind, const char* name = "m011") {
        actors_.push_back(std::make_unique<Actor>(services_));
        Actor& a = *actors_.back();
        a.Create(graph.Get(), name, name, kind);
        a.UseCharacter(fixture::MakeTestCharacter(scene_.get()));
        // Non-player characters get their data from the game link.
        if (kind == 3) a.ApplyCharacterData();
        FaceAlongY(a.Node());
        return a;
    }
    // Turns a node to face +Y.
    void FaceAlongY(uint32_t n) {
        float front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        Node(n)->SetWorldPose(nullptr, front, up);
    }
    static void Frames(Actor& a, int n, float dt = 1.0f) {
        for (int i = 0; i < n; ++i) a.Update(dt);
    }
    Vec3 Pos(const Actor& a) {
        Vec3 p{};
        Node(a.Node())->GetWorldPose(&p, nullptr, nullptr);
        return p;
    }

    FakeServices services_;
    std::vector<std::unique_ptr<Actor>> actors_;
};

// ---------------------------------------------------------------- the transition table

// One step of a scripted run: start an action, run frames, or change a field.
struct Step {
    enum Op { kSet, kFrames, kHealth, kEmote } op;
    int value = 0;
    float frame = 0.0f;
    ActorAction action = kActIdle;  // kSet
};
struct ActionCase {
    const char* name;
    int kind;
    std::vector<Step> steps;
    int action;     // expected afterwards
    int clip = -1;  // -1: not checked
    int mayMove = -1, controllable = -1, targetable = -1;
};

Step Set(ActorAction a, float f = 0) {
    return {Step::kSet, 0, f, a};
}
// Only a cast makes a value past the table; decoders never hand one on.
constexpr ActorAction kPastTable = static_cast<ActorAction>(kActLast + 1);
Step Go(int n) {
    return {Step::kFrames, n, 0};
}
Step Health(int h) {
    return {Step::kHealth, h, 0};
}

TEST_F(ActorTest, TransitionTable) {
    const std::vector<ActionCase> cases = {
        {"walk", 0, {Set(kActWalk)}, kActWalk, 2, 1},
        {"walk turns into a run on the second frame", 0, {Set(kActWalk), Go(1)}, kActWalk, 2},
        {"... and runs", 0, {Set(kActWalk), Go(2)}, kActRun, 3, 1},
        {"a remote walk does not ramp", 1, {Set(kActWalk), Go(5)}, kActWalk, 2},
        {"take-off ends in a jump", 0, {Set(kActTakeOff), Go(10)}, kActJump, 7},
        {"no take-off during a jump", 0, {Set(kActTakeOff), Go(10), Set(kActTakeOff)}, kActJump, 7},
        {"landing ends standing", 0, {Set(kActLand), Go(10)}, kActIdle},
        {"guard", 0, {Set(kActGuard, 2)}, kActGuard, 25, -1, 0},
        {"guard ends", 0, {Set(kActGuard), Go(10)}, kActIdle, -1, 1, 1, 1},
        {"one-shot 4", 0, {Set(kActOneShot4)}, kActOneShot4, 4, 1, -1, 1},
        {"one-shot 5 ends", 0, {Set(kActOneShot5), Go(10)}, kActIdle},
        {"get-up A", 0, {Set(kActGetUpA)}, kActGetUpA, 38, 0, -1, 1},
        {"get-up B ends", 0, {Set(kActGetUpB), Go(10)}, kActIdle},
        {"revive", 0, {Health(0), Set(kActRevive)}, kActRevive, 33},
        {"knock-down", 0, {Set(kActKnockDown)}, kActKnockDown, 31, 0, 0, 0},
        {"a player's knock-down ends defeated", 0, {Set(kActKnockDown), Go(10)}, kActDefeated},
        {"an NPC's knock-down fades out", 3, {Set(kActKnockDown), Go(10)}, kActFadeOut},
        {"and the fade ends defeated", 3, {Set(kActKnockDown), Go(10), Go(61)}, kActDefeated},
        {"vanish: players at once", 1, {Set(kActVanish)}, kActDefeated, -1, 0, 0, 0},
        {"vanish: NPCs fade", 3, {Set(kActVanish)}, kActFadeOut},
        {"an idle NPC refuses idle", 3, {Set(kActIdle)}, kActIdle},
        {"entries refused once appeared", 0, {Set(kActEnterAppear)}, kActIdle},
        {"an NPC appears by its entry", 3, {Set(kActEnterAppear)}, kActEnterAppear, 8, 1, 0, 0},
        {"... and stands after 60 units", 3, {Set(kActEnterAppear), Go(51)}, kActIdle, -1, 1, 1, 1},
        {"coast refused while idle", 0, {Set(kActCoast)}, kActIdle},
        {"coast of a walking player ends on its first step",
         0,
         {Set(kActWalk), Set(kActCoast), Go(1)},
         kActIdle},
        {"coast of a standing player is idle at once", 0, {Set(kActArmedIdle), Set(kActCoast)}, kActIdle},
        {"an NPC coasts on", 3, {Set(kActArmedWalk), Set(kActCoast), Go(20)}, kActCoast},
        {"rest holds clip 20", 0, {Set(kActRest), Go(20)}, kActRest, 20},
        {"keep clip", 0, {Set(kActKeepClip), Go(3)}, kActKeepClip},
        {"ids past the table are ignored", 0, {Set(kActWalk), Set(kPastTable)}, kActWalk},
        {"launching effects is never stored", 0, {Set(kActLaunchEffects)}, kActIdle},
        {"reactions are not started directly", 0, {Set(kActHit2)}, kActIdle},
        {"attack", 0, {Set(kActAttack1)}, kActAttack1, 22, 0},
        {"an attack ends after its transition frame", 0, {Set(kActAttack2), Go(9)}, kActIdle, -1, 1},
        {"armed walk", 0, {Set(kActArmedWalk)}, kActArmedWalk, 21, 1, 1, 1},
        {"approach", 0, {Set(kActArmedApproach)}, kActArmedApproach, 21},
        {"item warp", 0, {Set(kActItemWarp), Go(40)}, kActItemWarp, -1, 0, 0},
        {"item warp ends", 0, {Set(kActItemWarp), Go(41)}, kActIdle, -1, 1, 1},
        {"climbing up", 1, {Set(kActClimbUp), Go(3)}, kActClimbUp, 17},
        {"climbing off ends for the local player", 0, {Set(kActClimbOff), Go(10)}, kActIdle},
        {"holding", 0, {Set(kActHoldObject)}, kActHoldObject, 11},
        {"stance change", 0, {Set(kActStanceChange)}, kActStanceChange},
        {"a stance taken in a get-up leaves the player free to walk off",
         0,
         {Set(kActGetUpA), Set(kActStanceChange)},
         kActStanceChange,
         -1,
         1},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor& a = Make(c.kind);
        if (c.kind == 3) a.Motion().Appear();  // shown, so that 0 and the entries meet a present NPC
        if (std::string(c.name).find("appears") != std::string::npos ||
            std::string(c.name).find("stands after") != std::string::npos)
            a.Motion().AwaitEntry();
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Step::kSet:
                    a.StartAction(s.action, s.frame);
                    break;
                case Step::kFrames:
                    Frames(a, s.value);
                    break;
                case Step::kHealth:
                    a.Combat().SetHealth(s.value);
                    break;
                default:
                    break;
            }
        }
        EXPECT_EQ(a.Motion().Action(), c.action);
        if (c.clip >= 0) {
            EXPECT_EQ(a.CurrentClip(), c.clip);
        }
        if (c.mayMove >= 0) {
            EXPECT_EQ(a.Motion().MayMove(), c.mayMove);
        }
        if (c.controllable >= 0) {
            EXPECT_EQ(a.Motion().Controllable(), c.controllable);
        }
        if (c.targetable >= 0) {
            EXPECT_EQ(a.Combat().Targetable(), c.targetable);
        }
        actors_.clear();
    }
}

TEST_F(ActorTest, CommonStepsAndEntries) {
    Actor& a = Make(0);
    const uint8_t seq = a.Motion().ActionSeq();
    a.StartAction(kActWalk, 0);
    a.StartAction(kActIdle, 0);
    EXPECT_EQ(static_cast<uint8_t>(a.Motion().ActionSeq() - seq), 2) << "each local action counts";
    a.StartAction(kPastTable, 0);
    EXPECT_EQ(static_cast<uint8_t>(a.Motion().ActionSeq() - seq), 2) << "an ignored id does not";

    // Starting 26..28 alone leaves the stored action; callers store it first.
    a.Motion().SetAction(kActIdle);
    a.StartAction(kActTargetAttack1, 0);
    EXPECT_EQ(a.Motion().Action(), kActIdle);
    EXPECT_EQ(a.CurrentClip(), 22);

    // An NPC starts hidden and unseen; any action but an entry makes it appear.
    Actor& npc = Make(3);
    EXPECT_EQ(npc.Motion().Appeared(), 0);
    EXPECT_EQ(npc.Presentation().Visible(), 0);
    npc.StartAction(kActArmedIdle, 0);
    EXPECT_EQ(npc.Motion().Appeared(), 1);
    EXPECT_EQ(npc.Presentation().Visible(), 1);

    // The drop-in entry: shown, runs its controller, then stands appeared.
    Actor& drop = Make(3);
    drop.StartAction(kActEnterDrop, 0);
    EXPECT_EQ(drop.Motion().Action(), kActEnterDrop);
    EXPECT_EQ(drop.Presentation().Visible(), 1);
    EXPECT_EQ(drop.Motion().Appeared(), 0);
    int frames = 0;
    while (drop.Motion().Action() == kActEnterDrop && frames < 200) {
        drop.Update(1.0f);
        ++frames;
    }
    EXPECT_EQ(drop.Motion().Action(), kActIdle);
    EXPECT_EQ(drop.Motion().Appeared(), 1);
    EXPECT_GT(frames, 15) << "falling 100 units takes a while";
    // A second entry does not run again.
    drop.Motion().AwaitEntry();
    drop.StartAction(kActEnterDrop, 0);
    EXPECT_EQ(drop.Motion().EnterDrop().state, 2) << "the finished drop is not restarted";
    EXPECT_EQ(drop.Motion().Airborne(), 0);
}

TEST_F(ActorTest, EmotesMatchTheirCommandsExactlyAfterUpperCasing) {
    Actor& a = Make(0);
    EXPECT_EQ(a.PlayEmote("/wave"), 1);
    EXPECT_EQ(a.Motion().Action(), kActEmote);
    EXPECT_EQ(a.CurrentClip(), 51);
    Frames(a, 10);
    EXPECT_EQ(a.Motion().Action(), kActIdle);
    const struct {
        const char* line;
        int clip;
    } table[] = {{"/:)", 51}, {"/881", 53}, {"/^^", 58}, {"/:'(", 59}, {"/t", 65}, {"/So", 57}};
    for (const auto& t : table) {
        a.StartAction(kActIdle, 0);
        EXPECT_EQ(a.PlayEmote(t.line), 1) << t.line;
        EXPECT_EQ(a.Motion().EmoteClip(), t.clip) << t.line;
    }
    a.StartAction(kActIdle, 0);
    EXPECT_EQ(a.PlayEmote("/wave "), 0) << "a trailing blank is no command";
    EXPECT_EQ(a.PlayEmote("/dance"), 0);
    EXPECT_EQ(a.Motion().Action(), kActIdle);

    // A prop's emote ends back in the talk.
    auto prop = std::make_unique<TriggerProp>(services_);
    prop->Create(graph.Get(), "p001", "chest", 2);
    prop->UseCharacter(fixture::MakeTestCharacter(scene_.get()));
    services_.talkEnded = 0;
    prop->PlayEmote("/bow");
    Frames(*prop, 10);
    EXPECT_EQ(prop->Motion().Action(), kActTalking);
}

TEST_F(ActorTest, WalkToAndFaceToReachTheirPoints) {
    Actor& a = Make(0);
    const float goal[3] = {0, 20, 0};
    a.Motion().WalkTo(goal);
    a.StartAction(kActWalkTo, 0);
    a.Motion().TakeSpeeds(2.0f, a.Motion().JumpSpeed());
    int frames = 0;
    while (a.Motion().Action() == kActWalkTo && frames < 50) {
        a.Update(1.0f);
        ++frames;
    }
    EXPECT_EQ(a.Motion().Action(), kActIdle);
    EXPECT_NEAR(Pos(a).y, 20.0f, 1e-3f);
    EXPECT_NEAR(frames, 10, 1);

    // A small turn happens at once.
    const float look[3] = {10, 20, 0};
    a.Motion().FaceTo(look);
    a.StartAction(kActFaceTo, 0);
    a.Update(1.0f);
    EXPECT_EQ(a.Motion().Action(), kActIdle);
    Vec3 f{};
    Node(a.Node())->GetWorldPose(nullptr, &f, nullptr);
    EXPECT_NEAR(f.x, 1.0f, 1e-3f);
}

// ---------------------------------------------------------------- hits

TEST_F(ActorTest, HitsPlayWhenDueAndKnockDownAtZeroHealth) {
    Actor& attacker = Make(1, "m012");
    Actor& npc = Make(3, "b007");
    npc.Motion().Appear();
    npc.StartAction(kActArmedIdle, 0);

    PendingHit hit = PendingHit::FromReaction(kActHit1, 1, &attacker, 3.0f, 7, 25, 60, 0);
    npc.QueueHit(hit, nullptr, nullptr);
    npc.QueueHit(hit, nullptr, nullptr);
    EXPECT_EQ(npc.Hits().Size(), 1u) << "a repeated report is ignored";
    EXPECT_EQ(npc.ApplyDueHits(1.0f), 0) << "not due yet";
    EXPECT_EQ(npc.ApplyDueHits(2.5f), 1);
    EXPECT_EQ(npc.Motion().Action(), kActHit1);
    EXPECT_EQ(npc.Combat().HitSource(), &attacker);
    EXPECT_EQ(npc.Combat().Health(), 60);
    EXPECT_EQ(npc.Motion().MayMove(), 0);
    ASSERT_FALSE(services_.numbers.empty());
    EXPECT_EQ(services_.numbers.back(), (std::pair<int, int>{1, 25})) << "the damage floats up";
    EXPECT_EQ(services_.hitEffects.front(), 29);
    Frames(npc, 10);
    EXPECT_EQ(npc.Motion().Action(), kActHit1) << "an NPC waits after the clip";
    Frames(npc, 5);
    EXPECT_EQ(npc.Motion().Action(), kActArmedIdle);

    // A reaction whose clip ends at zero health knocks down, fades and hides.
    npc.QueueHit(PendingHit::FromReaction(kActHit2, 1, &attacker, 0.0f, 8, 60, 0, 0), nullptr, nullptr);
    EXPECT_EQ(npc.ApplyDueHits(1.0f), 1);
    EXPECT_EQ(npc.Motion().Action(), kActHit2);
    Frames(npc, 10);
    EXPECT_EQ(npc.Motion().Action(), kActKnockDown);
    Frames(npc, 10);
    EXPECT_EQ(npc.Motion().Action(), kActFadeOut);
    Frames(npc, 61);
    EXPECT_EQ(npc.Motion().Action(), kActDefeated);
    EXPECT_EQ(npc.Presentation().Visible(), 0);
    EXPECT_EQ(npc.Combat().Targetable(), 0);

    // The local player: a reaction ends standing, the combo reset by the hit.
    Actor& player = Make(0);
    player.QueueHit(PendingHit::FromReaction(kActHit3, 1, &attacker, 0.0f, 9, 10, 80, 0), nullptr, nullptr);
    EXPECT_EQ(player.ApplyDueHits(1.0f), 1);
    EXPECT_EQ(player.Motion().Action(), kActHit3);
    Frames(player, 11);
    EXPECT_EQ(player.Motion().Action(), kActIdle);
    EXPECT_EQ(player.Motion().Controllable(), 1);
}

TEST_F(ActorTest, AMagicStageTurnsTheHitIntoALaterRecord) {
    Actor& attacker = Make(1, "m012");
    attacker.Combat().UseMagicForStage(1, (5 << 8) | 2);
    Actor& player = Make(0);
    player.QueueHit(PendingHit::FromReaction(kActHit2, 1, &attacker, 0.0f, 1, 10, 70, 0), nullptr, nullptr);
    EXPECT_EQ(player.ApplyDueHits(1.0f), 1);
    EXPECT_EQ(player.Motion().Action(), kActArmedWalk) << "waits for the magic";
    ASSERT_EQ(player.Hits().Size(), 2u);
    EXPECT_EQ(player.Hits().At(1).kind, 7u);
    EXPECT_EQ(player.ApplyDueHits(11.0f), 0);
    EXPECT_EQ(player.ApplyDueHits(1.5f), 1);
    EXPECT_EQ(player.Motion().Action(), kActHit1);
    EXPECT_EQ(player.Combat().Health(), 70);

    // An attacker without hit rows for the stage: the hit is ignored.
    services_.hitRows.clear();
    Actor& other = Make(0, "m013");
    other.QueueHit(PendingHit::FromReaction(kActHit1, 1, &attacker, 0.0f, 2, 10, 50, 0), nullptr, nullptr);
    other.ApplyDueHits(1.0f);
    EXPECT_EQ(other.Motion().Action(), kActIdle);
}

TEST_F(ActorTest, BlownAwayFliesSlidesAndGetsUpOrVanishes) {
    Actor& attacker = Make(1, "m012");
    Actor& npc = Make(3, "b007");
    npc.Motion().Appear();
    npc.Combat().HitBy(&attacker);
    npc.StartAction(kActBlownAway, 0);
    EXPECT_EQ(npc.Motion().Action(), kActBlownAway);
    EXPECT_EQ(npc.Motion().BlownAway().state, 2) << "t = 0 flies at once";
    EXPECT_EQ(npc.CurrentClip(), 34);
    EXPECT_EQ(npc.Combat().Targetable(), 0);
    const Vec3 start = Pos(npc);
    int frames = 0;
    // Frames spent in each state; the smoother's attachment is off while the
    // character lies on the ground.
    std::map<int, int> inState;
    while (npc.Motion().Action() == kActBlownAway && frames < 200) {
        const int state = npc.Motion().BlownAway().state;
        ++inState[state];
        if (state == 5) {
            EXPECT_EQ(npc.Motion().Smoother().attachEnabled, 0);
        }
        npc.Motion().SetMayMove(1);
        npc.Update(1.0f);
        EXPECT_EQ(npc.Motion().MayMove(), 0);
        ++frames;
    }
    EXPECT_EQ(npc.Motion().Action(), kActGetUpA);
    EXPECT_NEAR(start.y - Pos(npc).y, 48.0f, 0.5f) << "six frames of sliding back at 8";
    EXPECT_EQ(inState[5], 30) << "the last pose is held for 30 frames";
    EXPECT_EQ(npc.Motion().Smoother().attachEnabled, 1);

    // A wall behind: the slide stops at once and the hit-wall get-up follows.
    Actor& walled = Make(3, "b008");
    walled.Motion().Appear();
    std::vector<float> v;
    std::vector<MeshFace> f;
    Cube(-20, -12, 0, 20, -10, 50, -1, &v, &f);
    const uint32_t wall = scene_->CreateModel(nullptr, -1);
    Node(wall)->AddMeshPart(v.data(), 8, 1, f.data(), static_cast<int>(f.size()), 1, kVertexPlain);
    walled.BlockAgainst(wall, 0, 0);
    walled.Combat().SetHealth(0);
    walled.StartAction(kActBlownAway, 0);
    frames = 0;
    inState.clear();
    while (walled.Motion().Action() == kActBlownAway && frames < 200) {
        ++inState[walled.Motion().BlownAway().state];
        walled.Update(1.0f);
        ++frames;
    }
    EXPECT_GT(Pos(walled).y, -10.0f);
    EXPECT_EQ(walled.Motion().Action(), kActFadeOut) << "no health left: vanish";
    EXPECT_EQ(inState[7], 30) << "the hit-wall pose is held for 30 frames";
    EXPECT_EQ(walled.Motion().Smoother().attachEnabled, 1);

    // Starting 5 frames early first lets the running clip play.
    Actor& late = Make(3, "b009");
    late.Motion().Appear();
    late.StartBlownAway(-5.0f);
    EXPECT_EQ(late.Motion().BlownAway().state, 1);
    EXPECT_FLOAT_EQ(late.Motion().BlownAway().timer, 5.0f);
}

TEST_F(ActorTest, CharactersThatLeaveAreForgottenByEveryone) {
    Actor& player = Make(0);
    auto enemy = std::make_unique<Actor>(services_);
    enemy->Create(graph.Get(), "m020", "m020", 1);
    Actor& watcher = Make(1, "m021");

    services_.finderTargets = {enemy.get()};
    player.StartAttack(kActAttack1);
    EXPECT_EQ(player.Motion().Action(), kActTargetAttack1);
    EXPECT_EQ(player.Combat().HeldTarget(), enemy.get());
    watcher.Combat().AddTarget(Actor::Target{enemy.get(), 0});
    watcher.Combat().HitBy(enemy.get());
    watcher.QueueHit(PendingHit::FromReaction(kActHit1, 1, enemy.get(), 50.0f, 3, 5, 90, 0), nullptr,
                     nullptr);

    enemy.reset();  // the remote player leaves
    EXPECT_EQ(player.Combat().HeldTarget(), nullptr);
    EXPECT_EQ(player.Combat().TargetCount(), 0);
    EXPECT_EQ(player.Motion().Action(), kActAttack1) << "a targeted attack without targets is a plain one";
    EXPECT_EQ(watcher.Combat().TargetCount(), 0);
    EXPECT_EQ(watcher.Combat().HitSource(), nullptr);
    EXPECT_EQ(watcher.Hits().Size(), 0u);
    EXPECT_EQ(watcher.ApplyDueHits(100.0f), 0);

    // Another world's characters are listed by its own services only.
    NoActorServices other;
    {
        Actor stranger(other);
        EXPECT_EQ(other.LiveActors(), std::vector<Actor*>{&stranger});
        EXPECT_EQ(std::count(services_.LiveActors().begin(), services_.LiveActors().end(), &stranger), 0);
    }
    EXPECT_TRUE(other.LiveActors().empty());
}

// The reach, the plate and the motion smoothing are the character's own
// parts: they follow its carrier, its health and its network samples.
TEST_F(ActorTest, MemberPartsFollowTheCharacter) {
    Actor& monster = Make(3, "b007");
    const float at[3] = {40, 0, 0};
    Node(monster.Node())->SetWorldPose(at, nullptr, nullptr);
    monster.Update(1.0f);
    EXPECT_EQ(monster.Sector().Owner(), &monster.CollisionParts());
    EXPECT_NEAR(monster.Sector().CentrePoint().x, 40.0f, 1e-4f) << "the reach stands on the body";
    EXPECT_GT(monster.Sector().BodyHeight(), 0.0f);
    const PlateOwner* plateOwner = monster.Presentation().Plate().Owner();
    ASSERT_NE(plateOwner, nullptr);
    Vec3 anchor{};
    ASSERT_TRUE(plateOwner->anchor(&anchor));
    EXPECT_NEAR(anchor.z, monster.Sector().BodyHeight(), 1e-3f) << "the plate floats over the body";
    EXPECT_EQ(plateOwner->characterNumber(), 7);
    monster.ShowReportedHealth(51);
    EXPECT_FLOAT_EQ(monster.Presentation().Plate().TargetValue(), 51.0f);

    // A far stop sample snaps the remote character there, facing its direction.
    Actor& remote = Make(1);
    remote.AttachSmoother();
    const float far[3] = {500, 0, 0}, east[3] = {1, 0, 0};
    remote.PushNetPosition(kActIdle, far, east, 3.0f);
    remote.UpdateRemoteMotion(1.0f);
    EXPECT_NEAR(Pos(remote).x, 500.0f, 1e-3f);
    EXPECT_EQ(remote.Motion().Smoother().stopMode, 1);
    EXPECT_NEAR(remote.Motion().Smoother().heading, 0.0f, 1e-4f);
}

TEST_F(ActorTest, TargetedAttacksFaceTheirTarget) {
    Actor& player = Make(0);
    Actor& target = Make(3, "b007");
    target.Motion().Appear();
    const float at[3] = {40, 0, 0};
    Node(target.Node())->SetWorldPose(at, nullptr, nullptr);
    target.Update(1.0f);  // its reach follows it
    services_.finderTargets = {&target};
    player.StartAttack(kActAttack1);
    EXPECT_EQ(player.Motion().Action(), kActTargetAttack1);
    EXPECT_EQ(player.Motion().LockFacing(), 1);
    EXPECT_NE(target.Presentation().Plate().State(), BarPlate::kHidden);
    Frames(player, 5);
    Vec3 f{};
    Node(player.Node())->GetWorldPose(nullptr, &f, nullptr);
    EXPECT_GT(f.x, 0.3f) << "turning toward the target";
    EXPECT_GT(f.y, 0.3f) << "but not yet all the way";

    // Two targets: nobody is locked.
    Actor& second = Make(3, "b008");
    services_.finderTargets = {&target, &second};
    player.StartAction(kActIdle, 0);
    player.StartAttack(kActAttack2);
    EXPECT_EQ(player.Motion().Action(), kActTargetAttack2);
    EXPECT_EQ(player.Combat().HeldTarget(), nullptr);
    EXPECT_EQ(player.Motion().LockFacing(), 0);

    // Carrying (no melee) refuses an attack without projectiles.
    player.StartAction(kActIdle, 0);
    player.Combat().HoldOffMelee();
    player.StartAttack(kActAttack1);
    EXPECT_EQ(player.Motion().Action(), kActIdle);
}

// The chain as a player plays it: one press for the first swing, then one
// press in each stage's window (a frame at a time, as the local control feeds
// the timer). A locked target carries the chain through the second and third
// attack; with nothing in reach each press repeats the first.
TEST_F(ActorTest, PressesInTheWindowsChainTheThreeAttacksOnALockedTarget) {
    ComboTimer combo;
    services_.combo = &combo;
    Actor& player = Make(0);
    // Chain and charge, as a class-1 character, on the test clips.
    combo.Configure(1, 1, 22);
    combo.LayOut(fixture::kClipFrames, fixture::kClipFrames, fixture::kClipFrames, HitFrameRecord());
    Actor& target = Make(3, "b007");
    target.Motion().Appear();
    const float at[3] = {0, 30, 0};
    Node(target.Node())->SetWorldPose(at, nullptr, nullptr);
    target.Update(1.0f);

    auto play = [&](std::vector<Actor*> inReach) {
        services_.finderTargets = std::move(inReach);
        combo.Reset();
        player.StartAction(kActIdle, 0);
        std::vector<int> started;
        int pressFrames = 0;
        bool wasDown = false;
        for (int frame = 0; frame < 120 && started.size() < 3; ++frame) {
            // Press for three frames on the first frame (the chain starts as
            // the key is let go), then two frames into each window.
            const int stage = combo.CurrentStage();
            const bool inWindow =
                stage >= 0 && combo.Clock() >= static_cast<float>(combo.StageAt(stage).windowStart + 2);
            if (pressFrames == 0 && !wasDown && (frame == 0 || inWindow)) pressFrames = 3;
            const bool down = pressFrames > 0;
            const int got = combo.Update(down ? 1 : 0);
            if (pressFrames > 0) --pressFrames;
            wasDown = down;
            if (got >= 0 && got <= 2) {
                player.StartAttack(AttackAction(got));
                started.push_back(player.Motion().Action());
            }
            combo.Advance(1.0f);
            player.Update(1.0f);
        }
        return started;
    };
    EXPECT_EQ(play({&target}), (std::vector<int>{26, 27, 28}));
    EXPECT_EQ(player.Combat().HeldTarget(), &target);
    EXPECT_EQ(play({}), (std::vector<int>{23, 23, 23})) << "no target, no chain: the first attack again";
}

// ---------------------------------------------------------------- weapons

TEST_F(ActorTest, EquippingSwitchesSkinsAndTheLastWeaponComesBackNextFrame) {
    std::unique_ptr<GameDatabase> db = fixture::Load();
    services_.db = db.get();
    Actor& a = Make(0);
    ActorStats stats;
    stats.Init("m011");
    stats.Set(stats_id::kKind, 1);
    a.SetStats(&stats);

    a.EquipModel(0, 1, 5);  // the sword
    EXPECT_EQ(a.Equipment().WeaponCount(), 1);
    EXPECT_EQ(a.Equipment().WeaponNumber(), 3);
    EXPECT_EQ(a.Equipment().LastSkin(), "m011w03.lss");
    EXPECT_EQ(a.Motion().Action(), kActIdle);
    a.EquipModel(1, 7, 3);  // a spear in the second hand
    EXPECT_EQ(a.Equipment().WeaponCount(), 2);
    EXPECT_EQ(a.Equipment().WeaponNumber(), 7);
    EXPECT_EQ(a.Equipment().LastSkin(), "m011w07.lss");

    // Taking off the first of two moves the second onto the first slot next frame.
    a.UnequipSlot(0);
    EXPECT_EQ(a.Equipment().PendingEquip(), 1);
    EXPECT_EQ(a.Equipment().PendingEquipMode(), 1);
    EXPECT_EQ(services_.movedToFirst, 0);
    a.Update(1.0f);
    EXPECT_EQ(services_.movedToFirst, 1);
    EXPECT_EQ(a.Equipment().PendingEquip(), 0);
    EXPECT_EQ(a.Equipment().WeaponCount(), 0);

    // Taking off the second equips the first again in slot 0 next frame.
    a.EquipModel(0, 1, 5);
    a.EquipModel(1, 7, 3);
    a.UnequipSlot(1);
    EXPECT_EQ(a.Equipment().PendingEquipMode(), 0);
    a.Update(1.0f);
    ASSERT_EQ(services_.equipped.size(), 1u);
    EXPECT_EQ(services_.equipped[0], (std::pair<int, int>{1, 5}));

    // The last weapon off: the unarmed skin and weapon number 1.
    a.EquipModel(0, 1, 5);
    a.UnequipAll();
    EXPECT_EQ(a.Equipment().WeaponCount(), 0);
    EXPECT_EQ(a.Equipment().WeaponNumber(), 1);
    EXPECT_EQ(a.Equipment().LastSkin(), "m011w01.lss");
    EXPECT_EQ(a.Combat().AttackFlag(0), 1u);
    EXPECT_FLOAT_EQ(a.Sector().Reach().range, 25.0f);

    // Another character kind keeps no pending change.
    stats.Set(stats_id::kKind, 2);
    a.EquipModel(0, 1, 5);
    a.EquipModel(1, 7, 3);
    a.UnequipSlot(0);
    EXPECT_EQ(a.Equipment().PendingEquip(), 0);

    // An item the database lacks changes nothing.
    a.EquipModel(0, 99, 99);
    EXPECT_EQ(a.Equipment().WeaponId(0), 0);
    a.SetStats(nullptr);
}

TEST_F(ActorTest, PeerModelNamesAreCheckedBeforeUse) {
    EXPECT_TRUE(IsValidModelName("m011"));
    EXPECT_TRUE(IsValidModelName("f203.cha"));
    EXPECT_FALSE(IsValidModelName("m01"));
    EXPECT_FALSE(IsValidModelName(""));
    EXPECT_FALSE(IsValidModelName("m0111"));
    EXPECT_FALSE(IsValidModelName("../a"));
    EXPECT_FALSE(IsValidModelName(nullptr));

    // A profile with a broken name falls back to the actor's own name.
    ActorStats stats;
    stats.Init("x");
    Actor& a = Make(1, "m012");
    a.SetStats(&stats);
    a.Identity().SetCharNumber(-1);
    a.ApplyCharacterData();
    EXPECT_EQ(a.Identity().CharNumber(), 12);

    // The peer's name reaches the log escaped, and asked on every weapon
    // change, a few times only.
    stats.SetFilename("m\x1b[2J01");
    std::vector<std::string>& lines = ModelLog();
    lines.clear();
    plat::ManualClock clock;  // a fresh window, whatever was logged before
    clock.AdvanceSeconds(100000.0);
    plat::SetClockSource(&clock);
    plat::SetDebugOutputSink([](const char* text) { ModelLog().emplace_back(text); });
    for (int i = 0; i < 200; ++i) a.ApplyCharacterData();
    plat::SetDebugOutputSink(nullptr);
    plat::SetClockSource(nullptr);
    int warnings = 0;
    for (const std::string& line : lines) {
        if (line.find("model name") == std::string::npos) continue;
        ++warnings;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_NE(line.find("m\\x1B[2J01"), std::string::npos) << line;
    }
    EXPECT_GT(warnings, 0);
    EXPECT_LE(warnings, 6);
    a.SetStats(nullptr);
}

// ---------------------------------------------------------------- controllers

TEST_F(ActorTest, EntryRisePeaksAndLands) {
    Actor& a = Make(3, "b007");
    EnterRiseControl rise;
    rise.Start(&a.Motion().Body());
    float peak = -1000.0f;
    int frames = 0;
    while (!rise.Update(1.0f) && frames < 200) {
        peak = std::max(peak, rise.height);
        ++frames;
    }
    EXPECT_NEAR(peak + 60.0f, 98.8f, 1.0f) << "about 38.8 above the ground line from -60";
    EXPECT_LT(rise.height, 1.0f);
    EXPECT_EQ(a.Motion().Airborne(), 0);

    // It lands on the first frame whose height falls below the frame time:
    // with frames of 2.5 that is at 0.96, above the ground line.
    Actor& b = Make(3, "b008");
    EnterRiseControl riseB;
    riseB.Start(&b.Motion().Body());
    float before = 0.0f;
    for (int i = 0; i < 100 && riseB.state != 2; ++i) {
        before = riseB.height;
        riseB.Update(2.5f);
    }
    ASSERT_EQ(riseB.state, 2);
    EXPECT_GE(before, 2.5f);
    EXPECT_NEAR(riseB.height, 0.96f, 0.01f);

    // The drop falls from 100 with no start speed: after n frames it is
    // 100 - 0.245 n^2 high, first below 1 at n = 21.
    Actor& c = Make(3, "b009");
    EnterDropControl drop;
    drop.Start(&c.Motion().Body());
    int fell = 0;
    while (drop.state != 2 && fell < 100) {
        drop.Update(1.0f);
        ++fell;
    }
    EXPECT_EQ(fell, 21);
    EXPECT_NEAR(drop.height, 100.0f - 0.245f * 21 * 21, 0.01f);
    EXPECT_EQ(c.Motion().Airborne(), 0);
}

TEST_F(ActorTest, StanceAndMagicControllers) {
    Actor& a = Make(0);
    a.ChangeStance(2);
    EXPECT_EQ(a.Motion().Action(), kActStanceChange);
    EXPECT_EQ(a.Motion().Stance().state, 4);
    EXPECT_NE(std::find(services_.effects.begin(), services_.effects.end(), 24), services_.effects.end());
    a.ChangeStance(7);
    EXPECT_EQ(a.Motion().Stance().state, 1);

    // A stage with a magic record starts the magic attack, and the magic
    // attack is always the third: clip 24, effect part 2 of the third
    // record, the third record's magic cast.
    a.Combat().UseMagicForStage(0, (3 << 8) | 1);
    a.Combat().UseMagicForStage(1, (4 << 8) | 2);
    a.Combat().UseMagicForStage(2, (5 << 8) | 3);
    const int third = a.Combat().MagicRecord(2);
    for (ActorAction attack : {kActAttack1, kActAttack2}) {
        SCOPED_TRACE(static_cast<int>(attack));
        a.StartAction(kActIdle, 0);
        services_.magicEffects.clear();
        services_.magicLaunches.clear();
        a.StartAction(attack, 0);
        EXPECT_TRUE(a.Motion().MagicAttack().Active());
        EXPECT_EQ(a.Motion().MagicAttack().record, 2);
        EXPECT_EQ(a.CurrentClip(), 24);
        EXPECT_EQ(services_.magicEffects, std::vector<int>{third * 10 + 2});
        EXPECT_EQ(services_.magicLaunches, std::vector<int>{third});
        Frames(a, 10);
        EXPECT_FALSE(a.Motion().MagicAttack().Active());
        EXPECT_EQ(a.Motion().Action(), kActIdle);
    }
}

// A remote character reacting to a hit plays its clip with the model's root
// detached while the line mode keeps the carrier on the attacker's line; the
// root goes along, so the character is drawn where the carrier is, not left
// where the reaction began until the clip ends.
TEST_F(ActorTest, TheLineModeCarriesTheDetachedRootAlong) {
    Actor& victim = Make(1);
    victim.AttachSmoother();
    const uint32_t attacker = graph.CreateGroupNode(0);
    float at[3] = {0, 50, 0}, front[3] = {0, -1, 0}, up[3] = {0, 0, 1};
    SceneNodeHandle(attacker).SetWorldPose(at, front, up);
    const float origin[3] = {0, 0, 0};
    victim.Motion().SmoothAttachTo(attacker, origin, 1);
    victim.DetachRoot();
    // The reaction pushes the carrier back along the line.
    float back[3] = {0, -20, 0};
    SceneNodeHandle(victim.Node()).SetWorldPose(back, nullptr, nullptr);
    victim.Motion().FollowSmoothAttachment();
    ASSERT_NE(victim.Model(), nullptr);
    ASSERT_NE(victim.Model()->Root()->Parent(), Node(victim.Node())) << "the root runs detached";
    Vec3 root{};
    victim.Model()->Root()->GetWorldPose(&root, nullptr, nullptr);
    EXPECT_NEAR(root.x, 0.0f, 1e-3f);
    EXPECT_NEAR(root.y, -20.0f, 1e-3f) << "the drawn body follows the carrier";
    Vec3 facing{};
    victim.Model()->Root()->GetWorldPose(nullptr, &facing, nullptr);
    EXPECT_NEAR(facing.y, 1.0f, 1e-3f) << "facing the attacker";
}

// The launch waits for the clip's end, then hands the part kind and the
// targets still in the game to the effects, once.
TEST_F(ActorTest, PartEffectsLaunchAtTheClipEndOnTheTargetsStillThere) {
    Actor& caster = Make(0);
    Actor& first = Make(1, "m012");
    auto leaving = std::make_unique<Actor>(services_);
    leaving->Create(graph.Get(), "m020", "m020", 1);
    caster.LaunchPartEffects(8, {&first, leaving.get()});
    leaving.reset();
    caster.Update(1.0f);
    EXPECT_TRUE(services_.launches.empty()) << "not before the clip ends";
    Frames(caster, 40);
    ASSERT_EQ(services_.launches.size(), 1u);
    EXPECT_EQ(services_.launches[0].first, 8);
    EXPECT_EQ(services_.launches[0].second, std::vector<Actor*>{&first});
    EXPECT_EQ(caster.Motion().EffectLaunch().casterPartKind, 8);
    EXPECT_EQ(caster.Motion().Action(), kActIdle);
}

TEST_F(ActorTest, CoastOfOthersNeverEnds) {
    Actor& remote = Make(1, "m012");
    CoastControl remoteCoast;
    remoteCoast.Start(&remote.Motion().Body(), 0, remote.Identity().Kind() == 0);
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(remoteCoast.Update(1.0f, remote.Motion().WalkSpeed()));

    // The local player's coast from frame 0 is one step of -walkSpeed along
    // its front, and ends on that first update.
    Actor& local = Make(0);
    local.Motion().TakeSpeeds(4.0f, local.Motion().JumpSpeed());
    const Vec3 before = Pos(local);
    CoastControl localCoast;
    localCoast.Start(&local.Motion().Body(), 0, local.Identity().Kind() == 0);
    EXPECT_TRUE(localCoast.Update(1.0f, local.Motion().WalkSpeed()));
    EXPECT_NEAR(Pos(local).y - before.y, -4.0f, 0.01f);
}

TEST_F(ActorTest, ARunSpeedGivenMidRunTakesHoldAtOnce) {
    Actor& a = Make(0);
    a.StartAction(kActIdle, 0);
    const float idleMove = a.Motion().MoveSpeed();
    a.Motion().RunAt(3.3f);
    EXPECT_FLOAT_EQ(a.Motion().RunSpeed(), 3.3f);
    EXPECT_FLOAT_EQ(a.Motion().MoveSpeed(), idleMove) << "standing, only the pace of later runs changes";
    a.StartAction(kActRun, 0);
    a.Motion().RunAt(5.0f);
    EXPECT_FLOAT_EQ(a.Motion().MoveSpeed(), 5.0f) << "a run under way goes at the new pace";
}

TEST_F(ActorTest, ScriptedHealthChangesStopAtTheEndsOfTheRange) {
    struct Row {
        int32_t before;
        int op;
        int32_t value;
        int32_t after;
    };
    const Row rows[] = {
        {100, 0, 7, 7},
        {100, 1, 20, 120},
        {100, 2, 130, -30},
        {INT32_MAX - 5, 1, 10, INT32_MAX},
        {INT32_MIN + 5, 2, 10, INT32_MIN},
        {-10, 2, INT32_MAX, INT32_MIN},
        {100, 3, 50, 100},  // no such op
    };
    Actor& a = Make(2);
    for (const Row& r : rows) {
        a.Combat().SetHealth(r.before);
        a.Combat().ChangeHealth(r.op, r.value);
        EXPECT_EQ(a.Combat().Health(), r.after) << r.before << " op " << r.op << " " << r.value;
    }
}

// ---------------------------------------------------------------- trigger props

TEST_F(ActorTest, PropsRunTheirCommandQueueInMoveModeOne) {
    auto prop = std::make_unique<TriggerProp>(services_);
    prop->Create(graph.Get(), "p001", "cart", 2);
    FaceAlongY(prop->Node());
    EXPECT_EQ(prop->PlayerSide().MoveMode(), 1);
    EXPECT_EQ(prop->propValue, 100);
    prop->ChangeValue(1, 20);
    prop->ChangeValue(2, 5);
    EXPECT_EQ(prop->propValue, 115);
    prop->ChangeValue(0, 3);
    EXPECT_EQ(prop->propValue, 3);

    prop->Update(1.0f);  // an empty queue does nothing
    prop->Motion().RunAt(10.0f);
    prop->commands.Add(PropCommand{2, -1.0f, 0.0f, 500.0f, 0});
    prop->commands.Add(PropCommand{1, 3.0f, 0, 0, 4});
    for (int i = 0; i < 60 && prop->commands.current == 0; ++i) prop->Update(1.0f);
    EXPECT_EQ(prop->commands.current, 1u) << "within 100 of the point";
    EXPECT_GT(Pos(*prop).y, 399.0f);
    prop->PlayerSide().SetMoveMode(2);
    prop->Update(1.0f);
    prop->Update(1.0f);
    prop->Update(1.0f);
    prop->Update(1.0f);
    EXPECT_EQ(prop->commands.current, 1u) << "paused while held or talked to";
    prop->PlayerSide().SetMoveMode(1);
    for (int i = 0; i < 4; ++i) prop->Update(1.0f);
    EXPECT_EQ(prop->commands.current, 0u) << "after the last command the queue starts again";
}

}  // namespace
