// The keywords of the script command language. A command is one word made of
// a keyword and underscore-separated arguments (ATTR_311, SETTIMER_3_60_GOAL);
// the keyword is found by a prefix test in a fixed search order, so a keyword
// that begins a longer one (ITEM, SHOWNPC) stands after it in the table.
#pragma once

#include <cstdint>
#include <string_view>

// Keyword ids. They are not in search order (see ScriptKeywordTable).
enum ScriptKeywordId : int32_t {
    kKwNone = 0,
    kKwAttr = 1,
    kKwAllAttr = 2,
    kKwAnyAttr = 3,
    kKwTeamAttr = 4,
    kKwTeamAnyAttr = 5,
    kKwItem = 6,
    kKwAllItem = 7,
    kKwAnyItem = 8,
    kKwTeamItem = 9,
    kKwTeamAnyItem = 10,
    kKwFlag = 11,
    kKwAllFlag = 12,
    kKwAnyFlag = 13,
    kKwTeamFlag = 14,
    kKwTeamAnyFlag = 15,
    kKwEq = 16,
    kKwAllEq = 17,
    kKwAnyEq = 18,
    kKwTeamEq = 19,
    kKwTeamAnyEq = 20,
    kKwMoney = 21,
    kKwAllMoney = 22,
    kKwTeamMoney = 23,
    kKwMonster = 24,
    kKwNpcState = 25,
    kKwNpcHp = 26,
    kKwChangeScene = 27,
    kKwSetPlayerPosition = 28,
    kKwTeleAllPlayer = 29,
    kKwTeleTeamPlayer = 30,
    kKwPlayerFaceTo = 31,
    kKwPlayerWalkTo = 32,
    kKwPlayerRunTo = 33,
    kKwPlayerAct = 34,
    kKwShowNpc = 35,
    kKwHideNpc = 36,
    kKwSetNpcPosition = 37,
    kKwNpcFaceTo = 38,
    kKwNpcWalkTo = 39,
    kKwNpcRunTo = 40,
    kKwNpcAct = 41,
    kKwShowNpcWeapon = 42,
    kKwHideNpcWeapon = 43,
    kKwMusicPlay = 44,
    kKwMusicStop = 45,
    kKwMusicPause = 46,
    kKwMusicFadeIn = 47,
    kKwMusicFadeOut = 48,
    kKwSoundPlay = 49,
    kKwSoundStop = 50,
    kKwSoundPause = 51,
    kKwSoundFadeIn = 52,
    kKwSoundFadeOut = 53,
    kKwSetTimer = 54,
    kKwGetTimer = 55,
    kKwStopTimer = 56,
    kKwTrap = 57,
    kKwShowObject = 58,
    kKwHideObject = 59,
    kKwObjectPose = 60,
    kKwAuto = 61,
    kKwRaceVar = 62,
    kKwFadeOut = 63,
    kKwFadeIn = 64,
    kKwTime = 65,
    kKwBlock = 66,
    kKwQuitGame = 67,
    kKwGlobal = 68,
    kKwResteCam = 69,
    kKwStartRace = 70,
    kKwEndRace = 71,
    kKwIntgr = 72,
    kKwTgrEffect = 73,
    kKwItemGroup = 74,
    kKwShop = 75,
    kKwShowNumber = 76,
    kKwSceneId = 77,
    kKwEnable = 78,
    kKwDelay = 79,
    kKwMsg = 80,
};

struct ScriptKeyword {
    int32_t id = 0;
    const char* text = "";
};

// The 80 keywords in search order. The one table is built before the
// program's entry runs (constant initialisation, so no other static object
// can see it half built) and never changes.
class ScriptKeywordTable {
  public:
    static constexpr int kCount = 80;

    constexpr ScriptKeywordTable() { Build(); }

    // Fills the entries in search order.
    constexpr void Build();

    // Parses one upper-cased command: a leading "+" gives op 1 (add), "-" op 2
    // (subtract), otherwise 0 (set); the sign is dropped before the keyword is
    // looked up. The first keyword of the table with which the command begins
    // wins (a prefix test). `rest` receives what stands behind the command's
    // first underscore (empty when there is none); it points into upperText.
    // Returns the keyword's id, or 0 when no keyword matches.
    int32_t ParseToken(std::string_view upperText, std::string_view* rest, int32_t* op) const;

    const ScriptKeyword& Entry(int index) const { return entries_[index]; }
    // The keyword text of an id, or null for an unknown id.
    const char* KeywordOf(int32_t id) const;

  private:
    ScriptKeyword entries_[kCount];
};

