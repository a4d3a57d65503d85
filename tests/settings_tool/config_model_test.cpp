/*
 * Drives the settings tool's model directly and checks it against tables written out by hand. A
 * settings record becomes list selections through SettingsToCombos, a selection is changed with
 * Select or Choose, and CombosToSettings or SaveSettings carries it back to the record or the
 * file. Several tests close the circle by reading the written file again, as text or through the
 * client's reader. The last test runs the same path with a key table one row longer than the
 * game's. State that outlives a test body is kept apart by process id in file names and by record
 * address in g_mapKey.
 */
#include "settings_tool/config_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace q7config;

namespace {

// Every list and the settings value it edits, written out here on its own so a
// crossed wire in the tool's table shows.
struct Row {
    // The number that Selection, Select and Choose take to name a list; a position in Lists() is a
    // different thing.
    int id;
    // Returns the address of the value inside the given record, so one entry serves both for
    // setting it up and for checking it.
    int32_t* (*field)(GameSettings&);
};
// The argument is pasted after "s.", so nested members such as jump.keyboard work too. The lambda
// captures nothing, and the unary plus turns it into the plain function pointer that Row stores.
#define F(expr) +[](GameSettings& s) -> int32_t* { return &s.expr; }
// The order matters as well as the pairs: the layout test compares entry i here with Lists()[i],
// so a list added to the tool needs its row at the same position.
const Row kRows[] = {
    {1000, F(resolution)},
    {1012, F(camRotDir)},
    {1008, F(up)},
    {1011, F(down)},
    {1014, F(left)},
    {1017, F(right)},
    {1023, F(jump.keyboard)},
    {1024, F(jump.controller)},
    {1025, F(jump.mouse)},
    {1020, F(action.keyboard)},
    {1021, F(action.controller)},
    {1022, F(action.mouse)},
    {1038, F(camRot.keyboard)},
    {1039, F(camRot.controller)},
    {1040, F(camRot.mouse)},
    {1029, F(heal.keyboard)},
    {1030, F(heal.controller)},
    {1031, F(heal.mouse)},
    {1032, F(mana.keyboard)},
    {1033, F(mana.controller)},
    {1034, F(mana.mouse)},
    {1035, F(eng.keyboard)},
    {1036, F(eng.controller)},
    {1037, F(eng.mouse)},
    {1041, F(changeEquip.keyboard)},
    {1042, F(changeEquip.controller)},
    {1043, F(changeEquip.mouse)},
    {1026, F(cameraReset.keyboard)},
    {1027, F(cameraReset.controller)},
    {1028, F(cameraReset.mouse)},
    {1048, F(uiOk.keyboard)},
    {1049, F(uiOk.controller)},
    {1051, F(uiCancel.keyboard)},
    {1052, F(uiCancel.controller)},
    {1050, F(camLeft)},
    {1053, F(camRight)},
    {1054, F(camZoomOut)},
    {1055, F(camZoomIn)},
};
#undef F

// Takes a snapshot of the selections keyed by list id. Comparing two whole snapshots also catches
// a list that changed when it should not have. It walks the game's own Lists(), so lists from an
// extra table row are not in it.
std::map<int, int> AllSelections(const ConfigModel& m) {
    std::map<int, int> out;
    for (const ListInfo& l : Lists()) out[l.id] = m.Selection(l.id);
    return out;
}

// A scratch folder that lives as long as the object. The name depends on the process id alone, so
// test processes running side by side stay apart, but two objects alive at once in one process
// would share, and empty, the same folder.
class TempFolder {
  public:
    TempFolder() : dir_(fs::temp_directory_path() / ("q7config_" + std::to_string(::getpid()))) {
        // A run that was killed may have left a folder under the same process id; its files would
        // make a "missing" file exist.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~TempFolder() { fs::remove_all(dir_); }
    // Builds the path and creates nothing, which is how the tests name files that must be absent.
    // The string is returned by value, so c_str() on the result lasts until the end of the full
    // expression.
    std::string File(const char* name) const { return (dir_ / name).string(); }

  private:
    fs::path dir_;
};

// Binary mode keeps the line ends exactly as given. The stream is a temporary, so the file is
// flushed and closed before the function returns and can be read at once.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Binary mode again, so the CR before each LF reaches the comparisons. A file that cannot be
// opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ConfigModel, ListTableCoversEveryColumnAndEntryList) {
    ASSERT_EQ(Lists().size(), 38u);
    EXPECT_EQ(ListEntries(ListKind::PictureQuality).size(), 3u);
    EXPECT_EQ(ListEntries(ListKind::CameraDirection).size(), 2u);
    // The index is the value stored in the settings. Letters run from 5, so W is 5 + 22 = 27 and M
    // is 5 + 12 = 17; digits run from 31 with 0 last, at 40. Moving an entry would change the
    // meaning of files already saved.
    const auto keys = ListEntries(ListKind::Keyboard);
    ASSERT_EQ(keys.size(), 54u);
    EXPECT_STREQ(keys[0], "无");
    EXPECT_STREQ(keys[5], "A");
    EXPECT_STREQ(keys[30], "Z");
    EXPECT_STREQ(keys[31], "1");
    EXPECT_STREQ(keys[40], "0");
    EXPECT_STREQ(keys[41], "ENTER");
    EXPECT_STREQ(keys[53], "NUMPAD9");
    EXPECT_STREQ(ListEntries(ListKind::Joystick)[10], "Button10");
    EXPECT_STREQ(ListEntries(ListKind::Mouse)[3], "中键");

