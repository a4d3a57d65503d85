// The account check dialog and the lobby screen driven by injected pointer
// and keys over a scripted network: the game rows as laid out, a refresh that
// forgets the chosen game, joins in the LAN and online modes with the host's
// rules, whole 16-character names and passwords, and hostile host texts.
#include <map>

#include "screens/frontend/account_check_dialog.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/frontend/main_menu.h"
#include "tests/screens/frontend/fake_front_end.h"
#include "tests/ui/ui_fixture.h"
#include "ui/list_box.h"

using namespace ui_test;
using namespace screens_test;

namespace {

// A game link and lobby that answer as the test says.
class ScriptedNet : public FrontEndNetServices {
  public:
    // Records the credentials exactly as the dialog passes them and answers from loginSucceeds, so
    // a test can first refuse and then accept a login without rebuilding the front end.
    bool StartOnlineLogin(const char* a, const char* p) override {
        account = a;
        password = p;
        ++logins;
        return loginSucceeds;
    }
    std::string LobbyStateText() override { return "wrong account or password"; }
    void LoadOnlineSaveSlots() override { ++onlineSaveLoads; }
    // Plays the link's side of a refresh: it empties the list through the lobby screen, then
    // writes a row for each entry in games. The owner pointer must already be set, which
    // NetFrontEnd does in its constructor.
    void RequestGameList() override {
        ++requests;
        // The link empties the list, then every answer writes its row.
        LobbyScreen::ClearGameList(owner);
        // The map iterates in ascending key order, so after a refresh row 0 holds the smallest
        // key. With keys 0 and 1, row 1 is key 1; with the single key 4, row 0 is key 4.
        for (const auto& [key, g] : games)
            LobbyScreen::SetGameRow(owner, key, g.name.c_str(), "Arena", static_cast<int>(g.players.size()),
                                    4, "1.02", "no", 12, g.password ? "yes" : "no");
    }
    // An unknown key returns false and leaves the caller's view as it was.
    bool FoundGame(int key, FoundGameView* out) override {
        const auto it = games.find(key);
        if (it == games.end()) return false;
        *out = it->second;
        return true;
    }
    bool JoinFoundGame(int key, const char* p) override {
        joins.push_back(key);
        joinPasswords.push_back(p ? p : "<none>");
        return joinSucceeds;
    }
    std::string ConnectionStateText() override { return "the game is full"; }
    int PlayMode() override { return playMode; }
    void SetPlayMode(int mode) override { playMode = mode; }
    void SetRaceVar(int n, int value) override { raceVars[n] = value; }
    // Ids 0 to 3 give the job names. The fallback "Error..." differs from the "?" a test expects
    // for job 99, so that "?" must come from the screen's side and not from here.
    std::string GameString(int id) override {
        static const char* kJobs[4] = {"Blade", "Fist", "Spear", "Staff"};
        if (id >= 0 && id < 4) return kJobs[id];
        if (id == 53) return "Players";
        if (id == 54) return "News";
        return "Error...";
    }
    // A cursor over news: first restarts it at 0, and later calls step it before the bounds check.
    // With the two default lines the calls yield index 0, index 1, then false at index 2, with
    // *line left untouched.
    bool NewsLine(bool first, std::string* line) override {
        newsIndex = first ? 0 : newsIndex + 1;
        if (newsIndex >= static_cast<int>(news.size())) return false;
        *line = news[static_cast<size_t>(newsIndex)];
        return true;
    }

    void AdvanceStatusText(float amount) override { tickerSteps.push_back(amount); }

