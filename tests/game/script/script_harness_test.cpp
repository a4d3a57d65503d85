// Script texts typed into a harness act on a small world: lines in the form
// the developer console types them ("Q MONEY", "S -MONEY 30", "E MSG_12"),
// and talk conditions and scripts whose system calls reach the executor.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "game/script/script_executor.h"
#include "talk/expr.h"
#include "talk/talk_document.h"
#include "tests/game/script/recording_script_world.h"

namespace {

// A world with a local player (attributes, money, flags, items), forty
// timers and a notice line; everything else is only recorded.
class HarnessWorld : public RecordingScriptWorld {
  public:
    struct Timer {
        int running = 0;
        int seconds = 0;
        std::string label;
        int localOnly = 0;
        int elapsed = 0;
    };

    int32_t Attribute(int32_t scope, int32_t id, int32_t value) override {
        RecordingScriptWorld::Attribute(scope, id, value);
        return attributes[id];
    }
    void ChangeAttribute(int32_t scope, int32_t id, int32_t op, int32_t value) override {
        RecordingScriptWorld::ChangeAttribute(scope, id, op, value);
        Apply(&attributes[id], op, value);
    }
    int32_t Money(int32_t scope) override {
        RecordingScriptWorld::Money(scope);
        return money;
    }
    void ChangeMoney(int32_t scope, int32_t op, int32_t value) override {
        RecordingScriptWorld::ChangeMoney(scope, op, value);
        Apply(&money, op, value);
    }
    int32_t Flag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) override {
        RecordingScriptWorld::Flag(scope, a, b, c, value);
        return flags[a][b][c];
    }
    void SetFlag(int32_t scope, int32_t a, int32_t b, int32_t c, int32_t value) override {
        RecordingScriptWorld::SetFlag(scope, a, b, c, value);
        flags[a][b][c] = value;
    }
    int32_t ItemCount(int32_t scope, int32_t type, int32_t id) override {
        RecordingScriptWorld::ItemCount(scope, type, id);
        return items[{type, id}];
    }
    void ChangeItem(int32_t scope, int32_t type, int32_t id, int32_t op, int32_t value) override {
        RecordingScriptWorld::ChangeItem(scope, type, id, op, value);
        Apply(&items[{type, id}], op, value);
    }
    void StartTimer(int32_t n, int32_t seconds, std::string_view label, int32_t value,
                    int32_t localOnly) override {
        RecordingScriptWorld::StartTimer(n, seconds, label, value, localOnly);
        timers[n] = Timer{1, seconds, std::string(label), localOnly, 0};
    }
    void StopTimer(int32_t n) override {
        RecordingScriptWorld::StopTimer(n);
        timers[n].running = 0;
    }
    int32_t TimerSeconds(int32_t n) override {
        RecordingScriptWorld::TimerSeconds(n);
        return timers[n].elapsed;
    }
    void ShowNotice(int32_t stringIndex) override {
        RecordingScriptWorld::ShowNotice(stringIndex);
        notice = stringIndex;
    }

    std::map<int32_t, int32_t> attributes;
    int32_t money = 0;
    int32_t flags[3][6][5] = {};
    std::map<std::pair<int32_t, int32_t>, int32_t> items;
    Timer timers[40];
    int32_t notice = -1;

  private:
    static void Apply(int32_t* word, int32_t op, int32_t value) {
        if (op == kScriptSet) *word = value;
        if (op == kScriptAdd) *word += value;
        if (op == kScriptSubtract) *word -= value;
    }
};

// One typed line: a letter (Q condition, S assignment, E action), the command
// and an optional value. Returns the command's result.
int32_t Type(ScriptHandlers& world, const std::string& line) {
    std::istringstream in(line);
    char letter = 0;
    std::string command;
    int32_t value = 0;
    in >> letter >> command >> value;
    const int32_t mode = letter == 'Q' ? kScriptCondition : letter == 'S' ? kScriptAssignment : kScriptAction;
    return RunScriptCommand(world, mode, command.c_str(), value);
}

