/*
 * Tests the list of save slots against real files in a temporary folder: naming, scanning,
 * creating, deleting and showing saves, and how single save files are read and written. SetUp
 * gives each SaveSlotsTest test its own empty folder, a SaveSlotList pointed at it, a FakeServices
 * that records what the list sends to the screen and the lobby, and a log capture. A test then
 * writes good saves with WriteSave or junk with WriteRaw, calls the list, and compares slots,
 * recorded calls, log lines and the names left in the folder. Files must exist before the scan,
 * and a scan adds to the list without clearing it.
 */
#include "screens/save_slots.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/save_game.h"
#include "tests/screens/screens_fixture.h"

namespace fs = std::filesystem;

namespace {

// CaptureLog is a plain function with no object to keep the lines in, so they go to this global,
// which SetUp empties so that no test sees another's log.
std::vector<std::string> g_log;
void CaptureLog(const char* text) {
    g_log.emplace_back(text);
}

// Matches any part of a line, so a file name or just ".tmp" is enough to find its message.
bool Logged(const std::string& what) {
    for (const std::string& line : g_log) {
        if (line.find(what) != std::string::npos) return true;
    }
    return false;
}

// Stands in for the screen and the lobby. Text lines are kept in maps by line number, so a test
// can tell a line that was never set from one set to empty text.
class FakeServices : public SaveSlotServices {
  public:
    void SetInfoLine(int line, const char* text) override { info[line] = text; }
    void ClearInfo() override { info.clear(); }
    void SetJobDescriptionLine(int line, const char* text) override { description[line] = text; }
    void ClearJobDescription() override { description.clear(); }
    void SetPreviewCharacter(int job, int type, int face, int body) override {
        // Packs the four values into one number: job 2, type 1, face 0, body 0 gives 2100. Job
        // starts at 1, so 0 can mean that no character was shown.
        preview = job * 1000 + type * 100 + face * 10 + body;
    }
    void SetProfileName(const char* name) override { profile = name; }
    void SetSaveGameSlot(int slot) override { linkSlot = slot; }
    void ShowNotice(const char* text) override { notices.emplace_back(text); }
    std::vector<OnlineSaveEntry> OnlineSaves() override { return online; }
    bool StoreOnlineSave(int slot, const ActorStats& record) override {
        stored[slot] = std::string(record.Name());
        return true;
    }
    void DeleteOnlineSave(int slot) override {
        // The request is noted before the range check, so a wrong slot number would show up in the
        // test too.
        deleted.push_back(slot);
        // Erasing moves later entries down by one, so a list fetched after a delete shows the next
        // entry under the deleted number.
        if (slot >= 0 && static_cast<size_t>(slot) < online.size()) online.erase(online.begin() + slot);
    }
    std::vector<int> deleted;
    std::map<int, std::string> info, description, stored;
    std::vector<std::string> notices;
    std::vector<OnlineSaveEntry> online;
    int preview = 0;
    int linkSlot = -1;
    std::string profile;
};

class SaveSlotsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs in parallel processes apart, and the counter keeps tests
        // within one process apart.
        folder_ = fs::temp_directory_path() /
                  ("vh_saves_" + std::to_string(::getpid()) + "_" + std::to_string(n_++));
        fs::create_directories(folder_);
        // The folder was made directly through std::filesystem, so path lookups the platform layer
        // may have cached are dropped here, and again wherever a test or TearDown changes files
        // behind its back.
        plat::FlushPathCache();
        slots.SetFolder(folder_.string() + "/");
        slots.SetDatabase(screens_fixture::Shared());
        // The list keeps using this object, so services is declared before slots: members are
        // destroyed in reverse order, and the list goes first.
        slots.SetServices(&services);
        g_log.clear();
        plat::SetDebugOutputSink(CaptureLog);
    }
    void TearDown() override {
        plat::SetDebugOutputSink(nullptr);
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        plat::FlushPathCache();
    }
    // A save file written as the game writes it.
    void WriteSave(const char* base, const char* name, const char* model, int head, int body) {
        ActorStats r;
        r.Init(nullptr);
        r.SetName(name);
        r.SetFilename(model);
        r.Set(stats_id::kHeadId, head);
        r.Set(stats_id::kBodyId, body);
        // A failed ASSERT leaves this helper only; the calling test carries on with the failure
        // recorded.
        ASSERT_EQ(WriteSaveFile(r, base, slots.Folder().c_str()), 1);
    }
    // Gives a file of an exact size whose content is just a repeated filler byte. Binary mode
    // keeps the size exact.
    void WriteRaw(const std::string& file, size_t size) {
        std::ofstream(folder_ / file, std::ios::binary) << std::string(size, '\x7f');
    }
    // A set, because the directory is listed in no fixed order and tests compare the whole content
    // before and after.
    std::set<std::string> Files() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder_)) out.insert(e.path().filename().string());
        return out;
    }
    // Having no free number is not a failure: the call still returns true and gives an empty name.
    // Starting from "unset" tells that apart from a buffer that was not written. False is for a
    // buffer that is null or too small.
    std::string FreeName() const {
        char name[16] = "unset";
        EXPECT_TRUE(slots.FindFreeSaveName(name, sizeof name));
        return name;
    }

    // Static because the test framework builds a new fixture object for each test, and the number
    // must keep rising across them.
    static inline int n_ = 0;
    fs::path folder_;
    FakeServices services;
    SaveSlotList slots;
};

}  // namespace

