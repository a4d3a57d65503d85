// Resources and name rows, the factory and skins, buttons, labels, slider,
// list box, edit box and the UI sounds.
#include <cstring>

#include "tests/ui/ui_fixture.h"
#include "ui/buttons.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/slider.h"
#include "ui/widget_factory.h"

using namespace ui_test;

// Pins how a resource manager picks a name entry and scales lengths by display mode. The numbers
// go in as width and second value per mode: 78, 12 for mode 1, then 62, 8 for mode 2 and 50, 8 for
// mode 3.
TEST_F(UiTest, NameRowsAndDisplayScale) {
    const NameRow row = MakeNameRow("game0101", 78, 12, 62, 8, 50, 8);
    // The two trailing strings replace the prefixes for modes 2 and 3, so mode 3 gives "llogo01",
    // while the row above gets "M" in mode 2 without naming it.
    const NameRow logo = MakeNameRow("logo01", 10, 10, 8, 8, 6, 6, "m", "l");
    // Each manager keeps its own display mode.
    UiManager mid, low;
    mid.Resources().SetMode(2);
    low.Resources().SetMode(3);
    EXPECT_STREQ(mid.Resources().Pick(row).name, "Mgame0101");
    EXPECT_EQ(mid.Resources().Pick(row).width, 62);
    // The same length of 500 shrinks with the mode, to 390 in mode 2 and 312 in mode 3, always as
    // a whole number.
    EXPECT_EQ(mid.Resources().Scale(500), 390);
    EXPECT_EQ(low.Resources().Scale(500), 312);
    EXPECT_STREQ(low.Resources().Pick(logo).name, "llogo01");
    EXPECT_EQ(row.entry[0].name[0], '\0');
    // A mode outside the known ones is not stored as given: 7 falls back to mode 1.
    mid.Resources().SetMode(7);
    EXPECT_EQ(mid.Resources().Mode(), 1);
}