TEST(ScriptHarness, TypedCommandsChangeThePlayer) {
    HarnessWorld world;
    Type(world, "S MONEY 100");
    Type(world, "S -money 30");
    EXPECT_EQ(Type(world, "Q MONEY"), 70);
    EXPECT_EQ(Type(world, "Q +MONEY"), 70);  // a sign changes nothing in a condition

    Type(world, "S ATTR_311 40");
    Type(world, "S +ATTR_311 25");
    EXPECT_EQ(Type(world, "Q attr_311"), 65);
    EXPECT_EQ(world.attributes[311], 65);

    // FLAG sets even with a sign.
    Type(world, "S +FLAG_1_2_3 5");
    Type(world, "S +FLAG_1_2_3 5");
    EXPECT_EQ(Type(world, "Q FLAG_1_2_3"), 5);

    Type(world, "S +ITEM_3_15 2");
    Type(world, "S -ITEM_3_15 1");
    EXPECT_EQ(Type(world, "Q ITEM_3_15"), 1);

    // MONEY reads no arguments, so an empty argument text is fine.
    Type(world, "S +MONEY_ 5");
    // Refused lines leave the player as it was.
    Type(world, "S +ATTR_ 5");
    Type(world, "S FLAG_3_0_0 9");
    Type(world, "S NOSUCH_1 9");
    EXPECT_EQ(world.money, 75);
    EXPECT_EQ(world.attributes.count(0), 0u);
    EXPECT_EQ(world.flags[0][0][0], 0);
}

TEST(ScriptHarness, TypedCommandsRunTimersAndNotices) {
    HarnessWorld world;
    Type(world, "E SETTIMER_3_60_GoalReached");
    EXPECT_EQ(world.timers[3].running, 1);
    EXPECT_EQ(world.timers[3].seconds, 60);
    EXPECT_EQ(world.timers[3].label, "GoalReached");
    EXPECT_EQ(world.timers[3].localOnly, 0);

    Type(world, "E SETTIMER_39_5_Local 1");
    EXPECT_EQ(world.timers[39].localOnly, 1);

    world.timers[3].elapsed = 12;
    EXPECT_EQ(Type(world, "Q GETTIMER_3"), 12);
    EXPECT_EQ(Type(world, "Q GETTIMER_40"), 0);

    Type(world, "E STOPTIMER_3");
    EXPECT_EQ(world.timers[3].running, 0);

    Type(world, "E MSG_12");
    EXPECT_EQ(world.notice, 12);
    // A command that is not an action in that mode does nothing.
    Type(world, "Q MSG_13");
    EXPECT_EQ(world.notice, 12);
}

// The talk interpreter's system calls run through the executor once it is
// the document's system sink, as the world hands it to each dialogue host.
TEST(ScriptHarness, TalkSystemCallsActOnTheWorld) {
    HarnessWorld world;
    world.money = 150;
    ScriptTalkSys sink(world);

    TalkDocument doc;
    doc.UseSys(&sink);
    doc.SetErrorEcho(false);
    const std::string text =
        "<define> int coins </define>\n"
        "<TALK aname=Pay if=\"sys(q MONEY) >= 100\" "
        "script=\"sys(s -MONEY 100) coins = sys(q MONEY) sys(s +ATTR_311 10) sys(e MSG_7)\"></TALK>\n";
    ASSERT_EQ(doc.LoadText("pay.tlk", text.data(), text.size()), 1);
    TalkNode* node = doc.FindNamedNode("Pay");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->condition, nullptr);
    ASSERT_NE(node->script, nullptr);

    EXPECT_EQ(node->condition->Eval(), 1);
    node->script->Eval();
    EXPECT_EQ(world.money, 50);
    EXPECT_EQ(doc.LookupVariable("coins")->value, 50);
    EXPECT_EQ(world.attributes[311], 10);
    EXPECT_EQ(world.notice, 7);
    EXPECT_EQ(node->condition->Eval(), 0);
}

}  // namespace
