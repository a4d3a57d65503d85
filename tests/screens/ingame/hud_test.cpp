// The head-up display and the in-game focus grid on a null engine root: bar
// crops at each display size, the layout at 800 x 600, party panels coming
// and going, the outlined level text, status icons, seat marks, the party
// panel slides and the focus steps.
#include "screens/ingame/hud.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image2d/image_pages.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/inventory_screen.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ui_input.h"

namespace {

// Fixture that holds one screen set on the ui_ of the base fixture. Nothing is built in SetUp,
// because each test picks its display mode through Build.
class HudTest : public ui_test::UiTest {
  protected:
    void SetUp() override { UiTest::SetUp(); }
    // The set's windows live in the base fixture's ui_, so they go before the base is torn down.
    // The check covers a test that never built a set or has already released it.
    void TearDown() override {
        if (set_) set_->DestroyAll();
        set_.reset();
        UiTest::TearDown();
    }
    // The resources get the mode before any widget is made. A test that builds for several modes
    // destroys and resets the old set between them.
    void Build(int mode) {
        ui_.Resources().SetMode(mode);
        set_ = std::make_unique<GameScreenSet>(ui_);
        set_->CreateAll(mode);
    }
    UiHandle Find(UiHandle parent, int id) { return ui_.FindChild(parent, id); }
    // The width the bar's picture shows.
    int BarWidth(int panel, int i) {
        const UiHandle p = Hud::Panel(*set_, panel);
        // Bar ids start 8 apart for each panel: 10026 for the player, 10042 for panel 2. A party
        // panel keeps its bars in a group with id c + 5, so panel 2 is searched through 10047,
        // while the player's bars are direct children.
        const int c = 10026 + 8 * panel;
        const UiHandle holder = panel == 0 ? p : Find(p, c + 5);
        Image2D* img = Skin(Find(holder, c + i));
        // A missing picture gives -1, which cannot pass for an empty bar's width of 0.
        return img ? img->sourceWidth : -1;
    }
    // False for a missing widget as well as a hidden one, so a test that needs the widget to exist
    // must check that separately.
    bool Shown(UiHandle h) {
        Widget* w = W(h);
        return w && w->Visible();
    }
    UiPoint Pointer() {
        UiPoint p{};
        ui_.GetDragLayerPosition(&p);
        return p;
    }