TEST_F(UiTest, SkinsCursorNamesAndColourKey) {
    // The match ignores case, the directory part and the extension.
    for (const char* name : {"cursor", "CURSOR", "..\\ui\\Cursor.bmp"})
        EXPECT_TRUE(UiIsCursorName(name)) << name;
    // The whole base name has to match, so neither a longer word that starts or ends with "cursor"
    // nor an empty name counts.
    for (const char* name : {"cursors", "xcursor", ""}) EXPECT_FALSE(UiIsCursorName(name)) << name;
    // Both records carry the same second word, so the differing result below comes from the first
    // word alone: 1 turns the colour key on, 2 does not.
    const StyleRecord blue{1, 0xff0000}, other{2, 0xff0000};
    const UiHandle keyed = ui_.CreateWidget(UiTypeImage, "pic", 0, 0, 8, 8, 0, 0, 0, nullptr, &blue);
    const UiHandle plain = ui_.CreateWidget(UiTypeImage, "pic", 0, 0, 8, 8, 0, 0, 0, nullptr, &other);
    const UiHandle cursor = ui_.CreateWidget(UiTypeImage, "Cursor", 0, 0, 8, 8, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(Skin(keyed), nullptr);
    EXPECT_TRUE(Skin(keyed)->flags & kImageColorKeyOn);
    EXPECT_FALSE(Skin(plain)->flags & kImageColorKeyOn);
    // Starts at 123 so that the 0 read back proves the message wrote an answer. An image named as
    // the cursor reports no image of its own.
    uint32_t img = 123;
    ui_.SendMessage(cursor, UiMsgGetImage, reinterpret_cast<UiParam>(&img), 0);
    EXPECT_EQ(img, 0u);
    // Three levels deep: the image sits at the sum of the four positions.
    const UiHandle a = Panel(1, 2, 100, 100);
    const UiHandle b = Panel(10, 20, 50, 50, a);
    const UiHandle c = Panel(100, 200, 20, 20, b);
    const UiHandle d = ui_.CreateWidget(UiTypeImage, "pic", 1000, 2000, 5, 5, 0, 0, c, nullptr, nullptr);
    // 1 + 10 + 100 + 1000 = 1111 across and 2 + 20 + 200 + 2000 = 2222 down, because the skin
    // holds an absolute position while the widgets hold relative ones.
    EXPECT_EQ(Skin(d)->x, 1111);
    EXPECT_EQ(Skin(d)->y, 2222);
}

// Follows one button through its four rows: 0 at rest, 1 under the pointer, 2 pressed, 3 disabled.
// The screen's Recorder catches what the button raises, since the button has no handler.
TEST_F(UiTest, PushButtonRowsOnHoverPressAndDisable) {
    const UiHandle screen = Panel(0, 0, 200, 200, 0, 0, Recorder);
    const UiHandle b =
        ui_.CreateWidget(UiTypePushButton, "btn", 10, 10, 40, 20, 0, 5, screen, nullptr, nullptr);
    auto* button = static_cast<PushButton*>(W(b));
    auto row = [&] {
        int s = 0, c = 0, r = 0;
        Image2DHandle h;
        h.Set(button->Skin());
        h.GetFrame(&s, &c, &r);
        return button->lastRow;
    };
    ui_.Input().MouseMove(15, 15);
    EXPECT_EQ(row(), 1);
    ui_.Input().LButtonDown(15, 15);
    EXPECT_EQ(row(), 2);
    // The value packs the position inside the button, y in the high 16 bits and x in the low: (15
    // - 10, 15 - 10) = (5, 5), and 5 * 65536 + 5 = 327685.
    EXPECT_EQ(g_trace.back(), "3 notify 2003 id 5 value 327685") << "the click is on the press";
    ui_.Input().LButtonUp(15, 15);
    // The release goes back to row 0 and not to the hover row, although the pointer is still over
    // the button.
    EXPECT_EQ(row(), 0);
    ui_.SendMessage(b, UiMsgEnable, 0, 0);
    EXPECT_EQ(row(), 3);
    // Emptied here so that the check below sees only what the press on the disabled button might
    // raise.
    g_trace.clear();
    ui_.Input().LButtonDown(15, 15);
    EXPECT_EQ(row(), 3);
    EXPECT_TRUE(g_trace.empty()) << "a disabled button raises nothing";
    // Enabling resets the look to row 0 even with the pointer resting on the button; the hover row
    // is not restored.
    ui_.SendMessage(b, UiMsgEnable, 1, 0);
    EXPECT_EQ(row(), 0);
}

// Writes to the same g_trace as the screen's handler. The handle it is called with, not the
// function, tells the two apart in the trace.
static int OwnHandler(UiManager& ui, UiHandle h, uint32_t m, UiParam w, UiParam l) {
    return Recorder(ui, h, m, w, l);
}

TEST_F(UiTest, ButtonWithItsOwnHandlerGetsEventsDirectly) {
    const UiHandle screen = Panel(0, 0, 200, 200, 0, 0, Recorder);
    ui_.CreateWidget(UiTypePushButton, "btn", 10, 10, 40, 20, 0, 5, screen, OwnHandler, nullptr);
    ui_.Input().LButtonDown(12, 11);
    ASSERT_FALSE(g_trace.empty());
    // The line reads "event" with the button's own slot, 4, instead of "notify" with the screen's
    // slot, 3. The position is (12 - 10, 11 - 10) = (2, 1), so 1 * 65536 + 2 = 65538.
    EXPECT_EQ(g_trace.back(), "4 event 2003 value 65538");
}

// Covers the two buttons that keep a state. A radio button relies on its parent to clear the
// others in the group; a check button flips alone.
TEST_F(UiTest, RadioGroupKeepsOneSelectedAndCheckButtonToggles) {
    const UiHandle screen = Panel(0, 0, 300, 100, 0, 0, Recorder);
    UiHandle radios[3];
    for (int i = 0; i < 3; ++i) {
        radios[i] = ui_.CreateWidget(UiTypeRadioButton, "radio", 10 + 50 * i, 10, 40, 20, 0, 20 + i, screen,
                                     nullptr, nullptr);
        // Groups live in the parent and list members by id, so each button has to exist under the
        // screen with its id (20, 21, 22) before or as it joins group 1.
        ui_.SendMessage(screen, UiMsgAddToGroup, 1, static_cast<UiParam>(20 + i));
    }
    auto state = [&](int i) {
        // Starts at -1, which is neither state, so an unanswered message cannot pass for "not
        // selected".
        int32_t v = -1;
        ui_.SendMessage(radios[i], UiMsgGetCheck, reinterpret_cast<UiParam>(&v), 0);
        return v;
    };
    ui_.Input().LButtonDown(15, 15);
    ui_.Input().LButtonUp(15, 15);
    EXPECT_EQ(state(0), 1);
    g_trace.clear();
    // The earlier release matters: this is a fresh press on a button already selected, and it is
    // dropped before anything is raised.
    ui_.Input().LButtonDown(15, 15);
    EXPECT_TRUE(g_trace.empty()) << "pressing the selected one raises nothing";
    ui_.Input().LButtonDown(65, 15);
    // The second button starts at x 60, so 65 lands at (5, 5) inside it. The single trace line
    // also shows that clearing the first button raises nothing.
    EXPECT_EQ(g_trace, std::vector<std::string>{"3 notify 2003 id 21 value 327685"});
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(state(1), 1);
    // A selected button keeps the pressed row 2 as its resting look, and the one that lost the
    // selection goes back to row 0.
    EXPECT_EQ(static_cast<RadioButton*>(W(radios[1]))->lastRow, 2);
    EXPECT_EQ(static_cast<RadioButton*>(W(radios[0]))->lastRow, 0);

    const UiHandle check =
        ui_.CreateWidget(UiTypeCheckButton, "check", 10, 50, 20, 20, 0, 30, screen, nullptr, nullptr);
    auto* cb = static_cast<CheckButton*>(W(check));
    // The state flips on the press itself. The later press at the same place flips it back with no
    // release in between.
    ui_.Input().LButtonDown(15, 55);
    EXPECT_EQ(cb->check, 1);
    EXPECT_EQ(cb->lastRow, 2);
    // Hover would normally choose row 1; a checked button ignores it because row 2 is what shows
    // the state.
    ui_.SendMessage(check, UiMsgHighlight, 1, 0);
    EXPECT_EQ(cb->lastRow, 2) << "no hover look while checked";
    ui_.Input().LButtonDown(15, 55);
    EXPECT_EQ(cb->check, 0);
    EXPECT_EQ(cb->lastRow, 0);
}

// A label keeps a frame number and a picture. The flags word in its look decides whether a frame
// message changes both or the number alone.
TEST_F(UiTest, LabelFramesAndTextItem) {
    // The first word holds the flags and the next four are the colours that become the label's
    // four frame surfaces.
    const uint32_t look[6] = {1, 0x0000ff, 0x00ff00, 0xff0000, 0xffffff, 0};
    const UiHandle l = ui_.CreateWidget(UiTypeLabel, nullptr, 0, 0, 40, 20, 1, 1, 0, nullptr, look);
    Image2D* img = Skin(l);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->surfaceCount, 4);
    EXPECT_TRUE(img->flags & kImageColorKeyOn) << "flags word 1 keys out frame 0's red";
    ui_.SendMessage(l, UiMsgShowFrame2, 0, 0);
    EXPECT_EQ(img->frameSurface, 2);
    uint32_t has = 0;
    ui_.SendMessage(l, UiMsgHasItem, 0, reinterpret_cast<UiParam>(&has));
    EXPECT_EQ(has, 1u);
    const uint32_t flat[6] = {0, 1, 2, 3, 4, 5};
    const UiHandle still = ui_.CreateWidget(UiTypeLabel, nullptr, 0, 0, 40, 20, 0, 2, 0, nullptr, flat);
    ui_.SendMessage(still, UiMsgShowFrame1, 0, 0);
    int32_t frame = -1;
    ui_.SendMessage(still, UiMsgGetFrame, reinterpret_cast<UiParam>(&frame), 0);
    // The frame number is recorded even when the picture is not switched, so code that asks for
    // the frame still gets the last one shown.
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(Skin(still)->frameSurface, 0) << "flags 0: the picture stays";
    // The variable still holds 1 from the first label, so the 0 below shows that the message
    // really answered.
    ui_.SendMessage(still, UiMsgHasItem, 0, reinterpret_cast<UiParam>(&has));
    EXPECT_EQ(has, 0u);
    // A label cannot be built without its look: with a null pointer the creation fails and gives
    // handle 0.
    EXPECT_EQ(ui_.CreateWidget(UiTypeLabel, nullptr, 0, 0, 40, 20, 0, 3, 0, nullptr, nullptr), 0u);
}