    std::map<int, FoundGameView> games;
    std::vector<float> tickerSteps;
    bool loginSucceeds = false, joinSucceeds = false;
    std::string account, password;
    int logins = 0, onlineSaveLoads = 0, requests = 0, playMode = 0, newsIndex = 0;
    std::vector<int> joins;
    std::vector<std::string> joinPasswords, news{"first news", "second news"};
    std::map<int, int> raceVars;
    FrontEndScreenContext* owner = nullptr;  // whose lobby lists the games
};

class NetFrontEnd : public FakeFrontEnd {
  public:
    // The net member already exists when the constructor body runs, so the scripted link can be
    // pointed back at the front end whose lobby it fills.
    explicit NetFrontEnd(UiManager& ui) : FakeFrontEnd(ui) { net.owner = this; }
    FrontEndNetServices& Net() override { return net; }
    void ShowLobby() override { LobbyScreen::Show(this); }
    void ShowGameOptions() override { ++gameOptionsShown; }
    void StartLanLobby() override { net.RequestGameList(); }
    ScriptedNet net;
    int gameOptionsShown = 0;
};

// Builds a game with one player, job 2 at level 7. Choices past the eighth are dropped, and a
// shorter list leaves the remaining entries as FoundGameView initialises them.
FoundGameView Game(const char* name, bool password, std::vector<int32_t> choices = {}) {
    FoundGameView g;
    g.name = name;
    g.level = 1;
    g.password = password;
    for (size_t i = 0; i < choices.size() && i < 8; ++i) g.choices[i] = choices[i];
    g.players.push_back(FoundGamePlayerView{"Host", 2, 7});
    return g;
}

class NetworkScreensTest : public UiTest {
  protected:
    // The dialog and the lobby are created after the menu is opened, and the closing Settle lets
    // the UI come to rest before a test starts to click.
    void SetUp() override {
        UiTest::SetUp();
        ui_.SetListKeyLayout(0);
        ui_.ResetListKeyTime();
        fe_ = std::make_unique<NetFrontEnd>(ui_);
        fe_->OpenMenu(1);
        CheckUserDialog::Create(fe_.get(), 1);
        LobbyScreen::Create(fe_.get(), 1);
        Settle();
    }
    // SetUp creates these two roots itself, outside OpenMenu, so they are destroyed here by hand.
    // It has to happen before fe_ is reset, because their handles are read from the front end's
    // words.
    void TearDown() override {
        ui_.DestroyWidget(Words().accountRoot);
        ui_.DestroyWidget(Words().lobbyRoot);
        fe_->CloseMenu();
        fe_.reset();
        UiTest::TearDown();
    }
    FrontEndWords& Words() { return fe_->Words(); }
    ScriptedNet& Net() { return fe_->net; }

    // Runs 25 UI ticks, long enough for a slide to end, so visibility is checked after it. The
    // ticker test relies on this exact number.
    void Settle() {
        for (int i = 0; i < 25; ++i) ui_.Tick(1);
    }
    bool Shown(UiHandle h) { return h && W(h) && W(h)->Visible(); }
    UiHandle In(UiHandle parent, int id) { return ui_.FindChild(parent, id); }
    // Aims at the widget's centre and sends move, press and release through the normal input path,
    // so a disabled or covered widget reacts as it would to a player. A failed assertion leaves
    // this helper but does not stop the calling test.
    void Click(UiHandle h) {
        ASSERT_NE(h, 0u);
        Widget* w = W(h);
        const UiPoint p = w->ScreenPosition();
        const int x = p.x + w->width / 2, y = p.y + w->height / 2;
        ui_.Input().MouseMove(x, y);
        ui_.Input().LButtonDown(x, y);
        ui_.Input().LButtonUp(x, y);
    }
    // The cast to unsigned char keeps bytes above 0x7F from arriving as negative character codes.
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) ui_.Input().Char(static_cast<unsigned char>(*p));
    }
    std::string TextOf(UiHandle box) {
        char buf[64] = {};
        ui_.SendMessage(box, UiMsgGetText, sizeof buf, reinterpret_cast<UiParam>(buf));
        return buf;
    }
    UiHandle Lobby(int id) { return In(Words().lobbyRoot, id); }
    int Rows() {
        int32_t n = 0;
        ui_.SendMessage(Words().lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&n), 0);
        return n;
    }
    // Row and column travel in one parameter, the row in the high 16 bits: row 1, column 2 is sent
    // as 65538.
    std::string Cell(int row, int column) {
        char buf[64] = {};
        UiTextBuffer b{buf, sizeof buf};
        ui_.SendMessage(Words().lobbyList, UiMsgListGetCell, static_cast<UiParam>(row << 16 | column),
                        reinterpret_cast<UiParam>(&b));
        return buf;
    }
    // The index counts the row widgets the list hands out, not the keys of the games, and the
    // label is clicked as a player would click it.
    void ChooseRow(int visibleRow) {
        std::vector<UiHandle> labels;
        ui_.SendMessage(Words().lobbyList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
        ASSERT_LT(visibleRow, static_cast<int>(labels.size()));
        Click(labels[static_cast<size_t>(visibleRow)]);
    }
    std::string InfoText() {
        Widget* info = W(Lobby(LobbyScreen::kInfo));
        TextItem* t = info ? info->FindItem(LobbyScreen::kInfoText) : nullptr;
        return t ? t->text : "<none>";
    }
    // The lobby shown as the load screen's start button shows it.
    void OpenLobby() {
        LobbyScreen::Show(fe_.get());
        Settle();
        ASSERT_TRUE(Shown(Words().lobbyRoot));
    }

    std::unique_ptr<NetFrontEnd> fe_;
};

