// The item grid model (placing, probing and the free-place search for every
// footprint), and the drag operations on a grid panel of cell labels on a
// null engine root: picking up, putting back, swapping and ending a drag.
#include "screens/ingame/item_grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "tests/screens/ingame/fake_ingame_context.h"
#include "tests/ui/ui_fixture.h"
#include "ui/label.h"

namespace {

// Sizes are in grid cells, not pixels.
struct Footprint {
    int width, height;
};
// Every footprint an item row can give that fits the grid.
std::vector<Footprint> AllFootprints() {
    // Heights run outside and widths inside, from 1 x 1 up to 6 wide by 8 high: 48 footprints on
    // the grid of 8 rows and 6 columns.
    std::vector<Footprint> out;
    for (int h = 1; h <= ItemGrid::kRows; ++h)
        for (int w = 1; w <= ItemGrid::kColumns; ++w) out.push_back({w, h});
    return out;
}

// Each footprint gets a fresh grid and goes through the whole cycle: search, place, find, probe, a
// second item, clear. Probe answers 0 for free cells, the icon number when exactly one icon is
// touched, and -1 when the rectangle has no single answer.
TEST(ItemGridModel, EveryFootprintPlacesFindsProbesAndClears) {
    for (const Footprint f : AllFootprints()) {
        SCOPED_TRACE(testing::Message() << f.width << "x" << f.height);
        ItemGrid grid;
        int row = -1, column = -1;
        ASSERT_TRUE(grid.FindFreePlace(f.width, f.height, &row, &column));
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, 0);
        ASSERT_EQ(grid.Place(1000, row, column, f.width, f.height), 1);

        int c = -1, r = -1, w = 0, h = 0;
        // FindIcon hands back column before row, while FindFreePlace, Place and Probe take row
        // before column. Swapped arguments would still compile, since all of them are ints.
        ASSERT_TRUE(grid.FindIcon(1000, &c, &r, &w, &h));
        EXPECT_EQ(c, 0);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(w, f.width);
        EXPECT_EQ(h, f.height);
        // The item's own rectangle, a one-cell probe on its last cell, and a
        // probe that covers it partly and free cells otherwise all name it.
        EXPECT_EQ(grid.Probe(0, 0, f.width, f.height), 1000);
        EXPECT_EQ(grid.Probe(f.height - 1, f.width - 1, 1, 1), 1000);
        // The probe starts on the item's last column and reaches one cell further right. At the
        // full width of 6 that cell would be column 6, outside the grid, and the answer would be
        // -1.
        if (f.width < ItemGrid::kColumns) {
            EXPECT_EQ(grid.Probe(0, f.width - 1, 2, 1), 1000);
        }

        // A second item of the same footprint goes right of it, else below it, else nowhere.
        int row2 = -1, column2 = -1;
        // The search goes along a row before it goes down. A 3 x 5 item leaves room at (0, 3); a 4
        // x 4 one does not fit beside itself and lands at (4, 0); a 4 x 5 one fits neither way.
        const bool room = grid.FindFreePlace(f.width, f.height, &row2, &column2);
        if (2 * f.width <= ItemGrid::kColumns) {
            ASSERT_TRUE(room);
            EXPECT_EQ(row2, 0);
            EXPECT_EQ(column2, f.width);
        } else if (2 * f.height <= ItemGrid::kRows) {
            ASSERT_TRUE(room);
            EXPECT_EQ(row2, f.height);
            EXPECT_EQ(column2, 0);
        } else {
            EXPECT_FALSE(room);
        }
        if (room) {
            // The probe below straddles the border between the two items. For 2 x 3 the second
            // lies at (0, 2), so a 2 x 1 probe at (0, 1) touches both; for 4 x 4 it lies at (4,
            // 0), and a 1 x 2 probe at (3, 0) does.
            ASSERT_EQ(grid.Place(1001, row2, column2, f.width, f.height), 1);
            // A rectangle over both items is no single target.
            EXPECT_EQ(grid.Probe(row2 == 0 ? 0 : f.height - 1, row2 == 0 ? f.width - 1 : 0, row2 == 0 ? 2 : 1,
                                 row2 == 0 ? 1 : 2),
                      -1);
        }

        // Clearing goes by icon number, so the second item has to survive it.
        grid.Clear(1000);
        EXPECT_FALSE(grid.FindIcon(1000, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(grid.Probe(0, 0, f.width, f.height), 0);
        if (room) {
            EXPECT_TRUE(grid.FindIcon(1001, nullptr, nullptr, nullptr, nullptr));
        }
    }
}

TEST(ItemGridModel, RectanglesLeavingTheGridAreRefusedAndWriteNothing) {
    ItemGrid grid;
    grid.Place(1000, 0, 0, 1, 1);
    // Columns 5 and 6, then rows 7 and 8, then row -1: each rectangle leaves the grid by a single
    // column or row.
    EXPECT_EQ(grid.Place(1001, 0, 5, 2, 1), 0);
    EXPECT_EQ(grid.Place(1001, 7, 0, 1, 2), 0);
    EXPECT_EQ(grid.Place(1001, -1, 0, 1, 1), 0);
    // Starts at 1 because cell 0 holds icon 1000. A refused Place must not have written the part
    // of its rectangle that did fit.
    for (int i = 1; i < ItemGrid::kCells; ++i) EXPECT_EQ(grid.OccupantAt(i), 0);
    EXPECT_EQ(grid.Probe(0, 5, 2, 1), -1);
    EXPECT_EQ(grid.Probe(7, 0, 1, 2), -1);
    // Icon 1000 lies under this probe, yet leaving the grid takes precedence and the answer is -1,
    // not 1000.
    EXPECT_EQ(grid.Probe(0, 0, 7, 1), -1);
    // Cells beyond the grid are left out of a collection.
    EXPECT_EQ(grid.CollectCells(6, 4, 3, 3).size(), 4u);
    // Rows 6 and 7 with columns 4 and 5 remain of the 3 x 3 rectangle, and the last cell collected
    // is 7 * 6 + 5 = 47.
    EXPECT_EQ(grid.CollectCells(6, 4, 3, 3).back().index, 47);
}

TEST(ItemGridModel, FreePlaceSearchSkipsPastTheBlockingCell) {
    ItemGrid grid;
    // Row 0 reads free, taken, free, free, taken, taken; every other row is full.
    for (int r = 1; r < ItemGrid::kRows; ++r) grid.Place(2000 + r, r, 0, 6, 1);
    grid.Place(1001, 0, 1, 1, 1);
    grid.Place(1002, 0, 4, 2, 1);
    int row = -1, column = -1;
    // Two cells from column 0 hit the taken column 1; the next start that can work is column 2,
    // where columns 2 and 3 are both free.
    ASSERT_TRUE(grid.FindFreePlace(2, 1, &row, &column));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 2);
    // The longest free run is two cells and the row below is full, so neither a two-high nor a
    // three-wide item fits. A height of 9 exceeds the grid itself and must be refused as well.
    EXPECT_EQ(grid.HasRoom(1, 2), 0);
    EXPECT_EQ(grid.HasRoom(3, 1), 0);
    EXPECT_EQ(grid.HasRoom(1, 9), 0);
}

TEST(ItemGridModel, AFullBagRefusesEvenWithScatteredFreeCells) {
    ItemGrid grid;
    // A separate number for each cell lets the chequer step below free cells one by one.
    for (int i = 0; i < ItemGrid::kCells; ++i) grid.Place(1000 + i, i / 6, i % 6, 1, 1);
    EXPECT_EQ(grid.HasRoom(1, 1), 0);
    // Single free cells on a chequer pattern take no 2 x 1 or 1 x 2 item.
    for (int i = 0; i < ItemGrid::kCells; ++i)
        if ((i / 6 + i % 6) % 2 == 0) grid.Clear(1000 + i);
    // Neighbours side by side or one above the other differ in the parity of row + column, so one
    // of the two is still taken although 24 cells are free.
    EXPECT_EQ(grid.HasRoom(1, 1), 1);
    EXPECT_EQ(grid.HasRoom(2, 1), 0);
    EXPECT_EQ(grid.HasRoom(1, 2), 0);
}

TEST(ItemGridModel, SizesAndSoundsByTheTables) {
    // The last argument selects the cell size: 38 pixels for 1, 30 for 2 and 24 for 3. Thus 120
    // pixels make 120 / 30 = 4 cells or 120 / 24 = 5.
    EXPECT_EQ(CellsFromPixels(120, 2), 4);
    EXPECT_EQ(CellsFromPixels(120, 3), 5);
    EXPECT_EQ(CellsFromPixels(76, 1), 2);
    EXPECT_EQ(InventoryCellOrigin(7, 5, 1).x, 47 + 5 * 38);
    EXPECT_EQ(InventoryCellOrigin(7, 5, 3).y, 5 + 7 * 24);
    EXPECT_EQ(ExchangeCellOrigin(1, 2, 2).x, 7 + 2 * 30);

    // The classes sit mostly on the edges where the sound changes, such as 9 and 10 or 26 and 27.
    // Classes outside the table, negative ones included, give 0.
    const struct {
        int soundClass, sound;
    } sounds[] = {{0, 5009},  {1, 5004},  {8, 5004},  {9, 5004},  {10, 5006}, {11, 5006},
                  {12, 5003}, {15, 5003}, {16, 5008}, {17, 5000}, {19, 5000}, {20, 5002},
                  {21, 5002}, {22, 5000}, {26, 5000}, {27, 0},    {-1, 0},    {64, 0}};
    for (const auto& s : sounds) EXPECT_EQ(ItemSoundFor(s.soundClass), s.sound) << s.soundClass;
}

TEST(ItemGridModel, EquipSlotForEachMaskOnThePageShown) {
    // Controls of one slot are numbered consecutively over the three pages: mask 4 is 20029 on
    // page 1 and 20029 + 3 - 1 = 20031 on page 3. Row and column are the same on each page.
    const struct {
        int mask, onPage1, row, column;
    } cases[] = {{1, 20011, 0, 1},  {2, 20032, 0, 2},  {4, 20029, 0, 0}, {8, 20008, 1, 1},
                 {16, 20017, 1, 0}, {32, 20014, 1, 2}, {64, 20023, 2, 1}};
    UiManager ui;
    ingame_test::FakeInGameContext cx_(ui);
    for (int page = 1; page <= 3; ++page) {
        cx_.Windows().equipmentSetShown = page;
        for (const auto& c : cases) {
            // -5 is no valid focus position, so a call that leaves the focus alone cannot pass by
            // keeping the previous case's values.
            cx_.Focus().row = cx_.Focus().column = -5;
            EXPECT_EQ(FocusEquipSlotForMask(cx_, c.mask), c.onPage1 + page - 1) << c.mask;
            EXPECT_EQ(cx_.Focus().row, c.row);
            EXPECT_EQ(cx_.Focus().column, c.column);
        }
    }
    // A mask that combines two bits names no single slot: it comes back unchanged and the focus
    // does not move.
    cx_.Focus().row = 2;
    EXPECT_EQ(FocusEquipSlotForMask(cx_, 3), 3);
    EXPECT_EQ(cx_.Focus().row, 2);
}

// ---------------------------------------------------------------- drags on a panel

class GridDragTest : public ui_test::UiTest {
  protected:
    ingame_test::FakeInGameContext cx_{ui_};
    void SetUp() override {
        UiTest::SetUp();
        ui_.CreateDragLayer("cursor", 16, 16, nullptr);
        panel_ =
            ui_.CreateWidget(UiTypeImage, nullptr, 10, 436, 286, 324, 0, 20000, 0, nullptr, &GameScreenStyle);
        LabelLook look;
        look.flags = 5;
        look.colours[1] = 0x7F7F7F;
        look.colours[2] = 0x7F7F00;
        look.colours[3] = 0x7FFFFF;
        // A label's control id is its cell index, row * 6 + column, which is how Frame() finds it.
        // Icons are children of the same panel but use numbers from 999 up, so the ids do not
        // collide.
        for (int i = 0; i < ItemGrid::kCells; ++i) {
            const UiPoint at = InventoryCellOrigin(i / 6, i % 6, 1);
            ui_.CreateWidget(UiTypeLabel, nullptr, at.x, at.y, 38, 38, 0, i, panel_, nullptr, &look);
        }
        grid_.Reset();
    }
    // The drop queue holds record addresses as plain integers. It is emptied together with the
    // records, before the base TearDown, so that a test that stopped in mid-drag leaves no stale
    // address behind.
    void TearDown() override {
        ClearDragRecords(cx_);
        UiManager& m = ui_;
        m.dragSource = 0;
        m.dropQueue.clear();
        UiTest::TearDown();
    }
    // Width and height are in cells. The widget is created at (0, 0) and PlaceNewIcon then moves
    // it to its cell and enters it in the grid.
    UiHandle NewIcon(int icon, int row, int column, int w, int h) {
        const UiHandle widget = ui_.CreateWidget(UiTypeImage, "ii010001", 0, 0, w * 38, h * 38, 0, icon,
                                                 panel_, nullptr, &GameScreenStyle);
        ui_.SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
        EXPECT_EQ(PlaceNewIcon(cx_, panel_, widget, row, column, w, h, grid_), 1);
        return widget;
    }
    int Frame(int cell) {
        // Stays -1 if no widget answers the message, so a missing cell is not mistaken for frame
        // 0.
        int32_t f = -1;
        ui_.SendMessage(ui_.FindChild(panel_, cell), UiMsgGetFrame, reinterpret_cast<UiParam>(&f), 0);
        return f;
    }
    // Null unless exactly one entry is queued, so a leftover from an earlier drag fails the
    // caller's check too.
    DragRecord* Queued() {
        const DropQueue& q = ui_.dropQueue;
        return q.size() == 1 ? reinterpret_cast<DragRecord*>(q.front()) : nullptr;
    }
    // Covers the manager's side of a drag only. Drag records belong to the context and are checked
    // with LiveDragRecords.
    bool DragEnded() {
        const UiManager& m = ui_;
        return m.dragSource == 0 && m.dropQueue.empty() && m.dragLayer->images.empty() &&
               m.dragLayer->pointer->Visible();
    }

