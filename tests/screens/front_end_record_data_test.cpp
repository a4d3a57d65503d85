/*
 * Checks that the front end's record data passes item icon and mission note requests on to the
 * tables it was built over, and that notes are filtered by the actor stats its callback returns.
 */
#include "screens/front_end_record_data.h"

#include <gtest/gtest.h>

#include "characters/actor_stats.h"
#include "screens/item_icons.h"
#include "screens/mission_notes.h"
#include "screens/mission_notes_writer.h"
#include "tests/screens/screens_fixture.h"

TEST(FrontEndRecordData, RecordsReachTheIconsAndTheNotes) {
    ItemIconTable icons;
    icons.SetDatabase(screens_fixture::Shared());
    MissionNoteSource gated;
    gated.note.conditions[0] = {0, 0, 2, 5};
    gated.title = "Gated";
    const std::string file = FormatMissionNotesFile({gated});
    MissionNotes notes;
    notes.Load(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "note01.txt");
    ActorStats stats;
    FrontEndRecordData data(
        &icons, &notes, [&] { return &stats; }, [](int32_t) { return 0; });

    int ix = -1, iy = -1;
    EXPECT_EQ(data.CreateItemIcon(24, 1, &ix, &iy), 1000);
    EXPECT_EQ(data.CreateItemIcon(99, 1, &ix, &iy), -1) << "unknown item";
    data.RemoveItemIcon(1000);
    EXPECT_EQ(icons.CountUsed(), 0);

    data.RefreshMissionNotes();
    EXPECT_EQ(notes.ShownCount(), 0);
    // Writes exactly what the note's condition {0, 0, 2, 5} asks for. The note appears only after
    // another refresh, which reads the changed stats.
    stats.SetTableEntry(0, 0, 2, 5);
    data.RefreshMissionNotes();
    EXPECT_EQ(notes.ShownCount(), 1);
}
