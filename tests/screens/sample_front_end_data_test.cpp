// The sample world's front-end data, written by the sample builder and read
// back through the packs: chapter 1's notes load and open with their stats
// words, and every sample item and every portrait a save slot can name has
// its picture at each display size; the screens' buttons and panels say what
// they are for at every size, in every cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "gamedata/game_database.h"
#include "screens/frontend/front_end_pictures.h"
#include "screens/frontend/network_pictures.h"
#include "screens/frontend/options_pictures.h"
#include "screens/ingame/exchange_pictures.h"
#include "screens/ingame/hud_pictures.h"
#include "screens/ingame/ingame_window_pictures.h"
#include "screens/ingame/inventory_pictures.h"
#include "screens/item_icons.h"
#include "screens/mission_notes.h"
#include "screens/save_slots.h"
#include "tests/support/caption_search.h"
#include "tests/support/sample_pictures.h"
#include "tools/samplegen/captions.h"
#include "tools/samplegen/sample.h"

namespace {

class SampleFrontEndData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string dir = test_support::WriteSampleFolder(
            "sample_front_end",
            {samplegen::WriteDatabaseContent, samplegen::WriteFrontEndDataContent,
             samplegen::WriteFrontEndContent, samplegen::WriteInventoryContent, samplegen::WriteInGameContent,
             samplegen::WriteInGameWindowContent, samplegen::WriteNetworkScreenContent,
             samplegen::WriteOptionsScreenContent, samplegen::WriteExchangeContent});
        ASSERT_FALSE(dir.empty());
        dat_ = new DataPack;
        img_ = new DataPack;
        ASSERT_EQ(dat_->Open((dir + "/Data/dat001.dfo").c_str()), 1);
        ASSERT_EQ(img_->Open((dir + "/Data/img001.dfo").c_str()), 1);
        db_ = new GameDatabase;
        PackDatabaseSource source(dat_);
        db_->Load(source);
    }
    static void TearDownTestSuite() {
        delete db_;
        delete img_;
        delete dat_;
    }

    // Width and height of a picture in the image pack; false when missing.
    static bool PictureSize(const std::string& name, int* width, int* height) {
        return test_support::PictureSize(*img_, name, width, height);
    }

    static inline DataPack* dat_ = nullptr;
    static inline DataPack* img_ = nullptr;
    static inline GameDatabase* db_ = nullptr;
};

// Every screen picture the sample writes, from each screen's table, with the
// cells stacked in it.
struct PictureRow {
    const NameRow& row;
    int cells;
};
std::vector<PictureRow> AllPictureRows() {
    std::vector<PictureRow> rows;
    for (int p = 0; p < kPicFrontEndCount; ++p)
        rows.push_back({FrontEndPictureEntry(p).row, FrontEndPictureEntry(p).cells});
    for (int p = 0; p < kPicHudCount; ++p) rows.push_back({HudPictureEntry(p).row, HudPictureEntry(p).cells});
    for (int p = 0; p < kPicInGameWindowCount; ++p)
        rows.push_back({InGameWindowPictureEntry(p).row, InGameWindowPictureEntry(p).cells});
    for (int p = 0; p < kPicNetworkCount; ++p)
        rows.push_back({NetworkPictureEntry(p).row, NetworkPictureEntry(p).cells});
    for (size_t p = 0; p < OptionsPictureCount(); ++p)
        rows.push_back({OptionsPictureEntry(p).row, OptionsPictureEntry(p).cells});
    for (int p = 0; p < kPicInventoryCount; ++p) rows.push_back({InventoryPictureRow(p), 1});
    for (int p = 0; p < kPicExchangeCount; ++p)
        rows.push_back({ExchangePictureEntry(p).row, ExchangePictureEntry(p).cells});
    return rows;
}

}  // namespace

