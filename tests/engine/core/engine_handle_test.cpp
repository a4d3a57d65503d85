/*
 * Checks the tables that turn engine objects into 32-bit handles and back. A handle packs a kind
 * byte, a generation and a slot; lookup compares these with the table, so a handle kept after its
 * object is unregistered finds nothing, even once the slot is taken again. Local tables are used
 * for growth, reuse and limits, then the shared table of each kind is tested through its free
 * functions. The shared tables outlive a test, so tests unregister what they register. Materials
 * use plain indexes instead, without that protection.
 */
#include "engine/core/engine_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Distinct addresses to stand for engine objects; never dereferenced.
template <class T>
T* Fake(std::vector<char>& storage, size_t i) {
    // The index is a byte offset, so different indexes give different addresses. The storage must
    // be larger than the highest index used and must not be resized while the pointers are
    // registered.
    return reinterpret_cast<T*>(storage.data() + i);
}

TEST(HandleTableTest, FreedSlotIsReusedAndItsOldHandleGoesStale) {
    // The arguments are the kind byte, the first capacity and the number of slots added on growth.
    HandleTable<int> table(0x07, 100, 50);
    int a = 0, b = 0, c = 0, d = 0;
    const uint32_t ha = table.Register(&a);
    const uint32_t hb = table.Register(&b);
    const uint32_t hc = table.Register(&c);
    // Fresh slots carry generation 0: plain kind << 24 | index, index 0 included.
    EXPECT_EQ(ha, 0x07000000u);
    EXPECT_EQ(hb, 0x07000001u);
    EXPECT_EQ(hc, 0x07000002u);
    EXPECT_EQ(table.Lookup(ha), &a);

    // Unregister returns the slot it freed. Count stays at 3 afterwards, because it counts the
    // slots opened so far and not the live objects.
    EXPECT_EQ(table.Unregister(&b), 1);
    EXPECT_EQ(table.Lookup(hb), nullptr);
    EXPECT_EQ(table.Count(), 3u);

    const uint32_t hd = table.Register(&d);
    // The freed slot 1 is used before a new one is opened, and its generation goes from 0 to 1.
    // That difference alone separates hd from the stale hb.
    EXPECT_EQ(HandleSlotOf(hd), 1u);
    EXPECT_EQ(HandleGenerationOf(hd), 1u);
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Lookup(hd), &d);
    EXPECT_EQ(table.Lookup(hb), nullptr) << "a stale handle must not reach the slot's new object";
    EXPECT_EQ(table.FindHandle(&d), hd);
    EXPECT_EQ(table.FindHandle(&b), 0u);
    // The object left the table earlier, so there is no slot to report and the result is -1.
    EXPECT_EQ(table.Unregister(&b), -1);
}

TEST(HandleTableTest, LookupRefusesZeroOtherKindsAndSlotsBeyondTheCount) {
    HandleTable<int> table(0x09, 8, 4);
    int a = 0;
    const uint32_t h = table.Register(&a);
    EXPECT_EQ(table.Lookup(0), nullptr);
    EXPECT_EQ(table.Lookup(MakeHandle(HandleKind::Image2D, HandleSlotOf(h), 0)), nullptr);
    EXPECT_EQ(table.Lookup(MakeHandle(HandleKind::SceneNode, 1, 0)), nullptr);  // beyond the count
    EXPECT_EQ(table.Lookup(MakeHandle(HandleKind::SceneNode, 5000, 0)), nullptr);
    // Adds one to the generation, which lies just above the slot bits; h itself has generation 0.
    EXPECT_EQ(table.Lookup(h | (1u << kHandleSlotBits)), nullptr);  // wrong generation
    // Zero doubles as the failure result, which is why Lookup must refuse it.
    EXPECT_EQ(table.Register(nullptr), 0u);
}

