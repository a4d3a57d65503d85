// The bag and the equipment window in chapter 1 of a world opened without an
// engine, driven by injected pointer input: items of every slot mask are
// equipped and taken off again (the stats follow), a full bag refuses, a
// drag goes back to its origin, swaps and refusals, and an item or money on
// the pointer survives saving and leaving the level.
#include "screens/ingame/inventory_screen.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <memory>
#include <string>

#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "characters/save_game.h"
#include "game/world/game_world.h"
#include "screens/front_end.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/shop_screen.h"
#include "screens/item_icons.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/ui_clicks.h"
#include "ui/drag_layer.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// The menu screens' words as the front end's menu context holds them;
// defaults while a level runs (the context is out) or without a front end.
[[maybe_unused]] FrontEndHandles& MenuWords(const FrontEnd* front) {
    static FrontEndHandles none;
    none = FrontEndHandles{};
    return FrontEndWordsOr(front != nullptr ? front->MenuContext() : nullptr, none);
}

using screens_fixture::Cells;

// One item per slot mask, each with a bonus on its own attribute word.
struct Equipable {
    int type, id, itemClass, mask, position, attribute, bonus;
};
constexpr Equipable kEquipables[] = {
    {12, 1, 2, 1, 2, 341, 3},   {1, 7, 8, 2, 1, 342, 4},   {1, 8, 5, 4, 0, 343, 5},
    {13, 1, 3, 8, 3, 344, 6},   {14, 1, 4, 16, 4, 345, 7}, {15, 1, 9, 32, 5, 346, 8},
    {16, 1, 10, 64, 6, 347, 9},
};

std::unique_ptr<GameDatabase> LoadItems() {
    std::string items = fixture::Header(5);
    for (const Equipable& e : kEquipables) {
        Cells c = screens_fixture::Item(e.type, e.id, "Gear", 50, 0, 1, e.mask == 4 || e.mask == 2 ? 3 : 2);
        c[7] = std::to_string(e.itemClass);
        screens_fixture::Effect(c, 0, e.attribute, 0, 200, e.bonus, e.bonus);
        items += fixture::Line(1, 117, c);
    }
    items += fixture::Line(1, 117, screens_fixture::Item(20, 2, "Potion", 10, 1111, 1, 1));
    items += fixture::Line(1, 117, screens_fixture::Item(20, 5, "Crate", 10, 0, 2, 2));
    // A second armour of the first's slot, with a smaller bonus.
    Cells plate = screens_fixture::Item(13, 2, "Plate", 50, 0, 2, 2);
    plate[7] = "3";
    screens_fixture::Effect(plate, 0, 344, 0, 200, 2, 2);
    items += fixture::Line(1, 117, plate);
    items += "Endoffile ";
    fixture::MapSource src = fixture::Source();
    src.files["Item_Attr.txt"] = items;
    src.files["String.txt"] = screens_fixture::Strings();
    auto db = std::make_unique<GameDatabase>();
    db->Load(src);
    return db;
}

class InventoryTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    // Pointer input as a player gives it, on that manager.
    void Click(UiHandle w) const { test_support::Click(Ui(), w); }
    void RightClick(UiHandle w) const { test_support::RightClick(Ui(), w); }
    void SetUp() override {
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        world_->Open(0);
        std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
        ASSERT_TRUE(HostChapterGame(world_->Front()->Context(), 1));
        ASSERT_EQ(world_->Front()->gameScreensCreated, 1);
        db_ = LoadItems();
        icons_ = world_->Front()->icons.get();
        icons_->SetDatabase(db_.get());
        // The player's record and the world's exchange record read the test's items.
        stats_.SetRules(db_.get());
        if (world_->LocalRecord()) world_->LocalRecord()->SetRules(db_.get());
        stats_.SetName("Hero");
        stats_.Set(stats_id::kLevel, 3);
        stats_.Set(327, 500);
        stats_.Set(stats_id::kKind, 1);
        world_->SetLocalStats(&stats_);
        world_->Session().SetLevelNumber(1);
        world_->Limits().Set(0, 1);
    }
    void TearDown() override {
        world_->SetLocalStats(nullptr);
        world_.reset();
        plat::SetClockSource(nullptr);
    }

    // An item given to the player: an icon in the bag and its inventory slot.
    int Give(int type, int id) {
        int row = 0, column = 0;
        const int icon = icons_->CreateItemIcon(type, id, false, &row, &column, false, true);
        if (icon > 0) icons_->AddIconToInventory(stats_, icon, row, column);
        return icon;
    }
    void Pad(int key) {
        Ui().Input().KeyDown(key);
        Ui().Input().KeyUp(key);
    }
    int Frame(UiHandle cell) const {
        int32_t f = -1;
        Ui().SendMessage(cell, UiMsgGetFrame, reinterpret_cast<UiParam>(&f), 0);
        return f;
    }
    UiHandle Cell(int row, int column) {
        return Ui().FindChild(Screens().Windows().bagGrid, row * 6 + column);
    }
    UiHandle Slot(int position) {
        const int id = EquipmentSlotControl(0, position);
        return Ui().FindChild(Screens().Windows().setPages[0], id);
    }
    int Held() { return Screens().Windows().heldIcon; }
    // The cell an icon lies on, as row * 10 + column; -1 when it is on no cell.
    int Place(int icon) {
        int c = 0, r = 0;
        return Screens().InventoryGrid().FindIcon(icon, &c, &r, nullptr, nullptr) ? r * 10 + c : -1;
    }
    // The inventory slot holding `icon`'s item at (row, column), -1 when none.
    int InventorySlotOf(int type, int id) const {
        for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
            const ItemSlot slot = stats_.Inventory(s);
            if (slot.type == type && slot.id == id) return s;
        }
        return -1;
    }
    void OpenInventory() {
        Click(Ui().FindChild(Screens().Windows().hudRoot, 10058));
        ASSERT_EQ(Screens().Windows().bagOpen, 1);
        ASSERT_EQ(Screens().Windows().equipWindowOpen, 1);
    }

    ScratchGameDir dir_{"vh_inventory"};
    ActorStats stats_;
    plat::ManualClock clock_;
    // The in-game windows of the world's front end.
    InGameScreenContext& Screens() const { return *world_->Front()->GameScreens(); }
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<GameDatabase> db_;
    ItemIconTable* icons_ = nullptr;
};

TEST_F(InventoryTest, EveryEquipableMaskLandsInItsSlotAndTakingItOffTakesTheBonusOff) {
    OpenInventory();
    for (const Equipable& e : kEquipables) {
        SCOPED_TRACE(testing::Message() << "mask " << e.mask);
        const int icon = Give(e.type, e.id);
        ASSERT_GE(icon, 1000);
        const int at = Place(icon);
        ASSERT_GE(at, 0);
        const int before = stats_.Word(e.attribute);

        Click(Cell(at / 10, at % 10));
        ASSERT_EQ(Held(), icon);
        EXPECT_EQ(InventorySlotOf(e.type, e.id), -1);
        EXPECT_EQ(Place(icon), -1);

        Click(Slot(e.position));
        EXPECT_EQ(Held(), 0);
        EXPECT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, e.position)), icon);
        EXPECT_EQ(stats_.Equipment(0, e.position).type, e.type);
        EXPECT_EQ(stats_.Equipment(0, e.position).id, e.id);
        EXPECT_EQ(stats_.Word(e.attribute), before + e.bonus);
        EXPECT_EQ(Ui().dragSource, 0u);

        // Off again: the bonus goes, the item rides the pointer back to the bag.
        Click(Slot(e.position));
        ASSERT_EQ(Held(), icon);
        EXPECT_EQ(stats_.Word(e.attribute), before);
        EXPECT_EQ(stats_.Equipment(0, e.position).id, 0);
        Click(Cell(at / 10, at % 10));
        EXPECT_EQ(Held(), 0);
        EXPECT_EQ(Place(icon), at);
        EXPECT_GE(InventorySlotOf(e.type, e.id), 0);
    }
    EXPECT_EQ(LiveDragRecords(Screens()), 0);
}