TEST_F(SampleFrontEndData, ChapterOneNotesOpenWithTheChapter) {
    DataPackEntrySource packs;
    packs.SetPack(kPackDat, dat_);
    MissionNotes notes;
    EXPECT_EQ(notes.LoadFromPack(packs, MissionNoteFileName(1).c_str()), 4);
    ActorStats stats;
    std::vector<std::string> titles;
    auto shown = [&](int32_t global1) {
        notes.Refresh(&stats, [&](int32_t n) { return n == 1 ? global1 : 0; });
        titles.clear();
        for (int i = 0; i < notes.ShownCount(); ++i) titles.emplace_back(notes.Title(notes.ShownNote(i)));
        return titles;
    };
    const std::string village = "\xA7\xF8\xB2\xF8", villager = "\xA7\xF8\xA5\xC1", road = "\xB2\x4D\xB8\xF4",
                      favour = "\xBD\xD0\xB0\x55";
    EXPECT_EQ(shown(0), std::vector<std::string>{village});
    stats.SetTableEntry(1, 3, 1, 1);
    stats.SetTableEntry(0, 1, 1, 2);
    EXPECT_EQ(shown(1), (std::vector<std::string>{village, villager, road, favour}));
    // The notes window cuts a line every 14 bytes whatever they hold: the
    // texts are two-byte characters and line breaks only, so no cut falls
    // inside a character.
    for (int i = 0; i < notes.ShownCount(); ++i) {
        const std::string text = notes.Text(notes.ShownNote(i));
        SCOPED_TRACE(i);
        EXPECT_FALSE(text.empty());
        for (size_t at = 0; at < text.size(); at += 2) {
            if (text.compare(at, 2, "\\n") == 0) continue;
            ASSERT_GE(static_cast<unsigned char>(text[at]), 0x81) << "a one-byte character at " << at;
        }
    }
    EXPECT_EQ(notes.LoadFromPack(packs, MissionNoteFileName(2).c_str()), 0) << "no notes for chapter 2";
}

// Character creation describes each job in lines the description box holds
// whole at every display size (ten characters at 640 wide): the box cut the
// text off after "...一擊", and nothing of the description is lost.
TEST_F(SampleFrontEndData, EveryJobDescriptionLineFitsTheBox) {
    struct Lines : SaveSlotServices {
        void ClearJobDescription() override { lines.clear(); }
        void SetJobDescriptionLine(int line, const char* text) override { lines[line] = text; }
        std::map<int, std::string> lines;
    } box;
    SaveSlotList slots;
    slots.SetDatabase(db_);
    slots.SetServices(&box);
    for (int job = 1; job <= 4; ++job) {
        SCOPED_TRACE(job);
        slots.ShowJobDescription(job);
        ASSERT_GE(box.lines.size(), 2u) << "the job's name and at least one line";
        EXPECT_EQ(box.lines[0].find_first_not_of(' '), 0u) << "the job's name";
        std::string shown, whole = db_->GetString(28 + job);
        for (const auto& [n, text] : box.lines) {
            if (n < 2) continue;
            const std::string visible = text.substr(0, text.find_last_not_of(' ') + 1);
            EXPECT_LE(visible.size(), 20u) << "line " << n;
            shown += visible;
        }
        whole.erase(std::remove(whole.begin(), whole.end(), ' '), whole.end());
        EXPECT_EQ(shown, whole);
    }
}