TEST(HandleTableTest, EmptiedTableIsFreedAndStartsOverWithoutReviving) {
    HandleTable<int> table(0x03, 4, 2);
    int objects[5] = {};
    std::vector<uint32_t> handles;
    for (int& o : objects) handles.push_back(table.Register(&o));
    // Growth comes before the last slot would be filled: the fourth object already takes the
    // capacity from 4 to 6, and the fifth still leaves one free.
    EXPECT_EQ(table.Capacity(), 6u);  // one spare slot always stays beyond the count
    // Unregistering the last live object frees the array and resets count and capacity to zero.
    for (int& o : objects) table.Unregister(&o);
    EXPECT_FALSE(table.HasArray());
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Capacity(), 0u);

    int fresh = 0;
    const uint32_t h = table.Register(&fresh);
    EXPECT_EQ(HandleSlotOf(h), 0u);
    EXPECT_EQ(table.Capacity(), 4u);
    EXPECT_EQ(table.Lookup(h), &fresh);
    // The new object sits in slot 0, as the first one did, so the old handle is refused only if
    // the slot's generation survives the freeing of the array.
    EXPECT_EQ(table.Lookup(handles[0]), nullptr);
}

TEST(HandleTableTest, GenerationCountsEveryReuseOfASlot) {
    HandleTable<int> table(0x02, 8, 4);
    int keep = 0, o = 0;
    // Holds slot 0 for the whole test, so the table never becomes empty and is not freed between
    // rounds.
    table.Register(&keep);
    uint32_t previous = table.Register(&o);
    for (uint32_t round = 1; round < 64; ++round) {
        table.Unregister(&o);
        const uint32_t h = table.Register(&o);
        EXPECT_EQ(HandleSlotOf(h), 1u);
        // One reuse per round, so the generation equals the round number, and the handle from the
        // round before is stale.
        EXPECT_EQ(HandleGenerationOf(h), round);
        EXPECT_EQ(table.Lookup(previous), nullptr);
        previous = h;
    }
}

TEST(HandleTableTest, FullTableRefusesAndStaysUsable) {
    // The fourth argument caps the capacity at 4. The second object grows the table from 2 to 4,
    // and the third leaves just the spare slot.
    HandleTable<int> table(0x05, 2, 2, 4);
    int objects[4] = {};
    EXPECT_NE(table.Register(&objects[0]), 0u);
    EXPECT_NE(table.Register(&objects[1]), 0u);
    EXPECT_NE(table.Register(&objects[2]), 0u);
    EXPECT_EQ(table.Capacity(), 4u);
    EXPECT_EQ(table.Register(&objects[3]), 0u);  // growing would pass the limit
    EXPECT_EQ(table.Count(), 3u);
    // A freed slot can be taken without growing, so a table at its limit accepts objects again
    // after one has left.
    table.Unregister(&objects[1]);
    const uint32_t h = table.Register(&objects[3]);
    EXPECT_EQ(HandleSlotOf(h), 1u);
    EXPECT_EQ(table.Lookup(h), &objects[3]);
}

TEST(EngineRegistryTest, HundredthMotionDataGrowsTheTableBeforeStoring) {
    std::vector<char> storage(200);
    // Starts from an empty shared table. 99 objects fill slots 0 to 98 and leave the spare, so the
    // capacity is still 100; the next one raises it to 150 before it is stored.
    for (size_t i = 0; i < 99; ++i) ASSERT_NE(RegisterMotionData(Fake<MotionData>(storage, i)), 0u);
    EXPECT_EQ(MotionDataTable().Capacity(), 100u);
    const uint32_t h = RegisterMotionData(Fake<MotionData>(storage, 99));
    EXPECT_EQ(MotionDataTable().Capacity(), 150u);
    EXPECT_EQ(HandleSlotOf(h), 99u);
    EXPECT_EQ(HandleKindOf(h), 0x07u);
    EXPECT_EQ(LookupMotionData(h), Fake<MotionData>(storage, 99));
    // Looked up through the handle found for the object, since its generation depends on what used
    // the shared table before.
    EXPECT_EQ(LookupMotionData(FindMotionDataHandle(Fake<MotionData>(storage, 0))),
              Fake<MotionData>(storage, 0));
    // Empties the shared table so that it is freed; a later check of its first capacity relies on
    // that.
    for (size_t i = 0; i < 100; ++i) UnregisterMotionData(Fake<MotionData>(storage, i));
    EXPECT_FALSE(MotionDataTable().HasArray());
}

