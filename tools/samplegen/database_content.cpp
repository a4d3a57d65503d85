// The game database tables of the sample world: tab-separated text files in
// the "dat" pack, each under its lower-case file name, ending with the end
// line "Endoffile " and no line end. Texts are Big5.
#include <map>
#include <string>
#include <vector>

#include "characters/actor_model_file.h"
#include "effects/game_effect_samples.h"
#include "tools/samplegen/char_defs.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

// Big5 texts of the sample world.
namespace big5 {
const char kSword[] = "\xA4\xEC\xBC\x43";
const char kStaff[] = "\xA6\xCB\xA7\xFA";
const char kRobe[] = "\xA5\xAC\xA6\xE7";
const char kShoes[] = "\xAF\xF3\xBE\x63";
const char kPotion[] = "\xAA\xF7\xB3\xD0\xC3\xC4";
const char kElixir[] = "\xA4\x6A\xA4\x4F\xA4\x59";
const char kAntidote[] = "\xB8\xD1\xAC\x72\xB4\xB2";
const char kMoney[] = "\xBB\xC8\xA8\xE2";
const char kBandit[] = "\xA4\x73\xB8\xE9";
const char kVillager[] = "\xA7\xF8\xA5\xC1";
const char kMoneyBox[] = "\xBF\xFA\xBD\x63";
const char kSlash[] = "\xBC\x41\xAC\xE5";
const char kWhirlKick[] = "\xB1\xDB\xAD\xB7\xBB\x4C";
const char kApprentice[] = "\xBE\xC7\xAE\x7B";
const char kFist[] = "\xAE\xB1";
const char kBlade[] = "\xA4\x4D";
const char kSpear[] = "\xBA\x6A";
const char kCudgel[] = "\xB4\xD2";
const char kSwordJob[] = "\xBC\x43";
const char kBow[] = "\xA4\x7D";
const char kFan[] = "\xAE\xB0";
const char kWhip[] = "\xC3\x40";
// Level names stay within the narrowest list column that shows them (the
// lobby's level column, 70 pixels at 1024 wide): three characters at most.
const char kChapter1[] = "\xB2\xC4\xA4\x40\xB3\xB9";
const char kChapter2[] = "\xB2\xC4\xA4\x47\xB3\xB9";
const char kChapter3[] = "\xB2\xC4\xA4\x54\xB3\xB9";
const char kChapter4[] = "\xB2\xC4\xA5\x7C\xB3\xB9";
const char kDemo[] = "\xBA\x74\xA5\xDC";
// The versus levels by their game's kind, so the host's list tells them apart.
const char kFreeForAll[] = "\xB2\x56\xBE\xD4";  // free for all
const char kTeamFight[] = "\xB9\xCE\xBE\xD4";   // team fight
const char kFlag[] = "\xB9\xDC\xBA\x58";        // capture the flag
const char kGoal[] = "\xB6\x69\xB2\x79";        // ball goals
const char kBomb[] = "\xAC\xB5\xBC\x75";        // bomb
const char kHunt[] = "\xB4\x4D\xC4\x5F";        // item hunt
const char kBerserk[] = "\xA8\x67\xBC\xC9";     // berserk
const char kNoOneDies[] = "\xA4\xA3\xA6\xBA";   // no one can die
const char kGold[] = "\xB7\x6D\xAA\xF7";        // gold
const char kBagFull[] = "\xAD\x49\xA5\x5D\xA4\x77\xBA\xA1";
const char kNoRoom[] = "\xAD\x49\xA5\x5D\xA8\x53\xA6\xB3\xAA\xC5\xA6\xEC";
const char kSaved[] = "\xA4\x77\xC0\x78\xA6\x73";
}  // namespace big5

constexpr char kEnd[] = "Endoffile ";

using Cells = std::map<int, std::string>;

// One line for columns first..last; cells not given are "0".
std::string Line(int first, int last, const Cells& cells) {
    std::string s;
    for (int c = first; c <= last; ++c) {
        if (c > first) s += '\t';
        auto it = cells.find(c);
        s += it == cells.end() ? "0" : it->second;
    }
    return s + "\r\n";
}

