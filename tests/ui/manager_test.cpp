// Handles, the widget tree, events and their notifications, input routing,
// focus, capture, drag and drop, the drag layer and the caret.
#include "tests/ui/ui_fixture.h"
#include "ui/buttons.h"
#include "ui/slider.h"

using namespace ui_test;

// The table hands out slots in rotation and not lowest first, so a handle just freed is not given
// straight to the next widget.
TEST_F(UiTest, HandlesRotateAndRunOut) {
    UiManager& m = ui_;
    const UiHandle a = Panel(0, 0, 10, 10);
    const UiHandle b = Panel(0, 0, 10, 10);
    EXPECT_EQ(b, a + 1);
    ui_.DestroyWidget(a);
    const UiHandle c = Panel(0, 0, 10, 10);
    EXPECT_EQ(c, b + 1) << "a freed slot is taken again only when the cursor comes round";
    while (m.objectCount < kUiTableSize) ASSERT_NE(Panel(0, 0, 1, 1), 0u);
    // A full table makes creation give 0, and the caret below draws on the same slots.
    EXPECT_EQ(Panel(0, 0, 1, 1), 0u);
    EXPECT_EQ(ui_.CreateCaret("editcursor", 2, 16), 0u);
    ui_.DestroyWidget(c);
    // The new widget gets the very number c had, so an old copy of a handle can come to name
    // another widget once the table has gone round.
    EXPECT_EQ(Panel(0, 0, 1, 1), c) << "the one free slot is found by wrapping round";
}

