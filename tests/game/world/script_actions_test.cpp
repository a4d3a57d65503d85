// Script keywords on a world with a recording game link: what each family
// sends, in order, and what it changes on this client; out-of-range numbers
// are refused before anything is sent or touched, and the waits on a dead
// link end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/stage/stage_effects.h"
#include "game/world/world_script_actions.h"
#include "game/world/world_stage_services.h"
#include "tests/game/world/script_world_fixture.h"

namespace {

class ScriptActions : public ScriptWorldFixture {};

constexpr int C = kScriptCondition, A = kScriptAssignment, X = kScriptAction;

bool Near(const Vec3& p, float x, float y) {
    return std::fabs(p.x - x) < 1.0f && std::fabs(p.y - y) < 1.0f;
}

TEST_F(ScriptActions, EachFamilySendsFirstAndChangesTheLocalWorld) {
    stats.ChangeAttr(stats_id::kHealth, 0, 80);
    world->CurrentStage()->Cast().PartyRecords()[0]->ChangeAttr(stats_id::kHealth, 0, 40);
    world->CurrentStage()->Cast().PartyRecords()[1]->ChangeAttr(stats_id::kHealth, 0, 120);
    struct Row {
        int mode;
        const char* command;
        int32_t value;
        int32_t result;    // a condition's answer
        const char* sent;  // the link's lines, "; " between
        std::function<bool()> local;
    };
    const std::vector<Row> rows = {
        // attributes: local reads, min/max over the scope, scope sent with the change
        {C, "ATTR_311", 0, 80, "", nullptr},
        {C, "ALLATTR_311", 0, 40, "", nullptr},
        {C, "ANYATTR_311", 1, 120, "", nullptr},
        {C, "TEAMATTR_311", 1, 80, "", nullptr},
        {A, "+ATTR_311", 5, 0, "setattr 0 311 1 5", [&] { return stats.GetAttr(311) == 85; }},
        {A, "TEAMATTR_311", 90, 0, "setattr 4 311 0 90", [&] { return stats.GetAttr(311) == 90; }},
        {A, "ATTR_125", 9, 0, "", [&] { return stats.Word(125) == 0; }},  // a text word: refused
        // items
        {A, "+ITEM_3_15", 2, 0, "setitem 0 3 15 1 2", [&] { return stats.CountItem(3, 15) == 2; }},
        {C, "ITEM_3_15", 0, 2, "", nullptr},
        {C, "ALLITEM_3_15", 0, 0, "", nullptr},
        {C, "ANYITEM_3_15", 0, 1, "", nullptr},
        {A, "ITEM_40_1", 1, 0, "", [&] { return stats.CountItem(40, 1) == 0; }},
        // flags: the sign is ignored
        {A, "+FLAG_0_1_2", 5, 0, "setflag 0 0 1 2 5", [&] { return stats.GetTableEntry(0, 1, 2) == 5; }},
        {C, "ANYFLAG_0_1_2", 5, 1, "", nullptr},
        {C, "ALLFLAG_0_1_2", 5, 0, "", nullptr},
        {A, "FLAG_3_0_0", 1, 0, "", nullptr},
        // money
        {A, "MONEY", 100, 0, "setmoney 0 0 100", [&] { return stats.GetMoney() == 100; }},
        {A, "-ALLMONEY", 30, 0, "setmoney 2 2 30", [&] { return stats.GetMoney() == 70; }},
        {C, "MONEY", 0, 70, "", nullptr},
        // server-side state
        {A, "MONSTER_WOLF", 2, 0, "setmonster WOLF 2", nullptr},
        {C, "MONSTER_WOLF", 0, 2, "querymonster WOLF", nullptr},
        {A, "GLOBAL_5", 9, 0, "setglobal 5 9", nullptr},
        {C, "GLOBAL_5", 0, 9, "", nullptr},
        {A, "GLOBAL_64", 9, 0, "", nullptr},
        {A, "ITEMGROUP_5", 1, 0, "setitemgroup 5 1", nullptr},
        {C, "ITEMGROUP_5", 0, 1, "queryitemgroup 5", nullptr},
        // NPCs: local only
        {A, "NPCSTATE_GUARD", 2, 0, "", [&] { return GuardProp()->PlayerSide().MoveMode() == 2; }},
        {C, "NPCSTATE_GUARD", 0, 2, "", nullptr},
        {C, "NPCSTATE_NOBODY", 0, 0, "", nullptr},
        {A, "-NPCHP_GUARD", 30, 0, "", [&] { return GuardProp()->Combat().Health() == 70; }},
        // race variables feed the points
        {A, "+RACEVAR_8", 3, 0, "setracevar 3", [&] { return stats.Word(stats_id::kPoints) == 3; }},
        {C, "RACEVAR_8", 0, 3, "", nullptr},
        {A, "RACEVAR_16", 3, 0, "", nullptr},
        {A, "RACEVAR_-1", 3, 0, "", nullptr},
        // markers: the block is sent first with the current region's number
        {A, "BLOCK_GATE", 1, 0, "setblock GATE 1 10",
         [&] { return world->CurrentStage()->Cast().TriggerObjects()[0]->blocks == 1; }},
        {C, "BLOCK_GATE", 0, 1, "", nullptr},
        {A, "ENABLE_FAR", 0, 0, "",
         [&] { return world->CurrentStage()->Regions().Slots()[1]->triggerObjects[0]->enabled == 0; }},
        {C, "ENABLE_FAR", 0, 0, "", nullptr},
        {C, "ENABLE_GATE", 0, 1, "", nullptr},
        {C, "SCENEID", 0, 10, "", nullptr},
        // NPC actions
        {X, "HIDENPC_GUARD", 0, 0, "shownpc GUARD 0 10",
         [&] { return GuardProp()->Presentation().Visible() == 0; }},
        {X, "SHOWNPC_GUARD", 0, 0, "shownpc GUARD 1 10",
         [&] { return GuardProp()->Presentation().Visible() == 1; }},
        {X, "SHOWNPCWEAPON_GUARD", 0, 0, "shownpcweapon GUARD 1 10", nullptr},
        {X, "SETNPCPOSITION_GUARD_GATE", 0, 0, "setnpcposition GUARD_GATE",
         [&] { return Near(Pos(GuardProp()->Node()), 100, 200); }},
        {X, "NPCRUNTO_GUARD_FAR", 0, 0, "", [&] { return GuardProp()->Motion().Action() == kActRunTo; }},
        {X, "NPCACT_GUARD", 4, 0, "",
         [&] {
             return GuardProp()->Motion().Action() == kActEmote && GuardProp()->Motion().EmoteClip() == 4;
         }},
        // player actions
        {X, "PLAYERWALKTO_FAR", 0, 0, "",
         [&] {
             return Player()->Motion().Action() == kActWalkTo &&
                    Player()->Motion().WalkToPoint()[1] == 900.0f;
         }},
        {X, "PLAYERACT_3", 0, 0, "", [&] { return Player()->Motion().EmoteClip() == 3; }},
        {X, "SETPLAYERPOSITION_GATE", 0, 0, "", [&] { return Near(Pos(Player()->Node()), 100, 200); }},
        {X, "TELEALLPLAYER_FAR", 0, 0, "teleportall FAR -500 900 0",
         [&] { return Near(Pos(world->CurrentStage()->Cast().RemotePlayers()[1]->Node()), -500, 900); }},
        {X, "TELEALLPLAYER_NOWHERE", 0, 0, "", nullptr},
        {X, "TELETEAMPLAYER_GATE", 0, 0, "teleportteam GATE 100 200 0 1",
         [&] {
             return Near(Pos(world->CurrentStage()->Cast().RemotePlayers()[0]->Node()), 100, 200) &&
                    Near(Pos(world->CurrentStage()->Cast().RemotePlayers()[1]->Node()), -500, 900);
         }},
        // region objects and traps: the object's own region number is sent
        {X, "HIDEOBJECT_RG0A_DOOR", 0, 0, "showobject RG0A_DOOR 0 10", [&] { return door->fade == 2; }},
        {X, "SHOWOBJECT_XX0B_DOOR", 0, 0, "showobject XX0B_DOOR 1 11", [&] { return door->fade == 2; }},
        {X, "TRAP_SPIKES", 0, 0, "trap SPIKES 10", [&] { return trap->playing == 1 && trap->looping == 0; }},
        {X, "OBJECTPOSE_RG0A_SPIKES_2_0", 1, 0, "objectpose RG0A_SPIKES_2_0 1 10",
         [&] { return trap->looping == 1; }},
        {X, "OBJECTPOSE_RG0A_DOOR_2_0", 1, 0, "objectpose RG0A_DOOR_2_0 1 10",
         [&] { return door->playing == 0; }},  // not a character: not posed
        // timers, timed items, the level's step
        {X, "SETTIMER_3_60_GoalReached", 0, 0, "settimer 3 60 GoalReached 0",
         [&] { return world->Timers().Timer(3)->label == std::string("GoalReached"); }},
        {X, "SETTIMER_4_60_Quiet", 1, 0, "", nullptr},
        {X, "TIME_5_item_3_15_GATE_WEST", 0, 0, "timeitem 5 3 15 GATE_WEST 1", nullptr},
        {X, "AUTO_50", 0, 0, "setauto 50", [&] { return world->State() == kStatePlay; }},
    };
    for (const Row& row : rows) {
        link.sent.clear();
        EXPECT_EQ(Run(row.mode, row.command, row.value), row.result) << row.command;
        EXPECT_EQ(Sent(), row.sent) << row.command;
        if (row.local) {
            EXPECT_TRUE(row.local()) << row.command;
        }
    }
}

TEST_F(ScriptActions, SetPlayerPositionLetsGoOnlyOfAHeldProp) {
    // The stage asks the server for the guard prop (slot 0), as the action key does.
    WorldStageServices stage(*world);
    auto takeGuard = [&] {
        link.objects[0] = 1;
        EXPECT_EQ(stage.QueryStageObject(0), 1);
        link.sent.clear();
    };
    Run(X, "SETPLAYERPOSITION_GATE");
    EXPECT_EQ(Sent(), "") << "nothing held, nothing released";
    link.objects[0] = 0;
    stage.QueryStageObject(0);
    link.sent.clear();
    Run(X, "SETPLAYERPOSITION_GATE");
    EXPECT_EQ(Sent(), "") << "a refused prop is not held";
    takeGuard();
    Run(X, "SETPLAYERPOSITION_NOWHERE");
    EXPECT_EQ(Sent(), "release 0") << "an unknown marker still lets go";
    EXPECT_EQ(world->LocalSide().heldProp, -1);
    takeGuard();
    Run(X, "HIDENPC_GUARD");
    EXPECT_EQ(Sent(), "shownpc GUARD 0 10; release 0") << "the held guard is let go of before it hides";
}

TEST_F(ScriptActions, ADeadLinkEndsTheWaitsAndChangesNothing) {
    link.linkLost = 1;
    link.monsters["WOLF"] = 2;
    EXPECT_EQ(Run(C, "MONSTER_WOLF"), 0);
    EXPECT_EQ(Run(C, "ITEMGROUP_5"), 0);
    Region* before = world->CurrentStage()->Regions().Current();
    Run(X, "CHANGESCENE_RG0B");
    EXPECT_EQ(world->CurrentStage()->Regions().Current(), before) << "the server never confirmed the switch";
    EXPECT_EQ(link.syncs, 1);
}

TEST_F(ScriptActions, WithoutAStageConditionsYieldTheirDefaultsAndNothingIsSent) {
    world->CurrentStage()->Exit();
    world->SetStage(nullptr);
    EXPECT_EQ(Run(C, "ATTR_311"), -1);
    EXPECT_EQ(Run(C, "MONEY"), -1);
    EXPECT_EQ(Run(C, "NPCSTATE_GUARD"), 0);
    EXPECT_EQ(Run(C, "SCENEID"), 0);
    Run(A, "ATTR_311", 5);
    Run(X, "SHOWNPC_GUARD");
    Run(X, "AUTO_1");
    EXPECT_EQ(Sent(), "");
}

TEST_F(ScriptActions, RaceVariablesNeedAGameMode) {
    world->SetGameMode(nullptr);
    Run(A, "RACEVAR_8", 4);
    EXPECT_EQ(Run(C, "RACEVAR_8"), 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(ScriptActions, TimedItemRequestsCutThePlaceAndRefuseMissingNumbers) {
    RequestTimedItem(&link, "0_item_26_500_A_VERY_LONG_PLACE_NAME_THAT_GOES_ON_AND_ON");
    RequestTimedItem(&link, "0_item_x_1_GATE");
    RequestTimedItem(&link, "0_item_3");
    RequestTimedItem(&link, nullptr);
    // Money carries its number as the amount.
    EXPECT_EQ(Sent(), "timeitem 0 26 500 A_VERY_LONG_PLACE_NAME_THAT_GOE 500");
}

}  // namespace

namespace {

// INTGR and the world's marker query ask the player's collision parts each
// time, whatever the marker is: a switched-off volume, a ladder end or a
// blocking object, in this region.
TEST_F(ScriptActions, TheMarkerTouchTestAsksTheCollisionParts) {
    Stage& s = *world->CurrentStage();
    const Vec3 p = Pos(Player()->Node());
    struct Case {
        int kind, enabled, blocks;
    } cases[] = {{0, 0, 0}, {4, 1, 0}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        s.Cast().SetTriggerObject(1, std::make_unique<StageTrigger>());
        StageTrigger* slot = s.Cast().TriggerObjects()[1].get();
        slot->kind = c.kind;
        slot->enabled = c.enabled;
        slot->blocks = c.blocks;
        slot->name = "Spot";
        slot->node = Box(-20, -20, 0, 20, 20, 60);
        if (c.blocks) Player()->BlockAgainst(slot->node, 0, 0);
        Node(slot->node)->Translate(p.x, p.y, p.z, 0);
        EXPECT_EQ(Run(C, "INTGR_SPOT"), 1);
        EXPECT_EQ(world->Actions().IsPlayerInMarker("spot"), 1);
        Node(slot->node)->Translate(400, 0, 0, 0);
        EXPECT_EQ(Run(C, "INTGR_SPOT"), 0);
        EXPECT_EQ(world->Actions().IsPlayerInMarker("spot"), 0);
        if (c.blocks) Player()->ReleaseBlock(slot->node);
        scene_->DestroyNode(slot->node);
        s.Cast().SetTriggerObject(1, nullptr);
    }
    EXPECT_EQ(Run(C, "INTGR_NOWHERE"), 0);
}

// The action key's talk: the prop turns to where the player stands, in the
// stage's frame, and talks on.
TEST_F(ScriptActions, AVillagerAskedToTalkTurnsToThePlayer) {
    Stage& s = *world->CurrentStage();
    Actor* guard = GuardProp();
    const float at[3] = {0, 0, 0}, player[3] = {300, 200, 0};
    float away[3] = {0, -1, 0}, up[3] = {0, 0, 1};
    Node(guard->Node())->SetWorldPose(at, away, up);
    Node(Player()->Node())->SetWorldPose(player, nullptr, nullptr);
    guard->AttachSmoother();
    guard->StartAction(kActStartTalk, 0);
    s.Update(1.0f);
    EXPECT_EQ(guard->Motion().Action(), kActTalking);
    Vec3 f{};
    Node(guard->Node())->GetWorldPose(nullptr, &f, nullptr);
    const float len = std::hypot(player[0], player[1]);
    EXPECT_NEAR(f.x, player[0] / len, 1e-3f);
    EXPECT_NEAR(f.y, player[1] / len, 1e-3f);
    // Its motion step holds it there, turned, while it talks.
    for (int i = 0; i < 40; ++i) s.Update(1.0f);
    Node(guard->Node())->GetWorldPose(nullptr, &f, nullptr);
    EXPECT_NEAR(f.x, player[0] / len, 1e-3f);
    EXPECT_EQ(guard->Presentation().Visible(), 1);
}

// Teams in a team game: team mates are no targets; in capture the flag the
// player's own team's flag is not marked for taking.
TEST_F(ScriptActions, TeamMatesAreNoTargetsAndTheOwnFlagIsNotMarked) {
    Stage& s = *world->CurrentStage();
    s.Update(1.0f);
    StageEffects& fx = *s.Effects();
    Actor* mate = s.Cast().RemotePlayers()[0].get();
    Actor* rival = s.Cast().RemotePlayers()[1].get();
    ASSERT_TRUE(mate && rival);
    // What the target finder is handed: other players 0 and 1 are the mate
    // and the rival.
    services_.teamGame = 1;
    EXPECT_TRUE(fx.SearchScene().teamMates[0]);
    EXPECT_FALSE(fx.SearchScene().teamMates[1]);
    services_.teamGame = 0;
    EXPECT_FALSE(fx.SearchScene().teamMates[0]) << "no teams, no team mates";

    // The player plays for team 1 (blue): the blue flag (25) is its own.
    s.Cast().SetDroppedItem(0, std::make_unique<DroppedItem>());
    DroppedItem& flag = *s.Cast().DroppedItems()[0];
    flag.node = scene_->CreateGroupNode(0);
    Vec3 p{}, front{};
    Node(Player()->Node())->GetWorldPose(&p, &front, nullptr);
    Node(flag.node)->Translate(p.x + front.x * 20, p.y + front.y * 20, p.z, 0);
    for (int type : {25, 24}) {
        SCOPED_TRACE(type);
        flag.itemType = type;
        services_.modeNumber = 13;
        s.FindMarkers();
        EXPECT_EQ(s.Marks().NearestDroppedItem(), type == 25 ? nullptr : &flag);
        services_.modeNumber = 14;
        s.FindMarkers();
        EXPECT_EQ(s.Marks().NearestDroppedItem(), &flag) << "other modes mark every flag";
    }
    services_.modeNumber = 0;
    scene_->DestroyNode(flag.node);
    s.Cast().SetDroppedItem(0, nullptr);
}

}  // namespace
