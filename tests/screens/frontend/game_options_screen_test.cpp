// The game options screen driven by injected pointer and keys on a null
// engine: the option rules per level, the remembered choices, the record and
// race variables of a hosted game, and a failed host.
#include <cstring>
#include <vector>

#include "screens/frontend/game_option_rules.h"
#include "tests/screens/frontend/options_screens_fixture.h"

using namespace screens_test;

namespace {

// A group's buttons in order: '+' enabled, '*' enabled and checked,
// '-' disabled, '#' disabled and checked.
std::string Describe(UiManager& ui, UiHandle panel, int group) {
    // Both ends of the range are buttons, hence the <= below: option 4 runs from 61014 to 61018
    // and gives a string of five characters.
    const GameOptionGroupRange r = GameOptionGroupIds(group);
    std::string s;
    for (int id = r.first; id <= r.last; ++id) {
        const UiHandle b = ui.FindChild(panel, id);
        Widget* w = ui.LookupWidget(b);
        // Starts at 0, so a button that does not answer the message counts as unchecked.
        int32_t check = 0;
        ui.SendMessage(b, UiMsgGetCheck, reinterpret_cast<UiParam>(&check), 0);
        // An id with no widget reads as disabled instead of being dereferenced, so a missing
        // button shows as '-' in the result.
        const bool on = w && w->Enabled();
        s += on ? (check ? '*' : '+') : (check ? '#' : '-');
    }
    return s;
}

// One level key with the strings Describe must give for the switch, option 4, option 5, option 6
// and option 8 groups, in that order, and the choices the record must hold afterwards.
struct RuleCase {
    int key;
    const char *a, *b, *c, *d, *e;
    int32_t switchChoice, option4Choice, option8Choice;
};

class GameOptionRulesTest : public OptionsScreensTest, public ::testing::WithParamInterface<RuleCase> {};

}  // namespace

// Calls the rules directly with a key instead of choosing a level in the list, so the result rests
// on the key and the fixture's starting choices. For key 13 option 4 must read "*+++-": 61014
// checked, 61018 disabled. Option 8 must read "#-": withdrawn, with the check still on 61031.
TEST_P(GameOptionRulesTest, LevelOffersItsGroupsAndChecksTheFirstStep) {
    const RuleCase& c = GetParam();
    UpdateGameOptionRules(fe_.get(), c.key);
    EXPECT_EQ(Describe(ui_, Panel(), kOptionSwitch), c.a);
    EXPECT_EQ(Describe(ui_, Panel(), kOption4), c.b);
    EXPECT_EQ(Describe(ui_, Panel(), kOption5), c.c);
    EXPECT_EQ(Describe(ui_, Panel(), kOption6), c.d);
    EXPECT_EQ(Describe(ui_, Panel(), kOption8), c.e);
    // What the screen shows checked is what is hosted; a group offered
    // without a choice remembers 1, which no button has.
    const GameCreateOptions& r = fe_->GameOptions().record;
    // For key 15 the switch group reads "+*", so the record holds 61010, the second button. Option
    // 8 reads "++" with nothing checked, so the record holds 1.
    EXPECT_EQ(r.choice[kOptionSwitch], c.switchChoice);
    EXPECT_EQ(r.choice[kOption4], c.option4Choice);
    EXPECT_EQ(r.choice[kOption8], c.option8Choice);
}

// At the start 61010, 61014, 61019, 61024 and 61031 are checked.
INSTANTIATE_TEST_SUITE_P(
    ByLevelKey, GameOptionRulesTest,
    ::testing::Values(RuleCase{11, "-#", "*++++", "*++++", "#-", "++", 61010, 61014, 1},
                      RuleCase{12, "-#", "*++++", "*++++", "#-", "++", 61010, 61014, 1},
                      RuleCase{13, "-#", "*+++-", "*++++", "#-", "#-", 61010, 61014, 61031},
                      RuleCase{14, "-#", "*++++", "*++++", "#-", "#-", 61010, 61014, 61031},
                      RuleCase{15, "+*", "*++++", "*++++", "*+", "++", 61010, 61014, 1},
                      RuleCase{16, "-#", "*++++", "#----", "#-", "++", 61010, 61014, 1},
                      RuleCase{17, "+*", "*++++", "#----", "#-", "++", 61010, 61014, 1},
                      RuleCase{18, "+*", "*++++", "#----", "#-", "++", 61010, 61014, 1},
                      RuleCase{19, "-#", "*+++-", "#----", "#-", "++", 61010, 61014, 1},
                      RuleCase{5, "+*", "*++++", "*++++", "*+", "*+", 61010, 61014, 61031}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return "Key" + std::to_string(info.param.key); });