TEST(SaveSlotNames, LooksModelNamesAndSaveNames) {
    // The highest job, type and face that are accepted. Each look below breaks one limit: job 1 to
    // 4, type 1 or 2, face 0 to 6, body not below 0.
    EXPECT_TRUE(IsValidCharacterLook(4, 2, 6, 0));
    for (auto look : {std::array{0, 1, 0, 0}, std::array{5, 1, 0, 0}, std::array{1, 3, 0, 0},
                      std::array{1, 1, 7, 0}, std::array{1, 1, 0, -1}})
        EXPECT_FALSE(IsValidCharacterLook(look[0], look[1], look[2], look[3]));
    int job = 0, type = 0;
    // The last two digits are job and type, so "m042.cha" is job 4, type 2. The bad names have job
    // 5, type 3, too few characters, or bytes that are not digits.
    EXPECT_TRUE(ParseModelFileName("m042.cha", &job, &type));
    EXPECT_EQ(job * 10 + type, 42);
    for (const char* bad : {"m052.cha", "m013.cha", "m0", "", "m0\xA4\x40.cha"})
        EXPECT_FALSE(ParseModelFileName(bad, &job, &type)) << bad;
    int number = -1;
    // Letter case does not matter, but the name must be exactly "save0" and one digit, which
    // leaves ten names, 0 to 9. The number pointer may be null when just the check is wanted.
    EXPECT_TRUE(ParseLocalSaveName("SAVE07", &number));
    EXPECT_EQ(number, 7);
    for (const char* bad : {"save7", "save10", "save0x", "save007", "my05", "../save01", "save01 "})
        EXPECT_FALSE(ParseLocalSaveName(bad, nullptr)) << bad;
}

TEST_F(SaveSlotsTest, NextFreeNameSkipsTakenNumbersOnly) {
    EXPECT_EQ(FreeName(), "save00") << "empty folder";
    WriteRaw("save00.sav", 10);  // broken, but its name is still taken
    WriteRaw("save01.sav", kSaveFileSize);
    WriteRaw("SAVE03.SAV", kSaveFileSize);
    WriteRaw("save02.txt", 1);
    WriteRaw("save2.sav", 1);
    WriteRaw("mysave02.sav", 1);
    WriteRaw("save0x.sav", 1);
    // 02 is the lowest gap. The three files that resemble it do not take it: one has another
    // extension, one lacks the zero, one has a prefix.
    EXPECT_EQ(FreeName(), "save02");
    // "save00" needs seven bytes with its terminator, so four cannot hold it.
    char tiny[4];
    EXPECT_FALSE(slots.FindFreeSaveName(tiny, sizeof tiny));
    EXPECT_FALSE(slots.FindFreeSaveName(nullptr, 16));

    for (int i = 0; i < 10; ++i) WriteRaw("save0" + std::to_string(i) + ".sav", 1);
    EXPECT_EQ(FreeName(), "") << "ten saves leave no name";
    // With no name left, creation must give back the slot as well: it returns -1, the list stays
    // empty, and the player gets one notice.
    EXPECT_EQ(slots.CreateNewLocalCharacter(1, 1, 0, 0, "Eleventh"), -1);
    EXPECT_EQ(slots.CountSaveSlots(), 0);
    EXPECT_EQ(services.notices.size(), 1u);
}