TEST_F(InventoryTest, ASlotRefusesAnItemOfAnotherMaskAndTheItemStaysOnThePointer) {
    OpenInventory();
    const int ring = Give(16, 1);  // mask 64
    const int at = Place(ring);
    Click(Cell(at / 10, at % 10));
    ASSERT_EQ(Held(), ring);
    for (int position : {0, 1, 2, 3}) {
        Click(Slot(position));
        EXPECT_EQ(Held(), ring) << position;
        EXPECT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, position)), 0);
    }
    EXPECT_EQ(stats_.Word(347), 0);
    Click(Slot(7));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(stats_.Word(347), 9);
}

TEST_F(InventoryTest, ADropOnAnOccupiedSlotEquipsTheNewItemAndCarriesTheOldOne) {
    OpenInventory();
    const int mail = Give(13, 1), plate = Give(13, 2);
    const int mailAt = Place(mail), plateAt = Place(plate);
    Click(Cell(mailAt / 10, mailAt % 10));
    Click(Slot(3));
    ASSERT_EQ(stats_.Word(344), 6);
    Click(Cell(plateAt / 10, plateAt % 10));
    ASSERT_EQ(Held(), plate);
    Click(Slot(3));
    EXPECT_EQ(Held(), mail);
    EXPECT_EQ(stats_.Word(344), 2);
    EXPECT_EQ(stats_.Equipment(0, 3).id, 2);
    EXPECT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, 3)), plate);
    EXPECT_EQ(Ui().dragSource, Slot(3));
    // Two cells high, it does not fit on the last row.
    Click(Cell(7, 0));
    EXPECT_EQ(Held(), mail);
    Click(Cell(6, 0));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(Place(mail), 60);
    EXPECT_EQ(LiveDragRecords(Screens()), 0);
}

TEST_F(InventoryTest, TabsSelectTheEquipmentSetTheyShow) {
    OpenInventory();
    const GameScreenHandles& h = Screens().Windows();
    Click(Ui().FindChild(h.equipWindow, 20006));
    EXPECT_EQ(stats_.Word(stats_id::kEquipSet), 1);
    EXPECT_EQ(h.equipmentSetShown, 2);
    auto shown = [this](UiHandle w) {
        Widget* x = Ui().LookupWidget(w);
        return x != nullptr && x->Visible();
    };
    EXPECT_TRUE(shown(h.setPages[1]));
    EXPECT_FALSE(shown(h.setPages[0]));
    EXPECT_TRUE(shown(Ui().FindChild(h.equipWindow, 20003)));
    EXPECT_FALSE(shown(Ui().FindChild(h.equipWindow, 20006)));
    EXPECT_TRUE(shown(Ui().FindChild(h.equipWindow, 20005)));
    EXPECT_TRUE(shown(Ui().FindChild(h.equipWindow, 20007)));
    // The close button goes back to the bag alone.
    Click(Ui().FindChild(h.equipWindow, 20035));
    EXPECT_EQ(h.equipWindowOpen, 0);
    EXPECT_EQ(h.bagOpen, 1);
    EXPECT_TRUE(shown(h.bagEquipButtons));
}

