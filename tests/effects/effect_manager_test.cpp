// The effect manager over a headless engine root: the effect index reader and
// the action tables, magic texts and sets, the stage table, the clock, the
// life of playing instances, and the references characters hold.
#include "effects/effect_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effects/action_effects.h"
#include "effects/effect_index.h"
#include "effects/effect_shapes.h"
#include "effects/game_effect_samples.h"
#include "effects/magic_effects.h"
#include "effects/stage_effects.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/memory_packs.h"
#include "tests/effects/scripted_fight.h"

namespace {

using test_support::MemoryPacks;

// ---------------------------------------------------------------- fixtures

// A one-box effect lasting `seconds`.
std::vector<uint8_t> BoxEffect(float seconds) {
    // The context can be a local because only the saved bytes leave this function. The keys at 0
    // and `seconds` give the effect its length, so BoxEffect(1.0f) ends after one second of play
    // time, which the frame counts in the tests below rely on.
    EffectContext context;
    Effect e(context);
    auto box = std::make_unique<EffectBox>(&e, true);
    box->SetName("box");
    box->InsertKey(Key(box.get(), 0.0f));
    box->InsertKey(Key(box.get(), seconds));
    e.AddObject(std::move(box));
    return e.Save();
}

// The actor is its own effect source: EffectSource() returns this, so the tests can compare
// BoundSource() directly with the address of an actor. Texts, weapon and motion set are public so
// that a test can change equipment between two AddCharacter calls; kind, number and id stay fixed
// for the actor's life.
class FakeActor : public EffectActor, public EffectCharacterSource {
  public:
    FakeActor(int32_t kind, int32_t number, int32_t id) : kind_(kind), number_(number), id_(id) {}
    EffectCharacterSource* EffectSource() override { return this; }
    int32_t EffectId() const override { return id_; }
    int32_t EffectKind() const override { return kind_; }
    int32_t EffectNumber() const override { return number_; }
    int32_t EffectWeaponItemType() const override { return weaponType; }
    int32_t EffectMotionSet() const override { return motionSet; }
    // An empty text and a slot outside 0 to 2 both come back as null, so "names no effect" has a
    // single form for the caller.
    const char* EffectText(int slot) const override {
        return slot >= 0 && slot < 3 && !texts[slot].empty() ? texts[slot].c_str() : nullptr;
    }
    void SetMagicKey(int slot, int32_t key) override { keys[slot] = key; }
    // The point asked for is ignored and `body` is always copied out, so changing body[0] moves
    // the whole actor, as the flying magic test does with its target.
    void EffectBodyPoint(int, float* out3) const override { std::memcpy(out3, body, sizeof body); }
    void EffectFront(float* out3) const override {
        out3[0] = 0;
        out3[1] = 1;
        out3[2] = 0;
    }

    // No segments, weapons or nodes exist here: counts are 0 and handles are 0. Effects therefore
    // bind to an actor without any character model in the scene.
    int32_t GetSegmentCount() override { return 0; }
    int GetSegmentName(int32_t, char*, size_t) override { return 0; }
    uint32_t GetSegment(int32_t) override { return 0; }
    int32_t GetWeaponCount() override { return 0; }
    uint32_t GetRootNode() override { return 0; }
    uint32_t GetWeapon(int32_t) override { return 0; }
    const float* GetWeaponOffset(int32_t) override { return body; }
    const float* GetWeaponRotation(int32_t) override { return body; }

    // Weapon type 1 with motion set 1 puts a kind 0 actor in state 1, an armed state, so index
    // entries with state -1 match it by default.
    int32_t weaponType = 1, motionSet = 1;
    std::string texts[3];
    // Filled by SetMagicKey, so a test can read back which slots the manager gave a key. A slot
    // without magic reads 0.
    int32_t keys[3] = {};
    float body[3] = {0, 0, 0};