    UiHandle panel_ = 0;
    ItemGrid grid_;
};

TEST_F(GridDragTest, PickingUpFromTheLowerRightCellHighlightsTheRectangleThereAndPuttingBackRestores) {
    const UiHandle icon = NewIcon(1005, 2, 1, 2, 2);
    NewIcon(1006, 2, 4, 1, 1);
    PickUpGridIcon(cx_, panel_, 3, 2, grid_);

    DragRecord* rec = Queued();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->widget, icon);
    // The origin is the icon's top left cell, (2, 1), and not the clicked cell (3, 2); putting it
    // back depends on that.
    EXPECT_EQ(rec->originColumn, 1);
    EXPECT_EQ(rec->originRow, 2);
    EXPECT_EQ(rec->width, 2);
    EXPECT_EQ(rec->height, 2);
    EXPECT_EQ(ui_.dragSource, panel_);
    // The icon is detached from the panel and hidden but not destroyed: its handle still resolves,
    // and an image on the drag layer is shown instead of the pointer.
    EXPECT_EQ(ui_.FindChild(panel_, 1005), 0u);
    EXPECT_FALSE(W(icon)->Visible());
    EXPECT_EQ(ui_.dragLayer->images.size(), 1u);
    EXPECT_FALSE(ui_.dragLayer->pointer->Visible());
    // Its cells are free and the rectangle at (3, 2) is lit: free cells frame 1.
    EXPECT_EQ(grid_.Probe(2, 1, 2, 2), 0);
    for (int cell : {3 * 6 + 2, 3 * 6 + 3, 4 * 6 + 2, 4 * 6 + 3}) EXPECT_EQ(Frame(cell), 1) << cell;
    // This cell was the icon's own corner. It stays unlit because the highlight has its top left
    // at the clicked cell, not at the origin.
    EXPECT_EQ(Frame(2 * 6 + 1), 0);

