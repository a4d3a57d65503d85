#include "engine/core/engine_handle.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

HandleTableBase::HandleTableBase(uint32_t kind, uint32_t firstCapacity, uint32_t growth, uint32_t maxSlots,
                                 bool generations)
    : kind_(kind),
      firstCapacity_(firstCapacity),
      growth_(growth),
      maxSlots_(maxSlots),
      tracksGenerations_(generations) {}

bool HandleTableBase::Grow(uint32_t newCapacity) {
    if (newCapacity > maxSlots_ || newCapacity <= capacity_) return false;
    // Memory running out refuses the registration rather than ending the program.
    try {
        if (tracksGenerations_ && generations_.size() < newCapacity) generations_.resize(newCapacity, 0);
        slots_.resize(newCapacity, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    capacity_ = newCapacity;
    return true;
}

int HandleTableBase::InsertSlot(void* object) {
    if (object == nullptr) return -1;
    if (capacity_ == 0) {
        count_ = 0;
        freeBelowCount_ = 0;
        if (!Grow(firstCapacity_)) return -1;
    }
    uint32_t slot = count_;
    if (freeBelowCount_ > 0) {
        for (uint32_t i = 0; i < count_; ++i) {
            if (slots_[i] == nullptr) {
                slot = i;
                break;
            }
        }
    }
    if (slot < count_) {
        --freeBelowCount_;
    } else {
        // Keep one spare slot beyond the count; a fixed table refuses instead.
        if (count_ + 1 >= capacity_ && (growth_ == 0 || !Grow(capacity_ + growth_))) return -1;
        ++count_;
    }
    slots_[slot] = object;
    return static_cast<int>(slot);
}

int HandleTableBase::FindSlot(const void* object) const {
    if (object == nullptr) return -1;
    for (uint32_t i = 0; i < count_ && i < slots_.size(); ++i) {
        if (slots_[i] == object) return static_cast<int>(i);
    }
    return -1;
}

int HandleTableBase::RemoveSlot(const void* object) {
    const int found = FindSlot(object);
    if (found < 0) return -1;
    const uint32_t slot = static_cast<uint32_t>(found);
    slots_[slot] = nullptr;
    ++freeBelowCount_;
    if (tracksGenerations_) generations_[slot] = (generations_[slot] + 1) & kHandleGenerationMask;
    // A growable table gives its memory back once the last object leaves.
    if (growth_ != 0 && freeBelowCount_ == count_) {
        std::vector<void*>().swap(slots_);
        count_ = 0;
        capacity_ = 0;
        freeBelowCount_ = 0;
    }
    return found;
}

void* HandleTableBase::SlotObject(uint32_t slot) const {
    if (slot >= count_ || slot >= slots_.size()) return nullptr;
    return slots_[slot];
}

uint32_t HandleTableBase::SlotGeneration(uint32_t slot) const {
    return slot < generations_.size() ? generations_[slot] : 0;
}

uint32_t HandleTableBase::Register(void* object) {
    const int slot = InsertSlot(object);
    if (slot < 0) return 0;
    const uint32_t s = static_cast<uint32_t>(slot);
    return MakeHandle(static_cast<HandleKind>(kind_), s, SlotGeneration(s));
}

int HandleTableBase::Unregister(const void* object) {
    return RemoveSlot(object);
}

void* HandleTableBase::Lookup(uint32_t handle) const {
    if (handle == 0 || HandleKindOf(handle) != kind_) return nullptr;
    const uint32_t slot = HandleSlotOf(handle);
    void* object = SlotObject(slot);
    if (object == nullptr || HandleGenerationOf(handle) != SlotGeneration(slot)) return nullptr;
    return object;
}

uint32_t HandleTableBase::FindHandle(const void* object) const {
    const int slot = FindSlot(object);
    if (slot < 0) return 0;
    const uint32_t s = static_cast<uint32_t>(slot);
    return MakeHandle(static_cast<HandleKind>(kind_), s, SlotGeneration(s));
}

MaterialTable::MaterialTable(uint32_t firstCapacity, uint32_t growth)
    : slots_(0, firstCapacity, growth, 1u << 24, false) {}

Material* MaterialTable::Lookup(int index) const {
    if (index < 0) return nullptr;
    return static_cast<Material*>(slots_.SlotObject(static_cast<uint32_t>(index)));
}

// ---------------------------------------------------------------- the program-wide tables

namespace {

// exit() may be called while engine objects still exist (the window system's
// fatal-error path does it from inside the message pump). Static destructors
// then run while the objects are alive, and some of them (made before the
// tables) reach engine objects through handles. So the tables are never
// destroyed, and they close when the process exits: from then on lookups find
// nothing and registrations are refused, so those late destructors do nothing
// instead of reaching half-torn-down engine state.
std::atomic<bool> g_tablesClosed{false};

void CloseTablesAtExit() {
    g_tablesClosed.store(true, std::memory_order_relaxed);
}

// Runs before the first table is made, so the closing comes before the
// destructors of every static object made before the tables.
void ArmTableClosing() {
    static const bool armed = std::atexit(CloseTablesAtExit) == 0;
    (void)armed;
}

bool TablesClosed() {
    return g_tablesClosed.load(std::memory_order_relaxed);
}

}  // namespace

bool EngineTablesOpen() {
    return !TablesClosed();
}

// Each table is built on first use, so registrations made while other
// program-wide objects are constructed find it ready.
#define VH_HANDLE_TABLE(Type, first, growth)                                                 \
    HandleTable<Type>& Type##Table() {                                                       \
        static HandleTable<Type>* const table =                                              \
            (ArmTableClosing(),                                                              \
             new HandleTable<Type>(static_cast<uint32_t>(HandleKind::Type), first, growth)); \
        return *table;                                                                       \
    }                                                                                        \
    uint32_t Register##Type(Type* object) {                                                  \
        return TablesClosed() ? 0 : Type##Table().Register(object);                          \
    }                                                                                        \
    int Unregister##Type(const Type* object) {                                               \
        return TablesClosed() ? -1 : Type##Table().Unregister(object);                       \
    }                                                                                        \
    Type* Lookup##Type(uint32_t handle) {                                                    \
        return TablesClosed() ? nullptr : Type##Table().Lookup(handle);                      \
    }                                                                                        \
    uint32_t Find##Type##Handle(const Type* object) {                                        \
        return TablesClosed() ? 0 : Type##Table().FindHandle(object);                        \
    }