TEST_F(SaveSlotsTest, ScanListsGoodSavesAndLogsTheRest) {
    WriteSave("save00", "Ann", "m021.cha", 3, 6);
    WriteSave("save02", "Bo", "m042.cha", 0, 1);
    // Job 7 in the model name is out of range here, and face 9 in the next save is too, so both
    // well-formed files are skipped and logged.
    WriteSave("save03", "BadJob", "m071.cha", 0, 0);
    WriteSave("save04", "BadFace", "m011.cha", 9, 0);
    WriteSave("Hero", "Named", "m012.cha", 1, 1);  // any profile name is a save
    WriteRaw("save05.sav", 100);                   // broken
    WriteRaw("save06.sav", kSaveFileSize + 1);     // oversized
    WriteRaw("readme.txt", 12);                    // foreign
    WriteRaw("save07.sav.tmp", kSaveFileSize);     // foreign
    EXPECT_EQ(slots.ScanSaveFolder(), 3);
    ASSERT_EQ(slots.CountSaveSlots(), 3);
    // Name order: "Hero" sorts before "save00".
    EXPECT_STREQ(slots.Slot(0).name, "Named");
    EXPECT_STREQ(slots.Slot(1).name, "Ann");
    // The icon name is built from job 2, type 1 and the face in two digits.
    EXPECT_STREQ(slots.Slot(1).iconName, "m21i03");
    EXPECT_STREQ(slots.Slot(1).fileName, "save00");
    EXPECT_EQ(slots.Slot(2).job * 10 + slots.Slot(2).bodyType, 42);
    for (const char* skipped : {"save03.sav", "save04.sav", "save05.sav", "save06.sav", "readme.txt", ".tmp"})
        EXPECT_TRUE(Logged(skipped)) << skipped;

    // The list is not cleared by a scan.
    slots.ScanSaveFolder();
    // The same three saves are added again, 3 + 3 = 6, so a caller that wants a fresh list has to
    // clear it first.
    EXPECT_EQ(slots.CountSaveSlots(), 6);
    slots.ClearSaveSlots();
    EXPECT_EQ(slots.CountSaveSlots(), 0);
}

TEST_F(SaveSlotsTest, ElevenSavesListTen) {
    for (int i = 0; i < 10; ++i) WriteSave(("save0" + std::to_string(i)).c_str(), "P", "m011.cha", 0, 0);
    // "zeta" sorts after save00 to save09, so it is the one left out when the ten slots are full.
    WriteSave("zeta", "Z", "m011.cha", 0, 0);
    EXPECT_EQ(slots.ScanSaveFolder(), 10);
    // The look is valid, so -1 here means that no slot is free.
    EXPECT_EQ(slots.AddSaveSlot(1, 1, 0, 0, "X", ""), -1);
}