    // Lit over an occupied cell shows frame 2.
    ItemGrid::SetFootprintLook(ui_, panel_, 2, 3, 2, 1, UiMsgShowFrame1, grid_);
    // The 2 x 1 footprint covers cell 15, which is free, and cell 16, where icon 1006 lies. The
    // frame is decided per cell, though one message is passed for both.
    EXPECT_EQ(Frame(2 * 6 + 3), 1);
    EXPECT_EQ(Frame(2 * 6 + 4), 2);

    // Back to its origin: the grid, the widget and the drag state are as before.
    EXPECT_EQ(PlaceDraggedIcon(cx_, panel_, rec->widget, rec->originRow, rec->originColumn, 2, 2, grid_), 1);
    // Placing the icon does not delete the record; the caller does, and only after its fields have
    // been read for the call above.
    DeleteDragRecord(cx_, rec);
    EXPECT_EQ(grid_.Probe(2, 1, 2, 2), 1005);
    EXPECT_EQ(ui_.FindChild(panel_, 1005), icon);
    EXPECT_TRUE(W(icon)->Visible());
    UiPoint at{};
    ui_.SendMessage(icon, UiMsgGetPosition, reinterpret_cast<UiParam>(&at), 0);
    // Positions are relative to the panel: column 1 gives 47 + 38 = 85 and row 2 gives 10 + 76 =
    // 86.
    EXPECT_EQ(at.x, 47 + 38);
    EXPECT_EQ(at.y, 10 + 2 * 38);
    EXPECT_TRUE(DragEnded());
    EXPECT_EQ(LiveDragRecords(cx_), 0);
}