// Key 7 is written before key 3 and stays in row 0, so rows keep the order of arrival and are not
// sorted by key. Writing key 7 again must find its old row instead of adding a third.
TEST_F(NetworkScreensTest, GameRowsReadAsLaidOutAndARowWrittenTwiceStaysOneRow) {
    LobbyScreen::SetGameRow(fe_.get(), 7, "Dojo", "Arena", 1, 4, "1.02", "no", 33, "yes");
    LobbyScreen::SetGameRow(fe_.get(), 3, "Yard", "Hill", 2, 2, "1.02", "yes", 140, "no");
    ASSERT_EQ(Rows(), 2);
    const std::vector<std::string> first{"Dojo", "Arena", "1/4", "1.02", "no", "33", "yes"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(Cell(0, c), first[static_cast<size_t>(c)]) << "column " << c;

    // A later answer of the same game rewrites its cells but not its name.
    LobbyScreen::SetGameRow(fe_.get(), 7, "Renamed", "Arena", 3, 4, "1.02", "no", 41, "yes");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, 0), "Dojo");
    EXPECT_EQ(Cell(0, 2), "3/4");
    EXPECT_EQ(Cell(0, 5), "41");
    uint32_t key = 0;
    // The parameter 1 is a row index: the second row must give back key 3, the value Join later
    // needs to name the game.
    ui_.SendMessage(Words().lobbyList, UiMsgListGetData, 1, reinterpret_cast<UiParam>(&key));
    EXPECT_EQ(key, 3u) << "each row carries its found-game key";
}

TEST_F(NetworkScreensTest, ARefreshForgetsTheChosenGameSoJoinNeverReachesAnother) {
    Net().games[0] = Game("First", false);
    Net().games[1] = Game("Second", false);
    Net().RequestGameList();
    OpenLobby();
    EXPECT_FALSE(W(Lobby(LobbyScreen::kJoin))->Enabled()) << "join waits for a chosen row";

    ChooseRow(1);
    EXPECT_EQ(Words().selectedGameKey, 1);
    EXPECT_TRUE(W(Lobby(LobbyScreen::kJoin))->Enabled());

    // The second game ends; a new one answers under its index.
    Net().games.erase(0);
    // The new game takes over key 1, the very key that was selected. A selection that outlived the
    // refresh would therefore still look valid and would join Stranger.
    Net().games[1] = Game("Stranger", false);
    Click(Lobby(LobbyScreen::kRefresh));
    EXPECT_EQ(Net().requests, 2);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Words().selectedGameKey, -1);
    EXPECT_FALSE(W(Lobby(LobbyScreen::kJoin))->Enabled());
    Click(Lobby(LobbyScreen::kJoin));
    EXPECT_TRUE(Net().joins.empty()) << "no join without a row of the new list";

    // The remaining game is now in row 0 but has key 1, so the recorded join of 1 shows that the
    // key is sent and not the row number.
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kJoin));
    EXPECT_EQ(Net().joins, std::vector<int>{1});
}