VH_HANDLE_TABLE(EngineRoot, 8, 0)
VH_HANDLE_TABLE(RenderView, 8, 4)
VH_HANDLE_TABLE(SceneGraph, 4, 2)
VH_HANDLE_TABLE(Layer2D, 8, 4)
VH_HANDLE_TABLE(CharacterModel, 256, 128)
VH_HANDLE_TABLE(MotionData, 100, 50)
VH_HANDLE_TABLE(SceneNode, 2048, 1024)
VH_HANDLE_TABLE(Image2D, 2048, 1024)
VH_HANDLE_TABLE(InputDevices, 8, 4)
VH_HANDLE_TABLE(SoundEmitter, 8, 4)
VH_HANDLE_TABLE(Movie, 8, 4)

#undef VH_HANDLE_TABLE

void* LookupReservedObject(uint32_t) {
    return nullptr;
}
int UnregisterReservedObject(const void*) {
    return -1;
}

MaterialTable& MaterialRegistry() {
    static MaterialTable* const table = (ArmTableClosing(), new MaterialTable);
    return *table;
}
int RegisterMaterial(Material* material) {
    return TablesClosed() ? -1 : MaterialRegistry().Register(material);
}
int UnregisterMaterial(const Material* material) {
    return TablesClosed() ? -1 : MaterialRegistry().Unregister(material);
}
Material* LookupMaterial(int index) {
    return TablesClosed() ? nullptr : MaterialRegistry().Lookup(index);
}
int FindMaterialIndex(const Material* material) {
    return TablesClosed() ? -1 : MaterialRegistry().FindIndex(material);
}