// Header lines: a title line, then column names, padded with blank notes.
std::string Header(const char* title, int lines) {
    std::string s = std::string("# ") + title + "\r\n";
    for (int i = 1; i < lines; ++i) s += "# -\r\n";
    return s;
}

struct EffectRow {
    int attr, target, kind, chance, minimum, maximum, duration, interval;
};

// Effect row k starts at `base` + 10k: attribute, target flag, kind, chance,
// minimum (+4), maximum (+6), duration (+8), interval (+9).
void PutRow(Cells& cells, int base, int k, const EffectRow& r) {
    const int b = base + 10 * k;
    cells[b] = std::to_string(r.attr);
    cells[b + 1] = std::to_string(r.target);
    cells[b + 2] = std::to_string(r.kind);
    cells[b + 3] = std::to_string(r.chance);
    cells[b + 4] = std::to_string(r.minimum);
    cells[b + 6] = std::to_string(r.maximum);
    cells[b + 8] = std::to_string(r.duration);
    cells[b + 9] = std::to_string(r.interval);
}

struct Item {
    int type, id;
    const char* name;
    const char* model;  // the mesh a worn weapon shows ("-" none)
    const char* icon;
    int price, equipClass, dropWeight, energyCost, width, height;
    std::vector<EffectRow> rows;
    const char* effect;  // effect text of cell 117
    // Effect text of cell 116; with a colour in cell 117 a weapon's trail.
    const char* firstEffect = "0";
};

std::string ItemLine(const Item& item) {
    Cells c = {{1, std::to_string(item.type)},
               {2, std::to_string(item.id)},
               {3, item.name},
               {4, item.model},
               {5, item.icon},
               {6, std::to_string(item.price)},
               {7, std::to_string(item.equipClass)},
               {9, std::to_string(item.dropWeight)},
               {16, std::to_string(item.energyCost)},
               {18, "120"},
               {19, "90"},
               {20, "-40"},
               {21, "160"},
               {113, "0"},
               {114, std::to_string(item.width)},
               {115, std::to_string(item.height)},
               {116, item.firstEffect},
               {117, item.effect}};
    for (size_t k = 0; k < item.rows.size(); ++k) PutRow(c, 23, static_cast<int>(k), item.rows[k]);
    return Line(1, 117, c);
}

// Items: two weapons, clothes, shoes, three potions and money. Weapons carry
// a damage row (attribute 251, negative values) first; worn items carry
// bonus rows of kind 200; potions carry instant rows. The sword draws a
// pale blue trail; the staff's text names its magic. The potion's drop
// weight makes it sure to drop from a bandit (weight x 2 > 10000 of the
// roll): every fight in the chapter ends with something to pick up.
std::vector<Item> Items() {
    return {
        {1,
         2,
         big5::kSword,
         "sword",
         "i_sword",
         120,
         5,
         300,
         8,
         1,
         3,
         {{251, 0, 0, 90, -14, -22, 0, 0}, {317, 0, 200, 100, 4, 4, 0, 0}, {314, 0, 200, 100, -2, -2, 0, 0}},
         "$color_200_220_255",
         "$tex_fx_glow.tga"},
        {3,
         3,
         big5::kStaff,
         "staff",
         "i_staff",
         150,
         6,
         200,
         12,
         1,
         4,
         {{251, 0, 0, 85, -18, -28, 0, 0}, {319, 0, 200, 100, 3, 3, 0, 0}, {300, 1, 5, 15, 6, 6, 45, 0}},
         kSampleStaffMagic},
        {12, 10, big5::kRobe, "-", "i_robe", 80, 1, 400, 0, 2, 3, {{318, 0, 200, 100, 6, 6, 0, 0}}, "0"},
        {13, 11, big5::kShoes, "-", "i_shoes", 60, 3, 400, 0, 2, 2, {{324, 0, 200, 100, 2, 2, 0, 0}}, "0"},
        {20, 2, big5::kPotion, "-", "i_potion", 30, 0, 5000, 0, 1, 1, {{311, 0, 0, 100, 30, 30, 0, 0}}, "0"},
        {20, 3, big5::kElixir, "-", "i_elixir", 90, 0, 500, 0, 1, 1, {{317, 0, 1, 100, 5, 8, 900, 0}}, "0"},
        {20, 4, big5::kAntidote, "-", "i_antidote", 40, 0, 800, 0, 1, 1, {{0, 0, 11, 100, 0, 0, 0, 0}}, "0"},
        {26, 2, big5::kMoney, "-", "i_money", -1, 0, 3000, 0, 1, 1, {}, "0"},
    };
}