TEST_F(SaveSlotsTest, CreateAndDeleteTouchExactlyTheirFile) {
    WriteSave("save00", "Old", "m011.cha", 0, 0);
    WriteRaw("notes.txt", 5);
    const std::set<std::string> before = Files();
    const int slot = slots.CreateNewLocalCharacter(1, 2, 1, 2, "Newcomer");
    // Slot and file number are independent. No scan was made, so the list is empty and slot 0 is
    // used, while save00 is taken in the folder and the file becomes save01.
    ASSERT_EQ(slot, 0);
    EXPECT_STREQ(slots.Slot(slot).fileName, "save01");
    std::set<std::string> after = before;
    after.insert("save01.sav");
    EXPECT_EQ(Files(), after);
    EXPECT_EQ(fs::file_size(folder_ / "save01.sav"), kSaveFileSize);

    ActorStats read;
    ASSERT_EQ(ReadSaveFile(&read, "save01", slots.Folder().c_str()), 1);
    EXPECT_EQ(read.Name(), "Newcomer");
    // The model name is put together from job 1 and type 2; the face and body picked at creation
    // become the head and body words checked next.
    EXPECT_EQ(read.Filename(), "m012.cha");
    EXPECT_EQ(read.Word(stats_id::kHeadId), 1);
    EXPECT_EQ(read.Word(stats_id::kBodyId), 2);
    EXPECT_EQ(read.Word(stats_id::kKind), 1);
    EXPECT_EQ(read.Word(stats_id::kLevel), 1);
    // Type and id in one number: type 1, id 2 gives 102.
    EXPECT_EQ(read.Equipment(0, 0).type * 100 + read.Equipment(0, 0).id, 102);

    // A restart finds it again.
    SaveSlotList again;
    again.SetFolder(slots.Folder());
    again.ScanSaveFolder();
    EXPECT_EQ(again.CountSaveSlots(), 2);

    EXPECT_TRUE(slots.DeleteSaveSlot(slot));
    // Deleting removes that save's file and nothing else, so the folder is back to its first
    // state, notes.txt included.
    EXPECT_EQ(Files(), before);
    EXPECT_FALSE(slots.Slot(slot).Used());
    EXPECT_FALSE(slots.DeleteSaveSlot(slot)) << "already free";
}

TEST_F(SaveSlotsTest, CreationNeverOverwritesOrLeavesTheFolder) {
    WriteSave("save00", "Mine", "m011.cha", 0, 0);
    // The empty file name reserves a slot that has no file yet; CreateLocalCharacter gives it one.
    const int slot = slots.AddSaveSlot(2, 1, 0, 0, "Intruder", "");
    ASSERT_GE(slot, 0);
    // Refused because the number is taken in either letter case, because the name holds a path, or
    // because it is not "save0" and a digit. "Hero" can be listed by a scan but not created here.
    for (const char* name : {"save00", "SAVE00", "../save01", "/tmp/save01", "Hero", "", "save1"})
        EXPECT_FALSE(slots.CreateLocalCharacter(slot, name)) << name;
    ActorStats read;
    ASSERT_EQ(ReadSaveFile(&read, "save00", slots.Folder().c_str()), 1);
    EXPECT_EQ(read.Name(), "Mine");
    EXPECT_EQ(Files(), std::set<std::string>{"save00.sav"});
    EXPECT_FALSE(fs::exists(folder_.parent_path() / "save01.sav"));
    // Any free number will do.
    EXPECT_TRUE(slots.CreateLocalCharacter(slot, "save07"));
    EXPECT_STREQ(slots.Slot(slot).fileName, "save07");
    // Removed directly so that save00 is again the only file, which the last check of this test
    // compares with.
    fs::remove(folder_ / "save07.sav");

    // A slot whose file name is not a save name deletes nothing outside.
    const int loose = slots.AddSaveSlot(1, 1, 0, 0, "Loose", "../save00");
    EXPECT_FALSE(slots.DeleteSaveSlot(loose));
    EXPECT_EQ(Files(), std::set<std::string>{"save00.sav"});
}

