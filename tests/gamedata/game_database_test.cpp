#include "gamedata/game_database.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "engine/files/data_pack.h"
#include "engine/files/pack_writer.h"

namespace {

class MapSource : public DatabaseFileSource {
  public:
    std::map<std::string, std::string> files;  // by file name
    std::vector<std::string> asked;

    bool ReadFile(const char* path, std::vector<uint8_t>* out) override {
        std::string p(path);
        asked.push_back(p);
        std::string name = p.substr(p.find_last_of('\\') + 1);
        auto it = files.find(name);
        if (it == files.end()) return false;
        out->assign(it->second.begin(), it->second.end());
        return true;
    }
};

std::string Header(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "header " + std::to_string(i) + "\r\n";
    return s;
}

// An item row: type, id, then columns 3..117 as given (missing ones absent).
std::string ItemRow(int type, int id, const std::string& rest) {
    return std::to_string(type) + "\t" + std::to_string(id) + "\t" + rest + "\r\n";
}

int ReadTable(const std::string& text, const TableFileFormat& format, DatabaseTable& table) {
    return ReadTableText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), format, table, nullptr);
}

TEST(GameDatabaseReader, RowsColumnsAndEndMarkers) {
    const TableFileFormat format = {"T.txt", 2, 1, 4, TableLayout::kPlain};
    struct Case {
        const char* name;
        std::string body;
        int rows;
        int lastNumber;  // column 1 of the last row read
    };
    const Case cases[] = {
        {"end line stops", "1\ta\t3\tlast\r\n2\tb\t4\tx\r\nEndoffile ", 2, 2},
        {"end line any case", "1\ta\t3\tx\r\nENDOFFILE\r\n9\tz\t9\tz\r\n", 1, 1},
        {"two-character line ends early", "1\ta\t3\tx\r\nab\r\n5\tb\t6\tx\r\n", 1, 1},
        {"end of data without end line", "1\ta\t3\tx\r\n7\tb\t8\ty", 2, 7},
        {"table full", "1\ta\t1\tx\n2\tb\t2\tx\n3\tc\t3\tx\n4\td\t4\tx\n", 3, 3},
    };
    for (const Case& c : cases) {
        DatabaseTable t;
        t.Setup(3, 5, {2});
        EXPECT_EQ(ReadTable(Header(2) + c.body, format, t), c.rows) << c.name;
        EXPECT_EQ(t.Num(c.rows - 1, 1), c.lastNumber) << c.name;
    }
}

TEST(GameDatabaseReader, FieldsTextsAndTheLastColumn) {
    const TableFileFormat format = {"T.txt", 0, 1, 4, TableLayout::kPlain};
    DatabaseTable t;
    t.Setup(2, 6, {2, 4});
    t.MutableCell(1, 3)->number = 77;
    std::string longText(40, 'q');
    ReadTable("-12\t" + longText + "\t 42xyz\tlast\twith\ttabs\r\n5\tb\r\n", format, t);
    EXPECT_EQ(t.Num(0, 1), -12);
    EXPECT_EQ(std::string(t.Text(0, 2)), std::string(31, 'q'));  // cut to 31 characters
    EXPECT_EQ(t.Num(0, 3), 42);
    EXPECT_STREQ(t.Text(0, 4), "last\twith\ttabs");  // the last column takes the rest
    EXPECT_EQ(t.Num(0, 5), 0);                       // outside the file's range
    EXPECT_EQ(t.Num(1, 3), 77);                      // missing field: unchanged
    EXPECT_EQ(t.Num(0, 0), 0);                       // column 0 is never read
    // Outside the table reads as nothing.
    EXPECT_FALSE(t.Row(2));
    EXPECT_EQ(t.Num(0, 99), 0);
    EXPECT_STREQ(t.Text(-1, 2), "");
}

