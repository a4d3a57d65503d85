// Engine handles: game code names engine objects by a 32-bit word, the kind
// in the top byte and a table field in the low 24 bits, and every engine call
// looks the word up in the table of the kind it expects.
//
// The 24-bit field holds the slot index (low 18 bits) and the slot's
// generation (upper 6 bits). A slot's generation moves on each time its object
// is unregistered, so a handle kept past its object's destruction looks up as
// null even after the slot (or, once the table was freed, its index) is given
// to a new object. A slot's first object gets generation 0, so a fresh table
// hands out plain kind << 24 | index values.
//
// All tables are program-wide and used from the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class HandleKind : uint32_t {
    EngineRoot = 0x01,
    RenderView = 0x02,
    SceneGraph = 0x03,
    Layer2D = 0x04,
    CharacterModel = 0x05,
    MotionData = 0x07,
    Reserved = 0x08,  // a table with lookup and removal only; nothing is ever made
    SceneNode = 0x09,
    Image2D = 0x0A,
    InputDevices = 0x0B,
    SoundEmitter = 0x0C,
    Movie = 0x0D,
};

constexpr int kHandleSlotBits = 18;
constexpr int kHandleGenerationBits = 6;
constexpr uint32_t kHandleSlotMask = (1u << kHandleSlotBits) - 1;
constexpr uint32_t kHandleGenerationMask = (1u << kHandleGenerationBits) - 1;
constexpr uint32_t kHandleFieldMask = 0x00FFFFFFu;
// Largest table a kind may have: every slot must fit the index bits.
constexpr uint32_t kHandleMaxSlots = 1u << kHandleSlotBits;

constexpr uint32_t MakeHandle(HandleKind kind, uint32_t slot, uint32_t generation) {
    return static_cast<uint32_t>(kind) << 24 | (generation & kHandleGenerationMask) << kHandleSlotBits |
           (slot & kHandleSlotMask);
}
constexpr uint32_t HandleKindOf(uint32_t handle) {
    return handle >> 24;
}
constexpr uint32_t HandleSlotOf(uint32_t handle) {
    return handle & kHandleSlotMask;
}
constexpr uint32_t HandleGenerationOf(uint32_t handle) {
    return (handle >> kHandleSlotBits) & kHandleGenerationMask;
}

// The raw handle word; 0 names nothing. Releasing the handle does not release
// the object.
class EngineHandle {
  public:
    EngineHandle() = default;
    void Set(uint32_t value) { value_ = value; }
    uint32_t Get() const { return value_; }

  private:
    uint32_t value_ = 0;
};

// One kind's table of object pointers (null = free slot).
//
// The array is allocated at the first registration, grows by a fixed step and
// always keeps one spare slot beyond the count; the count covers freed slots
// below the highest used one, and the first free slot is reused. When the last
// object leaves, the array is freed and the next registration starts over at
// the first capacity (slot generations are kept, so old handles stay stale).
// A growth step of 0 makes a fixed table that is never freed.
class HandleTableBase {
  public:
    HandleTableBase(uint32_t kind, uint32_t firstCapacity, uint32_t growth,
                    uint32_t maxSlots = kHandleMaxSlots, bool generations = true);
    HandleTableBase(const HandleTableBase&) = delete;
    HandleTableBase& operator=(const HandleTableBase&) = delete;

    // The object's handle, or 0 when the table is full or memory runs out.
    uint32_t Register(void* object);
    // Clears the object's slot; returns the slot index, or -1 when absent.
    int Unregister(const void* object);
    // The object, or null for 0, another kind, a slot beyond the count, a free
    // slot or a stale generation.
    void* Lookup(uint32_t handle) const;
    // Linear search for the object; its handle or 0.
    uint32_t FindHandle(const void* object) const;

    // Slot-level access, for tables named by plain indexes.
    int InsertSlot(void* object);  // slot index, or -1 when full / out of memory
    int RemoveSlot(const void* object);
    int FindSlot(const void* object) const;
    void* SlotObject(uint32_t slot) const;  // null beyond the count or without array
    uint32_t SlotGeneration(uint32_t slot) const;

    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    bool HasArray() const { return !slots_.empty(); }
    uint32_t Kind() const { return kind_; }

  private:
    bool Grow(uint32_t newCapacity);

    uint32_t kind_;
    uint32_t firstCapacity_;
    uint32_t growth_;
    uint32_t maxSlots_;
    bool tracksGenerations_;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t freeBelowCount_ = 0;  // null slots below count_; spares the scan when 0
    std::vector<void*> slots_;
    // Outlives the freeing of slots_: indexed by slot, never shrinks.
    std::vector<uint8_t> generations_;
};

template <class T>
class HandleTable : public HandleTableBase {
  public:
    using HandleTableBase::HandleTableBase;
    uint32_t Register(T* object) { return HandleTableBase::Register(object); }
    int Unregister(const T* object) { return HandleTableBase::Unregister(object); }
    T* Lookup(uint32_t handle) const { return static_cast<T*>(HandleTableBase::Lookup(handle)); }
    uint32_t FindHandle(const T* object) const { return HandleTableBase::FindHandle(object); }
};

class EngineRoot;
class RenderView;
class SceneGraph;
class Layer2D;
class CharacterModel;
class MotionData;
class SceneNode;
class Image2D;
class InputDevices;
class SoundEmitter;
class Movie;
class Material;