// A weapon whose model is held in the first hand (class 5) dropped on the
// second hand's slot ends in the first hand's slot, centred in it; a helmet
// is centred in its slot. The world runs at 800 x 600: the weapon slots are
// 59 x 118, the helmet's 89 x 59.
TEST_F(InventoryTest, AWeaponGoesToTheHandItsModelTakesAndIconsAreCentred) {
    OpenInventory();
    auto offset = [this](int slotControl, int icon) {
        const UiHandle w = Ui().FindChild(Ui().FindChild(Screens().Windows().setPages[0], slotControl), icon);
        UiPoint p{-1, -1};
        UiSize size{};
        Ui().SendMessage(w, UiMsgGetPosition, reinterpret_cast<UiParam>(&p), 0);
        Ui().SendMessage(w, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
        return std::make_pair(p, size);
    };
    const struct {
        int type, id, dropOn, endsIn, slotWidth, slotHeight;
    } cases[] = {{1, 8, 1, 0, 59, 118}, {12, 1, 2, 2, 89, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const int icon = Give(c.type, c.id);
        const int at = Place(icon);
        Click(Cell(at / 10, at % 10));
        ASSERT_EQ(Held(), icon);
        Click(Slot(c.dropOn));
        EXPECT_EQ(Held(), 0);
        EXPECT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, c.endsIn)), icon);
        EXPECT_EQ(stats_.Equipment(0, c.endsIn).id, c.id);
        if (c.dropOn != c.endsIn) {
            EXPECT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, c.dropOn)), 0);
            EXPECT_EQ(stats_.Equipment(0, c.dropOn).id, 0);
        }
        const auto [p, size] = offset(EquipmentSlotControl(0, c.endsIn), icon);
        UiSize slot{};
        Ui().SendMessage(Slot(c.endsIn), UiMsgGetSize, reinterpret_cast<UiParam>(&slot), 0);
        EXPECT_EQ(slot.width, c.slotWidth);
        EXPECT_EQ(slot.height, c.slotHeight);
        EXPECT_EQ(p.x, (c.slotWidth - size.width) / 2);
        EXPECT_EQ(p.y, (c.slotHeight - size.height) / 2);
    }
}

// While the exchange window is open an equipped item stays where it is.
TEST_F(InventoryTest, WithTheShopOpenTheSlotsGiveNothingUp) {
    OpenInventory();
    const int helmet = Give(12, 1);
    const int at = Place(helmet);
    Click(Cell(at / 10, at % 10));
    Click(Slot(2));
    ASSERT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, 2)), helmet);
    ShopScreen::SetShopOpen(Screens(), 1);
    Click(Slot(2));
    ShopScreen::SetShopOpen(Screens(), 0);
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(FindSlotIcon(Screens(), EquipmentSlotControl(0, 2)), helmet);
    EXPECT_EQ(stats_.Equipment(0, 2).id, 1);
}

// The pad on a set page, without a held item: rows are slots 0 2 1 / 4 3 5 /
// 6 7 8, and the steps follow the body rather than wrap.
TEST_F(InventoryTest, ThePadWalksTheSlotsOfASetPage) {
    OpenInventory();
    Pad(98);  // from the tab row down onto the slots
    ASSERT_EQ(Screens().Focus().rows.size(), 3u);
    ASSERT_EQ(Screens().Focus().rows[0][0], 20029);
    EXPECT_EQ(Screens().Focus().row, 0);
    EXPECT_EQ(Screens().Focus().column, 0);
    const struct {
        int row, column, key, endRow, endColumn;
    } cases[] = {
        {1, 1, 98, 2, 1},  {0, 2, 98, 1, 2},  {2, 0, 100, 1, 0}, {0, 0, 100, 0, 0}, {1, 1, 100, 1, 0},
        {2, 2, 102, 1, 2}, {1, 2, 102, 1, 2}, {0, 1, 102, 0, 2}, {2, 1, 104, 1, 1}, {1, 2, 104, 0, 2},
    };
    const UiHandle page = Screens().Windows().setPages[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " key " << c.key);
        FocusEquipSet(Screens(), 0, 1);
        Screens().Focus().row = c.row;
        Screens().Focus().column = c.column;
        Pad(c.key);
        EXPECT_EQ(Screens().Focus().rows[0][0], 20029) << "still on the set page";
        EXPECT_EQ(Screens().Focus().row, c.endRow);
        EXPECT_EQ(Screens().Focus().column, c.endColumn);
        if (c.row != c.endRow || c.column != c.endColumn) {
            UiPoint p{}, at{};
            UiSize size{};
            Ui().GetDragLayerPosition(&p);
            const UiHandle slot = Ui().FindChild(page, Screens().Focus().Current());
            Ui().SendMessage(slot, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&at), 0);
            Ui().SendMessage(slot, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
            EXPECT_EQ(p.x, at.x + size.width / 2);
            EXPECT_EQ(p.y, at.y + size.height / 2);
        }
    }
    // Down from the side of the middle row goes to the bag; up from the top row to the tabs.
    FocusEquipSet(Screens(), 0, 1);
    Screens().Focus().row = 1;
    Pad(98);
    EXPECT_EQ(Screens().Focus().rows.size(), 8u);
    EXPECT_EQ(Screens().Windows().equipWindowFocused, 1);
    FocusEquipSet(Screens(), 0, 1);
    Pad(104);
    EXPECT_EQ(Screens().Focus().rows, (std::vector<std::vector<int32_t>>{{20002, 20003, 20004, 20035}}));
}