    // Each column's checking order holds exactly the lists of that column.
    for (ListKind column : {ListKind::Keyboard, ListKind::Joystick, ListKind::Mouse}) {
        // A multiset keeps repeats, so a list entered twice in the checking order fails the
        // comparison. Begin and end come from two separate calls, so DuplicateCheckOrder has to
        // return a view of one lasting sequence, not a fresh container.
        std::multiset<int> ordered(DuplicateCheckOrder(column).begin(), DuplicateCheckOrder(column).end());
        std::multiset<int> lists;
        for (const ListInfo& l : Lists()) {
            if (l.kind == column) lists.insert(l.id);
        }
        EXPECT_EQ(ordered, lists);
    }
    // 18 + 10 + 8 makes 36 binding lists; picture quality and camera direction belong to no column
    // and bring the total to the 38 above.
    EXPECT_EQ(DuplicateCheckOrder(ListKind::Keyboard).size(), 18u);
    EXPECT_EQ(DuplicateCheckOrder(ListKind::Joystick).size(), 10u);
    EXPECT_EQ(DuplicateCheckOrder(ListKind::Mouse).size(), 8u);
}

TEST(ConfigModel, EveryListShowsAndWritesItsOwnSettingsValue) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.id);
        ConfigModel m;
        // A new model already holds default bindings, so they are cleared first; after that a 1
        // can come from this row alone. Both 0 and 1 are valid entries in each list, so neither is
        // turned into -1.
        for (const Row& r : kRows) *r.field(m.Settings()) = 0;
        *row.field(m.Settings()) = 1;
        m.SettingsToCombos();
        for (const ListInfo& l : Lists()) EXPECT_EQ(m.Selection(l.id), l.id == row.id ? 1 : 0) << l.id;

        // Now the other direction: the selections are set by hand and must land in the matching
        // fields. Select is used because Choose would also change other lists.
        for (const ListInfo& l : Lists()) m.Select(l.id, 0);
        m.Select(row.id, 1);
        m.CombosToSettings();
        for (const Row& r : kRows) {
            // Picture quality 0 is legal and leaves resolution 0, so every
            // field but this row's must read 0.
            EXPECT_EQ(*r.field(m.Settings()), r.id == row.id ? 1 : 0) << r.id;
        }
    }
}

TEST(ConfigModel, PictureQualityWritesItsTable) {
    struct Case {
        int32_t resolutionRead;
        int32_t resolution, characterQuality, farPlane, shadow, textureQ;
    } cases[] = {
        {0, 0, 1, 0, 1, 0},
        {1, 1, 2, 1, 2, 0},
        {2, 2, 3, 2, 3, 1},
        // Not a listed quality: no selection, written back as -1; the four
        // quality keys (9s here) stay as they were read.
        {7, -1, 9, 9, 9, 9},
        {-1, -1, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolutionRead);
        ConfigModel m;
        // A reference into the model, so the checks after CombosToSettings see the values it
        // wrote.
        GameSettings& s = m.Settings();
        s.resolution = c.resolutionRead;
        // Nine appears in no row of the quality table, so a 9 left afterwards proves that the key
        // was not written.
        s.characterQuality = s.farPlane = s.shadow = s.textureQ = 9;
        // Set to 1 so that the reset to 0 is visible. These three are expected to be 0 in all five
        // cases, including those where the quality is not a listed one.
        s.colorDepth = s.fsAntiAlias = s.dynamicLight = 1;
        m.SettingsToCombos();
        EXPECT_EQ(m.Selection(kPictureQualityList),
                  c.resolutionRead >= 0 && c.resolutionRead <= 2 ? c.resolutionRead : -1);
        m.CombosToSettings();
        EXPECT_EQ(s.resolution, c.resolution);
        EXPECT_EQ(s.characterQuality, c.characterQuality);
        EXPECT_EQ(s.farPlane, c.farPlane);
        EXPECT_EQ(s.shadow, c.shadow);
        EXPECT_EQ(s.textureQ, c.textureQ);
        EXPECT_EQ(s.colorDepth, 0);
        EXPECT_EQ(s.fsAntiAlias, 0);
        EXPECT_EQ(s.dynamicLight, 0);
    }
}