// Rows never written read as zero and "" in every column; a written row's
// text cells hold their own texts; setting up again empties the table.
TEST(GameDatabaseReader, UnwrittenRowsReadEmptyAndSetupEmptiesTheTable) {
    const TableFileFormat format = {"T.txt", 0, 1, 3, TableLayout::kPlain};
    DatabaseTable t;
    t.Setup(1000, 4, {2, 3});
    ReadTable("1\tone\tuno\r\n2\ttwo\tdos\r\n", format, t);
    EXPECT_STREQ(t.Text(1, 2), "two");
    EXPECT_STREQ(t.Text(1, 3), "dos");
    EXPECT_EQ(t.Row(1).NumOrZero(2), 0);  // a text cell has no number
    for (int r : {2, 500, 999}) {
        const DbRecord row = t.Row(r);
        ASSERT_TRUE(row) << r;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(row.Num(c), 0) << r << " " << c;
            EXPECT_EQ(row.NumOrZero(c), 0) << r << " " << c;
            EXPECT_STREQ(row.Text(c), "") << r << " " << c;
        }
    }
    // Only the written rows' block has storage.
    EXPECT_EQ(t.StoredRows(), DatabaseTable::kBlockRows);
    // A later write into an empty row gets its own text buffers, and a record
    // taken before it still reads its row.
    const DbRecord before = t.Row(1);
    std::snprintf(t.MutableCell(999, 3)->text, DatabaseTable::kTextSize, "%s", "last");
    EXPECT_STREQ(t.Text(999, 3), "last");
    EXPECT_STREQ(t.Text(999, 2), "");
    EXPECT_FALSE(t.Row(998).IsText(3));  // its neighbour in the block is still unwritten
    EXPECT_STREQ(t.Text(998, 3), "");
    EXPECT_STREQ(before.Text(3), "dos");
    EXPECT_TRUE(before == t.Row(1));
    EXPECT_EQ(t.StoredRows(), 2 * DatabaseTable::kBlockRows);
    t.Setup(2, 4, {});
    EXPECT_EQ(t.Rows(), 2);
    EXPECT_STREQ(t.Text(1, 3), "");
    EXPECT_EQ(t.Num(1, 1), 0);
    ASSERT_NE(t.MutableCell(1, 3), nullptr);
    EXPECT_EQ(t.MutableCell(1, 3)->text, nullptr);  // no text columns now
}

TEST(GameDatabaseReader, HostileBytesStayInBounds) {
    const TableFileFormat format = {"T.txt", 1, 1, 3, TableLayout::kPlain};
    DatabaseTable t;
    t.Setup(4, 4, {2});
    const std::string cases[] = {
        "",                                                // nothing, not even the header
        "h",                                               // header without line end
        std::string("h\n1\t\0\0\0\t3\n", 10),              // embedded NULs
        "h\n" + std::string(5000, '7') + "\t\n1\tb\t2\n",  // overlong line is cut
    };
    for (const std::string& c : cases) ReadTable(c, format, t);
    // The overlong line was cut and its rest dropped; the next line is row 1.
    EXPECT_EQ(t.Num(0, 1), INT32_MAX);
    EXPECT_EQ(t.Num(1, 1), 1);
}

TEST(GameDatabaseReader, NumbersClampAtThirtyTwoBits) {
    const TableFileFormat format = {"T.txt", 0, 1, 2, TableLayout::kPlain};
    DatabaseTable t;
    t.Setup(1, 3, {});
    ReadTable("99999999999999\t-99999999999\n", format, t);
    EXPECT_EQ(t.Num(0, 1), INT32_MAX);
    EXPECT_EQ(t.Num(0, 2), INT32_MIN);
}

TEST(GameDatabaseReader, PlayerLevelBlocksAndTitles) {
    const TableFileFormat format = {"Player_LV_C.txt", 4, 1, 3, TableLayout::kPlayerLevel};
    std::string text = Header(4) + "Kind\tTitle\tLevel and more\r\n";
    for (int r = 0; r < 201; ++r) {
        if (r == 200) text += Header(5);  // each block of 200 rows has its own header
        text += "1\tt\t" + std::to_string(r + 1) + "\r\n";
    }
    text += "Endoffile ";
    DatabaseTable t;
    t.Setup(1000, 83, {4, 5, 7});
    std::vector<ColumnTitle> titles(83);
    int rows = ReadTableText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), format, t, &titles);
    EXPECT_EQ(rows, 201);
    EXPECT_EQ(t.Num(199, 3), 200);
    EXPECT_EQ(t.Num(200, 3), 201);
    EXPECT_STREQ(titles[1].data(), "Kind");
    EXPECT_STREQ(titles[3].data(), "Level and more");
}