TEST_F(InventoryTest, TheUseModeUsesAHighlightedItemAndAnyOtherClickLeavesIt) {
    OpenInventory();
    const int potion = Give(20, 2);  // (0, 0)
    const int crate = Give(20, 5);   // (0, 1)
    Click(Ui().FindChild(Screens().Windows().bagGrid, InventoryScreen::kUseButton));
    EXPECT_EQ(Frame(Cell(0, 0)), 2);
    EXPECT_EQ(Frame(Cell(0, 1)), 0);
    Click(Cell(0, 0));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(Place(potion), -1);
    EXPECT_EQ(InventorySlotOf(20, 2), -1);
    EXPECT_EQ(icons_->Find(potion), nullptr);

    Click(Cell(1, 2));
    EXPECT_EQ(Held(), crate);
    EXPECT_EQ(InventoryScreen::Words(Screens()).useMode, 0);
    Click(Cell(0, 1));
    EXPECT_EQ(Held(), 0);
}

TEST_F(InventoryTest, ThePadTakesAHeldItemToTheDropZoneWhereSelectDropsIt) {
    OpenInventory();
    const int potion = Give(20, 2);
    Click(Cell(0, 0));
    ASSERT_EQ(Held(), potion);
    FocusBagGrid(Screens(), 0, 4);
    Screens().Windows().equipWindowFocused = 1;
    Pad(102);
    EXPECT_EQ(Screens().Focus().column, 5);
    Pad(102);
    EXPECT_EQ(InventoryScreen::Words(Screens()).dropZoneShown, 1);
    // Escape brings the focus back to the bag and hides the zone; right again shows it.
    Pad(27);
    EXPECT_EQ(InventoryScreen::Words(Screens()).dropZoneShown, 0);
    EXPECT_EQ(Held(), potion);
    FocusBagGrid(Screens(), 0, 5);
    Pad(102);
    ASSERT_EQ(InventoryScreen::Words(Screens()).dropZoneShown, 1);
    Pad(101);
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(icons_->Find(potion), nullptr);
    EXPECT_EQ(InventorySlotOf(20, 2), -1);
    EXPECT_EQ(Ui().dragSource, 0u);
    EXPECT_EQ(LiveDragRecords(Screens()), 0);
}

