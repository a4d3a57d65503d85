// Device loss and restore: the drawable copies go, the device is reset, the
// states are applied again and every texture's drawable copy is made again
// from its system copy. Eviction frees idle drawable copies on demand.
#include <platform/sys.h>

#include "engine/render/device_resources.h"

void QVRestoreAll8(RenderDevice* d) {
    if (!d || !d->device) return;
    plat::DebugOutput("Enter QVRestoreAll8\n");
    RendererTable& textures = DeviceTextureTable();
    for (uint32_t s = 0; s < textures.Count(); ++s) {
        auto* t = static_cast<DeviceTexture*>(textures.Slot(s));
        if (t && t->device == d && t->image.videoCopy) {
            d->device->ReleaseTexture(t->image.videoCopy);
            t->image.videoCopy = 0;
        }
    }
    if (d->device->Reset(d->present) != gfx::Result::Ok) return;  // tried again at the next failing present
    ApplyRenderStatePresets(d);
    gfx::Matrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    d->device->SetTransform(gfx::TransformKind::View, identity);
    for (uint32_t s = 0; s < textures.Count(); ++s) {
        auto* t = static_cast<DeviceTexture*>(textures.Slot(s));
        if (t && t->device == d && t->image.systemCopy) UploadDeviceTexture(d, &t->image);
    }
    plat::DebugOutput("QVRestoreAll8 Okay!\n");
}

void FreeVideoMemory(RenderDevice* d, int64_t bytesNeeded) {
    if (!d || !d->device) return;
    int64_t freed = 0;
    RendererTable& textures = DeviceTextureTable();
    for (uint32_t s = 0; s < textures.Count() && freed < bytesNeeded; ++s) {
        auto* t = static_cast<DeviceTexture*>(textures.Slot(s));
        if (!t || t->device != d || !t->image.videoCopy || t->image.idleCount <= 0) continue;
        freed += static_cast<int64_t>(t->image.width) * t->image.height * d->colourDepth / 6;
        d->device->ReleaseTexture(t->image.videoCopy);
        t->image.videoCopy = 0;
        t->image.idleCount = 1024;
    }
}