// The lobby's game list and the level lists show these texts in narrow
// columns (the switch and lock columns 44 pixels at 640 wide, the level
// column 70 at 1024): the marks are one character, a level's name at most
// three, so nothing runs over the next column ("Waiting for players" ran
// over the answer time and the lock).
TEST_F(SampleFrontEndData, ListTextsFitTheirColumns) {
    for (int mark : {51, 52}) {
        ASSERT_NE(db_->GetString(mark), nullptr) << mark;
        EXPECT_EQ(std::strlen(db_->GetString(mark)), 2u) << "text " << mark << " is one Big5 character";
    }
    for (int level : {0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        ASSERT_NE(db_->Level(level), nullptr) << level;
        const size_t bytes = std::strlen(db_->Level(level)->name);
        EXPECT_GT(bytes, 0u) << "level " << level;
        EXPECT_LE(bytes, 6u) << "level " << level << " is named in three characters at most";
    }
}

TEST_F(SampleFrontEndData, EveryItemHasItsIconAtEachSize) {
    int checked = 0;
    for (int row = 0; row < GameDatabase::kItemRows; ++row) {
        const ItemRecord item = db_->Items().Row(row);
        if (item.Num(1) <= 0) continue;
        for (auto [prefix, cell] : {std::pair{"", 38}, {"m", 30}, {"l", 24}}) {
            ItemIconTable icons;
            icons.SetDatabase(db_);
            icons.SetDisplay(cell, prefix);
            struct Capture : ItemIconScreens {
                bool AddInventoryIconAnywhere(const ItemIconImage& image, int*, int*) override {
                    last = image;
                    return true;
                }
                ItemIconImage last;
            } screens;
            icons.SetScreens(&screens);
            int r = 0, c = 0;
            ASSERT_EQ(icons.CreateItemIcon(item.Num(1), item.Num(2), false, &r, &c, false, true),
                      kFirstItemIcon);
            int w = 0, h = 0;
            ASSERT_TRUE(PictureSize(screens.last.name, &w, &h)) << screens.last.name;
            EXPECT_EQ(w, screens.last.widthPx) << screens.last.name;
            EXPECT_EQ(h, screens.last.heightPx) << screens.last.name;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8 * 3);
}

TEST_F(SampleFrontEndData, EveryPortraitASlotCanName) {
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type)
            for (int face = 0; face <= 6; ++face) {
                char name[16];
                std::snprintf(name, sizeof name, "m%d%di%02d", job, type, face);
                int w = 0, h = 0;
                ASSERT_TRUE(PictureSize(name, &w, &h)) << name;
                EXPECT_EQ(w * 1000 + h, 52052) << name;
            }
}

// The roles of the main menu's buttons (single player, LAN, online,
// settings, quit) and the other screens' controls read as words a newcomer
// understands, whole in every cell (normal, hover, pressed, disabled) at
// 1024, 800 and 640 pixels wide.
TEST_F(SampleFrontEndData, EveryCaptionedPictureShowsItsWholeCaptionInEveryCell) {
    const struct {
        int picture;
        const char* caption;
    } roles[] = {{kPicMain0100, "SINGLE PLAYER"},
                 {kPicMain0500, "LAN GAME"},
                 {kPicMain0600, "ONLINE"},
                 {kPicMain0300, "SETTINGS"},
                 {kPicMain0400, "QUIT"},
                 {kPicNewCharacter, "NEW CHARACTER"},
                 {kPicStart, "START"},
                 {kPicQuizYes, "YES"},
                 {kPicQuizNo, "NO"}};
    for (const auto& r : roles)
        EXPECT_STREQ(samplegen::CaptionOf(FrontEndRow(r.picture).entry[1].name).text, r.caption);
    int checked = 0;
    for (const PictureRow& row : AllPictureRows()) {
        const samplegen::Caption caption = samplegen::CaptionOf(row.row.entry[1].name);
        if (caption.place != samplegen::CaptionPlace::kCentre &&
            caption.place != samplegen::CaptionPlace::kTop)
            continue;
        // The purse at 640 is an item icon of 24 pixels, too narrow for its
        // word; the test below reads it at 1024 and 800.
        const int modes = std::strcmp(row.row.entry[1].name, "ii260002") == 0 ? 2 : 3;
        for (int mode = 1; mode <= modes; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            SCOPED_TRACE(e.name);
            RgbaImage picture;
            ASSERT_TRUE(test_support::ReadPackBmp24(*img_, e.name, &picture));
            for (int cell = 0; cell < row.cells; ++cell) {
                const test_support::PixelRect r{0, cell * e.height, e.width, e.height};
                EXPECT_TRUE(test_support::MissingCaptionWords(picture, r, caption.text).empty())
                    << "cell " << cell;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// No screen picture is left showing its own file name as its caption
// ("MBASE0102", "MCHOS0101"): each is either lettered with words or, a
// backdrop, a highlight or a frame, left plain.
TEST(SampleCaptions, EveryScreenPictureHasWordsOrNone) {
    std::vector<std::string> named;
    for (const PictureRow& row : AllPictureRows())
        if (samplegen::CaptionOf(row.row.entry[1].name).place == samplegen::CaptionPlace::kName)
            named.emplace_back(row.row.entry[1].name);
    EXPECT_TRUE(named.empty()) << ::testing::PrintToString(named);
}

// A list's thumb is dragged, not read: its cells carry no lettering (a file
// name cut to "MOF" read as a caption). The purse in the bag says what it
// holds where the picture is wide enough for the word, not a blank square.
TEST_F(SampleFrontEndData, ThumbsCarryNoLetteringAndThePurseSaysGold) {
    const FrontEndPictureRow& thumb = FrontEndPictureEntry(kPicThumb);
    for (int mode = 1; mode <= 3; ++mode) {
        const NameRowEntry& e = thumb.row.entry[mode];
        SCOPED_TRACE(e.name);
        RgbaImage picture;
        ASSERT_TRUE(test_support::ReadPackBmp24(*img_, e.name, &picture));
        for (int cell = 0; cell < thumb.cells; ++cell) {
            const int top = cell * e.height;
            const uint8_t* fill = picture.At(1, top + 1);
            int lettered = 0;
            for (int y = top + 1; y < top + e.height - 1; ++y)
                for (int x = 1; x < e.width - 1; ++x)
                    lettered += std::memcmp(picture.At(x, y), fill, 3) != 0 ? 1 : 0;
            EXPECT_EQ(lettered, 0) << "cell " << cell;
        }
    }
    for (int mode = 1; mode <= 2; ++mode) {
        const NameRowEntry& e = InventoryPictureRow(kPicMoneyIcon).entry[mode];
        SCOPED_TRACE(e.name);
        RgbaImage picture;
        ASSERT_TRUE(test_support::ReadPackBmp24(*img_, e.name, &picture));
        EXPECT_TRUE(test_support::MissingCaptionWords(picture, {0, 0, e.width, e.height}, "GOLD").empty());
    }
}