TEST(GameDatabaseReader, SkillLevelGroupsDoNotOverlap) {
    // Group 0 holds skills 0..14; group 1 follows after three lines and its header.
    std::string text = Header(5);
    for (int s = 0; s < 16; ++s) {
        for (int level = 0; level < 20; ++level) {
            text += "1\t" + std::to_string(s * 100 + level) + "\r\n";
        }
        text += (s == 14) ? "-\r\n-\r\n-\r\ngroup 2\r\n" : "-\r\n-\r\n";
    }
    text += "Endoffile ";
    const TableFileFormat format = {"Skill_LV.txt", 5, 1, 2, TableLayout::kSkillLevel};
    DatabaseTable t;
    t.Setup(GameDatabase::kSkillLevelRows, 4, {3});
    EXPECT_EQ(ReadTable(text, format, t), 16 * 20);
    EXPECT_EQ(t.Num(GameDatabase::SkillLevelRow(0, 1, 0), 2), 100);
    EXPECT_EQ(t.Num(GameDatabase::SkillLevelRow(0, 14, 19), 2), 1419);
    // The 16th skill of the file is the first of group 1, not skill 1 of group 0 again.
    EXPECT_EQ(t.Num(GameDatabase::SkillLevelRow(1, 0, 5), 2), 1505);
    EXPECT_EQ(t.Num(GameDatabase::SkillLevelRow(0, 15, 0), 1), 0);
    EXPECT_EQ(GameDatabase::SkillLevelRow(6, 0, 0), -1);
    EXPECT_EQ(GameDatabase::SkillLevelRow(0, 16, 0), -1);
}

TEST(GameDatabaseReader, SoundsAndStrings) {
    std::vector<std::string> sounds(150, "01.wav");
    std::string s = Header(3) + "3\tswing.wav trailing\r\n150\tfar.wav\r\n-1\tneg.wav\r\n04\t\r\nEndoffile ";
    ReadSoundText(reinterpret_cast<const uint8_t*>(s.data()), s.size(), "Sound.txt", sounds);
    EXPECT_EQ(sounds[3], "swing.wav");
    EXPECT_EQ(sounds[4], "");  // a row without a name
    EXPECT_EQ(sounds[149], "01.wav");

    std::vector<std::string> strings(300);
    std::vector<uint8_t> present(300, 0);
    std::string t =
        "0\tFirst\r\n\r\n299 Last one\t\r\nword not a "
        "number\r\n300\tbeyond\r\n8\r\nendoffile\r\n7\tafter\r\n";
    EXPECT_EQ(
        ReadStringText(reinterpret_cast<const uint8_t*>(t.data()), t.size(), "String.txt", strings, present),
        3);
    EXPECT_EQ(strings[0], "First");
    EXPECT_EQ(strings[299], "Last one\t");
    EXPECT_TRUE(present[8]);
    EXPECT_EQ(strings[8], "");
    EXPECT_FALSE(present[7]);
}

// A whole database from a small set of files.
MapSource SmallDatabase() {
    MapSource src;
    std::string items = Header(5);
    items += ItemRow(1, 5, "Sword\tsw\ticon\t100");
    items += ItemRow(4, 2, "Potion\tpo\ticon\t-1");
    for (int i = 0; i < 40; ++i) items += ItemRow(2, 100 + i, "Cloth\tcl\ticon\t5");
    items += "Endoffile ";
    src.files["Item_Attr.txt"] = items;
    src.files["Item_Attr_C.txt"] = Header(5) + "11\t12\r\n21\t22\r\nEndoffile ";
    src.files["KongFu.txt"] = Header(5) + "1\t700\tPalm\r\nEndoffile ";
    src.files["NPC_Enemy_Attr.txt"] =
        Header(4) + "1\tb7\t0\tBandit\r\n1\tb07\t0\tOther\r\n1\tv12\t0\tVillager\r\nEndoffile ";
    src.files["PC_Hit_Frame.txt"] = Header(4) + "m011w01x\t1\r\nm011w01y\t2\r\nEndoffile ";
    src.files["AI.txt"] = Header(4) + "3\t1\t2\r\nEndoffile ";
    src.files["String.txt"] = "0\tFist\r\n4\tSpear\r\n8\tuming\r\n33\tCourtyard\r\n38\tArena\r\nEndoffile";
    src.files["Sound.txt"] = Header(3) + "1\tmenu.wav\r\nEndoffile ";
    return src;
}