// The value is the button's place in its own group, counted from one: 61018 in option 4 is 61018 -
// 61014 + 1 = 5. An id outside the group's range gives 0, even if a neighbouring group owns it:
// 61019 is 0 for option 4 and 1 for option 5. Groups 8 and -1 lie just outside the valid 0 to 7
// and give 0 too.
TEST(GameOptionRaceValues, EachButtonCountsFromOneInItsGroupAndOtherIdsKeepTheVariable) {
    const struct {
        int group;
        int32_t choice;
        int value;
    } cases[] = {
        {kOptionPassword, 61005, 1},
        {kOptionPassword, 61006, 2},
        {kOptionPassword, 61007, 0},
        {kOptionSwitch, 61009, 1},
        {kOptionSwitch, 61010, 2},
        {kOptionPlayers, 61011, 1},
        {kOptionPlayers, 61012, 2},
        {kOptionPlayers, 61013, 3},
        {kOption4, 61014, 1},
        {kOption4, 61018, 5},
        {kOption4, 61019, 0},
        {kOption5, 61019, 1},
        {kOption5, 61023, 5},
        {kOption6, 61024, 1},
        {kOption6, 61025, 2},
        {kOption7, 61026, 1},
        {kOption7, 61030, 5},
        {kOption8, 61031, 1},
        {kOption8, 61032, 2},
        {kOption8, 1, 0},
        {kOption8, 0, 0},
        {8, 61031, 0},
        {-1, 61005, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameOptionRaceValue(c.group, c.choice), c.value)
            << "group " << c.group << " choice " << c.choice;
}

TEST_F(OptionsScreensTest, ADisabledGroupGetsItsChoiceBackWhenALevelOffersIt) {
    ShowGameOptions();
    Click(Option(61021));
    EXPECT_EQ(fe_->GameOptions().record.choice[kOption5], 61021);
    // Choice 0 withdraws the group: its five buttons go disabled while 61021, the third of 61019
    // to 61023, keeps its check, which gives "--#--".
    GameOptionsScreen::SelectOption(fe_.get(), kOption5, 0);
    EXPECT_EQ(Describe(ui_, Panel(), kOption5), "--#--");
    EXPECT_EQ(fe_->GameOptions().record.choice[kOption5], 61021) << "0 keeps the remembered choice";

    // Level 11 keeps group C as it is: SelectLevel itself brings it back.
    GameOptionsScreen::AddLevelRow(fe_.get(), "Arena", 11, 1);
    GameOptionsScreen::SelectLevel(fe_.get(), 11);
    // The check is on the third button and not on the first, so the group came back with the
    // remembered 61021 and not with its starting choice.
    EXPECT_EQ(Describe(ui_, Panel(), kOption5), "++*++");

    // A level without options withdraws every group but the password and players.
    GameOptionsScreen::SelectLevel(fe_.get(), 2);
    // Looks for enabled buttons alone. A '#' may remain, since a withdrawn group can keep its
    // check.
    for (int g : {kOptionSwitch, kOption4, kOption5, kOption6, kOption7, kOption8})
        EXPECT_EQ(Describe(ui_, Panel(), g).find_first_of("+*"), std::string::npos) << "group " << g;
    EXPECT_EQ(Describe(ui_, Panel(), kOptionPlayers), "++*");
}

TEST_F(OptionsScreensTest, LevelThirteenKeepsTheLastStepOfOptionFourDisabledAfterAClick) {
    ShowGameOptions();
    ChooseLevel(13);
    EXPECT_EQ(fe_->GameOptions().levelKey, 13);
    EXPECT_EQ(Describe(ui_, Panel(), kOption4), "*+++-");
    Click(Option(61016));
    // The click moves the check to the third button, and updating the group for it must not enable
    // 61018, which this level withholds.
    EXPECT_EQ(Describe(ui_, Panel(), kOption4), "++*+-");
    EXPECT_EQ(fe_->GameOptions().record.choice[kOption4], 61016);
}

// Each case goes from choosing a level to OK and compares what the front end received. Withdrawn
// groups are sent as well: on level 13 option 8 is disabled, yet its checked 61031 goes into the
// record and sets race variable 7 to 1.
TEST_F(OptionsScreensTest, HostingSendsTheRecordAndSetsTheRaceVariables) {
    const struct {
        int level;
        std::vector<int> clicks;
        // Indexed by group number, password first and option 8 last, as is the race array. On
        // level 11 the click on 61023 is the fifth button from 61019, so entry 4 holds 61023 here
        // and 5 in race.
        int32_t choice[8];
        int race[8];  // 0: the variable is left alone
    } cases[] = {
        // The defaults on level 12: options offered without a choice stay unset.
        {12, {}, {61006, 61010, 61013, 61014, 61019, 61024, 61026, 1}, {2, 2, 3, 1, 1, 1, 1, 0}},
        {11,
         {61005, 61011, 61015, 61023, 61030, 61032},
         {61005, 61010, 61011, 61015, 61023, 61024, 61030, 61032},
         {1, 2, 1, 2, 5, 1, 5, 2}},
        {13,
         {61012, 61017, 61020, 61027},
         {61006, 61010, 61012, 61017, 61020, 61024, 61027, 61031},
         {2, 2, 2, 4, 2, 1, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // A new front end for each case, so that the hosted games, race variables and notices of
        // the previous one do not count in this one. The old screens are closed while their front
        // end still exists.
        fe_->CloseAll();
        fe_.reset();
        fe_ = std::make_unique<OptionsFrontEnd>(ui_);
        // Set before OpenAll, so that the value is in place when the screens are built.
        fe_->slots.openChapters = 100;
        fe_->OpenAll(1);
        ShowGameOptions();
        ChooseLevel(c.level);
        // The clicks come after the level, because choosing a level changes which buttons are
        // enabled. Option 8 can be clicked on level 11 but not on level 13.
        for (int id : c.clicks) Click(Option(id));
        const UiHandle name = Words().gameOptions[GameOptionsScreen::kName];
        const UiHandle password = Words().gameOptions[GameOptionsScreen::kPassword];
        Enter(name, "Dojo of Ten");  // one more than the box takes
        // The password box is disabled unless 61005 is chosen, so typing is tried just in that
        // case.
        if (fe_->GameOptions().record.choice[kOptionPassword] == 61005) Enter(password, "sesame");
        Click(Option(GameOptionsScreen::kOk));

        // Stops here if nothing was hosted, since the next line reads the first entry.
        ASSERT_EQ(fe_->hosted.size(), 1u);
        const OptionsFrontEnd::Hosted& h = fe_->hosted[0];
        EXPECT_EQ(h.level, c.level);
        for (int g = 0; g < 8; ++g) {
            EXPECT_EQ(h.options.choice[g], c.choice[g]) << "choice " << g;
            // A variable that hosting leaves alone compares equal to 0 because the front end is
            // new in each case.
            EXPECT_EQ(fe_->race[static_cast<size_t>(g)], c.race[g]) << "race variable " << g;
        }
        // Eleven characters were typed and ten are kept, so the final 'n' is lost.
        EXPECT_STREQ(h.options.name, "Dojo of Te");
        EXPECT_STREQ(h.options.password, c.choice[0] == 61005 ? "sesame" : "");
        // A level without a name gives null, which EXPECT_STREQ treats as different from an empty
        // string, so null is turned into "" first.
        EXPECT_STREQ(h.options.level, fe_->LevelName(c.level) ? fe_->LevelName(c.level) : "");
        EXPECT_EQ(Text(name), "") << "a hosted game empties the boxes";
        EXPECT_TRUE(fe_->noticeTexts.empty());
    }
}

// A failed attempt must leave the screen ready for another: the reason is shown, the window stays
// up and both texts remain in their boxes.
TEST_F(OptionsScreensTest, AFailedHostShowsItsReasonAndKeepsWhatWasTyped) {
    fe_->hostFailure = "The game port is in use.";
    ShowGameOptions();
    ChooseLevel(11);
    Click(Option(61005));
    const UiHandle name = Words().gameOptions[GameOptionsScreen::kName];
    const UiHandle password = Words().gameOptions[GameOptionsScreen::kPassword];
    Enter(name, "Dojo");
    Enter(password, "sesame");
    Click(Option(GameOptionsScreen::kOk));
    // The fake front end records the attempt although it fails, so a count of one shows that OK
    // did reach the host call.
    ASSERT_EQ(fe_->hosted.size(), 1u);
    EXPECT_EQ(fe_->noticeTexts, std::vector<std::string>{"The game port is in use."});
    EXPECT_EQ(Text(name), "Dojo");
    EXPECT_EQ(Text(password), "sesame");
    EXPECT_TRUE(Shown(Words().gameOptions[GameOptionsScreen::kRoot]));

    // The second try hosts with the same texts.
    fe_->hostFailure.clear();
    Click(Option(GameOptionsScreen::kOk));
    // Both attempts are counted, so the second is at index 1. Nothing was typed in between, so its
    // texts come from the boxes as the failure left them.
    ASSERT_EQ(fe_->hosted.size(), 2u);
    EXPECT_STREQ(fe_->hosted[1].options.name, "Dojo");
    EXPECT_STREQ(fe_->hosted[1].options.password, "sesame");
}

// A level whose file the data lacks is not offered: chosen, it showed an
// empty name and an OK that started nothing.
TEST_F(OptionsScreensTest, TheLevelListLeavesOutALevelTheDataLacks) {
    // The level list is filled when the screens open, so they are closed and opened again around
    // the change of missingLevel.
    fe_->CloseAll();
    fe_->missingLevel = 2;
    fe_->OpenAll(1);
    Settle();
    const UiHandle list = Words().gameOptions[GameOptionsScreen::kList];
    int32_t rows = 0;
    ui_.SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&rows), 0);
    std::vector<uint32_t> keys;
    for (int32_t r = 0; r < rows; ++r) {
        uint32_t key = 0;
        ui_.SendMessage(list, UiMsgListGetData, static_cast<UiParam>(r), reinterpret_cast<UiParam>(&key));
        keys.push_back(key);
    }
    // Key 2 is gone and the others keep their order, so a row's number no longer follows from its
    // key: row 1 now holds key 3.
    EXPECT_EQ(keys, (std::vector<uint32_t>{1, 3, 11, 12, 13, 14, 17, 18}));
    ShowGameOptions();
    ChooseLevel(3);
    EXPECT_EQ(fe_->GameOptions().levelKey, 3) << "the row after the gap plays its own level";
}

// No level is chosen before OK, so the click must end before the host call and before the boxes
// are emptied.
TEST_F(OptionsScreensTest, OkWithoutALevelHostsNothingAndKeepsTheTexts) {
    ShowGameOptions();
    const UiHandle name = Words().gameOptions[GameOptionsScreen::kName];
    Enter(name, "Dojo");
    Click(Option(GameOptionsScreen::kOk));
    EXPECT_TRUE(fe_->hosted.empty());
    EXPECT_EQ(Text(name), "Dojo");
}

// Switching the password off must clear the text as well as disable the box, or a later game could
// be hosted with a password the player had turned off.
TEST_F(OptionsScreensTest, PasswordOffEmptiesAndDisablesTheBox) {
    ShowGameOptions();
    const UiHandle password = Words().gameOptions[GameOptionsScreen::kPassword];
    EXPECT_FALSE(Enabled(password)) << "disabled until password on is chosen";
    Click(Option(61005));
    EXPECT_TRUE(Enabled(password));
    Enter(password, "sesame");
    Click(Option(61006));
    EXPECT_FALSE(Enabled(password));
    EXPECT_EQ(Text(password), "");
    EXPECT_EQ(fe_->GameOptions().record.choice[kOptionPassword], 61006);
}

TEST_F(OptionsScreensTest, EscClosesTheLevelListFirstThenGoesBackToTheLobby) {
    ShowGameOptions();
    Click(Option(GameOptionsScreen::kLevelButton));
    const UiHandle list = Words().gameOptions[GameOptionsScreen::kList];
    EXPECT_TRUE(Shown(list));
    Key(vk::kEscape);
    EXPECT_FALSE(Shown(list));
    // The flag has to go down together with the list. It stands for the list being open, and the
    // second Esc must find it closed to go on to the lobby.
    EXPECT_EQ(Words().gameOptionsListOpen, 0);
    EXPECT_EQ(fe_->lobbyShown, 0);
    Key(vk::kEscape);
    EXPECT_EQ(fe_->lobbyShown, 1);
    EXPECT_EQ(Words().toLobby, 1);
}

TEST_F(OptionsScreensTest, UpAndDownStopAtTheFirstAndLastRows) {
    ShowGameOptions();
    // With 2 the grid has a row to move from. FocusGameOptions(1) leaves the row at -1, where Up
    // does nothing and the check for row 0 would fail.
    fe_->FocusGameOptions(2);
    Key(vk::kUp);
    EXPECT_EQ(fe_->Focus().row, 0) << "no wrap from the first row";
    Key(vk::kDown);
    EXPECT_EQ(fe_->Focus().row, 1);
    EXPECT_EQ(fe_->Focus().column, 0);
    // The row is written directly to reach the end of the grid without stepping through rows 2 to
    // 8.
    fe_->Focus().row = 9;
    Key(vk::kDown);
    EXPECT_EQ(fe_->Focus().row, 9) << "no wrap from the last row";
}

// Entered from the lobby's host button, and after "password on", the grid
// has no row yet: Down goes to the first row and puts the pointer on the
// name box, so a keyboard or pad player reaches every control; Up first
// does nothing.
TEST_F(OptionsScreensTest, DownWithoutARowGoesToTheNameBox) {
    ShowGameOptions();
    const UiHandle name = Words().gameOptions[GameOptionsScreen::kName];
    // The expected pointer position is the middle of the name box, worked out from its place on
    // the screen and half its size.
    const UiPoint at = W(name)->ScreenPosition();
    const UiPoint centre{at.x + W(name)->width / 2, at.y + W(name)->height / 2};
    // The second pass starts with the focus on row 1, where the first pass left it, so it also
    // shows that the click on 61005 takes the row away again.
    for (bool passwordOn : {false, true}) {
        SCOPED_TRACE(passwordOn);
        if (passwordOn) {
            Click(Option(61005));
        } else {
            fe_->FocusGameOptions(1);  // as the lobby's host button leaves it
        }
        ASSERT_EQ(fe_->Focus().row, -1);
        Key(vk::kUp);
        EXPECT_EQ(fe_->Focus().row, -1) << "Up without a row does nothing";
        std::vector<UiPoint> moved;
        // The mover is in place for this one key press, so earlier pointer moves are not recorded.
        // It refers to the local vector and must be removed before the loop body ends.
        ui_.SetCursorMover([&](int x, int y) { moved.push_back(UiPoint{x, y}); });
        Key(vk::kDown);
        ui_.SetCursorMover(nullptr);
        EXPECT_EQ(fe_->Focus().row, 0);
        EXPECT_EQ(fe_->FocusControl(), GameOptionsScreen::kNameBox);
        // One move is expected, and the count is checked first because the lines below read the
        // first entry.
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].x, centre.x);
        EXPECT_EQ(moved[0].y, centre.y);
        Key(vk::kDown);
        EXPECT_EQ(fe_->FocusControl(), 61005) << "and on through the rows";
    }
}
