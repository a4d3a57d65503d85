/*
 * Exercises a doubly linked list whose entries point at objects, through pushes, pops, unlinking
 * and reordering. The fixture makes heap entries for slots of a small array, and a walk turns the
 * list back into slot numbers while it checks the links in both directions. Entries taken out by
 * popping or unlinking belong to the test, which deletes them. Cases that loop over one list empty
 * it at the end of each round.
 */
#include "engine/core/object_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ints = std::vector<int>;

class ObjectListTest : public ::testing::Test {
  protected:
    ObjectListEntry* Add(int i, bool front = false) {
        auto* entry = new ObjectListEntry(&objects[i]);
        front ? list.PushFront(entry) : list.PushBack(entry);
        return entry;
    }
    // The order read forwards, after checking the backward links agree.
    std::vector<int> Walk() {
        std::vector<int> forward;
        const ObjectListEntry* previous = nullptr;
        for (ObjectListEntry* e = list.first; e != nullptr; e = e->next) {
            EXPECT_EQ(e->previous, previous);
            // Subtracting the array start turns the object pointer back into its slot number:
            // &objects[2] gives 2.
            forward.push_back(static_cast<int>(static_cast<int*>(e->object) - objects));
            previous = e;
        }
        // For an empty list previous is still null, so last must be null too.
        EXPECT_EQ(list.last, previous);
        return forward;
    }

    int objects[8] = {};
    ObjectList list;
};

TEST_F(ObjectListTest, PushesPopsAndFinds) {
    EXPECT_EQ(list.IsEmpty(), 1);
    EXPECT_EQ(list.PopBack(), nullptr);
    Add(1);
    EXPECT_EQ(list.first, list.last);
    Add(2);
    Add(0, true);
    EXPECT_EQ(Walk(), (Ints{0, 1, 2}));
    EXPECT_EQ(list.IsEmpty(), 0);
    EXPECT_EQ(list.Find(&objects[1])->object, &objects[1]);
    EXPECT_EQ(list.Find(&objects[5]), nullptr);

    // Popping hands the entry over with its links cleared, and the caller must delete it.
    ObjectListEntry* popped = list.PopBack();
    EXPECT_EQ(popped->object, &objects[2]);
    EXPECT_EQ(popped->previous, nullptr);
    EXPECT_EQ(popped->next, nullptr);
    delete popped;
    EXPECT_EQ(Walk(), (Ints{0, 1}));
    list.Clear();
    EXPECT_EQ(list.IsEmpty(), 1);
    EXPECT_EQ(list.last, nullptr);
}

TEST_F(ObjectListTest, UnlinkFromEveryPosition) {
    struct Case {
        int count;
        int remove;
        Ints after;
    };
    const Case cases[] = {
        {1, 0, {}},
        {3, 0, {1, 2}},
        {3, 1, {0, 2}},
        {3, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, removing " << c.remove);
        std::vector<ObjectListEntry*> entries;
        for (int i = 0; i < c.count; ++i) entries.push_back(Add(i));
        ObjectListEntry* gone = entries[static_cast<size_t>(c.remove)];
        list.Unlink(gone);
        // Cleared links do not by themselves mark an entry as loose, since the sole entry of a
        // list has null links as well. The one-entry case covers that.
        EXPECT_EQ(gone->previous, nullptr);
        EXPECT_EQ(gone->next, nullptr);
        EXPECT_EQ(Walk(), c.after);
        // A second unlink of the loose entry leaves the list alone.
        list.Unlink(gone);
        EXPECT_EQ(Walk(), c.after);
        delete gone;
        list.ClearAndFree();
    }
}

TEST_F(ObjectListTest, SwapWithNextMovesOnePlaceTowardTheEnd) {
    struct Case {
        int count;
        int move;
        Ints after;
    };
    const Case cases[] = {
        {2, 0, {1, 0}},       {2, 1, {0, 1}},  // the last entry stays
        {4, 0, {1, 0, 2, 3}}, {4, 1, {0, 2, 1, 3}}, {4, 2, {0, 1, 3, 2}}, {1, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, moving " << c.move);
        std::vector<ObjectListEntry*> entries;
        for (int i = 0; i < c.count; ++i) entries.push_back(Add(i));
        // Moving entry 0 or entry 2 of four also has to update first or last; the walk catches an
        // end pointer left behind.
        list.SwapWithNext(entries[static_cast<size_t>(c.move)]);
        EXPECT_EQ(Walk(), c.after);
        list.Clear();
    }
}

TEST_F(ObjectListTest, StrayEntryDoesNotDisturbAnotherList) {
    Add(0);
    Add(1);
    ObjectList other;
    auto* stray = new ObjectListEntry(&objects[5]);
    other.PushBack(stray);
    // The stray is alone in its own list, so its links are null and only the ends of a list tell
    // where it belongs. Treating it as a member here would wipe this list's ends.
    list.Unlink(stray);
    list.SwapWithNext(stray);
    EXPECT_EQ(Walk(), (Ints{0, 1}));
    // Unlinking through the wrong list must also leave the entry in the list that really holds it.
    EXPECT_EQ(other.first, stray);
}

}  // namespace