void WriteItems(SampleContext& ctx) {
    std::string main = Header("Item_Attr", 5), extra = Header("Item_Attr_C", 5);
    for (const Item& item : Items()) {
        main += ItemLine(item);
        extra += Line(151, 161, {{151, std::to_string(item.type)}, {152, std::to_string(item.id)}});
    }
    ctx.AddPackText("dat001", "item_attr.txt", main + kEnd);
    ctx.AddPackText("dat001", "item_attr_c.txt", extra + kEnd);
}

// KongFu skills of the bandit: a slash with a chance to poison, whose hit
// mark names the hit clip 25, and a kick whose mark names the heavy clip 34,
// so that it knocks a player down (the player gets up unless beaten). The
// skill's view reaches 40 below the bandit (cell 8, a depth) and 160 above
// it (cell 9): a player on the same ground stands inside it.
void WriteKongFu(SampleContext& ctx) {
    std::string s = Header("KongFu", 5);
    struct Skill {
        int id;
        const char* name;
        int energy, range;
        std::vector<EffectRow> rows;
        int hitFrame, hitClip;
    };
    const Skill skills[] = {
        {700, big5::kSlash, 20, 110, {{311, 1, 0, 85, -4, -7, 0, 0}, {300, 1, 4, 20, 4, 4, 150, 30}}, 12, 25},
        {701,
         big5::kWhirlKick,
         35,
         90,
         {{311, 1, 0, 75, -6, -10, 0, 0}, {300, 1, 5, 10, 3, 3, 45, 0}},
         16,
         34},
    };
    for (const Skill& k : skills) {
        Cells c = {{2, std::to_string(k.id)},
                   {3, k.name},
                   {5, std::to_string(k.energy)},
                   {6, std::to_string(k.range)},
                   {7, "90"},
                   {8, "40"},
                   {9, "160"},
                   {91, std::to_string(k.hitFrame)},
                   {93, std::to_string(k.hitClip)},
                   {113, "0"},
                   {114, "0"}};
        for (size_t r = 0; r < k.rows.size(); ++r) PutRow(c, 11, static_cast<int>(r), k.rows[r]);
        s += Line(1, 114, c);
    }
    ctx.AddPackText("dat001", "kongfu.txt", s + kEnd);
}

// Enemies and people: the bandit (E101) who chases and strikes, the
// villager (N201) who talks, and the money box (N600), a fixed object. The
// bandit's attack power leaves a new character standing through the blows
// of a bandit or two while it learns to fight back (a blow takes attack -
// skill row - defence).
void WriteNpcs(SampleContext& ctx) {
    struct Npc {
        const char* key;
        const char* name;
        const char* fileLetter;
        int exp, maxHealth, energyCap, money, ai;
        int dropType, dropId;
        int skill1, skill2;
        int health, attack, defence, hitLevel, walk, run;
    };
    const Npc npcs[] = {
        {"E101", big5::kBandit, "e", 40, 150, 100, 25, 1, 20, 2, 700, 701, 150, 10, 6, 12, 20, 38},
        {"N201", big5::kVillager, "n", 0, 100, 0, 0, 2, 0, 0, 0, 0, 100, 0, 50, 1, 15, 15},
        {"N600", big5::kMoneyBox, "n", 0, 1, 0, 60, 0, 26, 2, 0, 0, 1, 0, 0, 0, 0, 0},
    };
    std::string a = Header("NPC_Enemy_Attr", 4), c = Header("NPC_Enemy_Attr_C", 4);
    for (const Npc& n : npcs) {
        a += Line(1, 48,
                  {{1, "1"},
                   {2, n.key},
                   {4, n.name},
                   {5, "-"},
                   {7, n.fileLetter},
                   {10, std::to_string(n.exp)},
                   {12, std::to_string(n.maxHealth)},
                   {14, std::to_string(n.energyCap)},
                   {16, std::to_string(n.money)},
                   {36, std::to_string(n.ai)},
                   {38, std::to_string(n.dropType)},
                   {39, std::to_string(n.dropId)},
                   {46, std::to_string(n.skill1)},
                   {47, std::to_string(n.skill2)}});
        c += Line(51, 96,
                  {{51, std::to_string(n.health)},
                   {57, std::to_string(n.attack)},
                   {58, std::to_string(n.defence)},
                   {59, std::to_string(n.hitLevel)},
                   {61, "0"},
                   {62, "10"},
                   {64, std::to_string(n.walk)},
                   {65, std::to_string(n.run)},
                   {67, "2"},
                   {69, "2"},
                   {71, "2"},
                   {73, "2"},
                   {75, "2"}});
    }
    ctx.AddPackText("dat001", "npc_enemy_attr.txt", a + kEnd);
    ctx.AddPackText("dat001", "npc_enemy_attr_c.txt", c + kEnd);
}