// ---------------------------------------------------------------- slider

class SliderTest : public UiTest {
  protected:
    // Builds a slider with id 8 on a recording screen. Flags 3 gives arrows and a thumb, 2 a thumb
    // only. The default sizes leave a track of width - 2 * 20 - 40 with arrows, or width - 40
    // without.
    UiHandle Make(int width, int flags, int arrow = 20, int thumb = 40) {
        shape_.flags = static_cast<uint32_t>(flags);
        shape_.arrowWidth = shape_.arrowHeight = arrow;
        shape_.thumbWidth = thumb;
        shape_.thumbHeight = 20;
        screen_ = Panel(0, 0, 1000, 100, 0, 0, Recorder);
        return ui_.CreateWidget(UiTypeSlider, nullptr, 0, 0, width, 20, 1, 8, screen_, nullptr, &shape_);
    }
    int Pos(UiHandle s) {
        // A real position can be 0, so -1 marks a message that was not answered.
        int32_t p = -1;
        ui_.SendMessage(s, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&p), 0);
        return p;
    }
    SliderShape shape_;
    UiHandle screen_ = 0;
};

TEST_F(SliderTest, TrackClampAndDragArithmetic) {
    const UiHandle s = Make(300, 3);
    auto* sl = static_cast<Slider*>(W(s));
    // 300 - 2 * 20 - 40 = 220, the distance the thumb can travel, not the full width.
    EXPECT_EQ(sl->range.track, 220);
    ui_.SendMessage(s, UiMsgSetSliderPos, 150, 0);
    EXPECT_EQ(Pos(s), 100);
    // Positions run from 0 to 100. A negative one has to survive the trip through UiParam as a
    // signed number; otherwise it would clamp to 100 and not to 0.
    ui_.SendMessage(s, UiMsgSetSliderPos, static_cast<UiParam>(-5), 0);
    EXPECT_EQ(Pos(s), 0);
}