TEST_F(GridDragTest, SwapPutsTheDraggedIconDownAndCarriesTheOneUnderneath) {
    const UiHandle a = NewIcon(1001, 0, 0, 1, 2);
    const UiHandle b = NewIcon(1002, 4, 3, 2, 1);
    PickUpGridIcon(cx_, panel_, 0, 0, grid_);
    DragRecord* first = Queued();
    ASSERT_NE(first, nullptr);

    // Dropped at (4, 4) it covers one cell of b.
    ASSERT_EQ(grid_.Probe(4, 4, 1, 2), 1002);
    SwapGridIcon(cx_, panel_, first->widget, 1002, 4, 4, 1, 2, grid_);
    // The swap has already started a second drag for b. Queued() below finds it only if the first
    // record's entry is gone from the queue.
    DeleteDragRecord(cx_, first);

    DragRecord* second = Queued();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->widget, b);
    // The new origin is where b lay, (4, 3), not the cell (4, 4) on which the other icon was
    // dropped.
    EXPECT_EQ(second->originRow, 4);
    EXPECT_EQ(second->originColumn, 3);
    EXPECT_EQ(second->width, 2);
    EXPECT_EQ(second->height, 1);
    EXPECT_EQ(ui_.dragSource, panel_);
    EXPECT_EQ(ui_.dragLayer->images.size(), 1u);
    EXPECT_EQ(ui_.FindChild(panel_, 1001), a);
    EXPECT_EQ(ui_.FindChild(panel_, 1002), 0u);
    int c = 0, r = 0, w = 0, h = 0;
    ASSERT_TRUE(grid_.FindIcon(1001, &c, &r, &w, &h));
    // Row and column, then width and height, are packed into two digits: 44 is (4, 4), and 12 is
    // one wide and two high, the size it had before the swap.
    EXPECT_EQ(r * 10 + c, 44);
    EXPECT_EQ(w * 10 + h, 12);
    EXPECT_FALSE(grid_.FindIcon(1002, nullptr, nullptr, nullptr, nullptr));

    // The carried icon is thrown away: destroyed, drag over.
    EndDrag(ui_, second->widget);
    // Ending the drag destroys the widget, but the record still has to be deleted separately.
    DeleteDragRecord(cx_, second);
    EXPECT_EQ(W(b), nullptr);
    EXPECT_TRUE(DragEnded());
}