TEST(GameDatabase, LoadReadsEveryFileAndFillsDerivedData) {
    MapSource src = SmallDatabase();
    GameDatabase db;
    EXPECT_EQ(db.Load(src), 0);  // some files are missing
    EXPECT_TRUE(db.IsLoaded());
    ASSERT_EQ(src.asked.size(), 14u);
    EXPECT_EQ(src.asked.front(), "..\\Data\\Database\\Item_Attr.txt");
    EXPECT_EQ(src.asked[12], "..\\Data\\Database\\String.txt");
    EXPECT_EQ(src.asked[13], "..\\Data\\Database\\Shop.txt");

    EXPECT_EQ(db.Items().Num(0, 151), 11);  // the second item file fills 151.. of the same rows
    EXPECT_STREQ(db.Items().Text(0, 3), "Sword");
    EXPECT_STREQ(db.SoundName(1), "menu.wav");
    EXPECT_STREQ(db.SoundName(2), "01.wav");
    EXPECT_STREQ(db.JobName(0, 0), "");
    EXPECT_STREQ(db.JobName(0, 1), "Fist");
    EXPECT_STREQ(db.JobName(1, 1), "Spear");
    EXPECT_STREQ(db.JobName(1, 2), "");
    EXPECT_STREQ(db.FontName(), "uming");
    EXPECT_STREQ(db.Level(1)->file, "chapter1.lvl");
    EXPECT_STREQ(db.Level(1)->name, "Courtyard");
    EXPECT_STREQ(db.Level(11)->name, "Arena");
    EXPECT_STREQ(db.Level(7)->file, "");
    EXPECT_EQ(db.Level(20), nullptr);
    EXPECT_EQ(db.BuildNumber(), 2102);
    EXPECT_STREQ(db.VersionText(), "1.02");
    EXPECT_FLOAT_EQ(db.WeaponAttach(1).second[1], -28.5f);
    EXPECT_EQ(db.GetString(1), nullptr);

    db.Unload();
    EXPECT_FALSE(db.IsLoaded());
    EXPECT_EQ(db.FindItem(1, 5), -1);
}

TEST(GameDatabase, LookupsByKey) {
    MapSource src = SmallDatabase();
    GameDatabase db;
    db.Load(src);
    EXPECT_EQ(db.FindItem(1, 5), 0);
    EXPECT_EQ(db.FindItem(4, 2), 1);
    EXPECT_EQ(db.FindItem(9, 9), -1);
    EXPECT_EQ(db.IsItemSellable(1, 5), 1);
    EXPECT_EQ(db.IsItemSellable(4, 2), 0);  // negative price
    EXPECT_EQ(db.IsItemSellable(9, 9), 0);
    EXPECT_STREQ(GetItemRecord(&db, 4, 2).Text(3), "Potion");
    EXPECT_FALSE(GetItemRecord(nullptr, 1, 5));

    EXPECT_EQ(FindKongFuIndex(&db, 700), 0);
    EXPECT_STREQ(FindKongFuRecord(&db, 700).Text(3), "Palm");
    EXPECT_FALSE(FindKongFuRecord(&db, 701));
    // NPC keys are upper-cased; the number follows the first character exactly.
    EXPECT_STREQ(FindNpcRecord(&db, 7).Text(2), "B7");
    EXPECT_STREQ(FindNpcRecord(&db, 12).Text(4), "Villager");
    EXPECT_FALSE(FindNpcRecord(&db, 70));
    // Hit-frame codes compare their first seven characters.
    EXPECT_EQ(FindHitFrameRecord(&db, "m011w01z").Num(2), 1);
    EXPECT_FALSE(FindHitFrameRecord(&db, "m011w02"));
    EXPECT_EQ(FindAiRecord(&db, 3).Num(2), 1);
    EXPECT_FALSE(FindAiRecord(&db, 4));
}

