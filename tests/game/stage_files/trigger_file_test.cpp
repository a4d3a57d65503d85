/*
 * Checks the trigger text reader and writer, and then the runtime objects that act on triggers in
 * play. Parsing tests build their files in memory from Read and Block, so they need no pack. The
 * object tests step volumes, chests and sound areas frame by frame against a recording host, which
 * gives scripted answers and notes what it was asked. The logging test replaces the process-wide
 * clock and debug output for its duration and has to put both back before it ends.
 */
#include "game/stage/trigger_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/stage/trigger_objects.h"
#include "platform/sys.h"

namespace {

bool Read(const std::string& text, TriggerFileData* out) {
    return ReadTriggerFile("test.trg", reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}

// Nine rotation values followed by the position, so 10, 20 and 30 land in matrix elements 9, 10
// and 11.
const char* kM = "M 1 0 0 0 1 0 0 0 1 10 20 30\n";

// The space after the type is required: a type word that ends its line is not recognised and the
// block is dropped, as HeadRules shows. In a script of several lines just the first gets the
// SCRIPT word: "BLOCK\nENABLE" becomes "SCRIPT BLOCK", then a bare "ENABLE", up to ENDTRIGGER.
std::string Block(const std::string& name, const std::string& type, const std::string& script,
                  bool withMatrix = true) {
    std::string b = "BEGINTRIGGER " + name + " " + type + " \n";
    if (withMatrix) b += kM;
    if (!script.empty()) b += "SCRIPT " + script + "\n";
    return b + "ENDTRIGGER\n";
}

TEST(TriggerFile, EveryTypeAndItsAttributes) {
    std::string text = "; chapter 1 courtyard\n" + Block("well", "TRIGGER", "BLOCK\nENABLE") +
                       Block("ropet", "LADDERT", "ENABLE") + Block("ropeb", "LADDERB", "") +
                       Block("crate", "TRIGGER", "PUSHPULL\nMODEL Crate01.LB3") +
                       Block("box1", "TREASURE", "TREASUREID 3 17") +
                       Block("smith", "NPC", "NPCFILE chars/Smith.qvc\nHIDE") +
                       Block("fountain", "SOUND", "SOUNDID 12\nSOUNDRANGE 300") + "EndOfFile\n";
    TriggerFileData d;
    ASSERT_TRUE(Read(text, &d));
    ASSERT_EQ(d.blocks.size(), 7u);
    EXPECT_STREQ(d.blocks[0].name, "well");
    EXPECT_EQ(d.blocks[0].type, TriggerType::kTrigger);
    EXPECT_TRUE(d.blocks[0].blocks);
    EXPECT_TRUE(d.blocks[0].enabled);
    EXPECT_TRUE(d.blocks[0].hasMatrix);
    EXPECT_FLOAT_EQ(d.blocks[0].matrix[10], 20.0f);
    EXPECT_EQ(d.blocks[1].type, TriggerType::kLadderTop);
    EXPECT_EQ(d.blocks[2].type, TriggerType::kLadderBottom);
    // The ropeb block has no script at all, so this shows that a block is disabled until ENABLE is
    // read.
    EXPECT_FALSE(d.blocks[2].enabled);
    // A TRIGGER block whose script says PUSHPULL and MODEL is a push-pull block.
    EXPECT_EQ(d.blocks[3].type, TriggerType::kPushPull);
    EXPECT_TRUE(d.blocks[3].hasModel);
    // The model path keeps the capitals of the file.
    EXPECT_STREQ(d.blocks[3].model, "Crate01.LB3");
    EXPECT_EQ(d.blocks[4].itemType, 3);
    EXPECT_EQ(d.blocks[4].itemId, 17);
    EXPECT_STREQ(d.blocks[5].npcFile, "chars/Smith.qvc");
    EXPECT_TRUE(d.blocks[5].hidden);
    EXPECT_EQ(d.blocks[6].soundId, 12);
    EXPECT_EQ(d.blocks[6].soundRange, 300);
}

// Starts from records filled by hand rather than from parsed text, so the writer is tested without
// relying on the reader for its input. One block has a matrix and the other has none, which covers
// both forms.
TEST(TriggerFile, WriterRoundTrip) {
    TriggerFileData d;
    TriggerBlockRecord a;
    std::snprintf(a.name, sizeof(a.name), "box1");
    a.type = TriggerType::kTreasure;
    a.hasMatrix = true;
    a.matrix[9] = 100.5f;
    a.itemType = 26;
    a.itemId = 60;
    a.blocks = true;
    TriggerBlockRecord b;
    std::snprintf(b.name, sizeof(b.name), "smith");
    b.type = TriggerType::kNpc;
    std::snprintf(b.npcFile, sizeof(b.npcFile), "N201");
    b.hidden = true;
    d.blocks = {a, b};
    std::string text = WriteTriggerFile(d);
    TriggerFileData back;
    ASSERT_TRUE(Read(text, &back));
    // A second write must give the same text, so nothing may drift when a file is loaded and saved
    // repeatedly.
    EXPECT_EQ(WriteTriggerFile(back), text);
    ASSERT_EQ(back.blocks.size(), 2u);
    EXPECT_FLOAT_EQ(back.blocks[0].matrix[9], 100.5f);
    EXPECT_EQ(back.blocks[0].itemId, 60);
    EXPECT_TRUE(back.blocks[0].blocks);
    EXPECT_STREQ(back.blocks[1].npcFile, "N201");
    EXPECT_TRUE(back.blocks[1].hidden);
}

// The first block sets every value and the second sets almost none, so anything left over from the
// first would show. The second block must have the defaults, including an identity matrix with 1
// in element 0 and a zero position, where the first had x = 10.
TEST(TriggerFile, ValuesDoNotCarryOverBetweenBlocks) {
    std::string text =
        Block("a", "SOUND", "SOUNDID 9\nSOUNDRANGE 100\nNPCFILE x.qvc\nMODEL m.lb3\nTREASUREID 1 2") +
        Block("b", "SOUND", "BLOCK", false) + "ENDOFFILE\n";
    TriggerFileData d;
    ASSERT_TRUE(Read(text, &d));
    ASSERT_EQ(d.blocks.size(), 2u);
    const TriggerBlockRecord& b = d.blocks[1];
    EXPECT_EQ(b.soundId, 0);
    EXPECT_EQ(b.soundRange, kTriggerDefaultSoundRange);
    EXPECT_STREQ(b.npcFile, "");
    EXPECT_FALSE(b.hasModel);
    EXPECT_EQ(b.itemType, 0);
    EXPECT_FALSE(b.hasMatrix);
    EXPECT_FLOAT_EQ(b.matrix[9], 0.0f);
    EXPECT_FLOAT_EQ(b.matrix[0], 1.0f);
}

TEST(TriggerFile, HeadRules) {
    // The block count is checked on failure too: a file without ENDOFFILE is refused but keeps the
    // block it had finished, while a block still open at the end of the text is not counted.
    struct Case {
        std::string text;
        bool ok;
        size_t blocks;
    } cases[] = {
        {"ENDOFFILE\nBEGINTRIGGER a TRIGGER \nENDTRIGGER\n", true, 0},  // empty file
        // The type word ending its line matches nothing: the block is dropped.
        {"BEGINTRIGGER a TRIGGER\nM 1 0 0 0 1 0 0 0 1 0 0 0\nENDTRIGGER\nENDOFFILE\n", true, 0},
        {"BEGINTRIGGER a WINDMILL \nENDTRIGGER\nENDOFFILE\n", true, 0},
        {"junk line\nbegintrigger a trigger \nENDTRIGGER\nendoffile\n", true, 1},
        {"BEGINTRIGGER a TRIGGER \nSCRIPT ENDTRIGGER\nENDOFFILE\n", true, 1},
        {"BEGINTRIGGER a TRIGGER \nSCRIPT\nENDOFFILE\n", true, 1},  // bare SCRIPT ends the block
        {"BEGINTRIGGER a TRIGGER \nSCRIPT ENABLE\n", false, 0},     // ends inside a block
        {"BEGINTRIGGER a TRIGGER \nENDTRIGGER\n", false, 1},        // no ENDOFFILE
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TriggerFileData d;
        EXPECT_EQ(Read(c.text, &d), c.ok);
        EXPECT_EQ(d.blocks.size(), c.blocks);
    }
}

// Names and paths longer than their fields are cut to one less than the field size, leaving room
// for the terminator that the conversion to std::string relies on.
TEST(TriggerFile, NamesAndPathsAreBounded) {
    std::string longName(100, 'n');
    std::string text = Block(longName, "NPC", "NPCFILE " + std::string(300, 'p')) + "ENDOFFILE\n";
    TriggerFileData d;
    ASSERT_TRUE(Read(text, &d));
    EXPECT_EQ(std::string(d.blocks[0].name).size(), static_cast<size_t>(kTriggerNameSize - 1));
    EXPECT_EQ(std::string(d.blocks[0].npcFile).size(), static_cast<size_t>(kTriggerPathSize - 1));
}

// Global because the sink is a plain function pointer and has no way to carry a reference to a
// test's own string.
std::string g_log;
void KeepLog(const char* text) {
    g_log += text;
}

// A pack's trigger file names itself and its blocks: terminal controls in
// them reach the log escaped, and a file of many broken blocks logs a few.
TEST(TriggerFile, HostileNamesLogEscapedAndFew) {
    // With this clock time stands still during the read, so all 200 warnings fall at one instant
    // and no new logging window can open while the file is parsed.
    plat::ManualClock clock;
    plat::SetClockSource(&clock);
    clock.AdvanceSeconds(60);  // past any window an earlier test opened
    g_log.clear();
    plat::SetDebugOutputSink(KeepLog);
    std::string text;
    for (int i = 0; i < 200; ++i) text += Block("a\x1b[2J\x07", "TRIGGER", "", false);  // no M line: warned
    text += "ENDOFFILE\n";
    // Keep a character that is not a hex digit after each \x escape, since C++ takes in as many
    // hex digits as follow. Here "]" and "." end the escapes.
    const std::string fileName = "evil\x1b]0;x\x07.trg";
    TriggerFileData d;
    EXPECT_TRUE(
        ReadTriggerFile(fileName.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), &d));
    // Both are restored before the checks: the clock is a local variable, and the sink would go on
    // collecting output from later tests.
    plat::SetDebugOutputSink(nullptr);
    plat::SetClockSource(nullptr);
    // The limit concerns the log alone. All 200 blocks are kept even though few of them are
    // mentioned.
    EXPECT_EQ(d.blocks.size(), 200u);
    EXPECT_EQ(g_log.find('\x1b'), std::string::npos);
    EXPECT_EQ(g_log.find('\x07'), std::string::npos);
    EXPECT_NE(g_log.find("trigger file evil\\x1B]0;x\\x07.trg: line "), std::string::npos) << g_log;
    EXPECT_NE(g_log.find("block a\\x1B[2J\\x07: no M line"), std::string::npos) << g_log;
    size_t lines = 0;
    // Counts the warnings by searching on from one place past the last hit. At least one must
    // appear, so silence does not pass as restraint.
    for (size_t at = g_log.find("no M line"); at != std::string::npos; at = g_log.find("no M line", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
}

// ---------------------------------------------------------------- objects

// Records what the stage, talk session, sound player and game link are asked.
class RecordingHost : public TriggerHost {
  public:
    // Touching is a comparison with one chosen node, so a test moves the player in or out of a
    // volume by changing that number.
    int PlayerTouches(uint32_t node, bool) override { return node == touching ? 1 : 0; }
    void RunTriggerTalk(TriggerObject& o) override { talks.push_back(o.name); }
    int AdvanceTalkBalloon(int) override { return balloon; }
    void EndTriggerTalk(bool clear) override { ended.push_back(clear); }
    void SetChestPose(uint32_t, int pose) override { poses.push_back(pose); }
    // Counts down one for each call. From 3 it answers 0, 0 and then -3 on the third call and
    // after it, which is how the host reports that the opening animation is over.
    float AnimateChest(uint32_t, float) override { return --animFrames <= 0 ? -3.0f : 0.0f; }
    void SetChestAlpha(uint32_t, float a) override { alphas.push_back(a); }
    void HideChest(uint32_t) override { ++hidden; }
    void ReleasePlayerBlock(uint32_t) override { ++released; }
    void RequestTimedItem(const char* text) override { items.push_back(text); }
    float PlayerDistance(uint32_t) override { return distance; }
    // The fixed answer 4 is the channel that later volume and stop requests must name, which tells
    // it apart from the sound id 12.
    int StartSound(int32_t id) override {
        started.push_back(id);
        return 4;
    }
    void SetSoundVolume(int c, float v) override { volumes.emplace_back(c, v); }
    void StopSound(int c) override { stopped.push_back(c); }

    uint32_t touching = 0;
    int balloon = -1;
    int animFrames = 3;
    // A negative distance means there is no player, so an unprepared host keeps a sound area
    // silent.
    float distance = -1.0f;
    std::vector<std::string> talks, items;
    std::vector<bool> ended;
    std::vector<int> poses, started, stopped;
    std::vector<float> alphas;
    std::vector<std::pair<int, float>> volumes;
    int hidden = 0, released = 0;
};

TEST(TriggerObjects, VolumeFiresItsTalkAndFollowsTheBalloon) {
    RecordingHost host;
    TriggerObject v;
    v.Init(7, "well");
    host.touching = 7;
    EXPECT_EQ(v.IsPlayerInside(host), 1);
    v.Fire(host);
    EXPECT_EQ(host.talks, (std::vector<std::string>{"well"}));
    // The talk session marks it waiting; the balloon stays open, then closes.
    v.waiting = 1;
    // The recording host does not mark the volume as waiting, so the test does it by hand. A
    // balloon answer of 1 keeps it waiting; 0 ends the talk.
    host.balloon = 1;
    v.Update(1.0f, host);
    EXPECT_EQ(v.waiting, 1);
    host.balloon = 0;
    v.Update(1.0f, host);
    EXPECT_EQ(v.waiting, 0);
    // Just one entry: the update with the balloon still open must not have ended the talk.
    EXPECT_EQ(host.ended, (std::vector<bool>{true}));
    host.touching = 0;
    EXPECT_EQ(v.IsPlayerInside(host), 0);
}

TEST(TriggerObjects, TreasureBoxSendsItsItemAndFades) {
    RecordingHost host;
    TreasureBox box;
    box.Init(50, 51, "box1", host);
    box.itemType = 3;
    box.itemId = 17;
    box.Open(host);
    EXPECT_EQ(box.opened, 1);
    // The request is built from the box's item type, item id and name, so both numbers have to be
    // set before Open.
    EXPECT_EQ(host.items, (std::vector<std::string>{"0_item_3_17_box1"}));
    EXPECT_EQ(host.talks, (std::vector<std::string>{"box1"}));
    EXPECT_EQ(host.released, 1);
    EXPECT_EQ(host.poses, (std::vector<int>{1, 2}));
    int frames = 0;
    // The limit of 100 stops a fade that never finishes from hanging the test. The real
    // requirement is the check for fewer than 20 frames below.
    while (box.gone == 0 && frames < 100) {
        box.Update(1.0f, host);
        ++frames;
    }
    EXPECT_EQ(box.gone, 1);
    EXPECT_EQ(host.hidden, 1);
    ASSERT_FALSE(host.alphas.empty());
    // The fade begins fully opaque. By its last step it must be nearly invisible, so that hiding
    // the chest does not show as a jump.
    EXPECT_FLOAT_EQ(host.alphas.front(), 1.0f);
    EXPECT_LT(host.alphas.back(), 0.11f);
    EXPECT_LT(frames, 20);
}

TEST(TriggerObjects, SoundAreaFollowsDistance) {
    RecordingHost host;
    SoundArea s;
    s.Init(9, 12, "fountain");
    s.range = 300.0f;
    // The expected volumes fit (range - distance) / (range / 2): at 225 of 300 this is 75 / 150 =
    // 0.5, and at half the range it reaches 1. The order of the steps matters because playing
    // carries over from one to the next.
    struct Step {
        float distance;
        int playing;
        float volume;
    } steps[] = {
        {400.0f, 0, 0.0f},                    // out of range: silent
        {300.0f, 0, 0.0f},                    // exactly at the range: still out
        {150.0f, 1, 1.0f},                    // half the range: full volume
        {225.0f, 1, 0.5f}, {-1.0f, 0, 0.0f},  // no player: stopped
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.distance);
        host.distance = st.distance;
        // Cleared for each step, so the size check means one volume request in this update rather
        // than a running total.
        host.volumes.clear();
        s.Update(1.0f, host);
        EXPECT_EQ(s.playing, st.playing);
        if (st.playing != 0) {
            ASSERT_EQ(host.volumes.size(), 1u);
            EXPECT_EQ(host.volumes[0].first, 4);
            EXPECT_FLOAT_EQ(host.volumes[0].second, st.volume);
        }
    }
    // One start and one stop over all steps: moving from 150 to 225 changes the volume without
    // restarting the sound, and the silent steps before it send no stop.
    EXPECT_EQ(host.started, (std::vector<int>{12}));
    EXPECT_EQ(host.stopped, (std::vector<int>{4}));
}

}  // namespace
