// The chapter's talk file and its include file. The main file lies loose in
// the data folder (a level names it by path); include files are entries of
// the talk pack "ptk001". Texts are written here in UTF-8 and stored in Big5.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

bool ToBig5(const std::string& utf8, std::string* out) {
    iconv_t cd = iconv_open("BIG5", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out->clear();
    char* src = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    char buffer[4096];
    bool ok = true;
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out->append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// A Big5 character whose second byte is a backslash would read as an escape
// in the dialogue balloon; the sample texts avoid them.
bool HasHiddenBackslash(const std::string& big5) {
    for (size_t i = 0; i + 1 < big5.size(); ++i) {
        const auto lead = static_cast<unsigned char>(big5[i]);
        if (lead >= 0x81) {
            if (big5[i + 1] == '\\') return true;
            ++i;
        }
    }
    return false;
}

// Shared strings and the guard's lines, included by the chapter file.
const char kCommonInclude[] =
    "<!-- 共用字串 -->\r\n"
    "<string greeting>你好，旅人。歡迎來到青石村。</string>\r\n"
    "<string farewell>一路平安。</string>\r\n"
    "<TALK aname=GateGuard>\r\n"
    "  <LI speaker=\"守衛\">城門\\N晚上關閉。</LI>\r\n"
    "</TALK>\r\n";

// The villager's thanks for the first answer give a potion and the staff: a
// new character starts with the sword alone, and the staff is the one weapon
// whose magic the chapter lets it try.
const char kChapterTalk[] =
    "<!-- 第一章：青石村 -->\r\n"
    "#include \"common.txt\"\r\n"
    "<define>\r\n"
    "  int helped = 0\r\n"
    "  int asked = 0\r\n"
    "  int coins = 0\r\n"
    "  int atgate = 0\r\n"
    "  speed = 1\r\n"
    // Dark brown: the talk balloon's body is light.
    "  fontcolor = (60, 40, 20);\r\n"
    "  speakercolor = 255 220 120\r\n"
    "</define>\r\n"
    "\r\n"
    "<!-- 進入關卡時檢查一次任務 -->\r\n"
    "<TALK aname=AUTOCHECK>\r\n"
    "  <LI if=\"sys(q FLAG_0_0_1) == 0\" script=\"sys(s FLAG_0_0_1 1)\" event=MSG_1></LI>\r\n"
    "</TALK>\r\n"
    "\r\n"
    "<TALK aname=Villager>\r\n"
    "  <LI speaker=\"村民\">##greeting</LI>\r\n"
    "  <RL>\r\n"
    "    <LI speaker=\"村民\">今天天氣不錯。</LI>\r\n"
    "    <LI speaker=\"村民\">聽說山上有\\255,80,80C強盜\\rC出沒。</LI>\r\n"
    "    <LI speaker=\"村民\" if=\"helped == 1\">謝謝你上次幫忙。</LI>\r\n"
    "  </RL>\r\n"
    "  <LI speaker=\"村民\" event=NPCFACETO_Villager_PlayerStart script=\"asked = asked + "
    "1\">強盜搶走了我的錢箱，\\P你願意幫我嗎？\r\n"
    "    <OL>\r\n"
    "      <LI script=\"helped = 1 coins = sys(q MONEY)\">好，我來幫你。\r\n"
    "        <LI speaker=\"村民\" event=SOUNDPLAY_3_0 script=\"sys(s "
    "+ITEM_20_2 1) sys(s +ITEM_3_3 1) sys(s +ATTR_105 10)\">太好了！\\N這瓶藥給你。</LI>\r\n"
    "      </LI>\r\n"
    "      <LI if=\"sys(q MONEY) >= 100\">我給你一百兩。\r\n"
    "        <LI speaker=\"村民\" script=\"sys(s -MONEY 100)\">這怎麼好意思。</LI>\r\n"
    "      </LI>\r\n"
    "      <LI func=back>請再說一次。</LI>\r\n"
    "      <LI>我沒空。\r\n"
    "        <LI speaker=\"村民\" func=end>##farewell</LI>\r\n"
    "      </LI>\r\n"
    "      <LI>有東西賣嗎？\r\n"
    "        <LI speaker=\"村民\" event=SHOP_1 func=end>看看吧。</LI>\r\n"
    "      </LI>\r\n"
    "    </OL>\r\n"
    "  </LI>\r\n"
    "  <SL if=\"helped == 1\">\r\n"
    "    <LI>我會把錢箱拿回來。</LI>\r\n"
    "    <LI speaker=\"村民\" event=MSG_2>強盜在城門外。</LI>\r\n"
    "  </SL>\r\n"
    "</TALK>\r\n"
    "\r\n"
    "<!-- 傳送門：庭院通往城門，城門通回庭院（兩區的 SCENEID 都是 0，以變數記住所在） -->\r\n"
    "<TALK aname=portal>\r\n"
    "  <LI if=\"atgate == 0\" event=CHANGESCENE_C1_02 script=\"atgate = 1\" func=end></LI>\r\n"
    "  <LI if=\"atgate == 1\" event=CHANGESCENE_C1_01 script=\"atgate = 0\" func=end></LI>\r\n"
    "</TALK>\r\n"
    "\r\n"
    "<!-- 清除強盜後由怪物群組觸發 -->\r\n"
    "<TALK aname=BanditsCleared>\r\n"
    "  <LI speaker=\"村民\" if=\"helped == 1\" script=\"sys(s +ITEM_20_3 1)\">你真是英雄！</LI>\r\n"
    "  <LI speaker=\"村民\" link=GateGuard>去跟守衛說一聲吧。</LI>\r\n"
    "</TALK>\r\n";

}  // namespace

void WriteTalkContent(SampleContext& ctx) {
    std::string chapter;
    std::string common;
    if (!ToBig5(kChapterTalk, &chapter) || !ToBig5(kCommonInclude, &common)) {
        ctx.Fail("talk: sample texts do not convert to Big5");
        return;
    }
    if (HasHiddenBackslash(chapter) || HasHiddenBackslash(common)) {
        ctx.Fail("talk: a sample text has a Big5 character ending in a backslash");
        return;
    }
    ctx.WriteText("Data/Talk/chapter1.txt", chapter);
    // Pack keys carry no folder: the include is found by its file name alone.
    ctx.AddPackText("ptk001", "common.txt", common);
}

}  // namespace samplegen