// A value no list offers shows no choice and is written back as -1, which
// the client then reads as its default.
TEST(ConfigModel, ValuesTheListsDoNotOfferAreWrittenBackAsNoChoice) {
    ConfigModel m;
    // The keyboard entries are numbered 0 to 53.
    m.Settings().up = 99;               // past the 54 keys
    m.Settings().jump.controller = -3;  // negative
    m.Settings().heal.mouse = 4;        // one past the 4 mouse entries
    m.Settings().camRotDir = 2;
    m.SettingsToCombos();
    EXPECT_EQ(m.Selection(1008), -1);
    EXPECT_EQ(m.Selection(1024), -1);
    EXPECT_EQ(m.Selection(1031), -1);
    EXPECT_EQ(m.Selection(1012), -1);
    // The odd values are replaced here: 99, -3, 4 and 2 are gone from the record and -1 stands in
    // their place.
    m.CombosToSettings();
    EXPECT_EQ(m.Settings().up, -1);
    EXPECT_EQ(m.Settings().jump.controller, -1);
    EXPECT_EQ(m.Settings().heal.mouse, -1);
    EXPECT_EQ(m.Settings().camRotDir, -1);

    const std::string path = ::testing::TempDir() + "/q7_nochoice_" + std::to_string(::getpid()) + ".ini";
    ASSERT_EQ(m.SaveSettings(path.c_str()), 1);
    GameSettings client{};
    // This is the client's reader rather than the model's LoadSettings, because the point is what
    // the game makes of a saved -1.
    ASSERT_EQ(LoadSettingsFile(path.c_str(), &client), 1);
    GameSettings defaults{};
    SetDefaultSettings(&defaults);
    EXPECT_EQ(client.up, defaults.up);
    EXPECT_EQ(client.jump.controller, defaults.jump.controller);
    // The fallback works by value, not by line: the Jump line carries a -1 in the middle, yet its
    // first number is still taken.
    EXPECT_EQ(client.jump.keyboard, m.Settings().jump.keyboard) << "the other values stay";
    EXPECT_EQ(client.heal.mouse, defaults.heal.mouse);
    EXPECT_EQ(client.camRotDir, defaults.camRotDir);
    std::remove(path.c_str());
}