TEST_F(SaveSlotsTest, StartingEquipmentByJob) {
    struct Case {
        int job;
        int weapon;  // type * 100 + id in position 0
        // Coded like weapon: 1308 is type 13, id 8. Job 4 differs by having 1202 here and by
        // carrying item 102 in the bag.
        int position3;
        bool bagItem;
    } cases[] = {{1, 102, 1308, false}, {2, 102, 1308, false}, {3, 702, 1308, false}, {4, 1002, 1202, true}};
    for (const Case& c : cases) {
        // Each pass starts from an empty list, so the slot built is the one just added.
        slots.ClearSaveSlots();
        const int slot = slots.AddSaveSlot(c.job, 1, 0, 0, "Starter", "");
        ActorStats r;
        ASSERT_TRUE(slots.BuildNewCharacter(slot, &r));
        auto code = [](const ItemSlot& s) { return s.type * 100 + s.id; };
        EXPECT_EQ(code(r.Equipment(0, 0)), c.weapon) << c.job;
        EXPECT_EQ(code(r.Equipment(0, 3)), c.position3) << c.job;
        EXPECT_EQ(code(r.Equipment(0, 5)), 1602) << c.job;
        const ItemSlot bag = r.Inventory(0);
        // An empty bag place reads as type 0 and id 0, so its code is 0.
        EXPECT_EQ(code(bag), c.bagItem ? 102 : 0) << c.job;
        EXPECT_EQ(bag.ix * 10 + bag.iy, 0);
    }
}