// Player levels 1..50 for character kinds 1..4: one block of 200 rows. The
// C file holds cells 1..52 (kind 3, title 4, level 8, vitals, attack,
// defence, hit level, speeds); the other file cells 61..82 (experience for
// the next level and the three maxima).
void WritePlayerLevels(SampleContext& ctx) {
    std::string c = Header("Player_LV_C", 4), m = Header("Player_LV", 4);
    c += "Job\tKind\tTitle\tNote\tFlag\tMark\tLevel\tExp\tHP\tHPRegen\tHPTime\tMP\tMPRegen\tMPTime\tATK\tDEF"
         "\tHIT\t-"
         "\tEN\tENRegen\tENTime\tWalk\tJump\tCRI\tMoney\r\n";
    m += "NextExp\tMaxHP\tMaxMP\tMaxEN\r\n";
    for (int kind = 1; kind <= 4; ++kind) {
        for (int level = 1; level <= 50; ++level) {
            const int hp = 100 + 12 * level + 5 * kind, mp = 40 + 5 * level, en = 60 + 3 * level;
            c += Line(1, 52,
                      {{3, std::to_string(kind)},
                       {4, big5::kApprentice},
                       {5, "-"},
                       {7, "-"},
                       {8, std::to_string(level)},
                       {11, std::to_string(hp)},
                       {12, "2"},
                       {13, "30"},
                       {14, std::to_string(mp)},
                       {15, "1"},
                       {16, "30"},
                       {17, std::to_string(18 + 3 * level + kind)},
                       {18, std::to_string(4 + 2 * level)},
                       {19, std::to_string(10 + level)},
                       {21, std::to_string(en)},
                       {22, "3"},
                       {23, "15"},
                       {24, "20"},
                       {25, "40"},
                       {26, std::to_string(1000 * level)},
                       {52, "37"}});
            m += Line(61, 82,
                      {{61, std::to_string(60 * level * level)},
                       {62, std::to_string(hp)},
                       {63, std::to_string(mp)},
                       {64, std::to_string(en)}});
        }
    }
    ctx.AddPackText("dat001", "player_lv_c.txt", c + kEnd);
    ctx.AddPackText("dat001", "player_lv.txt", m + kEnd);
}

// Skill levels: group 0 with two skills of 20 levels, two separator lines
// after each skill.
void WriteSkillLevels(SampleContext& ctx) {
    std::string s = Header("Skill_LV", 5);
    const char* names[] = {big5::kSlash, big5::kWhirlKick};
    for (int skill = 0; skill < 2; ++skill) {
        for (int level = 0; level < 20; ++level) {
            s += Line(1, 114,
                      {{1, std::to_string(700 + skill)},
                       {2, std::to_string(level + 1)},
                       {3, names[skill]},
                       {4, std::to_string(20 + 2 * level)},
                       {5, std::to_string(10 + level)}});
        }
        s += "# -\r\n# -\r\n";
    }
    ctx.AddPackText("dat001", "skill_lv.txt", s + kEnd);
}