TEST_F(GridDragTest, MoneyGoesOnThePointerAsIcon999) {
    cx_.Windows().hudRoot =
        ui_.CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, 0, 0, nullptr, nullptr);
    PickUpMoney(cx_, panel_);
    EXPECT_EQ(cx_.Windows().heldIcon, 999);
    DragRecord* rec = Queued();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->width, 1);
    EXPECT_EQ(rec->height, 1);
    // The money widget is not left under the HUD root while it is carried.
    EXPECT_EQ(ui_.FindChild(cx_.Windows().hudRoot, 999), 0u);
    EXPECT_EQ(ui_.dragSource, panel_);
    EXPECT_EQ(FirstDragRecord(cx_, reinterpret_cast<UiParam>(&ui_.dropQueue)), rec);
    // A queue holding something that is no record of ours yields none.
    DropQueue foreign{reinterpret_cast<uintptr_t>(&foreign)};
    // The only entry is the address of the queue itself, which is not null, so a null check alone
    // would not reject it.
    EXPECT_EQ(FirstDragRecord(cx_, reinterpret_cast<UiParam>(&foreign)), nullptr);
    EndDrag(ui_, rec->widget);
    DeleteDragRecord(cx_, rec);
    EXPECT_TRUE(DragEnded());
}

}  // namespace