// The program-wide tables are never destroyed; they close when the process
// exits (normal return or exit() from anywhere): from then on lookups are
// null, registrations refused and removals find nothing, so static objects
// destroyed at exit leave engine objects alone.
bool EngineTablesOpen();

// The program-wide tables, for callers that need counts and capacities.
HandleTable<EngineRoot>& EngineRootTable();
HandleTable<RenderView>& RenderViewTable();
HandleTable<SceneGraph>& SceneGraphTable();
HandleTable<Layer2D>& Layer2DTable();
HandleTable<CharacterModel>& CharacterModelTable();
HandleTable<MotionData>& MotionDataTable();
HandleTable<SceneNode>& SceneNodeTable();
HandleTable<Image2D>& Image2DTable();
HandleTable<InputDevices>& InputDevicesTable();
HandleTable<SoundEmitter>& SoundEmitterTable();
HandleTable<Movie>& MovieTable();

// Engine roots live in a fixed table of 8 that keeps its count: at most 7
// roots can exist, an eighth registration is refused with 0.
uint32_t RegisterEngineRoot(EngineRoot* root);
int UnregisterEngineRoot(const EngineRoot* root);
EngineRoot* LookupEngineRoot(uint32_t handle);
uint32_t FindEngineRootHandle(const EngineRoot* root);

uint32_t RegisterRenderView(RenderView* view);
int UnregisterRenderView(const RenderView* view);
RenderView* LookupRenderView(uint32_t handle);
uint32_t FindRenderViewHandle(const RenderView* view);

uint32_t RegisterSceneGraph(SceneGraph* scene);
int UnregisterSceneGraph(const SceneGraph* scene);
SceneGraph* LookupSceneGraph(uint32_t handle);
uint32_t FindSceneGraphHandle(const SceneGraph* scene);

uint32_t RegisterLayer2D(Layer2D* layer);
int UnregisterLayer2D(const Layer2D* layer);
Layer2D* LookupLayer2D(uint32_t handle);
uint32_t FindLayer2DHandle(const Layer2D* layer);

uint32_t RegisterCharacterModel(CharacterModel* model);
int UnregisterCharacterModel(const CharacterModel* model);
CharacterModel* LookupCharacterModel(uint32_t handle);
uint32_t FindCharacterModelHandle(const CharacterModel* model);

uint32_t RegisterMotionData(MotionData* motion);
int UnregisterMotionData(const MotionData* motion);
MotionData* LookupMotionData(uint32_t handle);
uint32_t FindMotionDataHandle(const MotionData* motion);

// A node may keep the low 24 bits of the handle its registration returned and
// rebuild the handle from them instead of searching the table.
uint32_t RegisterSceneNode(SceneNode* node);
int UnregisterSceneNode(const SceneNode* node);
SceneNode* LookupSceneNode(uint32_t handle);
uint32_t FindSceneNodeHandle(const SceneNode* node);

uint32_t RegisterImage2D(Image2D* image);
int UnregisterImage2D(const Image2D* image);
Image2D* LookupImage2D(uint32_t handle);
uint32_t FindImage2DHandle(const Image2D* image);

uint32_t RegisterInputDevices(InputDevices* input);
int UnregisterInputDevices(const InputDevices* input);
InputDevices* LookupInputDevices(uint32_t handle);
uint32_t FindInputDevicesHandle(const InputDevices* input);

uint32_t RegisterSoundEmitter(SoundEmitter* emitter);
int UnregisterSoundEmitter(const SoundEmitter* emitter);
SoundEmitter* LookupSoundEmitter(uint32_t handle);
uint32_t FindSoundEmitterHandle(const SoundEmitter* emitter);

uint32_t RegisterMovie(Movie* movie);
int UnregisterMovie(const Movie* movie);
Movie* LookupMovie(uint32_t handle);
uint32_t FindMovieHandle(const Movie* movie);

// Kind 0x08 is never registered: lookups are null and removal finds nothing.
// Render views carry empty slots of this kind that the renderer skips.
void* LookupReservedObject(uint32_t handle);
int UnregisterReservedObject(const void* object);

// Materials are named by their plain slot index, -1 meaning none: no kind
// byte and no generation, since the index is also kept in the material record,
// in mesh faces and in batch keys. First capacity 1024, growth 256.
class MaterialTable {
  public:
    MaterialTable(uint32_t firstCapacity = 1024, uint32_t growth = 256);

    // The new index, or -1 when memory runs out.
    int Register(Material* material) { return slots_.InsertSlot(material); }
    // Clears the slot; returns the index, or -1 when absent.
    int Unregister(const Material* material) { return slots_.RemoveSlot(material); }
    // Null for a negative index, a missing table, an index beyond the count or a free slot.
    Material* Lookup(int index) const;
    int FindIndex(const Material* material) const { return slots_.FindSlot(material); }

    uint32_t Count() const { return slots_.Count(); }
    uint32_t Capacity() const { return slots_.Capacity(); }
    bool HasArray() const { return slots_.HasArray(); }

  private:
    HandleTableBase slots_;
};

MaterialTable& MaterialRegistry();
int RegisterMaterial(Material* material);
int UnregisterMaterial(const Material* material);
Material* LookupMaterial(int index);
int FindMaterialIndex(const Material* material);