void WriteSounds(SampleContext& ctx) {
    std::string s = Header("Sound", 3);
    const std::pair<int, const char*> sounds[] = {
        {1, "menu.wav"},   {2, "chapter1.wav"}, {3, "arena.wav"},    {10, "swing.wav"}, {11, "hit.wav"},
        {12, "guard.wav"}, {20, "click.wav"},   {100, "pickup.wav"}, {101, "coin.wav"},
    };
    for (auto [index, name] : sounds) s += std::to_string(index) + "\t" + name + "\r\n";
    ctx.AddPackText("dat001", "sound.txt", s + kEnd);
}

// Spawn rows: the courtyard and gate blocks bring bandits (E101) and drop
// potions; the arena block is disabled.
void WriteSpawns(SampleContext& ctx) {
    std::string s = Header("Spawn", 4);
    s += Line(1, 11,
              {{1, "COURTYARD"},
               {2, "1"},
               {3, "0"},
               {4, "1"},
               {5, "3"},
               {6, "20"},
               {7, "2"},
               {8, "E101"},
               {9, "-"},
               {10, "-"},
               {11, "-"}});
    s += Line(1, 11,
              {{1, "GATE"},
               {2, "1"},
               {3, "0"},
               {4, "14"},
               {5, "2"},
               {6, "26"},
               {7, "2"},
               {8, "E101"},
               {9, "E101"},
               {10, "-"},
               {11, "-"}});
    s += Line(1, 11, {{1, "ARENA"}, {2, "0"}, {8, "-"}, {9, "-"}, {10, "-"}, {11, "-"}});
    ctx.AddPackText("dat001", "spawn.txt", s + kEnd);
}

// AI rows: 1 the bandit (chase the nearest, strike, use skills), 2 the villager.
void WriteAi(SampleContext& ctx) {
    std::string s = Header("AI", 4);
    s += Line(1, 7, {{1, "1"}, {2, "1"}, {3, "1"}, {4, "1"}, {5, "30"}, {6, "20"}, {7, "0"}});
    s += Line(1, 7, {{1, "2"}, {2, "0"}, {3, "0"}, {4, "0"}, {5, "0"}, {6, "0"}, {7, "0"}});
    ctx.AddPackText("dat001", "ai.txt", s + kEnd);
}

// Hit frames of the player's motions, one row per character and weapon code:
// hit marks in cells 2..5, 10..13 and 18..21; the combo windows of the first
// two attack stages in cells 6, 7 and 14, 15; the weapon pair the skin is
// worn with in cells 24 and 25 (w01 bare hands, w02 the sword, w03 the staff).
void WriteHitFrames(SampleContext& ctx) {
    std::string s = Header("PC_Hit_Frame", 4);
    struct Row {
        std::string code;
        const char* weapon;
    };
    std::vector<Row> rows;
    for (const char* player : kSamplePlayers) {
        for (const auto& [w, weapon] : {std::pair{1, "0"}, std::pair{2, "1"}, std::pair{3, "3"}})
            rows.push_back({WeaponCode(player, w), weapon});
    }
    for (const auto& [code, weapon] : rows) {
        s += Line(1, 25,
                  {{1, code},
                   {2, "8"},
                   {3, "0"},
                   {4, "0"},
                   {5, "0"},
                   {6, "14"},
                   {7, "24"},
                   {10, "9"},
                   {11, "0"},
                   {12, "0"},
                   {13, "0"},
                   {14, "14"},
                   {15, "24"},
                   {18, "11"},
                   {19, "18"},
                   {20, "0"},
                   {21, "0"},
                   {24, weapon},
                   {25, "0"}});
    }
    ctx.AddPackText("dat001", "pc_hit_frame.txt", s + kEnd);
}