// A skin is the hit-frame row of the model whose cells 24 and 25 name the
// weapon pair; rows of another model, short codes and other pairs are not it.
TEST(GameDatabase, WeaponSkinsByModelAndWeaponPair) {
    MapSource src = SmallDatabase();
    auto row = [](const char* code, int type0, int type1) {
        std::string line = code;
        for (int cell = 2; cell <= 23; ++cell) line += "\t0";
        return line + "\t" + std::to_string(type0) + "\t" + std::to_string(type1) + "\r\n";
    };
    src.files["PC_Hit_Frame.txt"] = Header(4) + row("m011", 1, 0) + row("m012w02", 1, 0) +
                                    row("m011w02x", 1, 0) + row("m011w05", 1, 7) + row("m011w03", 3, 0) +
                                    row("m011w01", 0, 0) + "Endoffile ";
    GameDatabase db;
    db.Load(src);
    const struct {
        const char* model;
        int type0, type1;
        const char* skin;
    } cases[] = {
        {"m011.cha", 1, 0, "m011w02"},  // the first full row of the model; its code is cut to seven
        {"m012", 1, 0, "m012w02"},
        {"m011", 3, 0, "m011w03"},
        {"m011", 1, 7, "m011w05"},
        {"m011", 0, 0, "m011w01"},
        {"m011", 7, 0, ""},
        {"m01", 1, 0, ""},
        {"m013", 1, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindWeaponSkinCode(&db, c.model, c.type0, c.type1), c.skin) << c.model << " " << c.type0;
    EXPECT_EQ(FindWeaponSkinCode(nullptr, "m011", 1, 0), "");
    EXPECT_EQ(FindWeaponSkinCode(&db, nullptr, 1, 0), "");
}

TEST(GameDatabase, ItemIndex) {
    MapSource src = SmallDatabase();
    // A second row with the sword's type and id, and one with a negative id.
    std::string& items = src.files["Item_Attr.txt"];
    items.insert(items.rfind("Endoffile"),
                 ItemRow(1, 5, "Copy\tsw\ticon\t1") + ItemRow(3, -7, "Odd\tod\ticon\t1"));
    GameDatabase db;
    EXPECT_EQ(db.FindItem(1, 5), -1);  // nothing read yet
    db.Load(src);
    // (0, 0) is an unfilled row, never an item.
    EXPECT_EQ(db.FindItem(0, 0), -1);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(db.FindItem(2, 100 + i), 2 + i);
    EXPECT_EQ(db.FindItem(1, 5), 0);  // the first of two rows with one type and id
    EXPECT_EQ(db.FindItem(3, -7), 43);
    EXPECT_EQ(db.FindItem(3, 7), -1);
    EXPECT_EQ(db.FindItem(-1, 5), -1);
    // Ids beyond 16 bits do not alias smaller ones.
    EXPECT_EQ(db.FindItem(2, 100 + 65536), -1);
    // A reload that moves the rows is indexed again; an unload forgets them.
    src.files["Item_Attr.txt"] = Header(5) + ItemRow(2, 100, "Cloth\tcl\ticon\t5") + "Endoffile ";
    ASSERT_EQ(db.Reload(src), 1);
    EXPECT_EQ(db.FindItem(2, 100), 0);
    db.Unload();
    EXPECT_EQ(db.FindItem(2, 100), -1);
}

TEST(GameDatabase, ItemLookupsFromTwoThreads) {
    MapSource src = SmallDatabase();
    GameDatabase db;
    db.Load(src);
    auto worker = [&db](int offset) {
        for (int n = 0; n < 2000; ++n) {
            int i = (n + offset) % 40;
            if (db.FindItem(2, 100 + i) != 2 + i) ADD_FAILURE() << "wrong row";
        }
    };
    std::thread a(worker, 0), b(worker, 17);
    a.join();
    b.join();
}

TEST(GameDatabase, ReloadReplacesGivenStringsAndIsRefusedWhileShared) {
    MapSource src = SmallDatabase();
    GameDatabase db;
    db.Load(src);
    src.files["String.txt"] = "4\tHalberd\r\nEndoffile";
    src.files["Item_Attr.txt"] = Header(5) + ItemRow(1, 6, "Sabre") + "Endoffile ";

    db.SetSharedWithServer(true);
    EXPECT_EQ(db.Reload(src), 0);
    EXPECT_STREQ(db.GetString(4), "Spear");
    EXPECT_EQ(db.FindItem(1, 5), 0);

    db.SetSharedWithServer(false);
    EXPECT_EQ(db.Reload(src), 1);
    EXPECT_STREQ(db.GetString(4), "Halberd");
    EXPECT_STREQ(db.GetString(0), "Fist");  // not in the new file: kept
    EXPECT_EQ(db.FindItem(1, 5), -1);       // the cached row is forgotten
    EXPECT_EQ(db.FindItem(1, 6), 0);
}

TEST(GameDatabase, ReadsTablesFromTheDatPack) {
    std::string dir = ::testing::TempDir() + "/dbpack";
    std::string path = dir + "/dat001.dfo";
    ASSERT_TRUE(plat::MakeDirectories(dir));
    MapSource src = SmallDatabase();
    std::vector<PackSource> entries;
    for (const auto& [name, text] : src.files) {
        entries.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    }
    std::string error;
    ASSERT_TRUE(WritePack(path, entries, false, &error)) << error;
    DataPack pack;
    ASSERT_EQ(pack.Open(path.c_str()), 1);
    PackDatabaseSource packSource(&pack);
    GameDatabase db;
    db.Load(packSource);
    EXPECT_EQ(db.FindItem(4, 2), 1);
    EXPECT_STREQ(db.GetString(33), "Courtyard");
}

}  // namespace
