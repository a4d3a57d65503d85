/*
 * Checks the reader of character text files and the name helpers beside it on strings held in
 * memory, so no pack or scene is needed. The record test parses one crowded text and compares the
 * filled fields, then parses two short texts for a missing end line and for the attachments-only
 * mode. The other tests run tables of names through the comparison, extension and code helpers. No
 * state is shared between them: each parse fills a record of its own.
 */
#include "characters/actor_model_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each call starts from a fresh record, so a field the text does not set shows its default. The
// size is passed along because the reader gets a byte range, as with an entry read from a pack.
ActorModelFile Read(const std::string& text, bool attachmentsOnly = false) {
    ActorModelFile f;
    ReadActorModelFile(text.data(), text.size(), attachmentsOnly, "test.cha", &f);
    return f;
}

TEST(StrEqual, ComparesInPlace) {
    struct Case {
        const char* a;
        const char* b;
        int ignoreCase, equal;
    };
    // Three hundred characters would not fit a 256-byte scratch buffer, so these two cover
    // comparing text of such length in both modes.
    const std::string longA(300, 'a'), longB(300, 'A');
    // '[' and '{' differ by 0x20 exactly as 'A' and 'a' do, and so do '\\' (0x5C) and '|' (0x7C).
    // Folding by that bit without a letter range check would make those pairs equal.
    const Case cases[] = {
        {"WEAPON", "weapon", 1, 1},
        {"WEAPON", "weapon", 0, 0},
        {"weapon", "weapon", 0, 1},
        {"weapons", "weapon", 1, 0},
        {"", "", 1, 1},
        {"[", "{", 1, 0},           // only a..z change
        {"\xa5\\", "\xa5|", 1, 0},  // Big5 pair with a '\\' second byte
        {longA.c_str(), longB.c_str(), 1, 1},
        {longA.c_str(), longB.c_str(), 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(StrEqual(c.a, c.b, c.ignoreCase), c.equal) << c.a << " / " << c.b;
    // A null on either side compares as unequal instead of being read.
    EXPECT_EQ(StrEqual(nullptr, "a", 1), 0);
    EXPECT_EQ(StrEqual("a", nullptr, 0), 0);
}

TEST(ActorModelFile, ReadsTheModelRecords) {
    const ActorModelFile f = Read(
        "CHA m001.lmt\n"
        "npc\tdata\\Player.LSK  player.lss player_body.qv3  \n"
        "\n"
        "HEADSKIN head\n"
        "Top head 1.5 -2 12\n"
        "COLLID 1 base 0 0 10 20 20 90 3\n"
        "COLLID 2 base 0 0 0 1 1 1 0\n"
        "collid 0 spine 1 2 3 4 5 6 1\n"
        "WEAPON 1 staff 0 1 2 90 0 45\n"
        "WEAPON 5 sword 0 0 0 0 0 0\n"
        "WEAPON 0 short\n"
        "Motion 1\n"
        "ENDOFFILE\n"
        "NPC2 later\n"
        "Endoffile\n"
        "HEADSKIN after\n");
    EXPECT_TRUE(f.hasNpc);
    EXPECT_EQ(f.skeleton, "data\\Player.LSK");
    // The tab, the double space and the trailing blanks of the NPC line all separate words, and
    // none of them ends up in a name.
    EXPECT_EQ(f.mesh, "player_body.qv3");
    EXPECT_EQ(f.headMesh, "head");
    EXPECT_TRUE(f.hasTop);
    EXPECT_EQ(f.topBone, "head");
    EXPECT_FLOAT_EQ(f.topB, -2.0f);
    EXPECT_FLOAT_EQ(f.topHeight, 12.0f);
    // Index 2 is ignored; both 0 and 1 are present.
    EXPECT_EQ(f.collisionCount, 2);
    EXPECT_TRUE(f.collision[0].present);
    EXPECT_EQ(f.collision[0].bone, "spine");
    // The seven numbers after the bone are three for the place, three for the size and the flag:
    // "0 0 10", "20 20 90", "3".
    EXPECT_EQ(f.collision[1].flag, 3);
    EXPECT_FLOAT_EQ(f.collision[1].size[2], 90.0f);
    // A lone weapon 1 makes two weapons with weapon 0 absent (its short line is skipped).
    EXPECT_EQ(f.weaponCount, 2);
    EXPECT_FALSE(f.weapons[0].present);
    EXPECT_EQ(f.weapons[1].mesh, "staff");
    EXPECT_FLOAT_EQ(f.weapons[1].rotation[2], 45.0f);
    // "ENDOFFILE" in another case does not end the section; "Endoffile" does.
    EXPECT_EQ(f.character, "later");
    EXPECT_TRUE(f.ended);
    // The line "HEADSKIN after" follows the accepted end line, so it must not replace the earlier
    // name.
    EXPECT_EQ(f.headMesh, "head");

    const ActorModelFile bare = Read("NPC a b c\nNPC2 d\nHEADSKIN h");
    EXPECT_EQ(bare.headMesh, "h");  // last line without a line end
    EXPECT_FALSE(bare.hasTop);
    EXPECT_EQ(bare.collisionCount, 0);
    // With attachmentsOnly set, both model lines are passed over while the head mesh is still
    // read.
    const ActorModelFile attached = Read("NPC a b c\nNPC2 d\nHEADSKIN h\n", true);
    EXPECT_FALSE(attached.hasNpc);
    EXPECT_TRUE(attached.character.empty());
    EXPECT_EQ(attached.headMesh, "h");
}

TEST(ActorModelFile, NameRules) {
    struct AssetCase {
        const char* word;
        const char* ext;
        const char* expected;
    };
    // The folder part goes at either kind of slash, the rest is lower-cased and only the last
    // extension is replaced: "Body.Mesh.QV3" becomes "body.mesh.lb3". A word without an extension
    // gains one.
    const AssetCase assets[] = {
        {"data\\Player.LSK", ".lsk", "player.lsk"},
        {"..\\Chars/Sub\\Body.Mesh.QV3", ".lb3", "body.mesh.lb3"},
        {"Sword", ".lb3", "sword.lb3"},
        // A Big5 pair whose second byte is '\\' or a capital stays whole.
        {"\xa5\\\xa4"
         "A.qv3",
         ".lb3",
         "\xa5\\\xa4"
         "A.lb3"},
    };
    for (const AssetCase& c : assets) EXPECT_EQ(ModelAssetName(c.word, c.ext), c.expected) << c.word;

    EXPECT_EQ(HasChaExtension("m001.CHA"), 1);
    EXPECT_EQ(HasChaExtension("m001.cha"), 1);
    EXPECT_EQ(HasChaExtension("m001"), 0);
    EXPECT_EQ(HasChaExtension("m001.chax"), 0);
    EXPECT_EQ(BareHandedSkin("m001"), "m001w01.lss");
    EXPECT_EQ(BareHandedSkin("m0"), "");
    EXPECT_EQ(WeaponNumberOfSkin("m001w03.lss"), 3);
    // One digit after the 'w' is not enough; "w03" gives 3, while "w1" gives -1.
    EXPECT_EQ(WeaponNumberOfSkin("m001w1"), -1);
    EXPECT_EQ(WeaponCode("m001", 3), "m001w03");
    EXPECT_EQ(WeaponCode("m0", 3), "");
    // The number takes two digits in a code, so 100 has no code and gives an empty string.
    EXPECT_EQ(WeaponCode("m001", 100), "");

    struct NameCase {
        const char* name;
        bool valid;
    };
    // The accepted names are one letter and three digits, alone or with ".cha" in either case.
    // Other extensions, other lengths and path characters are refused.
    const NameCase names[] = {{"m001", true},      {"M123.cha", true}, {"m001.CHA", true}, {"m01", false},
                              {"m0011", false},    {"001m", false},    {"m0a1", false},    {"../m", false},
                              {"m001.lmt", false}, {"", false}};
    for (const NameCase& c : names) EXPECT_EQ(IsValidModelName(c.name), c.valid) << c.name;
}

}  // namespace
