// The "savegame" schema: its attribute numbering and its bad lookups.
#include <gtest/gtest.h>

#include "middleware/lobby/lobby_msgs.h"
#include "test_support.h"

namespace {
// Slots are counted separately for each type, which is why a string entry and an integer entry can
// both have slot 3. Entry indexes run across both types, from 0 to 404.
TEST(SaveGameSchema, NumbersItsSlotsOnFirstUse) {
    const GDsSchemaEntry* flag0 = SaveGameSchemaT::FindEntry(GDS_ATTR_STRING, savegame::kFlag0);
    ASSERT_NE(flag0, nullptr);
    EXPECT_STREQ(flag0->name, "flag0");
    EXPECT_EQ(flag0->slot, 3);
    EXPECT_EQ(SaveGameSchemaT::FindEntry(GDS_ATTR_INT, savegame::kAttr0)->slot, 3);
    const GDsSchemaEntry* last = SaveGameSchemaT::FindEntry(GDS_ATTR_INT, 404);
    EXPECT_STREQ(last->name, "e211iy");
    EXPECT_EQ(last->slot, 391);
    EXPECT_STREQ(SaveGameSchemaT::Entries()[69].name, "i00t");
    // The index works out to 261 + 52 + 1 = 314.
    EXPECT_STREQ(SaveGameSchemaT::Entries()[261 + 4 * 13 + 1].name, "e101id");
    EXPECT_EQ(SaveGameSchemaT::EntryCount(), 405);
}

TEST(SaveGameSchema, BadLookupsLogAndAnswerZeroOrEmpty) {
    SaveGameTuple t;
    t.SetString(savegame::kName, "someone");
    mwtest::StartCapture();
    // 405 is one past the last entry. The next two lookups use valid indexes with the wrong type:
    // kName holds text and kHeadId does not. Even with "someone" stored, the integer lookup of
    // kName gives 0.
    EXPECT_EQ(t.GetInt(405), 0);
    EXPECT_EQ(t.GetInt(savegame::kName), 0);
    EXPECT_STREQ(t.GetString(savegame::kHeadId).CStr(), "");
    const std::string log = mwtest::Captured();
    EXPECT_NE(log.find("attribute index overflow"), std::string::npos);
    EXPECT_NE(log.find("type mismatch"), std::string::npos);
}

}  // namespace