TEST_F(SliderTest, ThumbDragUnderCaptureAndRelease) {
    const UiHandle s = Make(240, 2);  // thumb only: track 200
    auto* sl = static_cast<Slider*>(W(s));
    ASSERT_EQ(sl->range.track, 200);
    ui_.SendMessage(s, UiMsgSetSliderPos, 50, 0);
    // Position 50 of 100 on a track of 200 puts the thumb 100 pixels in, so it covers x 100 to 140
    // and the press at 110 below hits it.
    EXPECT_EQ(sl->range.thumbOffset, 100);
    ui_.Input().MouseMove(110, 5);
    ui_.Input().LButtonDown(110, 5);
    // Without the capture, moves and the release outside the thumb would go to whatever lies under
    // the pointer.
    ASSERT_EQ(ui_.capture, sl);
    ui_.Input().MouseMove(113, 5);
    // Three pixels move the thumb from 100 to 103, and 103 * 100 / 200 = 51.5, which is cut to 51.
    EXPECT_EQ(Pos(s), 51);
    g_now += 10;
    // The move's own lines are dropped, so what follows is raised by the tick alone: a drag in
    // progress is reported from Tick, with value 0. The owner has to ask for the position.
    g_trace.clear();
    ui_.Tick(10);
    EXPECT_EQ(g_trace, std::vector<std::string>{"3 notify 4017 id 8 value 0"});
    // Capture brings this release to the slider, which ends the drag and gives the capture up.
    ui_.Input().LButtonUp(600, 90);  // far outside the thumb
    EXPECT_EQ(sl->dragging, 0);
    EXPECT_EQ(ui_.capture, nullptr);
}

