// The renderer's own tables: device-side records named by a 32-bit renderer
// index, a tag in the top byte and the slot in the low 24 bits, 0 for none.
// A namespace apart from the engine handles.
#pragma once

#include <cstdint>
#include <vector>

enum RendererTag : uint32_t {
    kTagRenderDevice = 0x01,
    kTagDeviceView = 0x02,
    kTagBatchList = 0x04,
    kTagDeviceMaterial = 0x05,
    kTagDeviceTexture = 0x06,
};

// First-free reuse, growth by a fixed step keeping one spare slot beyond the
// count, freed when the last record leaves. A lookup checks the tag as well
// as the slot, so an index of one kind never yields a record of another.
class RendererTable {
  public:
    RendererTable(uint32_t tag, uint32_t firstCapacity, uint32_t growth)
        : tag_(tag), firstCapacity_(firstCapacity), growth_(growth) {}

    uint32_t Register(void* record);
    void Unregister(uint32_t index);
    void* Lookup(uint32_t index) const;
    // Slot-order walk (eviction goes through textures in slot order).
    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    void* Slot(uint32_t slot) const { return slot < count_ ? slots_[slot] : nullptr; }
    uint32_t IndexOf(uint32_t slot) const { return slot | tag_ << 24; }
    // Records ever registered: the last one's number, unique for the table's
    // life where its index is reused.
    uint32_t Registered() const { return registered_; }

  private:
    uint32_t tag_, firstCapacity_, growth_;
    uint32_t count_ = 0, capacity_ = 0;
    uint32_t registered_ = 0;
    std::vector<void*> slots_;
};

struct RenderDevice;
struct DeviceView;
struct DeviceMaterial;
struct DeviceTexture;

RendererTable& RenderDeviceTable();
RendererTable& DeviceViewTable();
RendererTable& DeviceMaterialTable();
RendererTable& DeviceTextureTable();

RenderDevice* LookupRenderDevice(uint32_t index);
DeviceView* LookupDeviceView(uint32_t index);
DeviceMaterial* LookupDeviceMaterial(uint32_t index);
DeviceTexture* LookupDeviceTexture(uint32_t index);
