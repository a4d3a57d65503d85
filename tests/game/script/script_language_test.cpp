// The script command language: the keyword found, the operator of the sign,
// the arguments and the handler each command reaches, on a recording world.
#include <gtest/gtest.h>

#include <string>

#include "game/script/script_command.h"
#include "game/script/script_executor.h"
#include "game/script/script_keywords.h"
#include "platform/sys.h"
#include "tests/game/script/recording_script_world.h"

namespace {

// Feeds command texts to the parser, the keyword table and the executor, and compares what comes
// back with tables of expected values. A command normally runs against a fresh recording world, so
// the lines found there belong to it alone. Tests about refusals and silence also hold a
// LogCapture, which clears this string and directs the debug output into it through CaptureLog.
// The string is file-wide because the sink is a plain function with no object to write to. Table
// order matters in one place: the keyword samples have to follow the search order of the keyword
// table.
std::string g_log;
// Appends instead of replacing, so a message written in several pieces is joined, and a second
// message would show up as a second line.
void CaptureLog(const char* text) {
    g_log += text;
}

// Collects the debug output for the life of the object.
struct LogCapture {
    // The log is emptied before the sink is installed, so text from an earlier capture cannot
    // satisfy a search in this one.
    LogCapture() {
        g_log.clear();
        plat::SetDebugOutputSink(&CaptureLog);
    }
    // The sink goes back to none, not to the one before, so captures must not be nested: the end
    // of an inner one would silence the outer one. The collected text stays in g_log.
    ~LogCapture() { plat::SetDebugOutputSink(nullptr); }
};

// Builds long argument texts: Repeat("A_", 70) is 140 characters. Zero times gives an empty
// string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// One command with the outcome of two steps: `id`, `op` and `rest` are compared with what Parse
// finds, `call` with what the executor makes of the same text. The two can differ on purpose:
// "+FLAG_0_1_2" parses as an add, yet its call carries no operator, and a SETTIMER label is
// upper-cased in `rest` but not in the call.
struct CommandCase {
    int32_t mode;
    const char* text;
    int32_t value;
    int32_t id;        // keyword found
    int32_t op;        // ScriptOp of the sign
    const char* rest;  // arguments as the handlers see them
    const char* call;  // handler lines, "" for none
};

// To read a row, take the first: ATTR_311 assigned 40 must give "ChangeAttribute(0,311,0,40)",
// that is scope 0, id 311, operator 0 for set, value 40. With a plus sign the operator is 1, with
// a minus sign 2. The second number of a scoped family's keyword is never the scope; that comes
// from the keyword itself, 0 for the plain one, then 1 ANY, 2 ALL, 3 TEAMANY and 4 TEAM.
TEST(ScriptLanguage, CommandTable) {
    const CommandCase cases[] = {
        // Signs: set, add, subtract in assignments; ignored in conditions.
        {kScriptAssignment, "ATTR_311", 40, kKwAttr, kScriptSet, "311", "ChangeAttribute(0,311,0,40)"},
        {kScriptAssignment, "+ATTR_311", 5, kKwAttr, kScriptAdd, "311", "ChangeAttribute(0,311,1,5)"},
        {kScriptAssignment, "-ATTR_311", 5, kKwAttr, kScriptSubtract, "311", "ChangeAttribute(0,311,2,5)"},
        {kScriptCondition, "-ATTR_311", 0, kKwAttr, kScriptSubtract, "311", "Attribute(0,311,0)"},
        {kScriptAssignment, "+MONEY", 50, kKwMoney, kScriptAdd, "", "ChangeMoney(0,1,50)"},
        {kScriptAssignment, "-NPCHP_GUARD", 9, kKwNpcHp, kScriptSubtract, "GUARD", "ChangeNpcHp(GUARD,2,9)"},
        {kScriptAssignment, "+RACEVAR_8", 3, kKwRaceVar, kScriptAdd, "8", "ChangeRaceVar(1,8,3)"},
        // FLAG always sets, whatever its sign.
        {kScriptAssignment, "+FLAG_0_1_2", 5, kKwFlag, kScriptAdd, "0_1_2", "SetFlag(0,0,1,2,5)"},
        // Case does not matter; arguments reach the handlers upper-cased.
        {kScriptCondition, "attr_311", 0, kKwAttr, kScriptSet, "311", "Attribute(0,311,0)"},
        {kScriptAction, "hideNpc_Guard", 0, kKwHideNpc, kScriptSet, "GUARD", "ShowNpc(GUARD,0)"},
        // Prefix test in search order.
        {kScriptCondition, "ATTRX_1", 0, kKwAttr, kScriptSet, "1", "Attribute(0,1,0)"},
        {kScriptCondition, "ITEMGROUP_5", 0, kKwItemGroup, kScriptSet, "5", "QueryItemGroup(5)"},
        {kScriptCondition, "ITEM_3_15", 0, kKwItem, kScriptSet, "3_15", "ItemCount(0,3,15)"},
        {kScriptAction, "SHOWNPCWEAPON_GUARD", 0, kKwShowNpcWeapon, kScriptSet, "GUARD",
         "ShowNpcWeapon(GUARD,1)"},
        {kScriptAction, "SHOWNPC_GUARD", 0, kKwShowNpc, kScriptSet, "GUARD", "ShowNpc(GUARD,1)"},
        {kScriptAction, "HIDENPCWEAPON_GUARD", 0, kKwHideNpcWeapon, kScriptSet, "GUARD",
         "ShowNpcWeapon(GUARD,0)"},
        {kScriptCondition, "TEAMANYITEM_3_15", 0, kKwTeamAnyItem, kScriptSet, "3_15", "ItemCount(3,3,15)"},
        // Scopes of each family.
        {kScriptCondition, "ANYATTR_311", 1, kKwAnyAttr, kScriptSet, "311", "Attribute(1,311,1)"},
        {kScriptCondition, "ALLATTR_311", 0, kKwAllAttr, kScriptSet, "311", "Attribute(2,311,0)"},
        {kScriptCondition, "TEAMANYATTR_311", 0, kKwTeamAnyAttr, kScriptSet, "311", "Attribute(3,311,0)"},
        {kScriptAssignment, "TEAMATTR_311", 2, kKwTeamAttr, kScriptSet, "311", "ChangeAttribute(4,311,0,2)"},
        {kScriptAssignment, "+ALLITEM_3_15", 2, kKwAllItem, kScriptAdd, "3_15", "ChangeItem(2,3,15,1,2)"},
        {kScriptCondition, "ANYFLAG_2_5_4", 6, kKwAnyFlag, kScriptSet, "2_5_4", "Flag(1,2,5,4,6)"},
        {kScriptCondition, "TEAMEQ_3_15", 0, kKwTeamEq, kScriptSet, "3_15", "Equipped(4,3,15)"},
        {kScriptCondition, "ALLMONEY", 0, kKwAllMoney, kScriptSet, "", "Money(2)"},
        {kScriptAssignment, "-TEAMMONEY", 10, kKwTeamMoney, kScriptSubtract, "", "ChangeMoney(4,2,10)"},
        // Labels: SETTIMER keeps the caller's case, everything behind the
        // seconds is the label; value 1 keeps the timer on this client.
        {kScriptAction, "SETTIMER_3_60_GoalReached", 0, kKwSetTimer, kScriptSet, "3_60_GOALREACHED",
         "StartTimer(3,60,GoalReached,0,0)"},
        {kScriptAction, "SetTimer_39_5_Two_Words", 1, kKwSetTimer, kScriptSet, "39_5_TWO_WORDS",
         "StartTimer(39,5,Two_Words,1,1)"},
        {kScriptAction, "SETTIMER_0_10", 0, kKwSetTimer, kScriptSet, "0_10", "StartTimer(0,10,,0,0)"},
        // Actions with their argument shapes.
        {kScriptAction, "MSG_12", 0, kKwMsg, kScriptSet, "12", "ShowNotice(12)"},
        {kScriptAction, "MUSICPLAY_7_0", 0, kKwMusicPlay, kScriptSet, "7_0", "PlayMusic(7,0)"},
        {kScriptAction, "SOUNDPLAY_7_1", 0, kKwSoundPlay, kScriptSet, "7_1", "PlaySound(7,1)"},
        // A blank ends a number: the loop is the third part either way.
        {kScriptAction, "MUSICPLAY_7 1", 0, kKwMusicPlay, kScriptSet, "7 1", "PlayMusic(7,1)"},
        {kScriptAction, "SHOWNUMBER_311", 25, kKwShowNumber, kScriptSet, "311", "ShowFloatingNumber(25)"},
        {kScriptAction, "SHOWNUMBER_312", 25, kKwShowNumber, kScriptSet, "312", ""},
        {kScriptAction, "SHOWOBJECT_XX0A_DOOR", 0, kKwShowObject, kScriptSet, "XX0A_DOOR",
         "SetObjectState(XX0A_DOOR,1)"},
        {kScriptAction, "OBJECTPOSE_R01_BIG_DOOR_2_1", 1, kKwObjectPose, kScriptSet, "R01_BIG_DOOR_2_1",
         "PoseObject(R01_BIG_DOOR_2_1,1)"},
        {kScriptAction, "NPCWALKTO_Guard_Gate_2", 0, kKwNpcWalkTo, kScriptSet, "GUARD_GATE_2",
         "NpcGoTo(1,GUARD,GATE_2)"},
        {kScriptAction, "PLAYERRUNTO_GATE", 0, kKwPlayerRunTo, kScriptSet, "GATE", "PlayerGoTo(2,GATE)"},
        {kScriptAction, "SETNPCPOSITION_guard_gate", 0, kKwSetNpcPosition, kScriptSet, "GUARD_GATE",
         "SetNpcPosition(GUARD_GATE)"},
        {kScriptAction, "NPCACT_GUARD", 4, kKwNpcAct, kScriptSet, "GUARD", "NpcAct(GUARD,4)"},
        {kScriptAction, "TIME_0_item_24_2_red_gate", 0, kKwTime, kScriptSet, "0_ITEM_24_2_RED_GATE",
         "RequestTimedItem(0_ITEM_24_2_RED_GATE)"},
        {kScriptAction, "TRAP_SPIKES_3", 0, kKwTrap, kScriptSet, "SPIKES_3", "SpringTrap(SPIKES_3)"},
        {kScriptAction, "TGREFFECT_POST", 3, kKwTgrEffect, kScriptSet, "POST", "SpawnMarkerEffect(POST,3)"},
        {kScriptAction, "SHOP_2", 0, kKwShop, kScriptSet, "2", "OpenShop(2)"},
        {kScriptCondition, "GETTIMER_39", 0, kKwGetTimer, kScriptSet, "39", "TimerSeconds(39)"},
        // Known keywords without a handler in a mode do nothing.
        {kScriptCondition, "QUITGAME", 0, kKwQuitGame, kScriptSet, "", ""},
        {kScriptAction, "QUITGAME", 0, kKwQuitGame, kScriptSet, "", ""},
        {kScriptAction, "FADEIN_1_2_3_4", 0, kKwFadeIn, kScriptSet, "1_2_3_4", ""},
        {kScriptCondition, "DELAY_5", 0, kKwDelay, kScriptSet, "5", ""},
        {kScriptAction, "MUSICPAUSE", 0, kKwMusicPause, kScriptSet, "", ""},
        {kScriptAction, "ATTR_311", 0, kKwAttr, kScriptSet, "311", ""},
    };
    for (const CommandCase& c : cases) {
        // The rows share the checks below, so a failure has to name its command.
        SCOPED_TRACE(c.text);
        ScriptCommand cmd;
        // A failed parse ends the whole test here, since the fields compared next would mean
        // nothing.
        ASSERT_EQ(cmd.Parse(c.text), ScriptParseStatus::kOk);
        EXPECT_EQ(cmd.id, c.id);
        EXPECT_EQ(cmd.op, c.op);
        EXPECT_EQ(cmd.rest, c.rest);

        RecordingScriptWorld world;
        // Starts from 9s so that the zeros expected below prove the executor wrote the fields; a
        // zeroed result would pass untouched.
        ScriptResult result{9, 9, 9};
        ScriptExecutor(world, &result, c.mode, c.text, c.value);
        EXPECT_EQ(world.Calls(), c.call);
        EXPECT_EQ(result.kind, 0);
        EXPECT_EQ(result.extra, 0);
        // A condition answers what its handler answered; the other modes 0.
        const bool answered = c.mode == kScriptCondition && !world.calls.empty();
        // ALLMONEY as a condition reaches Money and yields 7. QUITGAME as a condition reaches no
        // handler and yields 0, as does an assignment that did reach one.
        EXPECT_EQ(result.value, answered ? world.answer : 0);
    }
}

// Every keyword of the table with a well-formed command, and the modes in
// which it reaches a handler (C condition, A assignment, X action).
TEST(ScriptLanguage, EveryKeywordReachesItsHandlersOnly) {
    // A sample command and three marks, one per mode. The marks are indexed by the mode number, so
    // their order has to stay condition, assignment, action.
    struct Marks {
        const char* text;
        const char* modes;
    };
    // Row i has to be a sample of keyword table entry i, so a new keyword needs its row at the
    // same position. The arguments must be well formed, or a refusal would look like a missing
    // handler. SHOWNUMBER uses 311 for that reason: with 312 it calls nothing.
    const Marks table[] = {
        {"ATTR_1", "CA-"},
        {"ALLATTR_1", "CA-"},
        {"ANYATTR_1", "C--"},
        {"TEAMATTR_1", "CA-"},
        {"TEAMANYATTR_1", "C--"},
        {"ITEMGROUP_G", "CA-"},
        {"ITEM_1_2", "CA-"},
        {"ALLITEM_1_2", "CA-"},
        {"ANYITEM_1_2", "C--"},
        {"TEAMITEM_1_2", "CA-"},
        {"TEAMANYITEM_1_2", "C--"},
        {"FLAG_0_0_0", "CA-"},
        {"ALLFLAG_0_0_0", "CA-"},
        {"ANYFLAG_0_0_0", "C--"},
        {"TEAMFLAG_0_0_0", "CA-"},
        {"TEAMANYFLAG_0_0_0", "C--"},
        {"EQ_1_2", "C--"},
        {"ALLEQ_1_2", "C--"},
        {"ANYEQ_1_2", "C--"},
        {"TEAMEQ_1_2", "C--"},
        {"TEAMANYEQ_1_2", "C--"},
        {"MONEY", "CA-"},
        {"ALLMONEY", "CA-"},
        {"TEAMMONEY", "CA-"},
        {"MONSTER_G", "CA-"},
        {"NPCSTATE_N", "CA-"},
        {"NPCHP_N", "-A-"},
        {"CHANGESCENE_R", "--X"},
        {"SETPLAYERPOSITION_M", "--X"},
        {"TELEALLPLAYER_M", "--X"},
        {"TELETEAMPLAYER_M", "--X"},
        {"PLAYERFACETO_M", "--X"},
        {"PLAYERWALKTO_M", "--X"},
        {"PLAYERRUNTO_M", "--X"},
        {"PLAYERACT_1", "--X"},
        {"SHOWNPCWEAPON_N", "--X"},
        {"HIDENPCWEAPON_N", "--X"},
        {"SHOWNPC_N", "--X"},
        {"HIDENPC_N", "--X"},
        {"SETNPCPOSITION_N_M", "--X"},
        {"NPCFACETO_N_M", "--X"},
        {"NPCWALKTO_N_M", "--X"},
        {"NPCRUNTO_N_M", "--X"},
        {"NPCACT_N", "--X"},
        {"MUSICPLAY_1_0", "--X"},
        {"MUSICSTOP", "--X"},
        // MUSICPAUSE has an action that does nothing.
        {"MUSICPAUSE", "---"},
        {"MUSICFADEIN", "---"},
        {"MUSICFADEOUT", "---"},
        {"SOUNDPLAY_1_0", "--X"},
        {"SOUNDSTOP_1", "--X"},
        {"SOUNDPAUSE_1", "--X"},
        {"SOUNDFADEIN", "---"},
        {"SOUNDFADEOUT", "---"},
        {"SETTIMER_1_2_L", "--X"},
        {"GETTIMER_1", "C--"},
        {"STOPTIMER_1", "--X"},
        {"TRAP_T", "--X"},
        {"SHOWOBJECT_R_O", "--X"},
        {"HIDEOBJECT_R_O", "--X"},
        {"OBJECTPOSE_R_O_1_0", "--X"},
        {"AUTO_1", "--X"},
        {"RACEVAR_1", "CA-"},
        {"FADEOUT", "---"},
        {"FADEIN", "---"},
        {"TIME_0_W_1_2_P", "--X"},
        {"BLOCK_M", "CA-"},
        {"QUITGAME", "---"},
        {"GLOBAL_1", "CA-"},
        {"RESTECAM", "--X"},
        {"STARTRACE", "--X"},
        {"ENDRACE", "--X"},
        {"INTGR_M", "C--"},
        {"TGREFFECT_M", "--X"},
        {"SHOP_1", "--X"},
        {"SHOWNUMBER_311", "--X"},
        {"SCENEID", "C--"},
        {"ENABLE_M", "CA-"},
        {"DELAY_1", "--X"},
        {"MSG_1", "--X"},
    };
    // Checked before the loop, which indexes this table by the keyword count: a missing row would
    // be read past the end, and a surplus one would go untested.
    ASSERT_EQ(sizeof table / sizeof table[0], static_cast<size_t>(ScriptKeywordTable::kCount));
    for (int i = 0; i < ScriptKeywordTable::kCount; ++i) {
        const Marks& m = table[i];
        SCOPED_TRACE(m.text);
        // The table is walked in search order: the sample names entry i.
        ScriptCommand cmd;
        ASSERT_EQ(cmd.Parse(m.text), ScriptParseStatus::kOk);
        // Fails when a row is out of place, and also when an earlier keyword takes the sample for
        // itself.
        EXPECT_EQ(cmd.id, g_scriptKeywords.Entry(i).id);
        // For "NPCHP_N" with "-A-", mode 0 must record nothing, mode 1 one call and mode 2
        // nothing.
        for (int32_t mode = 0; mode < 3; ++mode) {
            RecordingScriptWorld world;
            // A new world per mode keeps the count at 0 or 1. The value 1 is acceptable to the
            // samples that check it, such as TGREFFECT, and the null result is fine because just
            // the calls are counted.
            ScriptExecutor(world, nullptr, mode, m.text, 1);
            // The trace names the command but not the mode, so the message adds it.
            EXPECT_EQ(world.calls.size(), m.modes[mode] == '-' ? 0u : 1u) << "mode " << mode;
        }
    }
}

TEST(ScriptLanguage, KeywordTableHoldsEachIdOnce) {
    // One slot more than there are keywords, because ids start at 1 and index the array directly;
    // slot 0 stays unused.
    bool seen[ScriptKeywordTable::kCount + 1] = {};
    for (int i = 0; i < ScriptKeywordTable::kCount; ++i) {
        const int32_t id = g_scriptKeywords.Entry(i).id;
        // The two range checks stop the test on failure, since the id is about to index `seen`.
        // With kCount entries, ids limited to 1 to kCount and no repeats, no id can be missing
        // either.
        ASSERT_GE(id, 1);
        ASSERT_LE(id, ScriptKeywordTable::kCount);
        EXPECT_FALSE(seen[id]) << id;
        seen[id] = true;
        // No keyword is shadowed by an earlier one that begins it.
        ScriptCommand cmd;
        // The bare keyword is enough to test the search. If ITEM stood before ITEMGROUP, the text
        // "ITEMGROUP" would be found as ITEM and the ids would differ.
        ASSERT_EQ(cmd.Parse(g_scriptKeywords.Entry(i).text), ScriptParseStatus::kOk);
        EXPECT_EQ(cmd.id, id) << g_scriptKeywords.Entry(i).text;
    }
}

// Works on the keyword table directly, with text already in upper case. The sign and the rest are
// reported even when no keyword matches and the id is 0.
TEST(ScriptLanguage, ParseTokenSignsAndRest) {
    struct TokenCase {
        const char* upper;
        int32_t id, op;
        const char* rest;
    };
    // The rest begins behind the first '_', and just that one is dropped: "ATTR__311" leaves
    // "_311". A blank does not start it, so "ATTR 311" finds the keyword but has an empty rest.
    const TokenCase cases[] = {
        {"", 0, kScriptSet, ""},
        {"+", 0, kScriptAdd, ""},
        {"-MONEY", kKwMoney, kScriptSubtract, ""},
        {"MONEY_", kKwMoney, kScriptSet, ""},
        {"+-ATTR_1", 0, kScriptAdd, "1"},  // one sign only
        {" ATTR_1", 0, kScriptSet, "1"},   // no blank before the keyword
        {"NOSUCH_1_2", 0, kScriptSet, "1_2"},
        {"ATTR 311", kKwAttr, kScriptSet, ""},
        {"ATTR__311", kKwAttr, kScriptSet, "_311"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.upper);
        // Neither start value is an expected outcome, so a call that leaves one of the outputs
        // unwritten fails below, also in the rows where no keyword is found.
        std::string_view rest = "unset";
        int32_t op = -1;
        EXPECT_EQ(g_scriptKeywords.ParseToken(c.upper, &rest, &op), c.id);
        EXPECT_EQ(op, c.op);
        EXPECT_EQ(rest, c.rest);
    }
}

// Big5 names: a trail byte that looks like '_' or a lower-case letter is part
// of its character, neither a separator nor upper-cased.
TEST(ScriptLanguage, Big5NamesStayWhole) {
    RecordingScriptWorld world;
    // Byte 5F is '_' and byte 61 is 'a' when read alone. Handled byte by byte, the name would be
    // cut at the first and the second would turn into 41.
    RunScriptCommand(world, kScriptAction, "HIDENPC_\xA4\x5F\xA4\x61", 0);
    // Here 5F appears twice, first as a trail byte and then as the real separator. The split has
    // to fall on the second, and the plain letters behind it are still upper-cased. A hex escape
    // runs on over hex digits, so a letter from a to f right behind one would become part of it.
    RunScriptCommand(world, kScriptAction, "npcwalkto_\xA4\x5F_gate", 0);
    ASSERT_EQ(world.calls.size(), 2u);
    EXPECT_EQ(world.calls[0], "ShowNpc(\xA4\x5F\xA4\x61,0)");
    EXPECT_EQ(world.calls[1], "NpcGoTo(1,\xA4\x5F,GATE)");
}

TEST(ScriptLanguage, TokensAreTheFirstFiveParts) {
    ScriptCommand cmd;
    // Both '_' and a blank divide, so the text has six parts: MusicPlay, 7, 1, extra, a, b. The
    // last one is not kept as a token. `restAsGiven` is not bound by that limit and keeps the full
    // text behind the first '_', blank and letter case included.
    ASSERT_EQ(cmd.Parse("MusicPlay_7_1 extra_a_b"), ScriptParseStatus::kOk);
    // Stops the test before the tokens are indexed up to 4.
    ASSERT_EQ(cmd.tokenCount, 5);
    EXPECT_EQ(cmd.tokens[0], "MusicPlay");
    EXPECT_EQ(cmd.tokens[2], "1");
    EXPECT_EQ(cmd.tokens[4], "a");
    EXPECT_EQ(cmd.restAsGiven, "7_1 extra_a_b");
}

// Bad input does nothing, yields 0 and says why in the debug output.
TEST(ScriptLanguage, BadCommandsAreRefusedWithALogLine) {
    // `text` is a std::string because some rows are put together at run time. `why` is a fragment
    // of the expected message, enough to show which check refused the command.
    struct BadCase {
        int32_t mode;
        std::string text;
        int32_t value;
        const char* why;
    };
    // The limit rows sit just past the edge: 5 + 251 = 256 characters, a part of 40, and 20 times
    // 10 = 200 characters of arguments. The first row breaks the part limit too, so the total
    // length has to be checked first. The third has parts of 9 and 208 characters in all, so the
    // argument limit is the one it breaks.
    const BadCase cases[] = {
        // Limits of a command.
        {kScriptAction, "MSG_1" + std::string(251, '0'), 0, "longer than 255"},
        {kScriptAction, "CHANGESCENE_" + std::string(40, 'R'), 0, "part longer than 39"},
        {kScriptCondition, "MONSTER_" + Repeat("ABCDEFGHI_", 20), 0, "arguments longer than 199"},
        // Unknown keywords and modes.
        {kScriptCondition, "QUEST_1", 0, "unknown keyword"},
        {kScriptAction, "GIVE_ITEM_3", 0, "unknown keyword"},
        {3, "ATTR_311", 0, "mode 3"},
        {-1, "ATTR_311", 0, "mode -1"},
        // Missing operands.
        {kScriptCondition, "ATTR", 0, "missing number"},
        {kScriptCondition, "ATTR_", 0, "missing number"},
        {kScriptCondition, "ITEM_3", 0, "missing number"},
        {kScriptAssignment, "FLAG_0__2", 1, "missing number"},
        {kScriptAction, "SETTIMER_3", 0, "missing number"},
        {kScriptAction, "MUSICPLAY_7", 0, "missing loop"},
        {kScriptAction, "HIDENPC", 0, "missing name"},
        {kScriptAction, "NPCWALKTO_GUARD", 0, "missing name"},
        {kScriptAction, "NPCWALKTO__GATE", 0, "missing name"},
        {kScriptAction, "SHOWOBJECT_R01_", 0, "missing name"},
        {kScriptAction, "OBJECTPOSE_R01_DOOR_1", 0, "missing region"},
        {kScriptAction, "OBJECTPOSE_R01__1_0", 0, "missing object"},
        {kScriptAction, "OBJECTPOSE_" + Repeat("A_", 70) + "1_0", 1, "too many parts"},
        {kScriptAction, "TIME_0_ITEM_24_2", 0, "missing delay"},
        {kScriptAction, "TRAP__3", 0, "missing name"},
        // Numbers that are not numbers or lie outside their table.
        {kScriptCondition, "ATTR_99999999999", 0, "not a 32-bit"},
        {kScriptAction, "MSG_12X", 0, "not a 32-bit"},
        {kScriptAction, "MSG_ 12", 0, "not a 32-bit"},
        {kScriptAction, "MUSICPLAY_7_X", 0, "not a 32-bit"},
        {kScriptAction, "OBJECTPOSE_R01_DOOR_A_0", 0, "not a 32-bit"},
        {kScriptAction, "TIME_X_ITEM_24_2_P", 0, "not a 32-bit"},
        {kScriptAssignment, "FLAG_3_0_0", 1, "flag part a"},
        {kScriptCondition, "FLAG_-1_0_0", 1, "flag part a"},
        {kScriptCondition, "FLAG_0_6_0", 1, "flag part b"},
        {kScriptAssignment, "FLAG_0_0_5", 1, "flag part c"},
        {kScriptCondition, "GETTIMER_40", 0, "timer number"},
        {kScriptAction, "STOPTIMER_-1", 0, "timer number"},
        {kScriptAction, "SETTIMER_40_5_L", 0, "timer number"},
        {kScriptAction, "TGREFFECT_POST", 6, "effect code"},
        {kScriptAction, "SHOP_0", 0, "shop number"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingScriptWorld world;
        // Made anew for each row, which clears the log, so a message from the row before cannot
        // match.
        LogCapture log;
        ScriptResult result{9, 9, 9};
        ScriptExecutor(world, &result, c.mode, c.text.c_str(), c.value);
        // A refusal has to come before the handler is called; a message after the call would be
        // too late.
        EXPECT_EQ(world.Calls(), "");
        EXPECT_EQ(result.kind, 0);
        EXPECT_EQ(result.value, 0);
        // This is also what catches a silent refusal: for an empty log the newline check below
        // would compare npos with 0 - 1, which are equal, and pass.
        EXPECT_NE(g_log.find("script: "), std::string::npos) << g_log;
        EXPECT_NE(g_log.find(c.why), std::string::npos) << g_log;
        // One line, and never more than a short piece of the command.
        EXPECT_EQ(g_log.find('\n'), g_log.size() - 1) << g_log;
        // The longest row is a command of 256 characters, so a message that echoed it whole would
        // fail here.
        EXPECT_LT(g_log.size(), 200u) << g_log;
    }
}

// Null and empty text count as no command, not as a bad one: they yield 0 without the log line
// that an unknown keyword gets.
TEST(ScriptLanguage, EmptyCommandsDoNothingQuietly) {
    RecordingScriptWorld world;
    LogCapture log;
    EXPECT_EQ(RunScriptCommand(world, kScriptCondition, nullptr, 0), 0);
    EXPECT_EQ(RunScriptCommand(world, kScriptCondition, "", 0), 0);
    ScriptExecutor(world, nullptr, kScriptAction, "RESTECAM", 0);  // a null result is allowed
    // One line in total shows that the two empty conditions reached no handler, while the action
    // ran without a place for its result.
    EXPECT_EQ(world.Calls(), "SnapCameraBehind()");
    EXPECT_EQ(g_log, "");
}

TEST(ScriptLanguage, CommandsAtTheLimitsStillRun) {
    RecordingScriptWorld world;
    // 255 characters in all, a 39-character name, 199 characters of arguments.
    const std::string name39(39, 'N');
    // The keyword and its '_' take 8 characters, and the arguments may take 199 more, so the text
    // can grow to 207.
    std::string longest = "MONSTER_";
    while (longest.size() + 40 <= 8 + 199) longest += name39 + "_";
    // The loop adds 40 characters at a time, 8 to 48, 88, 128 and 168, and stops because 208 would
    // be too long. The 39 left over are filled here, so the last part is also exactly as long as a
    // part may be.
    longest += std::string(8 + 199 - longest.size(), 'A');
    ASSERT_EQ(longest.size(), 207u);
    // A condition returns the world's answer, so a refusal, which yields 0, would show. The action
    // below returns 0 either way and is judged by its recorded call.
    EXPECT_EQ(RunScriptCommand(world, kScriptCondition, longest.c_str(), 0), world.answer);
    EXPECT_EQ(RunScriptCommand(world, kScriptAction, ("CHANGESCENE_" + name39).c_str(), 0), 0);
    // Guards the index below and shows that both commands at the limit got through.
    ASSERT_EQ(world.calls.size(), 2u);
    EXPECT_EQ(world.calls[1], "ChangeRegion(" + name39 + ")");

    // 255 characters with short parts and a short argument text.
    std::string blanks = "RESTECAM" + std::string(247, ' ');
    // 8 + 247 = 255, the longest command accepted. Blanks divide parts and there is no '_', so
    // neither the part limit nor the argument limit comes into play.
    ASSERT_EQ(blanks.size(), 255u);
    RunScriptCommand(world, kScriptAction, blanks.c_str(), 0);
    // The trailing blanks must not keep the keyword from being found. The last call is the one to
    // look at, since the world still holds the two from above.
    EXPECT_EQ(world.calls.back(), "SnapCameraBehind()");
}

}  // namespace