// The labels, job descriptions and messages the screens and the world show
// by string number, in words a player reads (Big5): a number the table
// lacks shows an empty box or a bare number.
std::vector<std::pair<int, std::string>> MessageStrings() {
    return {
        {16, "\xA6\x57\xA6\x72"},                  // label: name
        {17, "\xC2\xBE\xB7\x7E"},                  // label: job
        {18, "\xB5\xA5\xAF\xC5"},                  // label: level
        {19, "\xB8\x67\xC5\xE7"},                  // label: experience
        {20, "\xA4\xC9\xAF\xC5\xC1\xD9\xBB\xDD"},  // label: experience to the next level
        {21, "\xA5\xCD\xA9\x52"},                  // label: health
        {22, "\xA7\xF0\xC0\xBB"},                  // label: attack
        {23, "\xA4\xBA\xA4\x4F"},                  // label: mana
        {24, "\xA8\xBE\xBF\x6D"},                  // label: defence
        {25, "\xC5\xE9\xA4\x4F"},                  // label: energy
        {26, "\xA9\x52\xA4\xA4"},                  // label: hit level
        {27, "\xAA\xF7\xBF\xFA"},                  // label: money
        // The job descriptions are cut into lines of 24 bytes; ten characters
        // are what the description box holds at 640 pixels wide, so the first
        // line is eight characters padded with blanks to its 24 bytes.
        {29,  // job 1: bare fists, the quickest hands, blow after blow
         "\xAE\xB1\xAE\x76\xA1\x47\xA8\xAA\xA4\xE2\xAA\xC5\xAE\xB1\xA1\x41"
         "        "
         "\xA5\x58\xA4\xE2\xB3\xCC\xA7\xD6\xA1\x41\xB3\x73\xC0\xBB\xA4\xA3\xC2\x5F\xA1\x43"},
        {30,  // job 2: the broad blade, the heaviest blow, a slower hand
         "\xA4\x4D\xAB\xC8\xA1\x47\xA4\x6A\xA4\x4D\xB6\x7D\xB8\x4F\xA1\x41"
         "        "
         "\xA4\x40\xC0\xBB\xB3\xCC\xAD\xAB\xA1\x41\xA5\x58\xA4\xE2\xB8\xFB\xBA\x43\xA1\x43"},
        {31,  // job 3: a light sword, attack and guard alike
         "\xBC\x43\xAB\xC8\xA1\x47\xBC\x43\xA8\xAB\xBB\xB4\xC6\x46\xA1\x41"
         "        "
         "\xA7\xF0\xA6\x75\xAD\xDD\xB3\xC6\xA1\x41\xB6\x69\xB0\x68\xA6\xDB\xA6\x70\xA1\x43"},
        {32,  // job 4: the long spear reaches far, fears no crowd
         "\xBA\x6A\xA4\xE2\xA1\x47\xAA\xF8\xBA\x6A\xA4\xCE\xBB\xB7\xA1\x41"
         "        "
         "\xA5\x48\xAA\xF8\xA8\xEE\xB5\x75\xA1\x41\xA4\xA3\xC4\xDF\xB3\xF2\xA7\xF0\xA1\x43"},
        {28, "\xA8\xE2"},                                                                  // the money unit
        {64, "\xBD\xD0\xBF\xE9\xA4\x4A\xA6\x57\xA6\x72"},                                  // no name typed
        {65, "\xA6\x57\xA6\x72\xB8\xCC\xA6\xB3\xA4\xA3\xAF\xE0\xA5\xCE\xAA\xBA\xA6\x72"},  // a forbidden
                                                                                           // character in the
                                                                                           // name
        {66,
         "\xBD\xD0\xA5\xFD\xBF\xEF\xA4\x40\xAD\xD3\xA8\xA4\xA6\xE2\xA6\x41\xA7\x52\xB0\xA3"},  // delete with
                                                                                               // no character
                                                                                               // chosen
        {75, "\xBF\xFA\xA4\xA3\xB0\xF7"},                                  // not enough money
        {77, "\xBD\xD0\xA5\xFD\xBF\xEF\xA4\x40\xAD\xD3\xA8\xA4\xA6\xE2"},  // start with no character chosen
        {84, "\xA8\xA4\xA6\xE2\xA4\x77\xBA\xA1\xA1\x41\xA4\xA3\xAF\xE0\xA6\x41\xAB\xD8\xA5\xDF"},  // the slot
                                                                                                   // limit is
                                                                                                   // reached
        {103, "\xB9\xEF\xBE\xD4\xA4\xA4\xA4\xA3\xAF\xE0\xA6\x73\xC0\xC9"},  // no saving in a versus game
        {121, "\xB5\xA5\xAB\xDD\xB9\xEF\xA4\xE8\xA6\x5E\xC0\xB3"},          // waiting for the trade partner
        {122, "\xA5\xE6\xA9\xF6\xA7\xB9\xA6\xA8"},                          // trade done
        {123, "\xA5\xE6\xA9\xF6\xA8\xFA\xAE\xF8"},                          // trade called off
        {126, "\xB3\x6F\xA5\xF3\xAA\x46\xA6\xE8\xA4\xA3\xAF\xE0\xBD\xE6"},  // cannot be sold
        {129, "\xA5\xE6\xA9\xF6\xA4\xA4\xA4\xA3\xAF\xE0\xA6\x73\xC0\xC9"},  // no saving while trading
        {130, "\xB3\x6F\xB8\xCC\xA4\xA3\xAF\xE0\xA6\x73\xC0\xC9"},          // no saving here
        // the player is down; Escape raises the player
        {131, "\xA7\x41\xB3\x51\xA5\xB4\xAD\xCB\xA4\x46\xA1\x41\xAB\xF6 Esc \xB0\x5F\xA8\xAD"},
        {152,
         "\xA4\x48\xBC\xC6\xA4\xA3\xA8\xAC\xA1\x41\xB5\xA5\xAB\xDD\xA8\xE4\xA5\x4C\xAA\xB1\xAE\x61"},  // too
                                                                                                       // few
                                                                                                       // players,
                                                                                                       // waiting
        {153, "\xA4\x48\xBC\xC6\xA4\x77\xA8\xAC\xA1\x41\xA5\x69\xA5\x48\xB6\x7D\xA9\x6C"},  // enough players
                                                                                            // to start
    };
}