TEST_F(NetworkScreensTest, JoiningTakesTheNetworkModeOfThePlayAndTheHostsRules) {
    // The host: password off, second switch on, 3 players, steps 2, 5, off, 3, on.
    Net().games[4] = Game("Dojo", false, {61006, 61009, 61012, 61015, 61023, 61025, 61028, 61031});
    // The refused join leaves the lobby open with its popup, which lets the second half of the
    // test join again from the same screen in online mode.
    Net().joinSucceeds = false;
    Net().RequestGameList();
    OpenLobby();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kJoin));
    ASSERT_EQ(Net().joins, std::vector<int>{4});
    EXPECT_EQ(Net().joinPasswords[0], "<none>");
    EXPECT_EQ(Net().playMode, 1) << "a LAN join plays in the LAN mode";
    const std::map<int, int> host{{0, 2}, {1, 1}, {2, 2}, {3, 2}, {4, 5}, {5, 2}, {6, 3}, {7, 1}};
    EXPECT_EQ(Net().raceVars, host);
    EXPECT_TRUE(Shown(Words().lobbyPopup)) << "a failed join shows the link's text";

    Words().online = 1;
    Settle();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kJoin));
    EXPECT_EQ(Net().playMode, 2) << "an online join plays online";
}

// In the first two cases a variable is the code's place within its own group, counted from 1.
// Group 3 starts at 61014, so 61018 gives 61018 - 61014 + 1 = 5. The two rows use the lowest and
// the highest code of the eight groups. The third puts valid codes in the wrong positions, such as
// 61005 in position 1, and expects 0 for them.
TEST_F(NetworkScreensTest, TheHostsRulesMapChoiceCodesToRaceVariables) {
    const struct {
        int32_t codes[8];
        int32_t vars[8];
    } cases[] = {
        {{61005, 61009, 61011, 61014, 61019, 61024, 61026, 61031}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {{61006, 61010, 61013, 61018, 61023, 61025, 61030, 61032}, {2, 2, 3, 5, 5, 2, 5, 2}},
        // Codes of another group, or none, leave the variable alone.
        {{0, 61005, 61014, 61013, 61024, 61031, 61019, 70000}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starting from -1 makes the expected zeros meaningful: RaceVarsFromChoices has to write 0
        // for a code that does not fit, because an entry it skipped would still read -1.
        int32_t out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        RaceVarsFromChoices(c.codes, out);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], c.vars[i]) << "variable " << i << " of code " << c.codes[i];
    }
}

// For a protected game the first click on Join opens the prompt and sends nothing; the join goes
// out when the prompt's OK is clicked. Nineteen characters are typed, so the last three, XYZ, must
// be dropped by the box.
TEST_F(NetworkScreensTest, AProtectedGameSendsTheWholeSixteenCharacterPassword) {
    Net().games[0] = Game("Locked", true);
    Net().RequestGameList();
    OpenLobby();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kJoin));
    const UiHandle prompt = Lobby(LobbyScreen::kPrompt);
    ASSERT_TRUE(Shown(prompt));
    EXPECT_TRUE(Net().joins.empty());

    Click(Words().lobbyPasswordBox);
    Type("0123456789abcdefXYZ");
    Click(In(prompt, LobbyScreen::kPromptOk));
    EXPECT_FALSE(Shown(prompt));
    ASSERT_EQ(Net().joinPasswords, std::vector<std::string>{"0123456789abcdef"})
        << "the box takes 16 characters and all of them are sent";
    // One request came from the test itself and the second follows the refused join, which also
    // clears the selection.
    EXPECT_EQ(Net().requests, 2) << "a failed password join asks for the list again";
    EXPECT_EQ(Words().selectedGameKey, -1);
}