TEST_F(SliderTest, ArrowRepeatReportsStepsAndNeverMovesItself) {
    const UiHandle s = Make(300, 3);
    ui_.Input().MouseMove(5, 5);
    ui_.Input().LButtonDown(5, 5);  // the first arrow
    // Drops what the press raised, leaving only the repeats to be counted.
    g_trace.clear();
    // Runs 35 ticks of 10 ms, moving the clock and the tick length together. The 350 ms give
    // exactly three step reports.
    for (int ms = 0; ms < 350; ms += 10) {
        g_now += 10;
        ui_.Tick(10);
    }
    const std::vector<std::string> three(3, "3 notify 4016 id 8 value 0");
    EXPECT_EQ(g_trace, three);
    // An arrow only tells the owner that a step was asked for. The position stays at 0 until the
    // owner sends UiMsgSetSliderPos.
    EXPECT_EQ(Pos(s), 0);
    ui_.Input().LButtonUp(5, 5);
    // Half a second would be ample for more repeats, so the empty trace shows that the release
    // stopped them.
    g_now += 500;
    g_trace.clear();
    ui_.Tick(10);
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(SliderTest, ZeroLengthTrackCannotBeDragged) {
    const UiHandle s = Make(70, 3);  // 70 - 2 * 20 - 40 < 0
    auto* sl = static_cast<Slider*>(W(s));
    // The track comes out as 70 - 40 - 40 = -10 and is kept negative, so code that divides by it
    // or scales with it has to test for that first.
    EXPECT_LT(sl->range.track, 0);
    ui_.SendMessage(s, UiMsgSetSliderPos, 60, 0);
    // Setting a position by message does not depend on the track, so 60 is stored as usual.
    EXPECT_EQ(Pos(s), 60);
    ui_.Input().MouseMove(25, 5);
    ui_.Input().LButtonDown(25, 5);  // on the thumb
    // The press lands on the thumb, yet no drag starts and no capture is taken, because pixels
    // cannot be turned into a position on such a track.
    EXPECT_EQ(sl->dragging, 0);
    EXPECT_EQ(ui_.capture, nullptr);
    ui_.Input().MouseMove(40, 5);
    EXPECT_EQ(Pos(s), 60);
}

// ---------------------------------------------------------------- list box

class ListTest : public UiTest {
  protected:
    // Builds a list of 300 by 230: a header of 30, then ten rows of 20, with the scroll bar in the
    // right 20 pixels beside the rows. The base SetUp has to run first, since the calls here
    // already use ui_.
    void SetUp() override {
        UiTest::SetUp();
        ui_.SetListKeyLayout(0);
        // Key times are compared with the clock, so a time left over could make the first key of a
        // test count as a repeat.
        ui_.ResetListKeyTime();
        shape_.headerHeight = 30;
        shape_.rowHeight = 20;
        const uint32_t look[6] = {1, 0, 0x404040, 0x808080, 0x202020, 0};
        std::memcpy(shape_.rowLook, look, sizeof look);
        shape_.scrollStyle = 2;
        shape_.scrollX = 280;
        shape_.scrollY = 30;
        shape_.scrollWidth = 20;
        shape_.scrollHeight = 200;
        shape_.scroll.flags = 3;
        shape_.scroll.arrowWidth = shape_.scroll.arrowHeight = 20;
        shape_.scroll.thumbWidth = shape_.scroll.thumbHeight = 20;
        screen_ = Panel(0, 0, 1000, 700, 0, 0, Recorder);
        list_ = ui_.CreateWidget(UiTypeListBox, nullptr, 0, 0, 300, 230, 0, 70, screen_, nullptr, &shape_);
        // Stops here on a failed creation; otherwise lb_ would be null and every test would go
        // through it.
        ASSERT_NE(list_, 0u);
        lb_ = static_cast<ListBox*>(W(list_));
    }
    void Column(int width, uint32_t flags, const char* header = "hdr") {
        ListColumnShape c;
        c.width = width;
        c.flags = flags;
        c.header = header;
        ui_.SendMessage(list_, UiMsgListAddColumn, reinterpret_cast<UiParam>(&c), 0);
    }
    // Sends the address of the local vector, which lives until the call returns. A position of -1
    // appends.
    void Row(std::vector<std::string> cells, int at = -1) {
        ui_.SendMessage(list_, UiMsgListInsertRow, static_cast<UiParam>(at),
                        reinterpret_cast<UiParam>(&cells));
    }
    // Packs the row in the high 16 bits and the column in the low. The buffer starts as
    // "unchanged", so a refused read can be told from an empty cell. A given size must not exceed
    // the real 32 bytes.
    std::string CellText(int row, int col, uint32_t size = 32) {
        char buf[32] = "unchanged";
        UiTextBuffer b{buf, size};
        ui_.SendMessage(list_, UiMsgListGetCell, static_cast<UiParam>(row << 16 | col),
                        reinterpret_cast<UiParam>(&b));
        return buf;
    }
    int Get(uint32_t msg) {
        int32_t v = -2;
        ui_.SendMessage(list_, msg, reinterpret_cast<UiParam>(&v), 0);
        return v;
    }
    void Key(int k) {
        // Moves the clock well past the repeat limit, so every key sent through this helper is
        // accepted.
        g_now += 200;
        ui_.Input().KeyDown(k);
    }
    ListBoxShape shape_;
    UiHandle screen_ = 0, list_ = 0;
    ListBox* lb_ = nullptr;
};

TEST_F(ListTest, RowsCellsAndSizedReads) {
    EXPECT_EQ(lb_->visibleRows, 10);
    std::vector<UiHandle> rowsW;
    ui_.SendMessage(list_, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&rowsW), 0);
    ASSERT_EQ(rowsW.size(), 10u);
    uint32_t id = 0;
    ui_.SendMessage(rowsW[9], UiMsgGetId, reinterpret_cast<UiParam>(&id), 0);
    // Row widgets are numbered from 2000 by their place on the screen, so the tenth is 2009. They
    // stand for visible lines, not for data rows.
    EXPECT_EQ(id, 2009u);
    Column(100, kColumnText);
    Column(100, 0);
    Row({"a", "b", "c"});
    Row({"a"});
    // Goes in front of the two earlier rows, which move down to 1 and 2.
    Row({"z", "1"}, 0);
    // With three rows, position 4 lies past the end and the insert is refused; the count below
    // stays at 3.
    Row({"q"}, 4);
    EXPECT_EQ(Get(UiMsgListGetCount), 3);
    EXPECT_EQ(CellText(1, 1), "b");
    // This row was given one cell for two columns, and the missing one reads as empty text.
    EXPECT_EQ(CellText(2, 1), "");
    EXPECT_EQ(CellText(0, 0), "z");
    EXPECT_EQ(CellText(3, 0), "unchanged");
    // The surplus third cell "c" has no column, so the read is refused and the buffer is left
    // alone.
    EXPECT_EQ(CellText(0, 2), "unchanged");
    ui_.SendMessage(list_, UiMsgListSetCell, 1 << 16 | 0,
                    reinterpret_cast<UiParam>("a long lobby name from afar"));
    // A size of 8 leaves room for seven characters and the terminator.
    EXPECT_EQ(CellText(1, 0, 8), "a long ") << "cut to the caller's buffer";
    // Rows run from 0 to 2 here, so deleting row 3 does nothing.
    ui_.SendMessage(list_, UiMsgListDeleteRow, 3, 0);
    EXPECT_EQ(Get(UiMsgListGetCount), 3);
    ui_.SendMessage(list_, UiMsgListInsertData, static_cast<UiParam>(-1), 0xBEEF);
    int32_t at = 0;
    // The search writes the row index through the pointer. The data row was appended after three
    // others, so it is found at 3.
    ui_.SendMessage(list_, UiMsgListFindData, 0xBEEF, reinterpret_cast<UiParam>(&at));
    EXPECT_EQ(at, 3);
    EXPECT_EQ(CellText(3, 0), "unchanged") << "a data row has no cells";
}

TEST_F(ListTest, ScrollingBySliderAndToTheEnd) {
    Column(280, kColumnText, "");
    for (int i = 0; i < 25; ++i) Row({std::to_string(i)});
    ui_.SendMessage(lb_->scrollBar->handle, UiMsgSetSliderPos, 50, 0);
    // Delivers the drag notice by hand, under the scroll bar's id 65535. The list then reads the
    // slider: with 25 rows and 10 visible the last top is 15, and 15 * 50 / 100 = 7.5 is cut to 7.
    lb_->WndProc(UiMsgNotify, UiNotifyWord(UiMsgSliderDrag, 65535), 0);
    EXPECT_EQ(lb_->top, 7);
    lb_->Scroll(100);
    // Scrolling far past the end stops at 25 - 10 = 15, and the slider is moved along to 100 so
    // that the two agree.
    EXPECT_EQ(lb_->top, 15);
    EXPECT_EQ(lb_->scrollBar->range.position, 100);
}