// Registers one object through a kind's four functions and checks the handle
// names that kind only.
template <class T>
void CheckKind(HandleKind kind, uint32_t firstCapacity, uint32_t (*reg)(T*), int (*unreg)(const T*),
               T* (*lookup)(uint32_t), uint32_t (*find)(const T*), HandleTable<T>& table) {
    // The same checks run for many kinds, so a failure message has to name the one it came from.
    SCOPED_TRACE(static_cast<int>(kind));
    std::vector<char> storage(4);
    T* object = Fake<T>(storage, 0);
    const uint32_t h = reg(object);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(HandleKindOf(h), static_cast<uint32_t>(kind));
    // Holds only if the table was empty before this registration, because a freed table starts
    // again at its first capacity.
    EXPECT_EQ(table.Capacity(), firstCapacity);
    EXPECT_EQ(lookup(h), object);
    EXPECT_EQ(find(object), h);
    // The same slot under the next kind's byte names nothing.
    EXPECT_EQ(lookup((h & kHandleFieldMask) | (HandleKindOf(h) + 1) << 24), nullptr);
    EXPECT_GE(unreg(object), 0);
    EXPECT_EQ(lookup(h), nullptr);
    EXPECT_EQ(find(object), 0u);
}

TEST(EngineRegistryTest, EveryKindHasItsOwnTable) {
    CheckKind(HandleKind::RenderView, 8, RegisterRenderView, UnregisterRenderView, LookupRenderView,
              FindRenderViewHandle, RenderViewTable());
    CheckKind(HandleKind::SceneGraph, 4, RegisterSceneGraph, UnregisterSceneGraph, LookupSceneGraph,
              FindSceneGraphHandle, SceneGraphTable());
    CheckKind(HandleKind::Layer2D, 8, RegisterLayer2D, UnregisterLayer2D, LookupLayer2D, FindLayer2DHandle,
              Layer2DTable());
    CheckKind(HandleKind::CharacterModel, 256, RegisterCharacterModel, UnregisterCharacterModel,
              LookupCharacterModel, FindCharacterModelHandle, CharacterModelTable());
    CheckKind(HandleKind::MotionData, 100, RegisterMotionData, UnregisterMotionData, LookupMotionData,
              FindMotionDataHandle, MotionDataTable());
    CheckKind(HandleKind::SceneNode, 2048, RegisterSceneNode, UnregisterSceneNode, LookupSceneNode,
              FindSceneNodeHandle, SceneNodeTable());
    CheckKind(HandleKind::Image2D, 2048, RegisterImage2D, UnregisterImage2D, LookupImage2D, FindImage2DHandle,
              Image2DTable());
    CheckKind(HandleKind::InputDevices, 8, RegisterInputDevices, UnregisterInputDevices, LookupInputDevices,
              FindInputDevicesHandle, InputDevicesTable());
    CheckKind(HandleKind::SoundEmitter, 8, RegisterSoundEmitter, UnregisterSoundEmitter, LookupSoundEmitter,
              FindSoundEmitterHandle, SoundEmitterTable());
    CheckKind(HandleKind::Movie, 8, RegisterMovie, UnregisterMovie, LookupMovie, FindMovieHandle,
              MovieTable());

    // Reserved handles never lead to an object, and there is nothing to unregister.
    EXPECT_EQ(LookupReservedObject(MakeHandle(HandleKind::Reserved, 0, 0)), nullptr);
    EXPECT_EQ(UnregisterReservedObject(nullptr), -1);
}

TEST(EngineRegistryTest, SceneNodeHandleIsNotAnImageHandle) {
    std::vector<char> storage(4);
    // Both objects go into tables of their own and may get the same slot number; the kind byte is
    // what keeps the handles apart.
    const uint32_t node = RegisterSceneNode(Fake<SceneNode>(storage, 0));
    const uint32_t image = RegisterImage2D(Fake<Image2D>(storage, 1));
    EXPECT_EQ(LookupImage2D(node), nullptr);
    EXPECT_EQ(LookupSceneNode(image), nullptr);
    UnregisterSceneNode(Fake<SceneNode>(storage, 0));
    UnregisterImage2D(Fake<Image2D>(storage, 1));
}