// Job numbers start at 1 while the job strings start at id 0, so the guest's job 4 reads as string
// 3, "Staff".
TEST_F(NetworkScreensTest, PlayersAndNewsFillTheInformationArea) {
    FoundGameView g = Game("Dojo", false);
    g.players.push_back(FoundGamePlayerView{"Guest", 4, 12});
    Net().games[0] = g;
    Net().RequestGameList();
    OpenLobby();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kPlayers));
    EXPECT_EQ(InfoText(), "  Guest         Staff    Lv 12") << "the last line written";

    Click(Lobby(LobbyScreen::kNews));
    EXPECT_EQ(InfoText(), "second news");
}

// No step may be recorded before the lobby is shown, so the 25 ticks of OpenLobby account for all
// 25 entries: one of 0 followed by 24 of 5 pixels.
TEST_F(NetworkScreensTest, TheNewsTickerMovesFivePixelsATickWhileTheLobbyShows) {
    OpenLobby();  // 25 UI ticks
    ASSERT_EQ(Net().tickerSteps.size(), 25u);
    EXPECT_EQ(Net().tickerSteps[0], 0.0f) << "the first call only notes its tick";
    for (size_t i = 1; i < Net().tickerSteps.size(); ++i) EXPECT_EQ(Net().tickerSteps[i], 5.0f) << i;

    // Leaving stops it once the slide is over; showing again starts it anew.
    LobbyScreen::Hide(fe_.get());
    Settle();
    // The count is taken after a full Settle because the ticker may still step while the lobby
    // slides out. From here on it must not grow.
    const size_t afterHide = Net().tickerSteps.size();
    Settle();
    EXPECT_EQ(Net().tickerSteps.size(), afterHide);
    OpenLobby();
    ASSERT_EQ(Net().tickerSteps.size(), afterHide + 25);
    // Showing the lobby again begins with a step of 0, so the time spent hidden does not turn into
    // one large jump of the text.
    EXPECT_EQ(Net().tickerSteps[afterHide], 0.0f);
    EXPECT_EQ(Net().tickerSteps.back(), 5.0f);
}

// The percent signs must come out literally, which shows that a host's name is not used as a
// format string. The bytes 0x01 and 0x1B each become "?", and they count towards the 16 bytes that
// are kept.
TEST_F(NetworkScreensTest, AHostileHostsNamesAndJobsAreCleanedBeforeTheyShow) {
    FoundGameView g = Game("Dojo", false);
    g.players.clear();
    g.players.push_back(FoundGamePlayerView{"%s%n\x01\x1b[2J-and-a-very-long-tail", 99, 3});
    Net().games[0] = g;
    Net().RequestGameList();
    OpenLobby();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kPlayers));
    EXPECT_EQ(InfoText(), "  %s%n??[2J-and-a-  ?        Lv 3")
        << "the name cut to 16 bytes with control bytes replaced; no text for job 99";

    // The limit counts bytes, not characters: with a limit of 3, the first two-byte pair fits and
    // the second would need a fourth byte, so 2 bytes remain. In the last case 0x0A cannot
    // complete the pair, so both bytes become "?" and the x after them survives.
    const struct {
        const char* in;
        size_t max;
        const char* out;
    } cases[] = {
        {"plain", 31, "plain"},
        {"tab\there", 31, "tab?here"},
        {"\xA4\x40\xA4\x40", 3, "\xA4\x40"},  // a pair that does not fit is left out whole
        {"\xA4", 31, "?"},                    // a lead byte without its trail
        {"\xA4\x0A"
         "x",
         31, "??x"},  // a broken pair
    };
    for (const auto& c : cases) EXPECT_EQ(CleanHostText(c.in, c.max), c.out) << c.in;
}