constexpr void ScriptKeywordTable::Build() {
    // Search order: ITEMGROUP before ITEM, SHOWNPCWEAPON / HIDENPCWEAPON
    // before SHOWNPC / HIDENPC.
    constexpr ScriptKeyword kOrder[kCount] = {
        {kKwAttr, "ATTR"},
        {kKwAllAttr, "ALLATTR"},
        {kKwAnyAttr, "ANYATTR"},
        {kKwTeamAttr, "TEAMATTR"},
        {kKwTeamAnyAttr, "TEAMANYATTR"},
        {kKwItemGroup, "ITEMGROUP"},
        {kKwItem, "ITEM"},
        {kKwAllItem, "ALLITEM"},
        {kKwAnyItem, "ANYITEM"},
        {kKwTeamItem, "TEAMITEM"},
        {kKwTeamAnyItem, "TEAMANYITEM"},
        {kKwFlag, "FLAG"},
        {kKwAllFlag, "ALLFLAG"},
        {kKwAnyFlag, "ANYFLAG"},
        {kKwTeamFlag, "TEAMFLAG"},
        {kKwTeamAnyFlag, "TEAMANYFLAG"},
        {kKwEq, "EQ"},
        {kKwAllEq, "ALLEQ"},
        {kKwAnyEq, "ANYEQ"},
        {kKwTeamEq, "TEAMEQ"},
        {kKwTeamAnyEq, "TEAMANYEQ"},
        {kKwMoney, "MONEY"},
        {kKwAllMoney, "ALLMONEY"},
        {kKwTeamMoney, "TEAMMONEY"},
        {kKwMonster, "MONSTER"},
        {kKwNpcState, "NPCSTATE"},
        {kKwNpcHp, "NPCHP"},
        {kKwChangeScene, "CHANGESCENE"},
        {kKwSetPlayerPosition, "SETPLAYERPOSITION"},
        {kKwTeleAllPlayer, "TELEALLPLAYER"},
        {kKwTeleTeamPlayer, "TELETEAMPLAYER"},
        {kKwPlayerFaceTo, "PLAYERFACETO"},
        {kKwPlayerWalkTo, "PLAYERWALKTO"},
        {kKwPlayerRunTo, "PLAYERRUNTO"},
        {kKwPlayerAct, "PLAYERACT"},
        {kKwShowNpcWeapon, "SHOWNPCWEAPON"},
        {kKwHideNpcWeapon, "HIDENPCWEAPON"},
        {kKwShowNpc, "SHOWNPC"},
        {kKwHideNpc, "HIDENPC"},
        {kKwSetNpcPosition, "SETNPCPOSITION"},
        {kKwNpcFaceTo, "NPCFACETO"},
        {kKwNpcWalkTo, "NPCWALKTO"},
        {kKwNpcRunTo, "NPCRUNTO"},
        {kKwNpcAct, "NPCACT"},
        {kKwMusicPlay, "MUSICPLAY"},
        {kKwMusicStop, "MUSICSTOP"},
        {kKwMusicPause, "MUSICPAUSE"},
        {kKwMusicFadeIn, "MUSICFADEIN"},
        {kKwMusicFadeOut, "MUSICFADEOUT"},
        {kKwSoundPlay, "SOUNDPLAY"},
        {kKwSoundStop, "SOUNDSTOP"},
        {kKwSoundPause, "SOUNDPAUSE"},
        {kKwSoundFadeIn, "SOUNDFADEIN"},
        {kKwSoundFadeOut, "SOUNDFADEOUT"},
        {kKwSetTimer, "SETTIMER"},
        {kKwGetTimer, "GETTIMER"},
        {kKwStopTimer, "STOPTIMER"},
        {kKwTrap, "TRAP"},
        {kKwShowObject, "SHOWOBJECT"},
        {kKwHideObject, "HIDEOBJECT"},
        {kKwObjectPose, "OBJECTPOSE"},
        {kKwAuto, "AUTO"},
        {kKwRaceVar, "RACEVAR"},
        {kKwFadeOut, "FADEOUT"},
        {kKwFadeIn, "FADEIN"},
        {kKwTime, "TIME"},
        {kKwBlock, "BLOCK"},
        {kKwQuitGame, "QUITGAME"},
        {kKwGlobal, "GLOBAL"},
        {kKwResteCam, "RESTECAM"},
        {kKwStartRace, "STARTRACE"},
        {kKwEndRace, "ENDRACE"},
        {kKwIntgr, "INTGR"},
        {kKwTgrEffect, "TGREFFECT"},
        {kKwShop, "SHOP"},
        {kKwShowNumber, "SHOWNUMBER"},
        {kKwSceneId, "SCENEID"},
        {kKwEnable, "ENABLE"},
        {kKwDelay, "DELAY"},
        {kKwMsg, "MSG"},
    };
    for (int i = 0; i < kCount; ++i) entries_[i] = kOrder[i];
}

// The program's one keyword table.
extern const ScriptKeywordTable g_scriptKeywords;