    std::unique_ptr<GameScreenSet> set_;
};

TEST_F(HudTest, BarsShowTheirFractionOfTheRowWidthAtEachDisplaySize) {
    struct Case {
        int mode;
        int player[3];  // health 0.5, mana 0.25, energy 1.0 of 78, 62 or 50
        int party[3];   // the same of 42, 34 or 26
    };
    // Fractions of a pixel are dropped: a quarter of 78 is 19.5 and shows 19, a quarter of 34 is
    // 8.5 and shows 8.
    const Case cases[] = {
        {1, {39, 19, 78}, {21, 10, 42}},
        {2, {31, 15, 62}, {17, 8, 34}},
        {3, {25, 12, 50}, {13, 6, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Build(c.mode);
        for (int panel = 0; panel < 4; ++panel) {
            set_->UpdatePanel(panel, "Hero", 3, 0.5f, 0.25f, 1.0f);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(BarWidth(panel, i), panel == 0 ? c.player[i] : c.party[i]);
        }
        // Beyond the ends: an overfull bar stays full, an empty one shows nothing.
        set_->UpdatePanel(2, "Hero", 3, 0.0f, 1.5f, -0.5f);
        EXPECT_EQ(BarWidth(2, 0), 0);
        EXPECT_EQ(BarWidth(2, 1), c.party[2]);
        EXPECT_EQ(BarWidth(2, 2), 0);
        // The world's own pixel widths go straight through.
        set_->SetHealthBar(7, 0);
        EXPECT_EQ(BarWidth(0, 0), 7);
        // The next pass builds for another mode on the same ui_, so this set's windows must be
        // gone first.
        set_->DestroyAll();
        set_.reset();
    }
}

TEST_F(HudTest, LayoutAt800ScalesPositionsAndTakesSizesFromTheRows) {
    Build(2);
    const GameScreenHandles& h = set_->Windows();
    Widget* panel = W(h.playerPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->imageName, "Mgame0100bg");
    EXPECT_EQ(panel->x, 15);
    EXPECT_EQ(panel->y, 15);
    EXPECT_EQ(panel->width, 178);
    Widget* health = W(Find(h.playerPanel, 10026));
    EXPECT_EQ(health->imageName, "Mgame0101");
    EXPECT_EQ(health->x, 76);
    EXPECT_EQ(health->y, 43);
    // Positions are the 1024 x 768 ones times 0.781, cut to whole pixels: the third button's 880
    // gives 687.3, so 687, and the common y of 700 gives 546.
    const int xs[4] = {585, 636, 687, 738};
    for (int i = 0; i < 4; ++i) {
        Widget* b = W(h.menuButtons[i]);
        EXPECT_EQ(b->x, xs[i]);
        EXPECT_EQ(b->y, 546);
        EXPECT_EQ(W(Find(h.menuButtons[i], 10066 + i))->y, -31) << "labels sit 40 x 0.781 above";
    }
    // The pad starts on the bag button.
    EXPECT_EQ(set_->Focus().Current(), 10058);
    // The pointer goes to the middle of the button, so 21 and 23 are half its width and height at
    // this size.
    EXPECT_EQ(Pointer().x, 585 + 21);
    EXPECT_EQ(Pointer().y, 546 + 23);
}

// The weapon slots are twice the scaled 76 high, not the scaled 152: at
// 640 x 480 that is 47 x 94 (the scaled 152 would be 95).
TEST_F(HudTest, WeaponSlotsAreTwiceTheScaledSquareHigh) {
    Build(3);
    const struct {
        int id, width, height;
    } cases[] = {{20029, 47, 94}, {20034, 47, 94}, {20011, 71, 47}, {20008, 71, 71}, {20026, 23, 23}};
    for (const auto& c : cases) {
        // Slot ids run in threes, one for each set page, so the remainder picks the page: 20034 -
        // 20008 = 26, and 26 % 3 = 2.
        const UiHandle slot = Find(set_->Windows().setPages[(c.id - 20008) % 3], c.id);
        UiSize size{};
        // The size comes back through the pointer packed into the message parameter, so the struct
        // has to live until the call returns.
        ui_.SendMessage(slot, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
        EXPECT_EQ(size.width, c.width) << c.id;
        EXPECT_EQ(size.height, c.height) << c.id;
    }
}

TEST_F(HudTest, PartyPanelsAppearFilledAndLeaveEmpty) {
    Build(1);
    // Hides the party panels first, so that the later check sees panel 2 appear rather than just
    // be there.
    for (int k = 1; k <= 3; ++k) set_->ShowPartyPanel(k, 0);
    // Panel numbers count from 1 for the party, the array from 0: panel 2 is partyPanels[1].
    const UiHandle p2 = set_->Windows().partyPanels[1];
    EXPECT_FALSE(Shown(p2));

    set_->ShowPartyPanel(2, 1);
    set_->FillPartyPanel(2, "m11i00", 52, 52, "Ally", 9, 1.0f, 0.5f, 0.5f);
    EXPECT_TRUE(Shown(p2));
    Widget* portrait = W(Find(p2, 10049));
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->x, 11);
    EXPECT_EQ(W(p2)->FindItem(10045)->text, "Ally");
    EXPECT_EQ(W(p2)->FindItem(10046)->text, "Lv.9");
    EXPECT_EQ(BarWidth(2, 0), 42);
    // The fill makes the five status icons but leaves them hidden. Shown would also be false for
    // missing ones; the child count below proves that they exist.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Shown(Find(p2, 10016 + i)));
    // A second fill replaces the portrait and icons rather than adding more.
    set_->FillPartyPanel(2, "m11i01", 52, 52, "Ally", 10, 1.0f, 0.5f, 0.5f);
    EXPECT_EQ(W(p2)->children.size(), 12u) << "frame, 4 marks, bar group, portrait, 5 icons";

    set_->ShowPartyPanel(2, 0);
    set_->ClearPartyPanel(2);
    EXPECT_FALSE(Shown(p2));
    // A zero handle means the widget is gone, not merely hidden: clearing removes the portrait and
    // icons but keeps the text items, emptied.
    EXPECT_EQ(Find(p2, 10049), 0u);
    EXPECT_EQ(Find(p2, 10016), 0u);
    EXPECT_EQ(W(p2)->FindItem(10045)->text, "");
    EXPECT_EQ(W(p2)->FindItem(10046)->text, "");
    // The player's panel is never cleared; numbers outside do nothing.
    set_->ClearPartyPanel(0);
    set_->ShowPartyPanel(4, 1);
    set_->UpdatePanel(7, "x", 1, 1.0f, 1.0f, 1.0f);
}

// The glyph pixels of colour `argb` in a text item's picture: the top-left one.
UiPoint FirstPixel(const TextItem* item, uint32_t argb) {
    Image2D* img = LookupImage2D(item->image);
    int w = 0, h = 0, pitch = 0, format = 0;
    auto* pixels = static_cast<uint8_t*>(LockImageSurface(img, 0, &w, &h, &pitch, &format));
    UiPoint found{-1, -1};
    // Goes row by row, so the topmost match wins and then the leftmost in that row. The inner
    // break leaves the row and the found.x test ends the scan. Without a lock or a match the
    // result stays {-1, -1}.
    for (int y = 0; pixels && y < item->height && found.x < 0; ++y)
        for (int x = 0; x < item->width; ++x) {
            uint32_t v = 0;
            // The pitch counts bytes and a pixel takes 4 of them. Copying avoids reading the byte
            // buffer through a pointer of another type.
            std::memcpy(&v, pixels + y * pitch + 4 * x, 4);
            if (v == argb) {
                found = {x, y};
                break;
            }
        }
    if (pixels) UnlockImageSurface(img, 0);
    return found;
}

TEST_F(HudTest, PlayerLevelIsOutlinedAndLeavesTheColourWhiteWhilePartyLevelsAreDrawnOnce) {
    Build(1);
    // Text colours keep red in the low byte, while the picture's pixels are ARGB, so this red is
    // looked for below as 0xFFFF0000.
    ui_.SetTextColor(0x0000FF);
    set_->UpdatePanel(1, "Ally", 4, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(ui_.font->colour, 0x0000FFu) << "party levels draw in the current colour";
    const TextItem* party = W(set_->Windows().partyPanels[0])->FindItem(10038);

    set_->UpdatePanel(0, "Hero", 4, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(ui_.font->colour, 0xFFFFFFu);
    const TextItem* level = W(Find(set_->Windows().playerPanel, 10005))->FindItem(10030);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->text, "Lv.4");
    // The white copy lies one pixel right of and below where a single draw
    // puts its text, inside its black outline.
    const UiPoint plain = FirstPixel(party, 0xFFFF0000u);
    const UiPoint white = FirstPixel(level, 0xFFFFFFFFu);
    // Guards the comparison: if no red pixel was found, plain would be -1 and the offsets would
    // mean nothing.
    ASSERT_GE(plain.x, 0);
    EXPECT_EQ(white.x, plain.x + 1);
    EXPECT_EQ(white.y, plain.y + 1);
}

TEST_F(HudTest, StatusIconsAnimateOneFrameEveryFourthTickAndAnOutOfRangeIconHidesAll) {
    Build(1);
    // The fill creates the icons that ShowStatusIcon then picks from, so it has to come first.
    set_->FillPartyPanel(0, "m11i00", 52, 52, "Hero", 1, 1.0f, 1.0f, 1.0f);
    const UiHandle panel = set_->Windows().playerPanel;
    set_->ShowStatusIcon(0, 2);
    // Icon ids count up from 10006, so icon 2 is 10008.
    const UiHandle icon = Find(panel, 10008);
    EXPECT_TRUE(Shown(icon));
    EXPECT_FALSE(Shown(Find(panel, 10006)));
    std::vector<int> frames;
    for (int t = 0; t < 36; ++t) {
        ui_.Tick(1);  // one call of each timer
        // Samples after ticks 1, 5, 9 and so on up to 33, nine in all. The frame moves on at the
        // very first tick, hence the list starts at 1, and it wraps to 0 after frame 7.
        if (t % 4 == 0) frames.push_back(set_->Windows().statusFrames[0]);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_NE(W(icon)->timer, nullptr);
    EXPECT_EQ(set_->Windows().statusFrames[1], 0) << "each panel counts its own frames";

    // Only 0 to 4 name an icon. A 7 hides the one on show and must end its timer too, or the
    // hidden icon would go on animating.
    set_->ShowStatusIcon(0, 7);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Shown(Find(panel, 10006 + i)));
        EXPECT_EQ(W(Find(panel, 10006 + i))->timer, nullptr);
    }
}

TEST_F(HudTest, SeatMarksShowOneFrameOfFive) {
    Build(1);
    const UiHandle p1 = set_->Windows().partyPanels[0];
    // Mark 2 is control 10074 and mark 0 is control 10040. Each call hides the mark shown before
    // it, and a number beyond the five hides them all.
    set_->ShowPanelMark(1, 2);
    EXPECT_TRUE(Shown(Find(p1, 10074)));
    for (int id : {10040, 10075, 10076, 10077}) EXPECT_FALSE(Shown(Find(p1, id))) << id;
    set_->ShowPanelMark(1, 0);
    EXPECT_TRUE(Shown(Find(p1, 10040)));
    EXPECT_FALSE(Shown(Find(p1, 10074)));
    set_->ShowPanelMark(1, 9);
    for (int id : {10040, 10074, 10075, 10076, 10077}) EXPECT_FALSE(Shown(Find(p1, id))) << id;
}

TEST_F(HudTest, PartyPanelsSlideLevelWithThePortraitAndBackInFourTicks) {
    Build(1);
    // A reference to the live record, so the checks after each run of ticks see the current
    // values.
    const GameScreenHandles& h = set_->Windows();
    auto ticks = [this](int n) {
        for (int i = 0; i < n; ++i) ui_.Tick(1);
    };
    Hud::SlidePartyPanels(*set_, 1);
    EXPECT_EQ(h.panelSlideDone, 0);
    ticks(4);
    EXPECT_EQ(h.panelSlideDone, 0);
    // The flag is still 0 after four ticks and turns 1 on the fifth, so code waiting for the slide
    // must allow for that extra tick.
    ticks(1);
    EXPECT_EQ(h.panelSlideDone, 1);
    const int right[3] = {220, 410, 600};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(W(h.partyPanels[k])->x, 31 + right[k]);
        EXPECT_EQ(W(h.partyPanels[k])->y, 20 + 19) << "level with the player's portrait frame";
    }
    ticks(2);
    EXPECT_EQ(W(h.partyPanels[0])->timer, nullptr) << "the slide's timer ends";
    Hud::SlidePartyPanels(*set_, 0);
    // Six ticks cover the whole way back. The third panel returns to its column at x 31, y 275.
    ticks(6);
    EXPECT_EQ(W(h.partyPanels[2])->x, 31);
    EXPECT_EQ(W(h.partyPanels[2])->y, 275);
}

TEST_F(HudTest, HeldIconIsDroppedWithTheDrag) {
    Build(1);
    set_->Windows().heldIcon = 1003;
    // Sets a drag source beside the held icon, so the drop has both to clear.
    ui_.SetDragSource(set_->Windows().hudRoot);
    EXPECT_EQ(Hud::GetHeldIcon(*set_), 1003);
    Hud::DropHeldIcon(*set_);
    EXPECT_EQ(Hud::GetHeldIcon(*set_), 0);
    EXPECT_EQ(ui_.dragSource, 0u);
}

TEST_F(HudTest, DescriptionBoxSitsBesideTheIconAndMovesUpNearTheBottom) {
    Build(3);
    const UiHandle box = set_->Windows().descriptionBox;
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(Shown(box));
    // An icon of 24 pixels in a panel; a non-item icon has one empty line.
    const UiHandle holder = Panel(100, 200, 200, 300);
    // The icon sits at 10,20 inside a holder at 100,200, so its screen position is 110,220. Its id
    // 5 is what ShowItemDescription is asked for.
    Panel(10, 20, 24, 24, holder, 5);
    ShowItemDescription(*set_, 5, holder);
    EXPECT_TRUE(Shown(box));
    // The icon's left edge, its width of 24 and a gap of 18 give x 152; y is the icon's own.
    EXPECT_EQ(W(box)->x, 110 + 24 + 18);
    EXPECT_EQ(W(box)->y, 220);
    EXPECT_EQ(Skin(box)->sourceHeight, 18);
    // Low on a 640 x 480 screen: 480 - 16 - 20.
    UiPoint low{10, 265};  // 465 on the screen: 465 + 16 reaches 480
    ui_.SendMessage(ui_.FindChild(holder, 5), UiMsgSetPosition, reinterpret_cast<UiParam>(&low), 0);
    ShowItemDescription(*set_, 5, holder);
    EXPECT_EQ(W(box)->y, 444);
    // An equipment slot anchors the box itself.
    const UiHandle slot = Panel(300, 100, 30, 30, 0, 20012);
    Panel(2, 2, 24, 24, slot, 7);
    ShowItemDescription(*set_, 7, slot);
    // Measured from the slot at 300,100, not from the icon 2 pixels inside it, which would give
    // 344 and 102.
    EXPECT_EQ(W(box)->x, 300 + 24 + 18);
    EXPECT_EQ(W(box)->y, 100);
    ui_.DestroyWidget(holder);
    ui_.DestroyWidget(slot);
}

// ---------------------------------------------------------------- focus

TEST(FocusGridSteps, StepsWrapAndClampAsTheTableSays) {
    // Column steps wrap within a row. Row steps wrap over the rows and clamp the column to the new
    // row's length: from 3 at row 0, column 2, the next row holds only 4, so the column becomes 0,
    // and the previous row is the last one, where it becomes 1 and gives 6.
    struct Case {
        const char* step;
        // A start row of -1 means no row is current. Next row then enters at the first row and
        // previous row at the last, while a column step returns 0 and moves nothing.
        int row, column;  // start
        int id, endRow, endColumn;
    };
    // Rows: [1, 2, 3], [4], [5, 6].
    const Case cases[] = {
        {"next column", 0, 2, 1, 0, 0},   {"prev column", 0, 0, 3, 0, 2}, {"next column", 1, 0, 4, 1, 0},
        {"next row", 2, 1, 2, 0, 1},      {"next row", 0, 2, 4, 1, 0},    {"prev row", 0, 2, 6, 2, 1},
        {"prev row", 1, 0, 1, 0, 0},      {"next row", -1, 0, 1, 0, 0},   {"prev row", -1, 1, 6, 2, 1},
        {"next column", -1, 1, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " from " + std::to_string(c.row) + "," + std::to_string(c.column));
        FocusGrid g;
        g.Install({{1, 2, 3}, {4}, {5, 6}}, c.row, c.column);
        const std::string s = c.step;
        // The last branch takes every other name, so a misspelt step in the table would run as a
        // previous row step.
        const int id = s == "next column"   ? g.NextColumn()
                       : s == "prev column" ? g.PrevColumn()
                       : s == "next row"    ? g.NextRow()
                                            : g.PrevRow();
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(g.row, c.endRow);
        EXPECT_EQ(g.column, c.endColumn);
    }
    // With no rows a step has no control to give and answers 0.
    FocusGrid empty;
    EXPECT_EQ(empty.NextRow(), 0);
    EXPECT_EQ(empty.PrevColumn(), 0);
}

TEST_F(HudTest, BuildersInstallTheirRowsAndPointAtTheFirstControl) {
    Build(1);
    // The button number counts from 1, so 3 puts the focus in column 2, on id 10060.
    FocusHudMenu(*set_, 3);
    ASSERT_EQ(set_->Focus().rows.size(), 1u);
    EXPECT_EQ(set_->Focus().rows[0], (std::vector<int32_t>{10058, 10059, 10060, 10061}));
    EXPECT_EQ(set_->Focus().column, 2);
    EXPECT_EQ(Pointer().x, 880 + 26);
    EXPECT_EQ(Pointer().y, 700 + 29);

    FocusSystemMenu(*set_);
    EXPECT_EQ(set_->Focus().rows, (std::vector<std::vector<int32_t>>{{50001}, {50002}, {50003}}));
    EXPECT_EQ(FocusNextColumn(*set_), 50001) << "a one-id row keeps its button";
    EXPECT_TRUE(set_->Focus().scratch.empty());

    // Moves the focus off the start, so the checks after FocusEquipSet can show that this place is
    // kept when the new rows go in.
    set_->Focus().row = 2;
    set_->Focus().column = 1;
    FocusEquipSet(*set_, 1, 0);
    // All nine ids leave the remainder 1 in (id - 20008) % 3, so they belong to set page 1; 20030,
    // for example, gives 22 % 3 = 1.
    EXPECT_EQ(set_->Focus().rows, (std::vector<std::vector<int32_t>>{
                                      {20030, 20012, 20033}, {20018, 20009, 20015}, {20021, 20024, 20027}}));
    EXPECT_EQ(set_->Focus().row, 2);
    EXPECT_EQ(set_->Focus().column, 1);

    const UiHandle root = Panel(100, 40, 300, 300);
    // The odd width shows the rounding: half of 31 is cut to 15, so x is 100 + 15 = 115, and y is
    // 40 + 10 + 10 = 60.
    const UiHandle c = Panel(0, 10, 31, 20, root, 7);
    PointAtControl(ui_, c);
    EXPECT_EQ(Pointer().x, 115);
    EXPECT_EQ(Pointer().y, 60);
    ui_.DestroyWidget(root);
}

TEST(SlotPositions, SlotControlsMapOntoTheNineEquipmentPositions) {
    // The ids come in threes, but the threes do not follow the order of the positions: 20008 opens
    // the first three and maps to 3, while 20029 opens the eighth and maps to 0.
    const int expected[9][2] = {{20029, 0}, {20033, 1}, {20013, 2}, {20008, 3}, {20019, 4},
                                {20014, 5}, {20022, 6}, {20024, 7}, {20028, 8}};
    for (const auto& e : expected) EXPECT_EQ(SlotPosition(e[0]), e[1]) << e[0];
    // Ids just below and just above the slot range 20008 to 20034 come back unchanged.
    EXPECT_EQ(SlotPosition(20007), 20007);
    EXPECT_EQ(SlotPosition(20035), 20035);
    UiManager ui;
    GameScreenSet set(ui);
    // This set has no windows built; an id outside the slot range still gets a plain 0.
    EXPECT_EQ(FindSlotIcon(set, 20035), 0);
}

}  // namespace

// Two screen sets made one after the other keep apart: a click on one set's
// bag button opens that set's bag and moves its focus only, and an item put
// in one bag lies in that bag's grid only.
TEST_F(HudTest, TwoScreenSetsKeepTheirOwnState) {
    ui_.Resources().SetMode(1);
    // Both sets share one UiManager, so their widgets have the same ids and only the handles tell
    // them apart.
    GameScreenSet first(ui_), second(ui_);
    first.CreateAll(1);
    second.CreateAll(1);
    // The two HUDs lie at the same place, so the second is hidden to let the click reach the
    // first.
    GsShow(second.Ui(), second.Windows().hudRoot, false);

    // Sends a full move, press and release 5 pixels inside the widget's corner, so the click takes
    // the ordinary input path rather than calling a handler directly.
    const auto click = [this](UiHandle w) {
        const UiPoint p = W(w)->ScreenPosition();
        ui_.Input().MouseMove(p.x + 5, p.y + 5);
        ui_.Input().LButtonDown(p.x + 5, p.y + 5);
        ui_.Input().LButtonUp(p.x + 5, p.y + 5);
    };
    click(first.Windows().menuButtons[0]);
    EXPECT_EQ(first.Windows().bagOpen, 1);
    EXPECT_EQ(second.Windows().bagOpen, 0) << "the hidden set's bag stays shut";
    EXPECT_EQ(first.Focus().Current(), 20002) << "the open bag's equipment window has the pad";
    EXPECT_EQ(second.Focus().Current(), 10058) << "the other set's pad stays on its bag button";

    int column = -1, row = -1;
    ASSERT_EQ(InventoryScreen::AddIcon(second, "ii200005", 38, 38, 1001, 1, 1, &column, &row), 1);
    // AddIcon reports the column before the row, while Occupant takes the row first.
    EXPECT_EQ(second.InventoryGrid().Occupant(row, column), 1001);
    // The search covers the whole first grid; the null arguments stand for results the test does
    // not need.
    EXPECT_FALSE(first.InventoryGrid().FindIcon(1001, nullptr, nullptr, nullptr, nullptr));

    // The first set goes while the second still stands, which shows that DestroyAll takes down its
    // own windows only.
    first.DestroyAll();
    EXPECT_NE(second.Windows().hudRoot, 0u) << "destroying one set leaves the other's windows";
    EXPECT_NE(W(second.Windows().bagGrid), nullptr);
    second.DestroyAll();
}