TEST_F(SaveSlotsTest, SlotFieldsAreBounded) {
    const int slot = slots.AddSaveSlot(1, 1, 0, 0, "ABCDEFGHIJKLMNOPQRST", "save00");
    // Twenty letters go in and fifteen bytes are kept. Below, 14 letters and a two-byte character
    // need 16, so the character is dropped whole, as half of it would be a broken one.
    EXPECT_STREQ(slots.Slot(slot).name, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(slots.Slot(slot).iconName, "m11i00");
    EXPECT_EQ(slots.Slot(slot).iconWidth, 52);
    // A two-byte character that does not fit goes whole.
    const int big5 = slots.AddSaveSlot(1, 1, 0, 0, "ABCDEFGHIJKLMN\xA4\x40", "");
    EXPECT_STREQ(slots.Slot(big5).name, "ABCDEFGHIJKLMN");
    EXPECT_EQ(slots.AddSaveSlot(9, 1, 0, 0, "Bad", ""), -1);
    EXPECT_TRUE(Logged("out of range"));
}

// A lobby record that cannot be shown leaves its slot empty: the slot number
// names the lobby's entry, so the later ones must not move up onto it.
TEST_F(SaveSlotsTest, LobbyRecordsAreCheckedAndKeepTheLobbysNumbering) {
    // Entries 0 to 2 fail on job 9, on face 8 and on a model name too short to parse. Entries 3
    // and 4 are good and must stay in slots 3 and 4.
    services.online = {{"m091.cha", 0, 0, "BadJob"},
                       {"m011.cha", 8, 0, "BadFace"},
                       {"x", 0, 0, "Short"},
                       {"m031.cha", 2, 3, "Net"},
                       {"m011.cha", 0, 0, "Last"}};
    slots.LoadOnlineSaveSlots();
    EXPECT_EQ(slots.CountSaveSlots(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(slots.Slot(i).Used()) << i;
    EXPECT_STREQ(slots.Slot(3).name, "Net");
    // An online slot has no file in the folder; its slot number is what ties it to the lobby's
    // entry.
    EXPECT_STREQ(slots.Slot(3).fileName, "");
    EXPECT_TRUE(slots.CreateOnlineCharacter(3));
    EXPECT_EQ(services.stored[3], "Net") << "saved over the lobby's own entry of that slot";

    slots.DeleteOnlineSaveSlot(3);
    EXPECT_EQ(services.deleted, std::vector<int>{3}) << "the entry shown, not the one after it";
    // After the delete the list is filled again from the lobby, where "Last" has moved from entry
    // 4 to entry 3.
    EXPECT_STREQ(slots.Slot(3).name, "Last");
}

TEST_F(SaveSlotsTest, ShowingASlotFillsInfoPreviewAndChapterGates) {
    ActorStats r;
    r.Init(nullptr);
    r.SetName("Ann");
    r.SetFilename("m021.cha");
    r.Set(stats_id::kKind, 2);
    r.Set(stats_id::kMoney, 250);
    ASSERT_EQ(WriteSaveFile(r, "save00", slots.Folder().c_str()), 1);
    slots.ScanSaveFolder();
    EXPECT_FALSE(slots.IsChapterOpen(1)) << "nothing selected yet";

    // Showing a slot reads its save and makes it the selected record, which the chapter checks
    // depend on; before this call chapter 1 was refused.
    slots.ShowSaveSlot(0, 800);
    EXPECT_TRUE(slots.PreviewVisible());
    EXPECT_EQ(services.preview, 2100);
    EXPECT_EQ(services.profile, "save00");
    EXPECT_EQ(services.linkSlot, 0);
    // Uses count because operator[] would insert the very line whose absence is tested.
    EXPECT_EQ(services.info.count(5), 0u) << "line 5 stays empty at 800";
    ASSERT_EQ(services.info.count(9), 1u);
    EXPECT_EQ(services.info[9], "                              S27: 250        S28");
    EXPECT_EQ(services.info[1], "      S16: Ann        S17: S1  ");

    EXPECT_TRUE(slots.IsChapterOpen(1));
    EXPECT_TRUE(slots.IsChapterOpen(9));
    EXPECT_FALSE(slots.IsChapterOpen(3));
    // The chapter checks so far, including the one made before a save was selected, leave one
    // notice between them.
    EXPECT_EQ(services.notices, std::vector<std::string>{"S142"});

    slots.ShowSaveSlot(5, 800);  // a free slot hides the preview
    EXPECT_FALSE(slots.PreviewVisible());
    EXPECT_TRUE(services.info.empty());
}

// A save removed or damaged after the list was read is shown as unreadable
// and cannot be started: no preview, no selected record.
TEST_F(SaveSlotsTest, ASaveThatCannotBeReadIsShownUnreadable) {
    WriteSave("save00", "Ann", "m021.cha", 1, 2);
    WriteSave("save01", "Bo", "m011.cha", 0, 0);
    ASSERT_EQ(slots.ScanSaveFolder(), 2);
    // Two ways for a listed save to go bad: save00 is gone, save01 is cut to 10 bytes. The list
    // still holds both slots, so the trouble is found when one is shown.
    fs::remove(folder_ / "save00.sav");
    fs::resize_file(folder_ / "save01.sav", 10);
    plat::FlushPathCache();
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        // Reset on each pass, so a preview sent for either slot would show as a value other than
        // 0.
        services.preview = 0;
        slots.ShowSaveSlot(slot, 1024);
        EXPECT_FALSE(slots.PreviewVisible()) << "start refuses without the preview";
        EXPECT_EQ(slots.SelectedSave(), nullptr);
        EXPECT_EQ(services.preview, 0) << "no character is shown";
        ASSERT_EQ(services.info.size(), 1u);
        EXPECT_FALSE(services.info[0].empty()) << "a line says why";
        EXPECT_FALSE(slots.IsChapterOpen(1));
    }
}

TEST_F(SaveSlotsTest, JobDescriptionIsCutInPiecesOf24) {
    fixture::MapSource src = fixture::Source();
    const std::string fifty = std::string(48, 'd') + "ee";
    // Job 2's text: 23 bytes and a two-byte character, which moves on whole.
    const std::string split = std::string(23, 'a') + "\xA4\x40" + "b";
    // Strings 0 and 1 are the names of jobs 1 and 2, and a job's description is string 28 + job,
    // so 29 and 30 belong to the same two jobs.
    src.files["String.txt"] = "0\tFist\r\n1\tBlade\r\n29\t" + fifty + "\r\n30\t" + split + "\r\nEndoffile";
    GameDatabase db;
    db.Load(src);
    slots.SetDatabase(&db);
    slots.ShowJobDescription(1);
    EXPECT_EQ(services.description,
              (std::map<int, std::string>{
                  {0, "Fist   "}, {2, std::string(24, 'd')}, {3, std::string(24, 'd')}, {4, "ee"}}));
    slots.ShowJobDescription(2);
    // The two-byte character would need bytes 24 and 25, so the first piece ends at 23 bytes and
    // the next one starts with the whole character.
    EXPECT_EQ(services.description, (std::map<int, std::string>{{0, "Blade   "},
                                                                {2, std::string(23, 'a')},
                                                                {3,
                                                                 "\xA4\x40"
                                                                 "b"}}));
    // Job 3 has neither a name nor a description in this table: the name line is left with just
    // its spaces, and no pieces follow.
    slots.ShowJobDescription(3);
    EXPECT_EQ(services.description, (std::map<int, std::string>{{0, "   "}}));
    // Job 0 is no job, but the call still clears what was shown before.
    slots.ShowJobDescription(0);
    EXPECT_TRUE(services.description.empty());
}

// Two characters whose names differ only in letter case each keep their own
// save: writing one never replaces the other, and each reads back its own.
TEST_F(SaveSlotsTest, NamesThatDifferOnlyInCaseKeepTheirOwnSaves) {
    // Needs a temporary folder on a case-sensitive file system; where case is ignored, both names
    // would be one file.
    WriteSave("Hero", "Big", "m012.cha", 1, 1);
    WriteSave("hero", "Small", "m021.cha", 2, 2);
    EXPECT_EQ(Files(), (std::set<std::string>{"Hero.sav", "hero.sav"}));
    for (const auto& [profile, name] : {std::pair{"Hero", "Big"}, std::pair{"hero", "Small"}}) {
        ActorStats read;
        ASSERT_EQ(ReadSaveFile(&read, profile, slots.Folder().c_str()), 1) << profile;
        EXPECT_EQ(read.Name(), name);
    }
    ActorStats none;
    EXPECT_EQ(ReadSaveFile(&none, "HERO", slots.Folder().c_str()), 0) << "no file of that exact name";
    EXPECT_EQ(slots.ScanSaveFolder(), 2);
    // A file in another spelling than the one the game writes names no save.
    std::string profile;
    EXPECT_FALSE(ProfileNameFromSaveFile("Hero.SAV", &profile));
    EXPECT_FALSE(ProfileNameFromSaveFile("a%2fb.sav", &profile));
}

// A link named like a save that leads out of the folder, or to nothing, and a
// FIFO named like a save: reads return at once, writes are refused, the scan
// lists none of them, and nothing in or outside the folder changes.
TEST_F(SaveSlotsTest, LinksAndFifosNamedLikeSavesLeaveTheFolderAlone) {
    WriteSave("save00", "Mine", "m011.cha", 0, 0);
    // A sibling of the test folder, so TearDown does not remove it and the test does so itself at
    // the end.
    const fs::path outside = folder_.string() + "_outside";
    fs::create_directories(outside);
    std::ofstream(outside / "kept.bin") << "outside";
    fs::create_symlink(outside / "kept.bin", folder_ / "Away.sav");
    // The target does not exist, so a write that followed this link would create made.bin outside,
    // which is checked for below.
    fs::create_symlink(outside / "made.bin", folder_ / "Ghost.sav");
    // Opening a FIFO for reading normally waits until someone opens it for writing, so a plain
    // open of this "save" would hang.
    ASSERT_EQ(::mkfifo((folder_ / "Pipe.sav").c_str(), 0600), 0);
    const std::set<std::string> before = Files();

    // The reads run beside the test, so a read that waits shows as a failure,
    // not a hung test; a writer then lets it go.
    auto reads = std::async(std::launch::async, [this] {
        int got = 0;
        for (const char* name : {"Pipe", "Ghost", "Away"}) {
            ActorStats r;
            // Adds up the results, so a total of 0 means that none of the three was read as a
            // save.
            got += ReadSaveFile(&r, name, slots.Folder().c_str());
        }
        return got;
    });
    if (reads.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "a read waited on the FIFO";
        // Opening the write end releases a reader stuck in open, and closing it gives that reader
        // end of file; otherwise reads.get() would wait for good. O_NONBLOCK makes this open fail
        // at once if no reader is there.
        const int fd = ::open((folder_ / "Pipe.sav").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(reads.get(), 0) << "neither the FIFO nor a link out of the folder reads as a save";

    ActorStats r;
    r.Init(nullptr);
    r.SetName("Intruder");
    for (const char* name : {"Pipe", "Ghost", "Away"})
        EXPECT_EQ(WriteSaveFile(r, name, slots.Folder().c_str()), 0) << name;
    EXPECT_EQ(slots.ScanSaveFolder(), 1);
    EXPECT_EQ(Files(), before);
    // Still a link and still a FIFO: a refused write must not replace them with a regular file
    // either.
    EXPECT_TRUE(fs::is_symlink(folder_ / "Ghost.sav"));
    EXPECT_TRUE(fs::is_fifo(folder_ / "Pipe.sav"));
    EXPECT_FALSE(fs::exists(outside / "made.bin"));
    std::ifstream kept(outside / "kept.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "outside");
    fs::remove_all(outside);
}

// Names from the folder reach the log escaped and, however many files there
// are, a few lines at a time.
TEST_F(SaveSlotsTest, JunkFileNamesAreLoggedEscapedAndLimited) {
    // The names contain a raw escape byte, which could change a terminal's colours if it were
    // logged as it is.
    for (int i = 0; i < 40; ++i) WriteRaw("junk\x1b[31m" + std::to_string(i) + ".txt", 1);
    slots.ScanSaveFolder();
    int lines = 0;
    for (const std::string& line : g_log) {
        if (line.find("not a save file") == std::string::npos) continue;
        ++lines;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        // The escape byte must appear as the four visible characters \x1B, with the rest of the
        // name unchanged.
        EXPECT_NE(line.find("junk\\x1B[31m"), std::string::npos) << line;
    }
    // Without a lower limit the test would also pass if nothing were logged and the loop checked
    // no line.
    EXPECT_GT(lines, 0);
    EXPECT_LE(lines, 16);
}

// Links named like saves, to well-formed saves: one to another player's save
// in the folder is never written through (saving "Alias" keeps Hero's save),
// and one to a save outside the folder is never read.
TEST_F(SaveSlotsTest, SavesAreNeitherWrittenThroughLinksNorReadOutOfTheFolder) {
    WriteSave("Hero", "Hero", "m011.cha", 0, 0);
    const fs::path outside = folder_.string() + "_outside";
    fs::create_directories(outside);
    ActorStats elsewhere;
    elsewhere.Init(nullptr);
    elsewhere.SetName("Elsewhere");
    // Made by the same writer as a normal save, so when "Away" is refused the reason is where the
    // file lies, not what it holds.
    ASSERT_EQ(WriteSaveFile(elsewhere, "Far", (outside.string() + "/").c_str()), 1);
    // A relative link that stays inside the folder: writing is refused because it is a link, even
    // though its target is a save in the right place.
    fs::create_symlink("Hero.sav", folder_ / "Alias.sav");
    fs::create_symlink(outside / "Far.sav", folder_ / "Away.sav");

    ActorStats read;
    EXPECT_EQ(ReadSaveFile(&read, "Away", slots.Folder().c_str()), 0)
        << "a save out of the folder is not read";
    ActorStats alias;
    alias.Init(nullptr);
    alias.SetName("Alias");
    EXPECT_EQ(WriteSaveFile(alias, "Alias", slots.Folder().c_str()), 0);
    EXPECT_EQ(WriteSaveFile(alias, "Away", slots.Folder().c_str()), 0);
    // The refused writes must leave both targets as they were, so Hero's save and the one outside
    // are read back by their real names.
    ASSERT_EQ(ReadSaveFile(&read, "Hero", slots.Folder().c_str()), 1);
    EXPECT_EQ(read.Name(), "Hero");
    ASSERT_EQ(ReadSaveFile(&read, "Far", (outside.string() + "/").c_str()), 1);
    EXPECT_EQ(read.Name(), "Elsewhere");
    EXPECT_TRUE(fs::is_symlink(folder_ / "Alias.sav"));
    fs::remove_all(outside);
}
