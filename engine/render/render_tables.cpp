/*
 * Maps 32-bit indices to record pointers that the tables store but never delete. Register puts a
 * pointer in a slot and returns the index that Lookup and Unregister later decode. The four
 * accessors each build their table on first call, and the typed lookups cast what those tables
 * return.
 */
#include "engine/render/render_tables.h"

uint32_t RendererTable::Register(void* record) {
    if (!record) return 0;
    if (capacity_ == 0) {
        slots_.assign(firstCapacity_, nullptr);
        capacity_ = firstCapacity_;
        count_ = 0;
    }
    uint32_t slot = count_;
    for (uint32_t i = 0; i < count_; ++i)
        if (!slots_[i]) {
            slot = i;
            break;
        }
    // No hole was found, so the record goes at the end. With capacity 16 and 15 slots counted, 15
    // + 1 >= 16 grows the table before slot 15 is filled.
    if (slot == count_) {
        if (count_ + 1 >= capacity_) {
            capacity_ += growth_;
            slots_.resize(capacity_, nullptr);
        }
        ++count_;
    }
    slots_[slot] = record;
    ++registered_;
    // The shift binds before the OR: slot 3 under tag 0x05 gives 0x05000003. A non-zero tag keeps
    // slot 0's index distinct from 0.
    return slot | tag_ << 24;
}

void RendererTable::Unregister(uint32_t index) {
    if (index == 0 || index >> 24 != tag_) return;
    const uint32_t slot = index & 0xFFFFFF;
    if (slot >= count_) return;
    slots_[slot] = nullptr;
    // A hole leaves count_ unchanged, so other indices stay valid. Only an entirely empty table is
    // freed; registered_ carries on.
    for (uint32_t i = 0; i < count_; ++i)
        if (slots_[i]) return;
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = capacity_ = 0;
}

void* RendererTable::Lookup(uint32_t index) const {
    if (index == 0 || index >> 24 != tag_) return nullptr;
    const uint32_t slot = index & 0xFFFFFF;
    // Slots from count_ up to capacity_ are null-filled, so they also yield null.
    return slot < capacity_ ? slots_[slot] : nullptr;
}

// Never destroyed: exit() may come while device records exist, and the
// records must stay reachable (and the tables usable) while static objects
// are destroyed.
RendererTable& RenderDeviceTable() {
    static RendererTable* const t = new RendererTable(kTagRenderDevice, 16, 16);
    return *t;
}
RendererTable& DeviceViewTable() {
    static RendererTable* const t = new RendererTable(kTagDeviceView, 24, 16);
    return *t;
}
RendererTable& DeviceMaterialTable() {
    static RendererTable* const t = new RendererTable(kTagDeviceMaterial, 64, 16);
    return *t;
}
RendererTable& DeviceTextureTable() {
    static RendererTable* const t = new RendererTable(kTagDeviceTexture, 256, 128);
    return *t;
}

// The cast is unchecked: records must be registered as exactly this pointer type.
RenderDevice* LookupRenderDevice(uint32_t index) {
    return static_cast<RenderDevice*>(RenderDeviceTable().Lookup(index));
}
DeviceView* LookupDeviceView(uint32_t index) {
    return static_cast<DeviceView*>(DeviceViewTable().Lookup(index));
}
DeviceMaterial* LookupDeviceMaterial(uint32_t index) {
    return static_cast<DeviceMaterial*>(DeviceMaterialTable().Lookup(index));
}
DeviceTexture* LookupDeviceTexture(uint32_t index) {
    return static_cast<DeviceTexture*>(DeviceTextureTable().Lookup(index));
}