// Every call has to turn down a bad handle without touching its arguments: queries leave their
// output alone and the others report 0.
TEST_F(UiTest, StaleAndEmptyHandlesAreIgnoredByEveryCall) {
    const UiHandle live = Panel(0, 0, 50, 50);
    const UiHandle stale = Panel(0, 0, 50, 50);
    ui_.DestroyWidget(stale);
    uint32_t value = 77;
    UiPoint point{5, 6};
    for (UiHandle bad :
         {UiHandle{0}, stale, kUiHandleBase + 1024, UiHandle{0xFFFFFFFF}, UiHandle{0x0FFFFFFF}}) {
        SCOPED_TRACE(bad);
        ui_.DestroyWidget(bad);
        // An unknown widget makes SendMessage return 1 and leaves value at 77.
        EXPECT_EQ(ui_.SendMessage(bad, UiMsgGetId, reinterpret_cast<UiParam>(&value), 0), 1);
        EXPECT_EQ(value, 77u);
        EXPECT_EQ(ui_.FindChild(bad, 0), 0u);
        ui_.SetContext(bad, &value);
        EXPECT_EQ(ui_.ContextOf(bad), nullptr);
        // Each side of the link is tried in turn, with live as the good partner.
        EXPECT_EQ(ui_.AttachChild(bad, live), 0);
        EXPECT_EQ(ui_.AttachChild(live, bad), 0);
        EXPECT_EQ(ui_.RemoveChild(live, bad), 0);
        EXPECT_EQ(ui_.AddTextItem(bad, 1, 10, 10, 0, 0, 0), 0);
        ui_.SetItemText(bad, 1, "x", 0, 0);
        ui_.MoveItem(bad, 1, 0, 0);
        ui_.ClearItem(bad, 1);
        ui_.DetachCaret(bad);
        EXPECT_EQ(ui_.AttachCaret(bad, 0, 0), 0);
        ui_.DestroyDragLayer(bad);
        // Each pass takes a new slot and frees it again. As slots rotate, the slot of stale is not
        // handed out meanwhile and it stays a bad handle through the loop.
        const UiHandle made = ui_.CreateWidget(UiTypeImage, nullptr, 0, 0, 5, 5, 0, 0, bad, nullptr, nullptr);
        EXPECT_EQ(W(made)->parent, nullptr) << "a bad parent makes a root";
        ui_.DestroyWidget(made);
    }
    // Types outside the factory's range, above it and at 0, give no widget.
    EXPECT_EQ(ui_.CreateWidget(13, nullptr, 0, 0, 5, 5, 0, 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(ui_.CreateWidget(0, nullptr, 0, 0, 5, 5, 0, 0, 0, nullptr, nullptr), 0u);
    ui_.SendMessage(live, UiMsgGetPosition, reinterpret_cast<UiParam>(&point), 0);
    // The point started at (5, 6), so the 0 shows that live still answers after all the refused
    // calls.
    EXPECT_EQ(point.x, 0);
}

TEST_F(UiTest, DrawOrderKeysAndDeepNestingClamped) {
    const UiHandle root = Panel(0, 0, 100, 100);
    Panel(0, 0, 10, 10, root, 1);
    const UiHandle second = Panel(0, 0, 10, 10, root, 2);
    const UiHandle grand = Panel(0, 0, 5, 5, second, 3);
    const UiHandle g3 = Panel(0, 0, 5, 5, grand, 4);
    const UiHandle g4 = Panel(0, 0, 5, 5, g3, 5);
    // The key uses one byte per level, the root in the highest, so comparing two keys as numbers
    // sorts a parent's whole branch together.
    EXPECT_EQ(W(root)->GetDrawOrder(), 1u << 24);
    // A child's byte is its place among its siblings plus 2: this is the second child, at place 1,
    // so 3. An only child gets 2, as on the next two levels.
    EXPECT_EQ(W(second)->GetDrawOrder(), (1u << 24) + (3u << 16));
    EXPECT_EQ(W(grand)->GetDrawOrder(), (1u << 24) + (3u << 16) + (2u << 8));
    EXPECT_EQ(W(g3)->GetDrawOrder(), (1u << 24) + (3u << 16) + (2u << 8) + 2u);
    EXPECT_EQ(W(g4)->GetDrawOrder(), W(g3)->GetDrawOrder() + 1)
        << "a fifth level draws just above its parent";
    // Destroying the root takes all its descendants with it and frees their slots.
    ui_.DestroyWidget(root);
    EXPECT_EQ(W(g4), nullptr);
    EXPECT_EQ(ui_.objectCount, 3) << "only the drag layer, its pointer and the caret remain";
}

TEST_F(UiTest, AContextIsFoundFromTheNearestAncestorAndFollowsAMovedChild) {
    int screenA = 0, screenB = 0, own = 0;
    const UiHandle a = Panel(0, 0, 100, 100);
    const UiHandle b = Panel(0, 0, 100, 100);
    const UiHandle child = Panel(0, 0, 10, 10, a, 1);
    const UiHandle grand = Panel(0, 0, 5, 5, child, 2);
    // With no context anywhere up the chain the answer is null.
    EXPECT_EQ(ui_.ContextOf(grand), nullptr);
    ui_.SetContext(a, &screenA);
    ui_.SetContext(b, &screenB);
    EXPECT_EQ(ui_.ContextOf(grand), &screenA);
    ui_.SetContext(child, &own);
    EXPECT_EQ(ui_.ContextOf(grand), &own) << "the nearest context wins";
    // Null removes the child's own context, so the search goes on to the parents again.
    ui_.SetContext(child, nullptr);
    // Attaching moves the child over from its old parent with no RemoveChild before it.
    ASSERT_EQ(ui_.AttachChild(b, child), 1);
    // The context is looked up at each call and not stored in the child, so the move alone changes
    // the answer.
    EXPECT_EQ(ui_.ContextOf(grand), &screenB) << "a moved child works on its new tree's context";
}

TEST_F(UiTest, AttachRefusesCyclesAndUnlinkClearsHoverAndFocus) {
    const UiHandle root = Panel(0, 0, 100, 100);
    const UiHandle child = Panel(10, 10, 20, 20, root, 1);
    const UiHandle grand = Panel(0, 0, 5, 5, child, 2);
    // Putting a widget under its own descendant, or under itself, would make a loop that walks up
    // or down the tree could not leave.
    EXPECT_EQ(ui_.AttachChild(grand, root), 0);
    EXPECT_EQ(ui_.AttachChild(child, child), 0);
    ui_.Input().MouseMove(15, 15);
    ui_.Input().LButtonDown(15, 15);
    EXPECT_EQ(W(root)->hoverChild, W(child));
    EXPECT_EQ(W(root)->focusChild, W(child));
    // The parent holds plain pointers to its hovered and focused child. Both have to be cleared as
    // the child is unlinked, or they would outlive it.
    EXPECT_EQ(ui_.RemoveChild(root, child), 1);
    EXPECT_EQ(W(root)->hoverChild, nullptr);
    EXPECT_EQ(W(root)->focusChild, nullptr);
    EXPECT_EQ(ui_.RemoveChild(root, child), 0) << "no longer its child";
    ui_.DestroyWidget(child);
    // Neither this move nor the key has a check: they would go through the hover and focus
    // pointers if any still led to the destroyed child.
    ui_.Input().MouseMove(16, 16);
    ui_.Input().KeyDown('A');
}

TEST_F(UiTest, MovingAParentMovesImagesOfChildrenAndItems) {
    const UiHandle top =
        ui_.CreateWidget(UiTypeImage, "panel", 200, 300, 300, 200, 0, 0, 0, nullptr, nullptr);
    const UiHandle mid =
        ui_.CreateWidget(UiTypeImage, "panel", 100, 50, 100, 100, 0, 1, top, nullptr, nullptr);
    // The last two numbers place the item at (10, 4) inside its widget. Ids are unique within a
    // widget, so adding 7 again is refused.
    ASSERT_EQ(ui_.AddTextItem(mid, 7, 40, 20, 0, 10, 4), 1);
    EXPECT_EQ(ui_.AddTextItem(mid, 7, 40, 20, 0, 0, 0), 0);
    auto* item = W(mid)->FindItem(7);
    // Item images hold absolute positions: 200 + 100 + 10 = 310 across and 300 + 50 + 4 = 354
    // down.
    EXPECT_EQ(LookupImage2D(item->image)->x, 310);
    EXPECT_EQ(LookupImage2D(item->image)->y, 354);
    UiPoint p{0, 0};
    // Only the top widget gets the message, and it has to update the skins and items of everything
    // below it.
    ui_.SendMessage(top, UiMsgSetPosition, reinterpret_cast<UiParam>(&p), 0);
    EXPECT_EQ(Skin(mid)->x, 100);
    // The top now adds nothing, which leaves 50 + 4 = 54.
    EXPECT_EQ(LookupImage2D(item->image)->y, 54);
    EXPECT_EQ(W(mid)->x, 100) << "stored positions stay relative";
}

TEST_F(UiTest, BaseMessagesAnswerAndReRaise) {
    const UiHandle root = Panel(0, 0, 100, 100, 0, 0, Recorder);
    const UiHandle child = Panel(0, 0, 10, 10, root, 42);
    uint32_t id = 0, hover = 99, flag = 5;
    ui_.SendMessage(child, UiMsgGetId, reinterpret_cast<UiParam>(&id), 0);
    EXPECT_EQ(id, 42u);
    ASSERT_EQ(g_trace.size(), 1u);
    // A query is answered and also passed up to the parent's handler. Only the start is compared,
    // because the message carried the address of a local variable.
    EXPECT_EQ(g_trace[0].substr(0, 20), "3 notify 4004 id 42 ");
    ui_.SendMessage(child, UiMsgGetHoverChild, reinterpret_cast<UiParam>(&hover), 0);
    // With no hovered child the message writes nothing, so the caller's starting value stays.
    EXPECT_EQ(hover, 99u);
    ui_.SendMessage(child, UiMsgEnable, 0, 0);
    ui_.SendMessage(child, UiMsgGetFlag, 1, reinterpret_cast<UiParam>(&flag));
    EXPECT_EQ(flag, 0u);
    ui_.SendMessage(child, UiMsgSetOpacity, 50, 0);
    char name[4] = "xyz";
    const UiHandle named = ui_.CreateWidget(UiTypeImage, "longname", 0, 0, 1, 1, 0, 0, 0, nullptr, nullptr);
    ui_.SendMessage(named, UiMsgGetImageName, reinterpret_cast<UiParam>(name), sizeof name);
    // A size of 4 gives three characters and the terminator.
    EXPECT_STREQ(name, "lon") << "cut to the buffer, terminated";
}

static int g_calls = 0;
// Returns nonzero for the first two calls and 0 on the third, which is how a timer asks to be
// removed.
static int ThirdCallStops(UiManager&, UiHandle, int) {
    return ++g_calls < 3;
}

TEST_F(UiTest, TimerCallbackRemovedOnZero) {
    const UiHandle root = Panel(0, 0, 10, 10);
    // The counter is shared with other tests here and has to start at 0.
    g_calls = 0;
    ui_.SendMessage(root, UiMsgSetTimer, reinterpret_cast<UiParam>(&ThirdCallStops), 0);
    for (int i = 0; i < 5; ++i) ui_.Tick(16);
    // Five ticks but three calls: the timer was dropped as soon as its callback gave 0.
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(W(root)->timer, nullptr);
}

// A screen with a panel holding two buttons and an edit area, driven by a
// scripted input log; the handler's trace is checked line by line.
TEST_F(UiTest, ScriptedInputGivesTheGoldenTrace) {
    // Made before the screen, so it takes slot 3 and the screen slot 4, which is the number that
    // opens every line of the trace. With no handler it writes nothing itself.
    const UiHandle back = Panel(500, 500, 100, 100, 0, 0, nullptr);  // another root, under the screen
    const UiHandle screen = Panel(0, 0, 300, 200, 0, 0, Recorder);
    const UiHandle a =
        ui_.CreateWidget(UiTypePushButton, "btn", 10, 10, 50, 20, 0, 11, screen, nullptr, nullptr);
    const UiHandle b =
        ui_.CreateWidget(UiTypePushButton, "btn", 70, 10, 50, 20, 0, 12, screen, nullptr, nullptr);
    UiManager& m = ui_;
    // Shows up in the trace as "queue 1:abc", the number of queued records followed by this value
    // in hex.
    uintptr_t record = 0xABC;

    ui_.Input().MouseMove(20, 15);    // enter a
    ui_.Input().MouseMove(21, 15);    // nothing
    ui_.Input().MouseMove(80, 15);    // leave a, enter b
    ui_.Input().LButtonDown(80, 15);  // click b, b focused
    ui_.Input().LButtonUp(80, 15);
    // The key code is widened as a signed byte, so 0xC0 (192) arrives as 192 - 256 = -64.
    ui_.Input().KeyDown(0xC0);          // to b via the focus chain: -64
    // No pointer move comes before this press, so the press itself has to find the new target and
    // send the leave to b.
    ui_.Input().LButtonDown(200, 100);  // background: focus child cleared
    ui_.Input().Char('z');
    EXPECT_EQ(m.focusRoot, W(screen));
    ui_.Input().LButtonDown(550, 550);  // the other root takes the focus
    EXPECT_EQ(m.focusRoot, W(back));
    ui_.Input().MouseMove(20, 15);
    // Drag: source a, one record; entering b raises a drag enter; a drop on b.
    ui_.SetDragSource(a);
    ui_.QueueDrop(record);
    ui_.Input().MouseMove(80, 15);
    ui_.Input().LButtonDown(80, 15);
    ui_.Input().RButtonDown(80, 15);  // cancel: leave to the screen root, cancel to a
    // Neither this nor emptying the queue adds to the trace, whose last line is the cancel.
    ui_.SetDragSource(0);
    ui_.ClearDropQueue();

    // The order is part of what is checked. Positions are packed with y high and x low, so the
    // screen's click at (200, 100) reads 100 * 65536 + 200 = 6553800.
    const std::vector<std::string> golden = {
        "4 event 400b value 0",  // the screen is entered
        "4 notify 400b id 11 value 0",
        "4 notify 400c id 11 value 0",  // a to b: leave first, then enter
        "4 notify 400b id 12 value 0",
        "4 notify 2003 id 12 value 327690",  // the click on press at (10, 5) inside b
        "4 notify 2004 id 12 value 327690",
        "4 notify 200a id 12 value -64",  // 0xC0 down the focus chain
        "4 notify 400c id 12 value 0",    // the background press: b left
        "4 event 2003 value 6553800",     // the screen's own click at (200, 100)
        "4 event 2009 value 122",         // no focus child: the char reaches the screen
        "4 event 400c value 0",           // pressing the other root: the screen left
        "4 event 400b value 0",
        "4 notify 400b id 11 value 0",
        "4 notify 4006 id 11 queue 1:abc",  // during the drag: drag leave and enter
        "4 notify 4005 id 12 queue 1:abc",
        "4 notify 4007 id 12 queue 1:abc",  // the drop, no click
        "4 notify 4006 id 12 queue 1:abc",  // the right press: leave through the root under the pointer
        "4 event 4006 queue 1:abc",
        "4 notify 4008 id 11 queue 1:abc",  // and the cancel at the source
    };
    EXPECT_EQ(g_trace, golden);
    (void)b;
}

TEST_F(UiTest, CaptureGoesToTheSliderAndIsDroppedWhenItIsDestroyed) {
    const UiHandle screen = Panel(0, 0, 400, 300, 0, 0, Recorder);
    const UiHandle other =
        ui_.CreateWidget(UiTypePushButton, "btn", 0, 100, 50, 20, 0, 7, screen, nullptr, nullptr);
    SliderShape shape;
    // Thumb only: the slider starts at x 100 with its thumb 20 wide, so the press at 105 below
    // lands on it and takes the capture.
    shape.flags = 2;
    shape.thumbWidth = 20;
    shape.thumbHeight = 20;
    const UiHandle s =
        ui_.CreateWidget(UiTypeSlider, nullptr, 100, 0, 220, 20, 1, 9, screen, nullptr, &shape);
    ui_.Input().MouseMove(105, 5);
    ui_.Input().LButtonDown(105, 5);
    UiManager& m = ui_;
    ASSERT_EQ(m.capture, W(s));
    g_trace.clear();
    ui_.Input().MouseMove(10, 110);  // over the other button: no enter while captured
    ui_.Input().KeyDown('Q');        // keys still go to the focus root
    UiPoint p{};
    ui_.GetDragLayerPosition(&p);
    EXPECT_EQ(p.x, 10) << "the drag layer follows the pointer during a capture";
    // Scans every line for the enter code together with the other button's id; a captured pointer
    // must not enter what it passes over.
    for (const std::string& line : g_trace) EXPECT_EQ(line.find("400b id 7"), std::string::npos) << line;
    // The manager holds a plain pointer to the capturing widget and has to drop it here, or the
    // move and release below would go to a destroyed slider.
    ui_.DestroyWidget(s);
    EXPECT_EQ(m.capture, nullptr);
    ui_.Input().MouseMove(10, 110);
    ui_.Input().LButtonUp(10, 110);
    (void)other;
}

// A cleared manager stays in use (its resources are shut down after it, or
// set up again): no handle may still name what the clear took down.
TEST_F(UiTest, ClearingLeavesNoHandleToTheDragLayer) {
    ASSERT_NE(ui_.dragLayer, nullptr);
    // Kept beforehand, because the layer itself is gone once the manager is cleared.
    const UiHandle layer = ui_.dragLayer->handle;
    ASSERT_NE(ui_.Lookup(layer), nullptr);
    ui_.Clear();
    EXPECT_EQ(ui_.Lookup(layer), nullptr);
    // Destroying by the old handle must do nothing, since Clear has already taken the layer down.
    ui_.DestroyDragLayer(layer);
    // Zero, not three: the clear also takes the pointer image and the caret.
    EXPECT_EQ(ui_.objectCount, 0);
}

TEST_F(UiTest, DragLayerImagesFollowThePointer) {
    ui_.Input().MouseMove(300, 200);
    UiPoint p{};
    ui_.GetDragLayerPosition(&p);
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 200);
    // The last two numbers are an offset from the pointer: 300 - 10 = 290 and 200 - 15 = 185.
    // Unlike text items, two images may share an id.
    ASSERT_EQ(ui_.DragAddImage("item", 5, 20, 20, -10, -15, nullptr), 1);
    ASSERT_EQ(ui_.DragAddImage("item", 5, 20, 20, 0, 0, nullptr), 1);
    DragLayer* l = ui_.dragLayer;
    ASSERT_EQ(l->images.size(), 2u);
    EXPECT_EQ(l->images[0].image->x, 290);
    EXPECT_EQ(l->images[0].image->y, 185);
    ui_.Input().MouseMove(310, 200);
    EXPECT_EQ(l->images[0].image->x, 300);
    // Hides the pointer image only; whatever is being dragged stays in view.
    ui_.ShowDragLayer(0);
    EXPECT_FALSE(l->pointer->Visible());
    EXPECT_TRUE(l->images[0].image->Visible());
    // Takes out the first image with this id and leaves the other.
    ui_.DragRemoveImage(5);
    ASSERT_EQ(l->images.size(), 1u);
    EXPECT_EQ(l->images[0].dx, 0) << "the earlier of the two went";
    // The image left has id 5, yet 0 removes it: 0 does not act as an ordinary id.
    ui_.DragRemoveImage(0);
    EXPECT_TRUE(l->images.empty());
}

TEST_F(UiTest, CaretBlinksEveryTwentyTicksInsideARoot) {
    const UiHandle root = Panel(0, 0, 200, 100);
    const UiHandle box = Panel(10, 10, 100, 20, root, 1);
    UiManager& m = ui_;
    Widget* caret = m.caret;
    ASSERT_NE(caret, nullptr);
    // There is one caret for the whole manager, and it stays hidden until it is attached to a box.
    EXPECT_FALSE(caret->Visible());
    ASSERT_EQ(ui_.AttachCaret(box, 3, 0), 1);
    EXPECT_TRUE(caret->Visible());
    // Nineteen ticks leave it showing; the twentieth, below, hides it.
    for (int i = 0; i < 19; ++i) ui_.Tick(1);
    EXPECT_TRUE(caret->Visible());
    ui_.Tick(1);
    EXPECT_FALSE(caret->Visible());
    const UiHandle other = Panel(0, 50, 100, 20, root, 2);
    ui_.AttachCaret(other, 0, 0);
    EXPECT_FALSE(caret->Visible()) << "moving keeps the visibility";
    // The caret has already moved to the other box, so the old box may hide it but not unlink it.
    // This keeps a box that loses the focus late from taking the caret away from its new owner.
    ui_.DetachCaret(box);
    EXPECT_EQ(caret->parent, W(other)) << "only hidden";
    ui_.DetachCaret(other);
    EXPECT_EQ(caret->parent, nullptr);
    // A caret destroyed with its edit box leaves no dangling pointer behind.
    ui_.AttachCaret(box, 0, 0);
    ui_.DestroyWidget(root);
    EXPECT_EQ(m.caret, nullptr);
}

static int g_moved[2] = {-1, -1};
// A plain function with no context argument, so the position is left in a static for the test to
// read.
static void RecordMove(int x, int y) {
    g_moved[0] = x;
    g_moved[1] = y;
}

TEST_F(UiTest, FocusChainsHoverChildAndCursorMoves) {
    UiManager& m = ui_;
    const UiHandle root = Panel(0, 0, 300, 300, 0, 0, Recorder);
    const UiHandle mid = Panel(10, 10, 200, 200, root, 1);
    const UiHandle leaf =
        ui_.CreateWidget(UiTypePushButton, "btn", 10, 10, 40, 20, 0, 2, mid, nullptr, nullptr);
    // The 1 makes the focus climb: each parent up to the root takes the next widget down as its
    // focus child, and the root becomes the focus root. Killing it with 1 undoes the whole chain.
    ui_.SendMessage(leaf, UiMsgSetFocus, 1, 0);
    EXPECT_EQ(m.focusRoot, W(root));
    EXPECT_EQ(W(root)->focusChild, W(mid));
    EXPECT_EQ(W(mid)->focusChild, W(leaf));
    ui_.SendMessage(leaf, UiMsgKillFocus, 1, 0);
    EXPECT_EQ(m.focusRoot, nullptr);
    EXPECT_EQ(W(mid)->focusChild, nullptr);

    // A disabled button still becomes its panel's focus child, but raises no click.
    ui_.SendMessage(leaf, UiMsgEnable, 0, 0);
    g_trace.clear();
    // The button starts at (20, 20) on the screen, 10 for each level, so this press is at (5, 5)
    // inside it.
    ui_.Input().LButtonDown(25, 25);
    EXPECT_EQ(W(mid)->focusChild, W(leaf));
    EXPECT_TRUE(g_trace.empty());
    ui_.SendMessage(leaf, UiMsgEnable, 1, 0);

    // Sets the hovered child by id as if the pointer had moved there: 2 raises an enter, and 0
    // below raises a leave for the child that had it.
    ui_.SendMessage(mid, UiMsgHoverChild, 2, 0);
    uint32_t hovered = 0;
    ui_.SendMessage(mid, UiMsgGetHoverChild, reinterpret_cast<UiParam>(&hovered), 0);
    EXPECT_EQ(hovered, 2u);
    EXPECT_EQ(g_trace.back(), "3 notify 400b id 2 value 0");
    ui_.SendMessage(mid, UiMsgHoverChild, 0, 0);
    EXPECT_EQ(g_trace.back(), "3 notify 400c id 2 value 0");

    ui_.SetCursorMover(RecordMove);
    // Does two things: it calls the mover with the position, then delivers the message there as
    // input.
    ui_.MoveCursorTo(UiMsgLButtonDown, 25, 25);
    ui_.SetCursorMover(nullptr);
    EXPECT_EQ(g_moved[0], 25);
    // The middle panel has no handler, so the button's notice goes past it to the root's. The
    // value is 5 * 65536 + 5.
    EXPECT_EQ(g_trace.back(), "3 notify 2003 id 2 value 327685");

    // UiMsgDestroy empties the widget and frees its handle; the shell is kept until shutdown.
    ui_.SendMessage(mid, UiMsgDestroy, 0, 0);
    EXPECT_EQ(W(mid), nullptr);
    EXPECT_EQ(W(leaf), nullptr);
    EXPECT_TRUE(W(root)->children.empty());
}

static const UiManager* g_tickedBy = nullptr;
// Returns 1, so the timer stays in place. It also notes which manager made the call.
static int CountTicks(UiManager& ui, UiHandle, int) {
    g_tickedBy = &ui;
    ++g_calls;
    return 1;
}
static void* g_seenContext = nullptr;
// Looks its context up through the manager it was called with, so it works for any manager without
// a global.
static int FindOwnContext(UiManager& ui, UiHandle widget, uint32_t, UiParam, UiParam) {
    g_seenContext = ui.ContextOf(widget);
    return 0;
}
static uint32_t LateClock() {
    return 5000;
}

// Two screen sets side by side: the same handle names a widget in each
// manager, and input, focus, timers, the caret and the clock stay with the
// manager they were given to.
TEST_F(UiTest, TwoManagersKeepTheirOwnWidgetsFocusAndTimers) {
    UiManager one, two;
    const UiHandle a = one.CreateWidget(UiTypeImage, nullptr, 0, 0, 100, 100, 0, 1, 0, Recorder, nullptr);
    const UiHandle b =
        two.CreateWidget(UiTypeImage, nullptr, 0, 0, 100, 100, 0, 2, 0, FindOwnContext, nullptr);
    ASSERT_NE(a, 0u);
    // Two fresh managers number their widgets alike, so a handle means something only together
    // with its manager.
    ASSERT_EQ(a, b) << "each manager numbers its own handles";
    EXPECT_NE(one.LookupWidget(a), two.LookupWidget(b));

    const UiHandle child =
        one.CreateWidget(UiTypePushButton, "btn", 10, 10, 40, 20, 0, 7, a, nullptr, nullptr);
    EXPECT_EQ(one.FindChild(a, 7), child);
    // The handle is valid in both managers, but the child exists in the first one alone.
    EXPECT_EQ(two.FindChild(b, 7), 0u);
    EXPECT_EQ(one.LookupWidget(child)->ui, &one) << "a child belongs to its parent's manager";

    g_trace.clear();
    one.Input().LButtonDown(20, 20);
    EXPECT_EQ(one.focusRoot, one.LookupWidget(a));
    EXPECT_EQ(two.focusRoot, nullptr);
    EXPECT_FALSE(g_trace.empty()) << "the click reached the first set's handler";
    int screenTwo = 0;
    two.SetContext(b, &screenTwo);
    // Cleared so that the value checked below can only come from the press that follows.
    g_seenContext = nullptr;
    two.Input().LButtonDown(20, 20);
    EXPECT_EQ(two.focusRoot, two.LookupWidget(b));
    EXPECT_EQ(g_seenContext, &screenTwo) << "the handler finds its context through the manager it is handed";
    EXPECT_EQ(one.focusRoot, one.LookupWidget(a));

    g_calls = 0;
    one.SendMessage(a, UiMsgSetTimer, reinterpret_cast<UiParam>(&CountTicks), 0);
    // Ticking the other manager must not run this timer.
    two.Tick(1);
    EXPECT_EQ(g_calls, 0);
    one.Tick(1);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_tickedBy, &one);

    // Set to a different fixed time than the other clock, so a clock shared between managers would
    // fail one of the checks below.
    one.SetClock(LateClock);
    two.SetClock(TestClock);
    EXPECT_EQ(one.Now(), 5000u);
    EXPECT_EQ(two.Now(), g_now) << "the clock stays with the manager it was set on";

    // Both managers use this handle number, so destroying it in the wrong table would take down
    // the first set's screen.
    two.SendMessage(b, UiMsgDestroy, 0, 0);
    EXPECT_EQ(two.LookupWidget(b), nullptr);
    ASSERT_NE(one.LookupWidget(a), nullptr);
    EXPECT_EQ(one.FindChild(a, 7), child) << "destroying in one leaves the other whole";
}