  private:
    int32_t kind_, number_, id_;
};

// Both ends of the action range are inclusive and are narrowed to one byte, so they must lie in 0
// to 255. A first action above the last makes a range that covers nothing.
EffectIndexRecord Record(const std::string& name, int first, int last,
                         std::vector<EffectIndexEntry> entries) {
    EffectIndexRecord r;
    r.valid = true;
    r.name = name;
    r.firstAction = static_cast<uint8_t>(first);
    r.lastAction = static_cast<uint8_t>(last);
    r.entries = std::move(entries);
    return r;
}

// The number matters for kind 1, which names one character; the other kinds used here address
// whole groups and leave it 0. State is signed because -1 stands for every state except 0.
EffectIndexEntry Entry(int kind, int number = 0, int state = 0) {
    return EffectIndexEntry{static_cast<int8_t>(kind), static_cast<uint16_t>(number),
                            static_cast<int8_t>(state)};
}

class EffectManagerTest : public EffectFixture {
  protected:
    // The order matters: the file source must be set before anything is loaded through it, and the
    // index must be in place before the first stage load, from which point the NPC table's generic
    // effects are held.
    void SetUp() override {
        EffectFixture::SetUp();
        manager_.Context().SetFileSource(&packs_);
        for (const char* name : {"slash", "spark", "aura", "npc_hit", "fx_exit", "r_hp", "ro_ef03", "bome",
                                 "weapon_glow", "mgc0311", "mgc0312", "mgc0313", "mgc0314", "mgc0315",
                                 "mgc0811", "mgc0812", "mgc0813", "mgc0814"})
            packs_.files[std::string(name) + ".ef"] = BoxEffect(1.0f);
        // slash: every player's attacks; spark: hit reactions of player 11
        // in any armed state; aura: the bandit's; npc_hit: every NPC's;
        // gone: a file that is not there.
        const std::vector<uint8_t> index = WriteEffectIndex(
            {Record("slash", 22, 24, {Entry(3)}), Record("spark", 29, 34, {Entry(1, 11, -1)}),
             Record("aura", 22, 22, {Entry(1, 101)}), Record("npc_hit", 29, 29, {Entry(2)}),
             Record("gone", 40, 40, {Entry(3)})});
        manager_.LoadIndexFromMemory(index.data(), index.size(), "effect.idx");
        manager_.LoadStageEffects(rootHandle_, scene_);
    }
    void TearDown() override {
        // The manager's context holds a plain pointer to packs_, so it is cleared before the base
        // class takes the engine root down.
        manager_.Context().SetFileSource(nullptr);
        EffectFixture::TearDown();
    }
    // One frame of the manager 33 ms after the last.
    void Frame() {
        // now_ starts at 1000, so the first frame passes 1033. That first step counts as 0.03 s
        // whatever the time is, and the later ones as 0.033 s.
        now_ += 33;
        manager_.UpdateAt(1.0f, now_);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The sum is not zero in an idle manager, since the NPC generic references are held from SetUp
    // on. Tests take the value before the characters arrive and compare against it afterwards.
    size_t TotalReferences() const {
        size_t n = 0;
        for (size_t i = 0; i < manager_.TemplateCount(); ++i)
            n += static_cast<size_t>(manager_.Template(i).refCount);
        return n;
    }

    // Declared before manager_ and so destroyed after it, which keeps the file source alive for as
    // long as the manager can point to it.
    MemoryPacks packs_;
    EffectManager manager_;
    uint32_t now_ = 1000;
};

// ---------------------------------------------------------------- the index file

TEST(EffectIndexTest, ReadsWhatWasWrittenAndRefusesWhatDoesNotFit) {
    const std::vector<uint8_t> good =
        WriteEffectIndex({Record("a", 1, 2, {Entry(3), Entry(1, 12, -1)}), Record("bb", 5, 5, {})});
    EffectIndex index;
    // Success only means that the record count could be read. Whether a record is usable is told
    // by its own `valid` flag, and what went wrong by `problems`.
    ASSERT_TRUE(ReadEffectIndex(good.data(), good.size(), "effect.idx", &index));
    ASSERT_EQ(index.records.size(), 2u);
    EXPECT_TRUE(index.problems.empty());
    EXPECT_EQ(index.records[0].name, "a");
    ASSERT_EQ(index.records[0].entries.size(), 2u);
    EXPECT_EQ(index.records[0].entries[1].number, 12);
    EXPECT_EQ(index.records[0].entries[1].state, -1);
    EXPECT_EQ(index.records[1].name, "bb");

    // The last byte missing: the record cut short is not registered.
    EffectIndex shorter;
    // "bb" has no entries, so the missing byte is its entry count. The read still succeeds and
    // keeps a slot for the record, marked invalid, so later records and templates would not change
    // their positions.
    ASSERT_TRUE(ReadEffectIndex(good.data(), good.size() - 1, "effect.idx", &shorter));
    EXPECT_TRUE(shorter.records[0].valid);
    EXPECT_FALSE(shorter.records[1].valid);
    EXPECT_FALSE(shorter.problems.empty());

    // A count far beyond the data makes no more templates than bytes allow.
    std::vector<uint8_t> lying = good;
    // The first two bytes are the record count, low byte first, so this claims 65535 records. A
    // record takes at least 4 bytes (name length, first action, last action, entry count), which
    // gives the bound (size - 2) / 4.
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    EffectIndex many;
    ASSERT_TRUE(ReadEffectIndex(lying.data(), lying.size(), "effect.idx", &many));
    EXPECT_LE(many.records.size(), (lying.size() - 2) / 4);

    // A 32-byte name is refused; the record after it still reads.
    std::vector<uint8_t> longName = {2, 0, 32};
    longName.insert(longName.end(), 32, 'x');
    // The bytes 1, 1, 0 finish the refused record: its action range and no entries. Then comes the
    // second record: length 1, 'y', range 3 to 3, no entries. It reads correctly only if the
    // reader steps over the refused name and its three bytes instead of stopping there.
    for (int b : {1, 1, 0, 1, int('y'), 3, 3, 0}) longName.push_back(static_cast<uint8_t>(b));
    EffectIndex refused;
    ASSERT_TRUE(ReadEffectIndex(longName.data(), longName.size(), "effect.idx", &refused));
    ASSERT_EQ(refused.records.size(), 2u);
    EXPECT_FALSE(refused.records[0].valid);
    EXPECT_TRUE(refused.records[0].name.empty());
    EXPECT_TRUE(refused.records[1].valid);
    EXPECT_EQ(refused.records[1].name, "y");

    EffectIndex none;
    // One byte is less than the two-byte count, so here the read itself fails and leaves no
    // records.
    EXPECT_FALSE(ReadEffectIndex(good.data(), 1, "effect.idx", &none));
    EXPECT_TRUE(none.records.empty());
}

// ---------------------------------------------------------------- action tables

TEST(ActionEffectTest, EntryKindsLandInTheirTables) {
    // The second argument of Register is the value Find later returns. Kind 1 serves one character
    // number, 2 the NPCs, 3 both player tables, 4 only table B, 5 only table A, and 6 the numbers
    // 901 to 945.
    ActionEffectTables t;
    t.Register(Record("k1", 10, 11, {Entry(1, 11, 2), Entry(1, 12, 0), Entry(1, 101)}), 0);
    t.Register(Record("k2", 20, 20, {Entry(2)}), 1);
    t.Register(Record("k3", 21, 21, {Entry(3)}), 2);
    t.Register(Record("k4", 22, 22, {Entry(4)}), 3);
    t.Register(Record("k5", 23, 23, {Entry(5)}), 4);
    t.Register(Record("k6", 24, 24, {Entry(6)}), 5);
    // The range 30 to 29 holds no action, so neither 29 nor 30 may find it.
    t.Register(Record("reversed", 30, 29, {Entry(3)}), 6);
    // Kinds 0 and 7 belong to no table and are passed over, so action 25 finds nothing.
    t.Register(Record("odd", 25, 25, {Entry(7), Entry(0)}), 7);
    struct Case {
        int number, state, action, expected;
    } cases[] = {
        {11, 2, 10, 0},  {11, 2, 11, 0},   {11, 3, 10, -1},  {12, 0, 10, 0},  {12, 1, 10, -1},
        {101, 0, 10, 0}, {101, 0, 20, 1},  {150, 0, 20, 1},  {11, 0, 21, 2},  {12, 0, 21, 2},
        {12, 0, 22, 3},  {11, 0, 22, -1},  {11, 0, 23, 4},   {42, 0, 23, -1}, {901, 0, 24, 5},
        {945, 0, 24, 5}, {946, 0, 24, -1}, {900, 0, 24, -1}, {11, 0, 29, -1}, {11, 0, 30, -1},
        {11, 0, 25, -1},
    };
    // Example: number 12, state 1, action 10 gives -1, because k1 names 12 only for state 0.
    // Number 12, action 22 gives 3, because 12 uses table B, where kind 4 lands; number 11 uses
    // table A and gets -1 for the same action.
    for (const Case& c : cases)
        EXPECT_EQ(t.Find(c.number, c.state, c.action), c.expected)
            << c.number << " " << c.state << " " << c.action;
    // Numbers 2, 12, 22, 32, 42 use table B.
    for (int n : {2, 12, 22, 32, 42}) EXPECT_EQ(&t.PlayerTable(n), &t.playerB);
    for (int n : {1, 11, 21, 13, 49}) EXPECT_EQ(&t.PlayerTable(n), &t.playerA);
}

TEST(ActionEffectTest, StatesGenericFirstAndEntryOrder) {
    // The records overlap on purpose: actions 5 and 7 each have two candidates, so the results
    // show which one wins. The template indices 0 to 4 follow the order of registration.
    ActionEffectTables t;
    t.Register(Record("any", 5, 5, {Entry(1, 11, -1)}), 0);
    t.Register(Record("zero", 6, 6, {Entry(1, 11, 0)}), 1);
    t.Register(Record("generic", 7, 7, {Entry(5)}), 2);
    t.Register(Record("specific", 7, 7, {Entry(1, 11, 1)}), 3);
    t.Register(Record("second", 5, 5, {Entry(1, 11, -1)}), 4);
    EXPECT_EQ(t.Find(11, 1, 5), 0);   // -1 matches a non-zero state...
    EXPECT_EQ(t.Find(11, 0, 5), -1);  // ...but not state 0
    EXPECT_EQ(t.Find(11, 0, 6), 1);
    EXPECT_EQ(t.Find(11, 2, 6), -1);
    EXPECT_EQ(t.Find(11, 1, 7), 2);  // the generic pair wins
    EXPECT_EQ(t.Find(11, 3, 5), 0);  // the first read wins
    // A character references every entry that can name one of its effects.
    EXPECT_EQ(t.Referenced(0, 11, 1), (std::vector<int32_t>{2, 0, 3, 4}));
    // The generic entry 2 comes first in both lists, then the entries for number 11 in the order
    // they were registered. State 1 leaves out entry 1, which is for state 0; state 0 leaves out 0
    // and 4, whose -1 excludes it, and 3, which wants state 1.
    EXPECT_EQ(t.Referenced(0, 11, 0), (std::vector<int32_t>{2, 1}));

    // The arguments are the actor's kind, weapon type and motion set. Kind 3 gets state 0 whatever
    // it carries. Kind 0 gets 0 with weapon -1 and otherwise its motion set, while kind 1 keeps
    // its motion set, here 2, even with weapon -1.
    EXPECT_EQ(ActionEffectState(3, 5, 4), 0);
    EXPECT_EQ(ActionEffectState(0, -1, 1), 0);
    EXPECT_EQ(ActionEffectState(0, 3, 1), 1);
    EXPECT_EQ(ActionEffectState(1, -1, 2), 2);
}

// ---------------------------------------------------------------- magic texts

TEST(MagicEffectTest, TextsKeysFilesAndDurations) {
    // An omitted number defaults to 1, so "$magic" is magic 1, level 1 and "$magic__7" is magic 7,
    // level 1. A part that is no number reads as 0, the underscore after "$magic" is optional, and
    // level 15 is the highest accepted.
    struct Case {
        const char* text;
        bool ok;
        int magic, level;
    } cases[] = {
        {"$magic_3_2", true, 3, 2},   {"$magic3_2", true, 3, 2},
        {"$magic", true, 1, 1},       {"$magic__7", true, 7, 1},
        {"$magic_x_2", true, 0, 2},   {"$magic_3_15", true, 3, 15},
        {"$magic_3_16", false, 0, 0}, {"$magix_3_2", false, 0, 0},
        {"magic_3_2", false, 0, 0},   {"$magic_3_2____________________________", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting both at -5, which no case expects, shows that a successful parse writes both
        // outputs. After a refused text their values are not checked.
        int32_t m = -5, l = -5;
        EXPECT_EQ(ParseMagicText(c.text, &m, &l), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(m, c.magic) << c.text;
            EXPECT_EQ(l, c.level) << c.text;
        }
    }
    // The magic number sits above the low byte and the level in it: 3 * 256 + 2 = 770.
    EXPECT_EQ(MagicKey(3, 2), 770);
    // The name is "mgc", the magic in two digits, then the level and the part: 3, 2, 1 gives
    // "mgc0321".
    EXPECT_EQ(MagicFileName(3, 2, 1), "mgc0321");
    EXPECT_EQ(MagicFileName(12, 1, 5), "mgc1215");
    struct Duration {
        int magic, level;
        float frames;
    } durations[] = {{1, 1, 15},  {2, 3, 28},  {6, 2, 0},  {15, 1, 0}, {16, 1, -1}, {20, 3, -1},
                     {21, 1, 15}, {34, 2, 30}, {35, 1, 0}, {36, 1, 0}, {1, 4, 0},   {0, 1, 0}};
    // 0 also covers what the table does not know, such as level 4 or magic 0. Magics 16 and 20
    // give -1, so callers must tell a negative duration from 0.
    for (const Duration& d : durations)
        EXPECT_EQ(MagicDuration(d.magic, d.level), d.frames) << d.magic << "/" << d.level;
}

TEST(StageEffectTest, TableHasItsIdsInOrder) {
    size_t n = 0;
    const StageEffectEntry* t = StageEffectTable(&n);
    ASSERT_EQ(n, 28u);
    EXPECT_EQ(t[0].id, 20);
    EXPECT_STREQ(t[8].name, "fx_exit");
    EXPECT_EQ(t[27].id, 33);
    EXPECT_TRUE(t[27].perInstance);
    // All ids stay below 38, with 11 and 26 unused, so a test may register ids such as 39 and 48
    // without a clash. An entry may be preloaded or loaded per instance, or neither, but not both.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_NE(t[i].id, 11);
        EXPECT_NE(t[i].id, 26);
        EXPECT_LT(t[i].id, 38);
        EXPECT_FALSE(t[i].preload && t[i].perInstance);
    }
}

// ---------------------------------------------------------------- the manager

TEST_F(EffectManagerTest, ClockStepsAreBounded) {
    // A first update has no earlier time to measure from and takes 0.03 s. A gap of 1000 ms is cut
    // to 0.1 s, a gap of 16 ms is used as 0.016 s, and a gap of zero falls back to 0.03 s, so
    // effects keep moving.
    EffectManager m;
    m.UpdateAt(1.0f, 5000);
    EXPECT_FLOAT_EQ(m.LastStep(), 0.03f);
    m.UpdateAt(1.0f, 6000);
    EXPECT_FLOAT_EQ(m.LastStep(), 0.1f);
    m.UpdateAt(1.0f, 6016);
    EXPECT_FLOAT_EQ(m.LastStep(), 0.016f);
    m.UpdateAt(1.0f, 6016);
    EXPECT_FLOAT_EQ(m.LastStep(), 0.03f);
}

TEST_F(EffectManagerTest, StageIdsAndPartEffects) {
    EXPECT_EQ(manager_.Registered().size(), 28u);
    EXPECT_NE(manager_.OwnScene(), 0u);
    for (int id : {11, 18, 26, 28, 38, 99}) EXPECT_EQ(manager_.CreateEffect(id), nullptr) << id;
    // Kinds 1 and 8 do have effects, ids 39 and 48, but the stage table ends below 38. Until those
    // ids are registered the request returns null, just as for a kind that has no effect.
    for (int kind : {0, 1, 2, 8, 16, 19}) {
        EXPECT_EQ(manager_.CreatePartEffect(kind), nullptr);
        EXPECT_EQ(manager_.CreatePartTargetEffect(kind), nullptr);
    }
    // A second stage only moves the copies.
    manager_.LoadStageEffects(rootHandle_, scene_);
    EXPECT_EQ(manager_.Registered().size(), 28u);
    // Per-instance effects load afresh on every request; others once.
    const int before = packs_.opened;
    // CreateEffect hands the instance to the caller, who must delete it; the unique_ptr does that
    // here. Effects started through the Play, Start and Launch calls stay with the manager
    // instead.
    std::unique_ptr<EffectInstance> a(manager_.CreateEffect(31)), b(manager_.CreateEffect(31));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(packs_.opened, before + 2);
    std::unique_ptr<EffectInstance> c(manager_.CreateEffect(27)), d(manager_.CreateEffect(27));
    ASSERT_TRUE(c && d);
    // The count does not rise even for the first request of 27, so its file had already been read
    // before this point and both instances come from that one load.
    EXPECT_EQ(packs_.opened, before + 2);
}

TEST_F(EffectManagerTest, FinishedInstanceGoesTheFrameAfter) {
    const float at[3] = {1, 2, 3};
    // Without looping the effect ends by itself, so key 7 is not remembered and KeyedCount stays
    // 0, although the instance is in the world list.
    manager_.PlayEffectAt(7, 27, at, false);
    ASSERT_EQ(manager_.WorldListCount(), 1u);
    EXPECT_EQ(manager_.KeyedCount(), 0u);
    // One second at 33 ms a frame: finished in frame 31, gone in frame 32.
    Frames(30);
    // After 30 frames the play time is 0.03 + 29 * 0.033 = 0.987 s, still inside the effect. Frame
    // 31 reaches 1.02 s and marks it finished; the list drops finished instances only in the
    // following frame.
    EXPECT_EQ(manager_.WorldListCount(), 1u);
    Frame();
    EXPECT_EQ(manager_.WorldListCount(), 1u);
    Frame();
    EXPECT_EQ(manager_.WorldListCount(), 0u);
}

TEST_F(EffectManagerTest, KeyedLoopsReplaceAndStop) {
    const float at[3] = {0, 0, 0};
    // Playing again under the same key does not cut the first instance off. It loses its key and
    // its looping and plays to its end, which is why two instances share the list while only one
    // is keyed.
    manager_.PlayEffectAt(1, 27, at, true);
    manager_.PlayEffectAt(1, 27, at, true);
    EXPECT_EQ(manager_.KeyedCount(), 1u);
    EXPECT_EQ(manager_.WorldListCount(), 2u);
    Frames(40);
    // The replaced one finished; the remembered one loops on.
    EXPECT_EQ(manager_.WorldListCount(), 1u);
    // An unknown key is ignored and leaves the other loops alone.
    manager_.StopEffectAt(99);
    EXPECT_EQ(manager_.KeyedCount(), 1u);
    // The key goes at once, but the instance only stops looping. It needs the 40 frames below,
    // about 1.3 s, to play out its last second and leave the list.
    manager_.StopEffectAt(1);
    EXPECT_EQ(manager_.KeyedCount(), 0u);
    Frames(40);
    EXPECT_EQ(manager_.WorldListCount(), 0u);
}

// Component kind 1 plays effect 39 on the caster, looping; kind 8 plays
// effect 48 once on each target, the last taking the original.
TEST_F(EffectManagerTest, PartEffectsReachTheCasterAndEveryTarget) {
    // Part effects are looked up by id among the registered effects, and the stage table has
    // neither 39 nor 48, so both must be added before a launch can find them.
    manager_.RegisterEffect(39, "aura", false, false);
    manager_.RegisterEffect(48, "weapon_glow", false, false);
    FakeActor caster(0, 11, -1), a(3, 101, 5), b(3, 101, 6), c(3, 101, 7);
    for (FakeActor* x : {&caster, &a, &b, &c}) manager_.AddCharacter(*x);

    const EffectManager::PartEffects own = manager_.LaunchPartEffects(1, caster, {&a, &b});
    ASSERT_NE(own.caster, nullptr);
    EXPECT_EQ(own.caster->name, "aura");
    EXPECT_EQ(own.caster->looping, 1);
    EXPECT_EQ(own.caster->visible, 1);
    EXPECT_EQ(own.caster->BoundSource(), &caster);
    EXPECT_TRUE(own.targets.empty()) << "kind 1 has no secondary effect";

    // One instance is playing at this point, the caster's loop, so the later checks expect 4 and
    // finally 1.
    const size_t before = manager_.PlayingCount();
    const EffectManager::PartEffects hit = manager_.LaunchPartEffects(8, caster, {&a, nullptr, &b, &c});
    EXPECT_EQ(hit.caster, nullptr) << "kind 8 has no caster effect";
    ASSERT_EQ(hit.targets.size(), 3u) << "a target that is gone is passed over";
    // The null between a and b uses up no place in the result: targets holds a, b, c in call
    // order, without a gap.
    const FakeActor* expected[] = {&a, &b, &c};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(hit.targets[k]->name, "weapon_glow");
        EXPECT_EQ(hit.targets[k]->looping, 0);
        EXPECT_EQ(hit.targets[k]->visible, 1);
        EXPECT_EQ(hit.targets[k]->BoundSource(), expected[k]);
    }
    EXPECT_EQ(manager_.PlayingCount(), before + 3);
    // Four instances play on four different actors: the loop on the caster and one glow on each
    // target.
    EXPECT_EQ(manager_.PlayGroupCount(), 4u);