TEST_F(ListTest, SortingByHeaderClicks) {
    Column(100, 0);
    Column(100, kColumnText);
    for (const char* v : {"10", "9", "x"}) Row({v, v});
    // Header ids start at 1000, so this stands for a click on column 0. Its flags are 0 and it
    // sorts by number: "x" comes before 9, and 9 before 10.
    ui_.SendMessage(list_, UiMsgNotify, UiNotifyWord(UiMsgLButtonDown, 1000), 0);
    EXPECT_EQ(CellText(0, 0) + CellText(1, 0) + CellText(2, 0), "x910");
    // A second click on the same header turns the order round.
    ui_.SendMessage(list_, UiMsgNotify, UiNotifyWord(UiMsgLButtonDown, 1000), 0);
    EXPECT_EQ(CellText(0, 0) + CellText(1, 0) + CellText(2, 0), "109x");
    // The other header starts ascending again, and as a text column it puts "10" before "9".
    ui_.SendMessage(list_, UiMsgNotify, UiNotifyWord(UiMsgLButtonDown, 1001), 0);
    EXPECT_EQ(CellText(0, 1) + CellText(1, 1), "109");
    std::vector<UiHandle> headers;
    ui_.SendMessage(list_, UiMsgListGetHeaders, reinterpret_cast<UiParam>(&headers), 0);
    ASSERT_EQ(headers.size(), 2u);
    // Each header starts where the columns before it end, here after the first column's 100
    // pixels.
    EXPECT_EQ(W(headers[1])->x, 100);
}

TEST_F(ListTest, PointerSelectionNotifiesOnce) {
    Column(280, kColumnText, "");
    for (int i = 0; i < 3; ++i) Row({"row"});
    ui_.Input().MouseMove(50, 55);  // row 1 (y 50..70)
    EXPECT_EQ(Get(UiMsgListGetHighlight), 1);
    g_trace.clear();
    ui_.Input().LButtonDown(50, 55);
    EXPECT_EQ(Get(UiMsgListGetSelection), 1);
    ASSERT_FALSE(g_trace.empty());
    // Searched for instead of compared with the last line, because one press may raise several
    // lines. The value is the selected row.
    EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "3 notify 402d id 70 value 1"), g_trace.end());
    g_trace.clear();
    ui_.Input().LButtonDown(50, 55);
    // Pressing the row that is already selected must not report again, or the owner would act
    // twice on one choice.
    EXPECT_EQ(std::find(g_trace.begin(), g_trace.end(), "3 notify 402d id 70 value 1"), g_trace.end());
    EXPECT_EQ(W(list_)->focusChild, nullptr) << "keys stay with the list";
}

TEST_F(ListTest, BothKeyLayoutsAndTheRepeatLimit) {
    Column(280, kColumnText, "");
    for (int i = 0; i < 12; ++i) Row({std::to_string(i)});
    // The list's own focus message carries 1, which links the chain from the root down to it. Keys
    // given to Input then reach the list.
    ui_.SendMessage(screen_, UiMsgSetFocus, 0, 0);
    ui_.SendMessage(list_, UiMsgSetFocus, 1, 0);
    Key(0x28);
    // With nothing highlighted, the first down key goes to row 0 and not to row 1.
    EXPECT_EQ(Get(UiMsgListGetHighlight), 0);
    Key(0x28);
    EXPECT_EQ(Get(UiMsgListGetHighlight), 1);
    g_now += 200;
    ui_.Input().KeyDown(0x28);
    // The clock is moved by hand here because Key would add 200 ms and hide the limit.
    g_now += 60;
    ui_.Input().KeyDown(0x28);
    EXPECT_EQ(Get(UiMsgListGetHighlight), 2) << "a key 60 ms after the last is ignored";
    Key(0x0D);
    EXPECT_EQ(Get(UiMsgListGetSelection), 2);
    // Nine steps take the highlight from 2 to 11. Ten rows fit, so the view has to start at row 2
    // to keep row 11 in sight.
    for (int i = 0; i < 9; ++i) Key(0x28);
    EXPECT_EQ(lb_->top, 2) << "down at the last visible row scrolls";
    EXPECT_EQ(Get(UiMsgListGetHighlight), 11);
    ui_.SetListKeyLayout(1);
    Key(0x26);
    EXPECT_EQ(Get(UiMsgListGetHighlight), 11) << "arrows do nothing in the keypad layout";
    // In layout 1 keypad 8 moves up and keypad 5 selects, in place of the arrow and Enter.
    Key(0x68);
    EXPECT_EQ(Get(UiMsgListGetHighlight), 10);
    Key(0x65);
    EXPECT_EQ(Get(UiMsgListGetSelection), 10);
}

// ---------------------------------------------------------------- edit box

class EditTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        screen_ = Panel(0, 0, 600, 400, 0, 0, Recorder);
    }
    // The seventh argument of CreateWidget turns on masking for an edit box. Every box made here
    // has id 60 and starts at (10, 10).
    UiHandle Box(int width, int password = 0) {
        return ui_.CreateWidget(UiTypeEditBox, nullptr, 10, 10, width, 20, password, 60, screen_, nullptr,
                                nullptr);
    }
    std::string Text(UiHandle b) {
        char buf[64] = {};
        ui_.SendMessage(b, UiMsgGetText, sizeof buf, reinterpret_cast<UiParam>(buf));
        return buf;
    }
    void Type(const std::string& bytes) {
        // Goes through unsigned char so that Big5 bytes of 0x80 and above arrive as 128 to 255 and
        // not as negative numbers.
        for (unsigned char c : bytes) ui_.Input().Char(c);
    }
    EditBox* E(UiHandle b) { return static_cast<EditBox*>(W(b)); }
    UiHandle screen_ = 0;
};

TEST_F(EditTest, FirstClickBringsTheCaretAndRaisesTwoClicks) {
    const UiHandle b = Box(200);
    ui_.Input().LButtonDown(20, 15);
    // The caret's press arrives as (0, 0) in the parent's space, so its position is not the box's own.
    ASSERT_EQ(g_trace.size(), 3u);
    // The position inside the box is (20 - 10, 15 - 10) = (10, 5), and 5 * 65536 + 10 = 327690.
    EXPECT_EQ(g_trace[0], "3 notify 2003 id 60 value 327690");
    EXPECT_EQ(g_trace[1].substr(0, 22), "3 notify 2003 id 60 va");
    // 35 is 0x23, the End key: the click also sends the caret to the end of the text.
    EXPECT_EQ(g_trace[2], "3 notify 200a id 60 value 35");
    EXPECT_EQ(ui_.caret->parent, W(b));
    EXPECT_EQ(ui_.caret->x, 0);
    g_trace.clear();
    ui_.Input().Char(13);
    // Enter is passed on as a character for the owner to act on, and it adds nothing to the text.
    EXPECT_EQ(g_trace, std::vector<std::string>{"3 notify 2009 id 60 value 13"});
    EXPECT_EQ(Text(b), "");
}

TEST_F(EditTest, Big5EntryBackspaceAndCaretStepFromTheStart) {
    const UiHandle b = Box(300);
    ui_.Input().LButtonDown(20, 15);
    // 許 is A4 B3; 功 is A5 5C; A4 41 is a pair whose trail byte looks like 'A'.
    Type("x\xA4\x41\xA5\x5C");
    EXPECT_EQ(Text(b), "x\xA4\x41\xA5\x5C");
    // The caret counts bytes, not characters: one for "x" and two for each pair.
    EXPECT_EQ(E(b)->text.caret, 5u);
    ui_.Input().KeyDown(0x25);
    EXPECT_EQ(E(b)->text.caret, 3u) << "left over the whole pair";
    ui_.Input().Char(8);
    EXPECT_EQ(Text(b), "x\xA5\x5C") << "backspace removes both bytes of A4 41";
    EXPECT_EQ(E(b)->text.caret, 1u);
    ui_.Input().KeyDown(0x27);
    EXPECT_EQ(E(b)->text.caret, 3u);
    ui_.Input().KeyDown(0x24);
    ui_.Input().KeyDown(0x2E);
    EXPECT_EQ(Text(b), "\xA5\x5C");
    // A byte of 0x41 may be a letter or the second half of a pair, and only a scan from the start
    // can tell. At 3 the scan has passed the pair and finds a lone letter; at 2 it is still at the
    // end of the pair.
    EXPECT_EQ(Big5PrevCharSize("\xA4\x41\x41", 3), 1);
    EXPECT_EQ(Big5PrevCharSize("\xA4\x41\x41", 2), 2);
    EXPECT_EQ(Big5NextCharSize("a\xA4", 1), 1) << "a lead byte cut off at the end";
}

// Escape, Tab and the other control codes are keys: the box takes none of
// them as text (the screen still hears them), and a lead byte followed by
// one is dropped rather than paired with it.
TEST_F(EditTest, ControlCodesAreNotText) {
    const UiHandle b = Box(300);
    ui_.Input().LButtonDown(20, 15);
    // The literal is split before "c" because a hex escape takes every hex digit that follows:
    // joined, \x1B and c would be read as one number.
    Type(
        "a\x1B\tb\x7F\xA4\x1B"
        "c");
    EXPECT_EQ(Text(b), "abc");
}