// Join has to be disabled as soon as Host is clicked, before the slide ends, and again after Back.
// The front end here just counts ShowGameOptions, so no other screen opens over the lobby in the
// first half.
TEST_F(NetworkScreensTest, HostAndBackLeaveWithJoinDisabled) {
    Net().games[0] = Game("Dojo", false);
    Net().RequestGameList();
    OpenLobby();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kHost));
    EXPECT_EQ(fe_->gameOptionsShown, 1);
    EXPECT_FALSE(W(Lobby(LobbyScreen::kJoin))->Enabled());
    Settle();
    EXPECT_FALSE(Shown(Words().lobbyRoot));

    OpenLobby();
    ChooseRow(0);
    Click(Lobby(LobbyScreen::kBack));
    Settle();
    EXPECT_FALSE(Shown(Words().lobbyRoot));
    EXPECT_TRUE(Shown(Words().loadRoot));
    EXPECT_FALSE(W(Lobby(LobbyScreen::kJoin))->Enabled());
}

TEST_F(NetworkScreensTest, AccountCheckSendsSixteenCharacterNamesWholeAndReportsAFailure) {
    FrontEndWords& w = Words();
    // The online button lies in a panel whose id is 10 below its own, hence the two nested
    // lookups.
    Click(In(In(w.mainMenuRoot, MainMenuScreen::kOnline - 10), MainMenuScreen::kOnline));
    Settle();
    ASSERT_TRUE(Shown(w.accountRoot));
    EXPECT_FALSE(Shown(w.accountMessagePanel));

    Click(w.accountBox);
    // Both texts are 17 characters long, one more than the boxes take, so the trailing + and ?
    // must be missing from what the login receives.
    Type("sixteen-chars-ok+");
    Click(w.passwordBox);
    Type("pass-word-of-16!?");
    EXPECT_EQ(TextOf(w.accountBox), "sixteen-chars-ok");
    Click(In(w.accountRoot, CheckUserDialog::kOk));
    EXPECT_EQ(Net().account, "sixteen-chars-ok");
    EXPECT_EQ(Net().password, "pass-word-of-16!");

    // Refused: the lobby's text shows, the dialog stays with what was typed.
    ASSERT_TRUE(Shown(w.accountMessagePanel));
    Widget* message = W(In(w.accountMessagePanel, CheckUserDialog::kMessage));
    ASSERT_NE(message->FindItem(CheckUserDialog::kMessageText), nullptr);
    EXPECT_EQ(message->FindItem(CheckUserDialog::kMessageText)->text, "wrong account or password");
    EXPECT_TRUE(Shown(w.accountRoot));
    EXPECT_EQ(w.loggedIn, 0);
    Click(In(w.accountMessagePanel, CheckUserDialog::kMessage));
    EXPECT_FALSE(Shown(w.accountMessagePanel));
    // Dismissing the message clears the password but keeps the account name, so the second attempt
    // below types the password alone.
    EXPECT_EQ(TextOf(w.passwordBox), "");
    EXPECT_EQ(TextOf(w.accountBox), "sixteen-chars-ok");

    // Accepted: the load screen opens with the account's saves.
    Net().loginSucceeds = true;
    Click(w.passwordBox);
    Type("pass-word-of-16!");
    Click(In(w.accountRoot, CheckUserDialog::kOk));
    EXPECT_EQ(Net().logins, 2);
    EXPECT_EQ(w.loggedIn, 1);
    // Two logins but one load: the saves are fetched after the accepted login and not after the
    // refused one.
    EXPECT_EQ(Net().onlineSaveLoads, 1);
    Settle();
    EXPECT_FALSE(Shown(w.accountRoot));
    EXPECT_TRUE(Shown(w.loadRoot));
}

// Leaving through Cancel must bring the main menu back without a login having been sent to the
// link.
TEST_F(NetworkScreensTest, CancelAndEscapeGoBackToTheMainMenu) {
    FrontEndWords& w = Words();
    Click(In(In(w.mainMenuRoot, MainMenuScreen::kOnline - 10), MainMenuScreen::kOnline));
    Settle();
    ASSERT_TRUE(Shown(w.accountRoot));
    Click(In(w.accountRoot, CheckUserDialog::kCancel));
    Settle();
    EXPECT_FALSE(Shown(w.accountRoot));
    EXPECT_TRUE(Shown(w.mainMenuRoot));
    EXPECT_EQ(Net().logins, 0);
}

}  // namespace