TEST(ConfigModel, ChoosingABindingClearsItsDuplicatesInThatColumnOnly) {
    // The clearing rule: an entry chosen in one list is set to 0 in the other lists of its column
    // that hold it. Index 0 is exempt, since any number of lists may have no binding.
    struct Case {
        const char* what;
        std::map<int, int> before;  // selections set over the defaults
        int id, index;
        // Includes clearings that come from default bindings: left set to 3 also empties 1050,
        // whose default is 3, and index 30 empties 1035 besides the two lists set up in the case.
        std::map<int, int> changed;  // every selection that differs afterwards
    } cases[] = {
        {"backward W while forward shows W", {}, 1011, 27, {{1011, 27}, {1008, 0}}},
        {"right onto jump's key J", {}, 1017, 14, {{1017, 14}, {1023, 0}}},
        {"equipment joystick onto action's Button1", {}, 1042, 1, {{1042, 1}, {1021, 0}}},
        {"camera-reset mouse onto the left button", {}, 1028, 1, {{1028, 1}, {1022, 0}}},
        {"every earlier duplicate cleared",
         {{1054, 30}, {1055, 30}},
         1050,
         30,
         {{1050, 30}, {1054, 0}, {1055, 0}, {1035, 0}}},
        {"none may be shared", {{1008, 0}}, 1011, 0, {{1011, 0}}},
        {"other columns keep the same index", {{1021, 3}, {1022, 3}}, 1014, 3, {{1014, 3}, {1050, 0}}},
        {"picture quality clears nothing", {}, 1000, 2, {{1000, 2}}},
        {"camera direction clears nothing", {{1012, 0}}, 1012, 1, {{1012, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigModel m;
        for (auto [id, index] : c.before) m.Select(id, index);
        // The expectation is the state just before the choice with the listed changes laid over
        // it, so lists not named in the case must keep their selection.
        std::map<int, int> expected = AllSelections(m);
        for (auto [id, index] : c.changed) expected[id] = index;
        m.Choose(c.id, c.index);
        EXPECT_EQ(AllSelections(m), expected);
    }
}

TEST(ConfigModel, ReaderShowsDefaultsWithMiddleQuality) {
    TempFolder tmp;
    ConfigModel m;
    // The result 0 reports that no file was read, but the model is still filled with defaults and
    // usable.
    EXPECT_EQ(m.LoadSettings(tmp.File("missing.ini").c_str()), 0);
    EXPECT_EQ(m.Settings().resolution, 1);
    EXPECT_EQ(m.Selection(kPictureQualityList), 1);
    // Pairs of list id and expected entry. Key indexes count letters from A at 5, so S is 23 and J
    // is 14.
    const std::pair<int, int> shown[] = {
        {1008, 27}, {1011, 23}, {1014, 5}, {1017, 8},  // W S A D
        {1023, 14}, {1020, 16},                        // J, L
        {1021, 1},  {1022, 1},                         // Button1, left button
        {1012, 0},
    };
    for (auto [id, index] : shown) EXPECT_EQ(m.Selection(id), index) << id;

    // A file's own Resolution wins; a file without one still gets 1.
    WriteText(tmp.File("a.ini"), "Resolution 2\r\nUp 5\r\n");
    EXPECT_EQ(m.LoadSettings(tmp.File("a.ini").c_str()), 1);
    EXPECT_EQ(m.Selection(kPictureQualityList), 2);
    EXPECT_EQ(m.Selection(1008), 5);
    WriteText(tmp.File("b.ini"), "Up 6\n");
    // The same model held quality 2 from the file before, so this also shows that a load starts
    // from the defaults instead of keeping earlier values.
    m.LoadSettings(tmp.File("b.ini").c_str());
    EXPECT_EQ(m.Settings().resolution, 1);

    // The defaults button brings the same back, reading nothing.
    m.LoadDefaults();
    // The last file set forward to 6, so 27 shows that the default has replaced it.
    EXPECT_EQ(m.Selection(1008), 27);
    EXPECT_EQ(m.Selection(kPictureQualityList), 1);
}

TEST(ConfigModel, SaveWritesSelectionsAndKeepsKeysWithoutAList) {
    TempFolder tmp;
    const std::string path = tmp.File("vhconfig.ini");
    WriteText(path,
              "BeFullScreen 0\nBeHAL 0\nGamma 71\nBGM 12\nSound 13\nSystem 9 8 7\n"
              "Message 6 5 4\nMouseMove 3\nUiok 2 3 44\nUicancel 4 6 45\nResolution 0\n");
    ConfigModel m;
    // Uiok and Uicancel carry a third number, 44 and 45, for which the dialog has no list; it has
    // to survive in the record until the save.
    ASSERT_EQ(m.LoadSettings(path.c_str()), 1);
    // Choosing quality 2 also sets the keys derived from it, hence CharacterQuality 3 and TextureQ
    // 1 in the expected lines.
    m.Choose(kPictureQualityList, 2);
    m.Choose(1054, 40);
    ASSERT_EQ(m.SaveSettings(path.c_str()), 1);

    const std::string text = ReadText(path);
    // The input ended its lines with LF and the output is expected to use CR LF. Matching through
    // the line end keeps a longer number, such as 710 for 71, from passing. Uiok and CamZoomin
    // both keep key 2, so loading and saving do not clear duplicates; choosing does.
    for (const char* line :
         {"BeFullScreen 0\r\n", "BeHAL 0\r\n", "Gamma 71\r\n", "BGM 12\r\n", "Sound 13\r\n",
          "System 9 8 7\r\n", "Message 6 5 4\r\n", "MouseMove 3\r\n", "Uiok 2 3 44\r\n",
          "Uicancel 4 6 45\r\n", "Resolution 2\r\n", "CharacterQuality 3\r\n", "TextureQ 1\r\n",
          "ColorDepth 0\r\n", "CamZoomout 40\r\n", "CamZoomin 2\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(ConfigModel, FailedSaveReportsFailureAndKeepsTheOldFile) {
    TempFolder tmp;
    // Saving does not create missing parent folders; it reports 0 instead.
    EXPECT_EQ(ConfigModel().SaveSettings(tmp.File("no/such/folder/vhconfig.ini").c_str()), 0);
    // A folder standing where the file should go cannot be replaced.
    fs::create_directories(tmp.File("taken"));
    EXPECT_EQ(ConfigModel().SaveSettings(tmp.File("taken").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(tmp.File("taken")));
}

TEST(ConfigModel, ClientProgramLiesInTheToolsFolder) {
    struct Case {
        const char* toolPath;
        const char* folder;
        const char* client;
    } cases[] = {
        {"/opt/game/bin/Q7Config", "/opt/game/bin", "/opt/game/bin/varnholt"},
        {"/home/p/my games/bin/Q7Config", "/home/p/my games/bin", "/home/p/my games/bin/varnholt"},
        {"/Q7Config", "/", "/varnholt"},
        {"Q7Config", ".", "./varnholt"},
        {"bin/Q7Config", "bin", "bin/varnholt"},
    };
    for (const Case& c : cases) {
        // A path without a slash gives "." and a program directly under the root gives "/".
        // Joining must not double the slash, so "/" leads to "/varnholt" and not "//varnholt".
        EXPECT_EQ(FolderOfPath(c.toolPath), c.folder) << c.toolPath;
        EXPECT_EQ(ClientProgramPath(FolderOfPath(c.toolPath)), c.client) << c.toolPath;
    }
    // A long path is kept whole.
    const std::string deep = "/" + std::string(300, 'd');
    EXPECT_EQ(ClientProgramPath(FolderOfPath(deep + "/Q7Config")), deep + "/varnholt");
}

// What each choice puts into the file: starting from the tool's defaults (no
// file), one picture quality or one binding entry is chosen and the file
// written; exactly the lines the choice names differ from the defaults'.
TEST(ConfigModel, PresetsAndBindingsReachTheFileAsTheirLines) {
    TempFolder tmp;
    const std::string missing = tmp.File("missing.ini");
    const std::string path = tmp.File("vhconfig.ini");
    // getline splits at LF, so each line keeps its trailing CR; that is why the expected strings
    // below carry one.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    // Compares position by position, which relies on the writer putting out the same lines in the
    // same order each time. It returns the new text of the lines that differ. A difference in
    // length is reported, and the loop then stops at the shorter file.
    auto changedLines = [&](const std::vector<std::string>& before, const std::vector<std::string>& after) {
        std::set<std::string> out;
        EXPECT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i] != after[i]) out.insert(after[i]);
        }
        return out;
    };

    ConfigModel defaults;
    // The load fails on purpose: it brings the model to the tool's own defaults, with quality 1.
    defaults.LoadSettings(missing.c_str());
    ASSERT_EQ(defaults.SaveSettings(path.c_str()), 1);
    // Read into memory now, because the cases below overwrite the same file.
    const std::vector<std::string> base = lines(ReadText(path));
    ASSERT_EQ(base.size(), 35u);
    // The untouched tool writes picture quality "中" and the client's other defaults.
    for (const char* line : {"Resolution 1\r", "ColorDepth 0\r", "CharacterQuality 2\r", "FarPlane 1\r",
                             "Shadow 2\r", "FSAntiAlias 0\r", "DynamicLight 0\r", "TextureQ 0\r", "Up 27\r",
                             "Action 16 1 1\r", "Jump 14 2 2\r", "CameraReset 22 7 3\r", "Uiok 51 5 0\r",
                             "CamZoomin 2\r", "CamZoomout 1\r", "CamRotDir 0\r"}) {
        EXPECT_NE(std::find(base.begin(), base.end(), line), base.end()) << line;
    }

    // Lines that equal the defaults are left out: quality 1 is the default and changes nothing,
    // and quality 0 does not list TextureQ because it stays 0. A binding line holds keyboard,
    // joystick and mouse together, so changing one of them repeats the other two defaults.
    struct Case {
        int id, index;
        std::set<std::string> lines;  // without their CR
    } cases[] = {
        // Picture quality: Resolution and its four keys.
        {1000, 0, {"Resolution 0", "CharacterQuality 1", "FarPlane 0", "Shadow 1"}},
        {1000, 1, {}},
        {1000, 2, {"Resolution 2", "CharacterQuality 3", "FarPlane 2", "Shadow 3", "TextureQ 1"}},
        {1012, 1, {"CamRotDir 1"}},
        {1008, 53, {"Up 53"}},
        {1011, 40, {"Down 40"}},
        {1014, 1, {"Left 1"}},
        {1017, 4, {"Right 4"}},
        {1023, 31, {"Jump 31 2 2"}},
        {1024, 10, {"Jump 14 10 2"}},
        {1025, 3, {"Jump 14 2 3"}},
        {1020, 42, {"Action 42 1 1"}},
        {1021, 9, {"Action 16 9 1"}},
        {1022, 2, {"Action 16 1 2"}},
        {1038, 46, {"CamRot 46 0 0"}},
        {1039, 6, {"CamRot 45 6 0"}},
        {1040, 1, {"CamRot 45 0 1"}},
        {1029, 33, {"Heal 33 3 0"}},
        {1030, 10, {"Heal 7 10 0"}},
        {1031, 2, {"Heal 7 3 2"}},
        {1032, 34, {"Mana 34 4 0"}},
        {1033, 1, {"Mana 28 1 0"}},
        {1034, 3, {"Mana 28 4 3"}},
        {1035, 35, {"Eng 35 9 0"}},
        {1036, 2, {"Eng 30 2 0"}},
        {1037, 1, {"Eng 30 9 1"}},
        {1041, 36, {"ChangeEquip 36 8 0"}},
        {1042, 3, {"ChangeEquip 21 3 0"}},
        {1043, 2, {"ChangeEquip 21 8 2"}},
        {1026, 37, {"CameraReset 37 7 3"}},
        {1027, 4, {"CameraReset 22 4 3"}},
        {1028, 0, {"CameraReset 22 7 0"}},
        {1048, 49, {"Uiok 49 5 0"}},
        {1049, 7, {"Uiok 51 7 0"}},
        {1051, 43, {"Uicancel 43 6 0"}},
        {1052, 8, {"Uicancel 44 8 0"}},
        {1050, 52, {"CamLeft 52"}},
        {1053, 50, {"CamRight 50"}},
        {1054, 48, {"CamZoomout 48"}},
        {1055, 47, {"CamZoomin 47"}},
    };
    // A set, so the three quality cases count as one list when the total is compared at the end.
    std::set<int> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " <- " << c.index);
        covered.insert(c.id);
        // A new model for each case keeps one choice from showing up in the next comparison.
        ConfigModel m;
        m.LoadSettings(missing.c_str());
        // Select leaves other lists alone where Choose would clear them: jump's mouse entry
        // becomes 3, which camera reset already holds, and still the Jump line alone may change.
        m.Select(c.id, c.index);
        ASSERT_EQ(m.SaveSettings(path.c_str()), 1);
        std::set<std::string> expected;
        for (const std::string& line : c.lines) expected.insert(line + "\r");
        EXPECT_EQ(changedLines(base, lines(ReadText(path))), expected);
    }
    EXPECT_EQ(covered.size(), Lists().size()) << "every list has its row";
}

// The dialog is built from the key table: every list and label stands where
// the dialog's description puts it, in the binding table's order.
TEST(ConfigModel, ListsAndLabelsStandWhereTheDialogPutsThem) {
    // Stops here when the lengths differ, since the loop below indexes both tables with the same
    // i.
    ASSERT_EQ(Lists().size(), std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) EXPECT_EQ(Lists()[i].id, kRows[i].id) << i;

    // Looks the list up by id, so the expected rectangles do not depend on the order of Lists().
    auto rectOf = [](int id) {
        const ListInfo& l = Lists()[ListIndexForId(id)];
        return std::vector<int>{l.rect.x, l.rect.y, l.rect.width, l.rect.height};
    };
    EXPECT_EQ(rectOf(1000), (std::vector<int>{367, 32, 50, 100}));
    EXPECT_EQ(rectOf(1012), (std::vector<int>{367, 51, 50, 100}));
    // Binding rows: label at x 21, lists one unit above it (the mouse two).
    struct BindingRow {
        const char* label;
        int y, width;
        // Keyboard, joystick, mouse. Entries left out of the initializer become 0, which marks a
        // column without a list in this row.
        int ids[3];
    } rows[] = {
        {"向前移动", 32, 33, {1008}},
        {"向后移动", 48, 33, {1011}},
        {"向左移动", 64, 33, {1014}},
        {"向右移动", 80, 33, {1017}},
        {"跳跃", 99, 17, {1023, 1024, 1025}},
        {"执行动作", 115, 33, {1020, 1021, 1022}},
        {"开／关镜头旋转", 131, 57, {1038, 1039, 1040}},
        {"使用生命药", 197, 48, {1029, 1030, 1031}},
        {"使用法力药", 213, 41, {1032, 1033, 1034}},
        {"使用精力药", 229, 41, {1035, 1036, 1037}},
        {"装备切换", 245, 33, {1041, 1042, 1043}},
        {"镜头重置／狙击模式", 261, 73, {1026, 1027, 1028}},
        {"接口选项确认", 277, 49, {1048, 1049}},
        {"取消／关闭接口", 293, 57, {1051, 1052}},
        {"镜头左旋转", 310, 41, {1050}},
        {"镜头右旋转", 326, 41, {1053}},
        {"视点放大", 342, 33, {1054}},
        {"视点缩小", 358, 33, {1055}},
    };
    std::vector<std::vector<int>> labels;  // y, width of each label at x 21
    // The x position picks out the labels of binding rows; headings, buttons and the labels of the
    // two game settings are expected elsewhere.
    for (const StaticControl& c : StaticControls()) {
        if (c.kind == StaticKind::Label && c.rect.x == 21) labels.push_back({c.rect.y, c.rect.width});
    }
    ASSERT_EQ(labels.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const BindingRow& r = rows[i];
        SCOPED_TRACE(r.label);
        EXPECT_EQ(labels[i], (std::vector<int>{r.y, r.width}));
        // For jump, with its label at y 99, the keyboard and joystick lists stand at y 98 and the
        // mouse list at 97.
        const std::vector<int> columns[3] = {
            {107, r.y - 1, 49, 100}, {177, r.y - 1, 43, 100}, {238, r.y - 2, 38, 100}};
        for (int v = 0; v < 3; ++v) {
            if (r.ids[v] != 0) {
                EXPECT_EQ(rectOf(r.ids[v]), columns[v]) << r.ids[v];
            }
        }
    }
    // The full sequence is compared, so order counts: group titles and column heads first, then
    // the labels in table order, then the three buttons.
    std::vector<std::string> texts;
    for (const StaticControl& c : StaticControls()) texts.push_back(c.text);
    const std::vector<std::string> expected = {"游戏设定",
                                               "操控设定",
                                               "键盘",
                                               "摇杆",
                                               "鼠标",
                                               "进阶设定",
                                               "键盘",
                                               "摇杆",
                                               "鼠标",
                                               "画面品质",
                                               "镜头旋转方向",
                                               "向前移动",
                                               "向后移动",
                                               "向左移动",
                                               "向右移动",
                                               "跳跃",
                                               "执行动作",
                                               "开／关镜头旋转",
                                               "使用生命药",
                                               "使用法力药",
                                               "使用精力药",
                                               "装备切换",
                                               "镜头重置／狙击模式",
                                               "接口选项确认",
                                               "取消／关闭接口",
                                               "镜头左旋转",
                                               "镜头右旋转",
                                               "视点放大",
                                               "视点缩小",
                                               "默认值",
                                               "离开",
                                               "开始游戏"};
    EXPECT_EQ(texts, expected);
}

namespace {

// A key the game's record has no field for keeps its values beside each
// record, so the test can add a row without changing the record.
std::map<const GameSettings*, std::array<int32_t, 3>> g_mapKey;
// The first access for a record creates its three values as zeros. The pointer stays valid while
// other records are added, because a std::map does not move its elements. Values belong to the
// address, so copying a record does not copy them.
int32_t* MapKeyValue(GameSettings& s, int v) {
    return &g_mapKey[&s][v];
}

// The game's table and one more row: a map key shown in the advanced group.
std::vector<SettingsKey> TableWithMapKey() {
    // Works on a copy, so the game's table stays as it is for the other tests.
    std::vector<SettingsKey> keys(SettingsKeys().begin(), SettingsKeys().end());
    // The row gives the name in the file, the access function, the number of values, their
    // defaults and the list behind each value, then the place in the dialog. The lists' y of 373
    // is one above the label's 374, and the mouse list ends up one higher still, at 372.
    keys.push_back({"Map",
                    MapKeyValue,
                    3,
                    {17, 0, 0},  // "M"
                    {SettingsChoices::Keyboard, SettingsChoices::Joystick, SettingsChoices::Mouse},
                    0,
                    {SettingsGroup::Advanced, "打开地图", {21, 374, 33, 8}, 373, {1060, 1061, 1062}}});
    return keys;
}

}  // namespace

// A key is one row: with it the file gets its line and reads it back, the
// client's reader takes its default and range, and the tool shows its lists.
TEST(ConfigModel, AKeyAddedToTheTableIsWrittenReadBackAndShown) {
    TempFolder tmp;
    const std::string path = tmp.File("vhconfig.ini");
    const std::vector<SettingsKey> keys = TableWithMapKey();

    ConfigModel m(keys);
    // 38 lists plus the row's three. They are appended, so the mouse list, the row's last, is the
    // last of all.
    ASSERT_EQ(m.Layout().Lists().size(), Lists().size() + 3);
    const ListInfo& last = m.Layout().Lists().back();
    EXPECT_EQ(last.id, 1062);
    EXPECT_EQ(last.kind, ListKind::Mouse);
    EXPECT_EQ(last.rect.y, 372);
    EXPECT_EQ(m.Layout().DuplicateCheckOrder(ListKind::Keyboard).size(), 19u);
    // The final three controls are the buttons, so the new row's label comes just before them,
    // fourth from the end.
    EXPECT_STREQ(m.Layout().StaticControls()[m.Layout().StaticControls().size() - 4].text, "打开地图");
    EXPECT_EQ(m.Selection(1060), 17) << "the default shows";

    // Its list clears duplicates like any other: forward ("W") loses its key.
    m.Choose(1060, 27);
    EXPECT_EQ(m.Selection(1008), 0);
    m.Choose(1061, 3);
    ASSERT_EQ(m.SaveSettings(path.c_str()), 1);
    const std::string text = ReadText(path);
    const std::string end = "TextureQ 0\r\nMap 27 3 0\r\n";
    // Without this guard a shorter text would make the unsigned subtraction below wrap around, and
    // substr would throw instead of the test failing cleanly.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The leading line break anchors the match to the start of a line. Forward reads 0 because
    // choosing W for the map key cleared it.
    EXPECT_NE(text.find("\r\nUp 0\r\n"), std::string::npos);

    // A second model built on the same table, so the values can come only from the file.
    ConfigModel back(keys);
    ASSERT_EQ(back.LoadSettings(path.c_str()), 1);
    EXPECT_EQ(back.Selection(1060), 27);
    EXPECT_EQ(back.Selection(1061), 3);
    EXPECT_EQ(back.Selection(1062), 0);

    // The client's reader: the line reads, a missing line gives the default,
    // a code past its list the default too.
    struct Case {
        std::string text;
        std::array<int32_t, 3> values;
        // Counts values, not lines: in "map 99 3 4" the 99 is past the 54 keys and the 4 past the
        // four mouse entries, which gives 2, while the 3 between them is kept. The lower-case name
        // is accepted too.
        int outOfRange;
    } cases[] = {
        {text, {27, 3, 0}, 0},
        {"Up 5\r\n", {17, 0, 0}, 0},
        {"map 99 3 4\r\n", {17, 3, 0}, 2},
    };
    for (const Case& c : cases) {
        GameSettings client;
        // The table is passed in so that the reader knows the added row; the call at the end omits
        // it and falls back to the game's own.
        const SettingsReadReport report = ReadSettingsText(c.text.data(), c.text.size(), &client, keys);
        EXPECT_EQ(g_mapKey[&client], c.values) << c.text;
        EXPECT_EQ(report.outOfRange, c.outOfRange) << c.text;
        // A value out of range does not make its line a bad one; the two are counted apart.
        EXPECT_EQ(report.badLines, 0) << c.text;
        // The record of the next pass may get the same stack address and would then find these
        // values under its key.
        g_mapKey.erase(&client);
    }
    // Without the row the same line is a stranger to the reader.
    GameSettings game;
    const std::string line = "Map 27 3 0\r\n";
    EXPECT_EQ(ReadSettingsText(line.data(), line.size(), &game).badLines, 1);
}