TEST_F(InventoryTest, AFullBagRefusesAndADragGoesBackToItsOrigin) {
    OpenInventory();
    const int crate = Give(20, 5);  // 2 x 2 at (0, 0)
    ASSERT_EQ(Place(crate), 0);
    int given = 0;
    while (Give(20, 2) > 0) ++given;
    EXPECT_EQ(given, 48 - 4 - 1) << "the crate and the purse take five cells";
    EXPECT_EQ(Screens().InventoryGrid().HasRoom(1, 1), 0);

    // Picked up from its lower-right cell, then cancelled with the right button.
    Click(Cell(1, 1));
    ASSERT_EQ(Held(), crate);
    EXPECT_EQ(Screens().InventoryGrid().Probe(0, 0, 2, 2), 0);
    RightClick(Cell(3, 3));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(Place(crate), 0);
    EXPECT_GE(InventorySlotOf(20, 5), 0);
    EXPECT_EQ(Ui().dragSource, 0u);

    // Over two potions the drop is refused; back on its origin it lands.
    Click(Cell(0, 0));
    ASSERT_EQ(Held(), crate);
    Click(Cell(0, 2));
    EXPECT_EQ(Held(), crate);
    Click(Cell(0, 0));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(Place(crate), 0);
    EXPECT_EQ(LiveDragRecords(Screens()), 0);
}

TEST_F(InventoryTest, ADropCoveringOneItemSwapsTheTwo) {
    OpenInventory();
    const int crate = Give(20, 5);   // (0, 0)
    const int potion = Give(20, 2);  // (0, 2)
    ASSERT_EQ(Place(potion), 2);
    Click(Cell(0, 0));
    // The crate at (0, 1) covers the potion's cell and two free ones.
    Click(Cell(0, 1));
    EXPECT_EQ(Held(), potion);
    EXPECT_EQ(Place(crate), 1);
    EXPECT_EQ(InventorySlotOf(20, 2), -1);
    EXPECT_GE(InventorySlotOf(20, 5), 0);
    Click(Cell(5, 5));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(Place(potion), 55);
}

TEST_F(InventoryTest, AnItemOnThePointerIsSavedAndKeptWhenTheLevelIsLeft) {
    OpenInventory();
    const int potion = Give(20, 2);
    Click(Cell(0, 0));
    ASSERT_EQ(Held(), potion);
    ASSERT_EQ(InventorySlotOf(20, 2), -1);

    world_->SaveProgress(1);
    EXPECT_EQ(Held(), 0);
    EXPECT_GE(InventorySlotOf(20, 2), 0);
    EXPECT_EQ(Place(potion), 0);
    ActorStats saved;
    ASSERT_NE(ReadSaveFile(&saved, "Hero"), 0);
    bool found = false;
    for (int s = 0; s < ActorStats::kInventorySlots; ++s) found |= saved.Inventory(s).type == 20;
    EXPECT_TRUE(found);

    // Money taken out of the purse goes back when dropped anywhere on the bag.
    stats_.Set(327, 400);
    Screens().ItemDrag().heldMoney = 100;
    PickUpMoney(Screens(), Screens().Windows().bagGrid);
    ASSERT_EQ(Held(), 999);
    Click(Cell(0, 0));
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(stats_.Word(327), 500);
    EXPECT_EQ(Place(999), 75) << "only the purse lies on the bag, on its own cell";
    EXPECT_EQ(Place(potion), 0);

    // Money on the pointer when the level is left goes back too.
    stats_.Set(327, 400);
    Screens().ItemDrag().heldMoney = 100;
    PickUpMoney(Screens(), Screens().Windows().bagGrid);
    world_->LeaveLevel();
    EXPECT_EQ(stats_.Word(327), 500);
    EXPECT_EQ(world_->Front()->GameScreens(), nullptr) << "the windows go, and what they carried with them";
}

TEST_F(InventoryTest, LeavingWithAnItemOnThePointerPutsItBackIntoTheRecord) {
    OpenInventory();
    Give(20, 5);
    Click(Cell(0, 0));
    ASSERT_EQ(InventorySlotOf(20, 5), -1);
    world_->LeaveLevel();
    EXPECT_GE(InventorySlotOf(20, 5), 0);
}

}  // namespace