void WriteStrings(SampleContext& ctx) {
    const std::pair<int, std::string> strings[] = {
        {0, big5::kFist},
        {1, big5::kBlade},
        {2, big5::kSwordJob},
        {3, big5::kSpear},
        {4, big5::kCudgel},
        {5, big5::kBow},
        {6, big5::kFan},
        {7, big5::kWhip},
        {8, "AR PL UMing TW"},
        {33, big5::kChapter1},
        {34, big5::kChapter2},
        {35, big5::kChapter3},
        {36, big5::kChapter4},
        {37, big5::kDemo},
        {38, big5::kFreeForAll},
        {39, big5::kTeamFight},
        {40, big5::kFlag},
        {41, big5::kGoal},
        {42, big5::kBomb},
        {43, big5::kHunt},
        {44, big5::kBerserk},
        {45, big5::kNoOneDies},
        {46, big5::kGold},
        {47, "Connecting..."},
        {48, "Connection lost"},
        {49, "Server full"},
        {50, "Wrong password"},
        // The yes and no marks of the game list's switch and lock columns:
        // one character each, so they stay inside their narrow columns.
        {51, "\xAC\x4F"},          // yes
        {52, "\xA7\x5F"},          // no
        {53, "\xAA\xB1\xAE\x61"},  // heading of the players of a game
        {54, "\xAE\xF8\xAE\xA7"},  // heading of the news
        {55, "The game is full"},
        {56, "Wrong game password"},
        {57, "The game runs another version"},
        {58, "Cannot reach the game"},
        {67, big5::kSaved},
        {74, big5::kBagFull},
        {202, big5::kNoRoom},
    };
    std::string s;
    for (const auto& [index, text] : strings) s += std::to_string(index) + "\t" + text + "\r\n";
    for (const auto& [index, text] : MessageStrings()) s += std::to_string(index) + "\t" + text + "\r\n";
    ctx.AddPackText("dat001", "string.txt", s + "Endoffile");
}

}  // namespace

void WriteDatabaseContent(SampleContext& ctx) {
    WriteItems(ctx);
    WriteKongFu(ctx);
    WriteNpcs(ctx);
    WritePlayerLevels(ctx);
    WriteSkillLevels(ctx);
    WriteSounds(ctx);
    WriteSpawns(ctx);
    WriteAi(ctx);
    WriteHitFrames(ctx);
    WriteStrings(ctx);
}

}  // namespace samplegen