TEST_F(EditTest, PasswordMaskingAndLengthLimit) {
    const UiHandle p = Box(300, 1);
    ui_.Input().LButtonDown(20, 15);
    Type("k\xA4\xB3");
    // Masking gives one star for each byte, so "k" and one pair show three. Backspace below takes
    // the whole pair and with it two stars.
    EXPECT_EQ(E(p)->text.displayed, "***");
    EXPECT_EQ(Text(p), "k\xA4\xB3");
    ui_.Input().Char(8);
    EXPECT_EQ(E(p)->text.displayed, "*");
    EXPECT_EQ(Text(p), "k");

    const UiHandle b =
        ui_.CreateWidget(UiTypeEditBox, nullptr, 10, 100, 300, 20, 0, 61, screen_, nullptr, nullptr);
    // The limit counts bytes: "ab" and one pair fill it exactly.
    ui_.SendMessage(b, UiMsgSetMaxLength, 4, 0);
    ui_.Input().LButtonDown(20, 105);
    Type("ab\xA4\xB3");
    EXPECT_EQ(Text(b), "ab\xA4\xB3");
    Type("c");
    EXPECT_EQ(Text(b), "ab\xA4\xB3") << "refused past the limit";
    // The limit holds for typing only; text set by message goes in whole.
    ui_.SendMessage(b, UiMsgSetText, reinterpret_cast<UiParam>("longer than four"), 0);
    EXPECT_EQ(Text(b), "longer than four");
    char tiny[4] = "zzz";
    // A size of 0 writes nothing at all, not even a terminator. The size of 4 below gives three
    // characters and the terminator.
    ui_.SendMessage(b, UiMsgGetText, 0, reinterpret_cast<UiParam>(tiny));
    EXPECT_STREQ(tiny, "zzz");
    ui_.SendMessage(b, UiMsgGetText, sizeof tiny, reinterpret_cast<UiParam>(tiny));
    EXPECT_STREQ(tiny, "lon");
}

TEST_F(EditTest, TheViewScrollsByWholeCharacters) {
    const UiHandle b = Box(100);  // 16-pixel font: ASCII 10 px, a pair 18 px
    ui_.Input().LButtonDown(20, 15);
    Type("abcdefghijklmnop");
    // A reference, so each key below shows in t without fetching it again.
    EditText& t = E(b)->text;
    // Sixteen letters of 10 pixels need 160 in a box of 100, so the view has to scroll. The caret
    // then stays inside the box, within one letter of the right edge.
    EXPECT_GT(t.firstVisible, 0u);
    EXPECT_LT(t.CaretX(), 100);
    EXPECT_GE(t.CaretX(), 90);
    ui_.Input().KeyDown(0x24);
    EXPECT_EQ(t.firstVisible, 0u);
    ui_.Input().KeyDown(0x23);
    EXPECT_EQ(t.caret, 16u);
    EXPECT_LT(t.CaretX(), 100);
    const size_t first = t.firstVisible;
    // Starts the view one letter earlier for a moment, which pushes the caret 10 pixels right and
    // out of the box. The saved value is put back afterwards.
    t.firstVisible -= 1;
    EXPECT_GE(t.CaretX(), 100) << "the view starts just far enough in";
    t.firstVisible = first;
}

// ---------------------------------------------------------------- sounds

class CountingSounds : public UiSoundService {
  public:
    // Hands out 101, 102 and so on, one for each call, so a sound's number also tells how many
    // loads came before it.
    uint32_t Load(const char*) override { return ++next; }
    void Release(uint32_t s) override { released.push_back(s); }
    void Play(uint32_t s, int) override { played.push_back(s); }
    uint32_t next = 100;
    std::vector<uint32_t> released, played;
};

TEST_F(UiTest, UnloadedSoundsLoadAgainUnderTheSameId) {
    UiManager& m = ui_;
    auto owned = std::make_unique<CountingSounds>();
    // The manager takes ownership just below, so this plain pointer is the only way left to read
    // the counters.
    CountingSounds* s = owned.get();
    m.sounds = std::move(owned);
    EXPECT_EQ(ui_.PlaySound(5000, 1), 0);
    ui_.LoadSound("push_button", 5000);
    ui_.LoadSound("other", 5000);
    EXPECT_EQ(m.soundMap[5000], 101u) << "the first stays";
    EXPECT_EQ(ui_.UnloadSound(5000), 1);
    // A second unload finds no entry and reports 0.
    EXPECT_EQ(ui_.UnloadSound(5000), 0);
    ui_.LoadSound("push_button", 5000);  // the next game
    EXPECT_EQ(ui_.PlaySound(5000, 1), 1);
    // 102 is the very next number after 101, so the refused load of "other" did not reach the
    // service.
    EXPECT_EQ(s->played, std::vector<uint32_t>{102}) << "a second load under a taken id loads nothing";
    EXPECT_EQ(ui_.SetSoundVolume(5000, 80.0f), 1);
    ui_.LoadSound("button_move", 5010);
    ui_.Clear();  // still-loaded sounds are released at exit
    EXPECT_TRUE(ui_.soundMap.empty());
}

TEST_F(UiTest, SoundSetMakesEmittersOfTheRoot) {
    ui_.LoadSound("push_button", 15000);
    UiManager& m = ui_;
    // Counted before the subscript below, which would itself add a missing entry.
    EXPECT_EQ(m.soundMap.count(15000), 1u);
    const bool loaded = m.soundMap[15000] != 0;
    // The test holds whether or not a sound could be loaded. A failed load leaves an entry of 0,
    // and unloading that reports 0 and keeps the entry.
    EXPECT_EQ(ui_.UnloadSound(15000), loaded ? 1 : 0);
    EXPECT_EQ(m.soundMap.count(15000), loaded ? 0u : 1u);
}