    // No target, or a kind without effects: nothing starts.
    EXPECT_TRUE(manager_.LaunchPartEffects(8, caster, {}).targets.empty());
    EXPECT_EQ(manager_.LaunchPartEffects(5, caster, {&a}).caster, nullptr);
    EXPECT_EQ(manager_.PlayingCount(), before + 3);
    Frames(40);
    EXPECT_EQ(manager_.PlayingCount(), 1u) << "only the caster's looping effect stays";
    // The actors are locals and die before the fixture's manager, which refers to them, so they
    // have to be removed while they still exist.
    for (FakeActor* x : {&caster, &a, &b, &c}) manager_.RemoveCharacter(*x);
}

TEST_F(EffectManagerTest, CharacterEffectsOncePerIdAndStop) {
    FakeActor hero(0, 11, -1);
    manager_.AddCharacter(hero);
    // The effect is started twice with the same id on the same actor. The second call does nothing
    // while the first instance lives, so the count stays 1.
    manager_.StartCharacterEffect(27, hero, true);
    manager_.StartCharacterEffect(27, hero, true);
    EXPECT_EQ(manager_.PlayingCount(), 1u);
    manager_.StopCharacterEffect(27, hero);
    manager_.StartCharacterEffect(27, hero, true);  // still finishing: nothing
    EXPECT_EQ(manager_.PlayingCount(), 1u);
    Frames(40);
    EXPECT_EQ(manager_.PlayingCount(), 0u);
    EXPECT_EQ(manager_.IdGroupCount(), 0u);  // emptied groups go
    manager_.StartCharacterEffect(27, hero, false);
    EXPECT_EQ(manager_.PlayingCount(), 1u);
    // Unlike a stop, removing the character releases its instances at once, without a frame in
    // between; the actor may be destroyed right after this call.
    manager_.RemoveCharacter(hero);
    EXPECT_EQ(manager_.PlayingCount(), 0u);
}

TEST_F(EffectManagerTest, StopAllReleasesEveryInstanceButMagic) {
    FakeActor hero(0, 11, -1), bandit(3, 101, 5);
    hero.texts[0] = "$magic_3_1";
    manager_.AddCharacter(hero);
    manager_.AddCharacter(bandit);
    const float at[3] = {0, 0, 0};
    manager_.PlayEffectAt(1, 27, at, true);
    manager_.StartCharacterEffect(23, hero, true);
    // actionEffect only points at an instance the manager owns. The manager resets it to null when
    // it releases that instance, so it must not be deleted through the actor.
    hero.actionEffect = manager_.CreateActionEffect(hero, 22, true, true);
    ASSERT_NE(hero.actionEffect, nullptr);
    ASSERT_NE(manager_.CreateActionEffect(bandit, 22, false, true), nullptr);
    ASSERT_NE(manager_.StartMagicEffect(3, 1, 0, hero, true), nullptr);
    // The four are the world loop, the hero's effect 23 and the two action effects. The magic
    // effect is not among them: it is kept in the `running` list of its magic set, which is also
    // why it survives StopAll.
    EXPECT_EQ(manager_.PlayingCount(), 4u);
    manager_.StopAll();
    EXPECT_EQ(manager_.PlayingCount(), 0u);
    EXPECT_EQ(manager_.PlayGroupCount(), 0u);
    EXPECT_EQ(manager_.KeyedCount(), 0u);
    EXPECT_EQ(hero.actionEffect, nullptr);
    ASSERT_EQ(manager_.MagicSets().size(), 1u);
    EXPECT_EQ(manager_.MagicSets()[0]->running.size(), 1u);
    Frame();
    manager_.RemoveCharacter(hero);
    manager_.RemoveCharacter(bandit);
}

TEST_F(EffectManagerTest, ActionEffectsNeedAReferenceAndFollowTheTables) {
    FakeActor hero(0, 11, -1);
    // Adding a character is what takes the references to the templates its actions can use.
    // Without that step the lookup has nothing to play, even though the index lists action 22 for
    // players.
    EXPECT_EQ(manager_.CreateActionEffect(hero, 22, false, true), nullptr);  // not added yet
    manager_.AddCharacter(hero);
    EffectInstance* slash = manager_.CreateActionEffect(hero, 23, false, true);
    ASSERT_NE(slash, nullptr);
    EXPECT_EQ(slash->name, "slash");
    EXPECT_EQ(slash->BoundSource(), &hero);
    EXPECT_EQ(manager_.PlayGroupCount(), 1u);
    // Action 30 lies in spark's range 29 to 34, and the default weapon and motion set give state
    // 1, which the entry's -1 accepts.
    EXPECT_EQ(manager_.CreateActionEffect(hero, 30, false, true)->name, "spark");
    hero.motionSet = 1;
    hero.weaponType = -1;  // bare hands: state 0, no spark
    EXPECT_EQ(manager_.CreateActionEffect(hero, 30, false, true), nullptr);
    // The index names a file that is not there: left out.
    EXPECT_EQ(manager_.CreateActionEffect(hero, 40, false, true), nullptr);
    // The NPC table's generic effects are held from the first stage on.
    FakeActor villager(3, 201, 9);
    manager_.AddCharacter(villager);
    EXPECT_EQ(manager_.CreateActionEffect(villager, 29, false, true)->name, "npc_hit");
    // Two records cover action 22, but slash is for players and aura for number 101, so 201 gets
    // nothing.
    EXPECT_EQ(manager_.CreateActionEffect(villager, 22, false, true), nullptr);
    manager_.RemoveCharacter(hero);
    manager_.RemoveCharacter(villager);
    EXPECT_EQ(manager_.PlayingCount(), 0u);
}

// A scripted fight: characters come and go, change equipment with and
// without dropping first; every reference taken is given back.
TEST_F(EffectManagerTest, AcquireAndReleaseBalance) {
    // Taken before any character is added, this is the level to which the count must return once
    // all four are gone.
    const size_t held = TotalReferences();  // the NPC generic references
    FakeActor hero(0, 11, -1), friendA(1, 12, 3), bandit(3, 101, 7), mage(3, 905, 8);
    hero.texts[0] = "weapon_glow";
    friendA.texts[0] = "$magic_3_1";
    bandit.texts[1] = "$magic_8_1";
    mage.texts[2] = "$magic_03_1";
    for (FakeActor* a : {&hero, &friendA, &bandit, &mage}) manager_.AddCharacter(*a);
    // The friend's text in slot 0 sets the key of slot 2 as well, while the bandit's text in slot
    // 1 sets only that slot.
    EXPECT_EQ(friendA.keys[0], MagicKey(3, 1));
    EXPECT_EQ(friendA.keys[2], MagicKey(3, 1));
    EXPECT_EQ(bandit.keys[0], 0);
    EXPECT_EQ(bandit.keys[1], MagicKey(8, 1));
    EXPECT_EQ(mage.keys[2], MagicKey(3, 1));
    // The friend's "$magic_3_1" and the mage's "$magic_03_1" parse to the same key, 3 * 256 + 1 =
    // 769, and share one set. The bandit's magic 8 makes the second.
    ASSERT_EQ(manager_.MagicSets().size(), 2u);
    EXPECT_EQ(manager_.NamedTemplates().size(), 1u);
    EXPECT_GT(TotalReferences(), held);

    // Fighting: magic launches, the set without a projectile refuses.
    EXPECT_TRUE(manager_.LaunchMagicProjectile(3, 1, friendA, nullptr, 0.0f));
    MagicTarget aim{&bandit, 0};
    EXPECT_TRUE(manager_.LaunchMagicProjectile(3, 1, mage, &aim, 5.0f));
    // The files for magic 8, level 1 stop at part 4, while magic 3 also has part 5, mgc0315.
    // Without that file the set has nothing to launch.
    EXPECT_FALSE(manager_.LaunchMagicProjectile(8, 1, bandit, nullptr, 0.0f));
    float duration = -1.0f;
    EXPECT_NE(manager_.StartMagicTargetEffect(3, 1, bandit, &duration), nullptr);
    EXPECT_EQ(duration, 18.0f);
    // Parts 3 and -1 lie outside the range StartMagicEffect accepts, and both are refused with
    // null; part 2 below is taken.
    EXPECT_EQ(manager_.StartMagicEffect(3, 1, 3, friendA, true), nullptr);
    EXPECT_EQ(manager_.StartMagicEffect(3, 1, -1, friendA, true), nullptr);
    friendA.actionEffect = manager_.StartMagicEffect(3, 1, 2, friendA, true);
    ASSERT_NE(friendA.actionEffect, nullptr);
    Frames(3);

    // The hero changes weapon without dropping first; the friend drops first.
    hero.texts[0] = "$magic_8_1";
    // With motion set 3 the hero's state differs from the one under which its references were
    // taken. Adding it again must give back the old references, not those the new state would
    // name, or the final count would not match.
    hero.motionSet = 3;
    manager_.AddCharacter(hero);
    manager_.DropCharacterEffects(friendA);
    EXPECT_EQ(friendA.actionEffect, nullptr);
    EXPECT_EQ(friendA.keys[0], 0);
    // The text "0" names no effect: adding the friend again creates neither a magic set nor a
    // named template.
    friendA.texts[0] = "0";
    manager_.AddCharacter(friendA);
    Frame();
    EXPECT_EQ(manager_.NamedTemplates().size(), 0u);  // nobody names the glow now

    // The bandit falls while the mage's magic flies at it.
    manager_.RemoveCharacter(bandit);
    // A projectile may have been dropped or may fly on without a target; both satisfy this check.
    // What it must not do is keep the address of an actor that is gone.
    for (const auto& s : manager_.MagicSets())
        for (const MagicProjectile& p : s->projectiles) EXPECT_NE(p.target, &bandit);
    Frames(5);
    for (FakeActor* a : {&hero, &friendA, &mage}) manager_.RemoveCharacter(*a);
    EXPECT_EQ(TotalReferences(), held);
    EXPECT_EQ(manager_.CharacterCount(), 0u);
    Frame();
    EXPECT_TRUE(manager_.MagicSets().empty());
    EXPECT_TRUE(manager_.NamedTemplates().empty());
    EXPECT_EQ(manager_.PlayingCount(), 0u);
    // Only the templates the NPC table holds for good stay loaded.
    EXPECT_EQ(manager_.LoadedTemplateCount(), 1u);
}

TEST_F(EffectManagerTest, FlyingMagicReachesItsTarget) {
    FakeActor caster(3, 905, 1), target(3, 101, 2);
    caster.texts[0] = "$magic_3_1";
    manager_.AddCharacter(caster);
    manager_.AddCharacter(target);
    target.body[0] = 7.0f;  // within one step of the caster's (weaponless) start
    MagicTarget aim{&target, 0};
    ASSERT_TRUE(manager_.LaunchMagicProjectile(3, 1, caster, &aim, 0.0f));
    // The caster's text is the only magic in this test, so index 0 is its set throughout.
    ASSERT_EQ(manager_.MagicSets()[0]->projectiles.size(), 1u);
    Frame();
    EXPECT_TRUE(manager_.MagicSets()[0]->projectiles.empty());
    // Sitting on its aim: done, not divided by zero.
    target.body[0] = 0.0f;
    ASSERT_TRUE(manager_.LaunchMagicProjectile(3, 1, caster, &aim, 0.0f));
    Frame();
    EXPECT_TRUE(manager_.MagicSets()[0]->projectiles.empty());
    // Without a target it flies for 90 frames.
    ASSERT_TRUE(manager_.LaunchMagicProjectile(3, 1, caster, nullptr, 0.0f));
    Frames(89);
    EXPECT_EQ(manager_.MagicSets()[0]->projectiles.size(), 1u);
    Frame();
    EXPECT_TRUE(manager_.MagicSets()[0]->projectiles.empty());
    manager_.RemoveCharacter(caster);
    manager_.RemoveCharacter(target);
}

TEST_F(EffectManagerTest, InvisibleInstanceIsNotAdvanced) {
    std::unique_ptr<EffectInstance> i(manager_.CreateEffect(27));
    ASSERT_NE(i, nullptr);
    i->visible = 0;
    // The clock holds a step, not a running time, and each Update adds that same 0.5 s again. The
    // hidden instance stays at 0, then play time goes 0.5, 1.0 and finally past the one-second
    // end, where `finished` is set.
    manager_.Context().AdvanceClock(0.5f);
    i->Update();
    EXPECT_EQ(i->playTime, 0.0f);
    i->visible = 1;
    i->Update();
    EXPECT_FLOAT_EQ(i->playTime, 0.5f);
    i->Update();  // at the end exactly: still played
    EXPECT_EQ(i->finished, 0);
    i->Update();
    EXPECT_EQ(i->finished, 1);
}

// Two managers keep their own clocks: each one's effects advance by its own
// steps only, whichever manager stepped last.
TEST_F(EffectManagerTest, TwoManagersKeepTheirOwnClocks) {
    EffectManager other;
    other.Context().SetFileSource(&packs_);
    other.LoadStageEffects(rootHandle_, scene_);
    std::unique_ptr<EffectInstance> mine(manager_.CreateEffect(27));
    std::unique_ptr<EffectInstance> theirs(other.CreateEffect(27));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    // Update skips hidden instances, so both must be visible for the play times to say anything.
    mine->visible = theirs->visible = 1;
    manager_.Context().AdvanceClock(0.5f);
    other.Context().AdvanceClock(0.25f);
    // The other manager stepped last, so a step shared between the two would move this instance by
    // 0.25 s instead of 0.5 s.
    mine->Update();
    theirs->Update();
    EXPECT_FLOAT_EQ(mine->playTime, 0.5f);
    EXPECT_FLOAT_EQ(theirs->playTime, 0.25f);
}

// The sample content: everything the index, the stage table and the magic
// set name is there and loads.
TEST_F(EffectManagerTest, SampleContentNamesFilesThatLoad) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (SampleEffectFile& f : MakeSampleGameEffects()) files[f.name] = std::move(f.bytes);
    std::vector<std::string> names;
    const std::vector<uint8_t> bytes = MakeSampleEffectIndex();
    EffectIndex index;
    ASSERT_TRUE(ReadEffectIndex(bytes.data(), bytes.size(), "effect.idx", &index));
    EXPECT_TRUE(index.problems.empty());
    for (const EffectIndexRecord& r : index.records) names.push_back(r.name);
    size_t count = 0;
    const StageEffectEntry* table = StageEffectTable(&count);
    for (size_t i = 0; i < count; ++i) names.push_back(table[i].name);
    for (int part = 1; part <= 5; ++part) names.push_back(MagicFileName(3, 1, part));
    for (const std::string& name : names) {
        auto it = files.find(name + ".ef");
        // This has to be an ASSERT, since the lines below dereference the iterator.
        ASSERT_NE(it, files.end()) << name;
        Effect e(context_);
        EXPECT_EQ(e.LoadFromMemory(it->second.data(), it->second.size(), name.c_str()), 1) << name;
        EXPECT_GT(e.endTime, 0.0f) << name;
    }
    ActionEffectTables tables;
    // The template index is the record's position in the index file, so the expected 0 and 1 below
    // depend on the order in which the sample index lists its records.
    for (size_t r = 0; r < index.records.size(); ++r)
        tables.Register(index.records[r], static_cast<int32_t>(r));
    EXPECT_EQ(tables.Find(11, 1, 23), 0);   // the player's swing
    EXPECT_EQ(tables.Find(101, 0, 29), 1);  // a spark on the bandit
}

}  // namespace

namespace {

// The benchmark's fight: effects play throughout, the sample staff's magic
// flies, and once the fighters are gone nothing is left playing or held.
TEST_F(EffectManagerTest, ScriptedFightLeavesNothingBehind) {
    const scripted_fight::Tally on = scripted_fight::Run(true, 300, scene_);
    EXPECT_GT(on.playing / on.frames, 1.0);
    EXPECT_GT(on.magicLaunched, 0u);
    EXPECT_EQ(on.leftPlaying, 0u);
    EXPECT_EQ(on.leftMagicSets, 0u);
    EXPECT_EQ(on.leftCharacters, 0u);
    // The same fight with effects switched off is the control: nothing may play or launch at any
    // moment, not just at the end.
    const scripted_fight::Tally off = scripted_fight::Run(false, 300, scene_);
    EXPECT_EQ(off.mostPlaying, 0u);
    EXPECT_EQ(off.magicLaunched, 0u);
}

}  // namespace