TEST(EngineRegistryTest, AtMostSevenRootsAndTheTableKeepsItsCount) {
    std::vector<char> storage(16);
    std::vector<uint32_t> handles;
    for (size_t i = 0; i < 7; ++i) {
        handles.push_back(RegisterEngineRoot(Fake<EngineRoot>(storage, i)));
        ASSERT_NE(handles.back(), 0u);
        EXPECT_EQ(HandleSlotOf(handles.back()), i);
    }
    // The eighth root is refused with 0, as this table does not grow.
    EXPECT_EQ(RegisterEngineRoot(Fake<EngineRoot>(storage, 7)), 0u);

    EXPECT_EQ(UnregisterEngineRoot(Fake<EngineRoot>(storage, 3)), 3);
    EXPECT_EQ(EngineRootTable().Count(), 7u);
    EXPECT_EQ(LookupEngineRoot(handles[3]), nullptr);
    // The eighth address is accepted now that slot 3 is free, and it takes that slot while the old
    // handle stays stale.
    const uint32_t again = RegisterEngineRoot(Fake<EngineRoot>(storage, 7));
    EXPECT_EQ(HandleSlotOf(again), 3u);
    EXPECT_EQ(LookupEngineRoot(again), Fake<EngineRoot>(storage, 7));
    EXPECT_EQ(FindEngineRootHandle(Fake<EngineRoot>(storage, 7)), again);

    // Index 3 is no longer registered, so that call finds nothing; the loop just has to clear
    // every address used.
    for (size_t i = 0; i < 8; ++i) UnregisterEngineRoot(Fake<EngineRoot>(storage, i));
    // The fixed table is never freed; its slots are reused.
    EXPECT_TRUE(EngineRootTable().HasArray());
    EXPECT_EQ(EngineRootTable().Count(), 7u);
    const uint32_t next = RegisterEngineRoot(Fake<EngineRoot>(storage, 0));
    EXPECT_EQ(HandleSlotOf(next), 0u);
    // Same slot as the first root, but a later generation, since the slots live on in the fixed
    // table.
    EXPECT_EQ(LookupEngineRoot(handles[0]), nullptr);
    UnregisterEngineRoot(Fake<EngineRoot>(storage, 0));
}

TEST(MaterialTableTest, PlainIndexesReuseAndFreeTheTable) {
    MaterialTable table(4, 2);
    std::vector<char> storage(8);
    EXPECT_EQ(table.Register(Fake<Material>(storage, 0)), 0);
    EXPECT_EQ(table.Register(Fake<Material>(storage, 1)), 1);
    EXPECT_EQ(table.Register(Fake<Material>(storage, 2)), 2);
    EXPECT_EQ(table.Register(Fake<Material>(storage, 3)), 3);
    // The same spare-slot rule as for handles: the fourth material grows the table from 4 to 6.
    EXPECT_EQ(table.Capacity(), 6u);
    // Index 0 is a valid material, so -1 stands for none here. Index 4 lies within the capacity
    // but beyond the four slots in use.
    EXPECT_EQ(table.Lookup(-1), nullptr);
    EXPECT_EQ(table.Lookup(4), nullptr);
    EXPECT_EQ(table.Lookup(2), Fake<Material>(storage, 2));

    EXPECT_EQ(table.Unregister(Fake<Material>(storage, 1)), 1);
    EXPECT_EQ(table.FindIndex(Fake<Material>(storage, 1)), -1);
    EXPECT_EQ(table.Register(Fake<Material>(storage, 4)), 1);
    // Material 1 left earlier and 4 took its index, so these four are the ones still registered,
    // and removing them frees the array.
    for (size_t i : {0, 2, 3, 4}) table.Unregister(Fake<Material>(storage, i));
    EXPECT_FALSE(table.HasArray());
    EXPECT_EQ(table.Lookup(0), nullptr);
    // An index kept from before would now reach this new material, so holders must drop theirs
    // when a material is unregistered.
    EXPECT_EQ(table.Register(Fake<Material>(storage, 5)), 0);  // plain indexes carry no generation

    // The shared table may already hold materials, so the index is used as returned and not
    // compared with a fixed number.
    const int index = RegisterMaterial(Fake<Material>(storage, 6));
    EXPECT_GE(index, 0);
    EXPECT_EQ(LookupMaterial(index), Fake<Material>(storage, 6));
    EXPECT_EQ(FindMaterialIndex(Fake<Material>(storage, 6)), index);
    EXPECT_EQ(UnregisterMaterial(Fake<Material>(storage, 6)), index);
    EXPECT_EQ(LookupMaterial(index), nullptr);
    EXPECT_EQ(UnregisterMaterial(Fake<Material>(storage, 6)), -1);
}

}  // namespace
