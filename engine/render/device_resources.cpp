/*
 * Builds and frees the materials, textures and vertex shaders of a render device; materials and
 * textures are handed out as table indexes. Picture data is converted once, into the system copy,
 * and binding the texture to a stage later makes the drawable copy from it, evicting idle copies
 * if room is short. Idle counts steer that eviction: a bind sets the count to 0, ageing raises it,
 * and textures at 0 are passed over. Texel packing reads a layout held in the device, so code that
 * switches the layout must put the opaque one back before it returns.
 */
#include "engine/render/device_resources.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstring>

namespace {

// Writes the low 2 bytes of the texel for a 2-byte format and 4 bytes otherwise; memcpy puts no
// alignment demand on the row address.
void Store(uint8_t* at, int bytes, uint32_t texel) {
    if (bytes == 2) {
        const uint16_t v = static_cast<uint16_t>(texel);
        std::memcpy(at, &v, 2);
    } else {
        std::memcpy(at, &texel, 4);
    }
}

}  // namespace

// Keeps each colour twice, packed for integer use and as floats with alpha 1 in the material
// description. Returns 0 for an unknown device, a null block or a failed registration.
uint32_t CreateDeviceMaterial(uint32_t deviceIndex, const float* b) {
    RenderDevice* d = LookupRenderDevice(deviceIndex);
    if (!d || !b) return 0;
    auto* m = new DeviceMaterial;
    m->ambient = ColourToArgb(b[2], b[3], b[4], 0xFF);
    m->diffuse = ColourToArgb(b[5], b[6], b[7], 0xFF);
    m->specular = ColourToArgb(b[8], b[9], b[10], 0xFF);
    m->emissive = ColourToArgb(b[11], b[12], b[13], 0xFF);
    // The integer copy loses its fraction: 20.7 is 20 here and stays 20.7 in the description.
    m->power = static_cast<int>(b[14]);
    m->material.ambient = {b[2], b[3], b[4], 1.0f};
    m->material.diffuse = {b[5], b[6], b[7], 1.0f};
    m->material.specular = {b[8], b[9], b[10], 1.0f};
    m->material.emissive = {b[11], b[12], b[13], 1.0f};
    m->material.power = b[14];
    const uint32_t index = DeviceMaterialTable().Register(m);
    if (!index) delete m;
    return index;
}

void DeleteDeviceMaterial(uint32_t deviceIndex, uint32_t materialIndex) {
    DeviceMaterial* m = LookupDeviceMaterial(materialIndex);
    if (!LookupRenderDevice(deviceIndex) || !m) return;
    // The table entry goes before the object, so the index cannot resolve to freed memory.
    DeviceMaterialTable().Unregister(materialIndex);
    delete m;
}

// Returns 0 both when there is no device and when the device refuses, so callers need to test the
// id alone.
gfx::TextureId CreateTextureObject(RenderDevice* d, int width, int height, int levels, int defaultPool,
                                   gfx::Format format, uint32_t usage, bool callerFills) {
    if (!d || !d->device) return 0;
    gfx::TextureId id = 0;
    // Decided before the caller-fills flag is added: that flag makes usage non-zero and would
    // otherwise put a system copy in the default pool.
    const bool pool = usage != 0 || defaultPool;
    if (callerFills) usage |= gfx::kUsageCallerFills;
    if (d->device->CreateTexture(width, height, levels, usage, format, pool, &id) != gfx::Result::Ok)
        return 0;
    return id;
}

// Works in three stages: choose a format and switch the device's texel layout to it, write level 0
// texel by texel, then filter the lower levels and register the result. No drawable copy is made
// here; BindDeviceTexture makes it at first use. Every return after the layout switch restores the
// opaque layout first.
uint32_t CreateDeviceTexture(uint32_t deviceIndex, const uint8_t* palette, const uint8_t* pixels,
                             const uint8_t* alpha, int width, int height, int paletteCount,
                             uint32_t imageFlags, int colourKey, uint8_t keyRed, uint8_t keyGreen,
                             uint8_t keyBlue, int mipLevels) {
    RenderDevice* d = LookupRenderDevice(deviceIndex);
    if (!d || !pixels || width <= 0 || height <= 0) return 0;
    mipLevels = std::clamp(mipLevels, 0, 8);
    auto t = std::make_unique<DeviceTexture>();
    t->device = d;
    TextureImage& img = t->image;
    img.idleCount = 1024;
    img.width = width;
    img.height = height;
    img.kind = 0;
    // Both flag bits are needed; with one alone, pixels without a palette are read as 3 bytes
    // each.
    const bool fourByte = (imageFlags & kTextureFlagTga) && (imageFlags & kTextureFlag32);
    img.blended = fourByte || alpha ? 1 : 0;
    img.keyed = colourKey ? 1 : 0;
    // Written in the format actually chosen, at that format's texel size.
    const TextureFormatEntry* fmt = (img.keyed || img.blended) ? d->alphaFormat : d->opaqueFormat;
    SetTexelLayout(d, fmt->format);
    const int texelBytes = gfx::FormatBytes(fmt->format);
    // Store writes 2 or 4 bytes, so a format with another texel size is turned down before a
    // texture is made.
    if (texelBytes != 2 && texelBytes != 4) {
        SetTexelLayout(d, d->opaqueFormat->format);
        return 0;
    }
    // Packed in the new layout, so this must follow SetTexelLayout.
    img.keyColour = PackTexel(d, keyRed, keyGreen, keyBlue);
    // Every texel of level 0 is written below, and the filter writes the others.
    img.systemCopy = CreateTextureObject(d, width, height, mipLevels, 0, fmt->format, 0, true);
    if (!img.systemCopy) {
        SetTexelLayout(d, d->opaqueFormat->format);
        return 0;
    }
    gfx::LockedRect lock;
    if (d->device->LockRect(img.systemCopy, 0, &lock, 0) != gfx::Result::Ok) {
        d->device->ReleaseTexture(img.systemCopy);
        SetTexelLayout(d, d->opaqueFormat->format);
        return 0;
    }
    // Formats without alpha bits take the colour alone: their layout puts
    // alpha at bit 0, where it would land on blue.
    const bool alphaBits = fmt->format == gfx::Format::A8R8G8B8 || fmt->format == gfx::Format::A4R4G4B4 ||
                           fmt->format == gfx::Format::A1R5G5B5;
    auto pack = [&](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return alphaBits ? PackTexelAlpha(d, r, g, b, a) : PackTexel(d, r, g, b);
    };
    const uint32_t keyTexel = pack(keyRed, keyGreen, keyBlue, 255);
    // A mask with colour bits set and alpha bits clear: 0x00FFFFFF for A8R8G8B8, or 0x0FFF for
    // A4R4G4B4 on a 16-bit device.
    const uint32_t clearAlpha = PackTexelAlpha(d, 255, 255, 255, 0);
    // Compares packed texels, not source bytes, so colours that fall together in the chosen format
    // match as well. On a 16-bit device with A4R4G4B4, a key of 255, 0, 255 packs to 0xFF0F; a
    // texel of 250, 3, 248 packs to the same value and is stored as 0x0F0F, with alpha 0.
    auto keyedTexel = [&](uint8_t r, uint8_t g, uint8_t b) {
        uint32_t v = pack(r, g, b, 255);
        if (v == keyTexel && alphaBits) v &= clearAlpha;
        return v;
    };
    auto* base = static_cast<uint8_t*>(lock.bits);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (palette && paletteCount > 0) {
        // Entries beyond the given ones (and beyond 256) are opaque black.
        const int entries = std::min(paletteCount, 256);
        img.paletteSize = 256;
        // Padded to 256 entries so that an index byte up to 255 stays inside the palette when
        // fewer entries were given.
        img.palette.assign(256 * 3, 0);
        std::memcpy(img.palette.data(), palette, static_cast<size_t>(entries) * 3);
        // Without an alpha plane a texel depends on its index alone, so 256 packed values save
        // packing every pixel.
        uint32_t table[256];
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = &img.palette[static_cast<size_t>(i) * 3];
            if (i >= entries)
                table[i] = pack(0, 0, 0, 255);
            else if (img.keyed)
                table[i] = keyedTexel(e[2], e[1], e[0]);
            else
                table[i] = PackTexel(d, e[2], e[1], e[0]);
        }
        for (int y = 0; y < height; ++y) {
            uint8_t* row = base + static_cast<ptrdiff_t>(y) * lock.pitch;
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                const uint8_t idx = pixels[i];
                uint32_t v;
                // The alpha plane takes the place of the key colour here. An index past the given
                // entries is black but still gets the plane's alpha.
                if (alpha) {
                    const uint8_t* e = &img.palette[static_cast<size_t>(idx) * 3];
                    v = idx < entries ? pack(e[2], e[1], e[0], alpha[i]) : pack(0, 0, 0, alpha[i]);
                } else {
                    v = table[idx];
                }
                Store(row + x * texelBytes, texelBytes, v);
            }
        }
    } else {
        const int stride = fourByte ? 4 : 3;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = base + static_cast<ptrdiff_t>(y) * lock.pitch;
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                const uint8_t* p = pixels + i * static_cast<size_t>(stride);
                uint32_t v;
                // The first match wins: fourth byte, alpha plane, then key. The key therefore has
                // no effect on a picture that brings its own alpha.
                if (fourByte)
                    v = pack(p[2], p[1], p[0], p[3]);
                else if (alpha)
                    v = pack(p[2], p[1], p[0], alpha[i]);
                else if (img.keyed)
                    v = keyedTexel(p[2], p[1], p[0]);
                else
                    v = PackTexel(d, p[2], p[1], p[0]);
                Store(row + x * texelBytes, texelBytes, v);
            }
        }
    }
    (void)count;
    d->device->UnlockRect(img.systemCopy, 0);
    d->device->AddDirtyRect(img.systemCopy);
    // A single level has nothing below it to filter; 0 stands for a full chain and is filtered.
    if (mipLevels != 1) d->device->FilterTexture(img.systemCopy);
    SetTexelLayout(d, d->opaqueFormat->format);
    DeviceTexture* raw = t.release();
    const uint32_t index = DeviceTextureTable().Register(raw);
    if (!index) {
        d->device->ReleaseTexture(raw->image.systemCopy);
        delete raw;
    }
    return index;
}

// Makes the drawable copy anew. Size and level count are read from the system copy, so that copy
// must exist even for a render target.
int UploadDeviceTexture(RenderDevice* d, TextureImage* img) {
    if (!d || !d->device || !img || !img->systemCopy) return 0;
    const int levels = d->device->LevelCount(img->systemCopy);
    gfx::SurfaceDesc desc;
    if (d->device->GetLevelDesc(img->systemCopy, 0, &desc) != gfx::Result::Ok) return 0;
    const bool render = img->kind == 1;
    const gfx::Format format = render ? d->present.backBufferFormat : desc.format;
    const uint32_t usage = render ? gfx::kUsageRenderTarget : desc.usage;
    // The old copy goes first, so its memory can serve the new one and its id is not lost.
    if (img->videoCopy) {
        d->device->ReleaseTexture(img->videoCopy);
        img->videoCopy = 0;
    }
    // A drawable copy of a picture is overwritten from the system copy below;
    // a render target's stays cleared until it is drawn into.
    const bool filled = !render;
    img->videoCopy = CreateTextureObject(d, desc.width, desc.height, levels, 1, format, usage, filled);
    if (!img->videoCopy) {
        // Bytes to free: bits over 8 for one level, over 6 for a chain, whose lower levels add
        // about a third. For 256 x 256 at 32 bits that is 262144 or 349525.
        const int64_t need =
            static_cast<int64_t>(desc.width) * desc.height * d->colourDepth / (levels == 1 ? 8 : 6);
        FreeVideoMemory(d, need);
        // Tried once more after the eviction. If this fails too, videoCopy stays 0 and the next
        // bind starts over.
        img->videoCopy = CreateTextureObject(d, desc.width, desc.height, levels, 1, format, usage, filled);
        if (!img->videoCopy) return 0;
    }
    d->device->AddDirtyRect(img->systemCopy);
    d->device->AddDirtyRect(img->videoCopy);
    if (render) return 1;  // a render target's contents come from rendering, not from memory
    return d->device->UpdateTexture(img->systemCopy, img->videoCopy) == gfx::Result::Ok ? 1 : 0;
}

// Makes both copies at once, one level each. The system copy is not a source of pixels:
// UploadDeviceTexture takes the size from it when the drawable copy must be made again after a
// loss or an eviction.
uint32_t CreateRenderTargetTexture(uint32_t deviceIndex, int width, int height) {
    RenderDevice* d = LookupRenderDevice(deviceIndex);
    if (!d || width <= 0 || height <= 0) return 0;
    auto* t = new DeviceTexture;
    t->device = d;
    t->image.idleCount = 1024;
    t->image.kind = 1;
    t->image.width = width;
    t->image.height = height;
    t->image.systemCopy = CreateTextureObject(d, width, height, 1, 0, d->opaqueFormat->format, 0);
    t->image.videoCopy = t->image.systemCopy
                             ? CreateTextureObject(d, width, height, 1, 1, d->present.backBufferFormat,
                                                   gfx::kUsageRenderTarget)
                             : 0;
    if (!t->image.systemCopy || !t->image.videoCopy) {
        if (t->image.systemCopy) d->device->ReleaseTexture(t->image.systemCopy);
        delete t;
        return 0;
    }
    const uint32_t index = DeviceTextureTable().Register(t);
    if (!index) {
        d->device->ReleaseTexture(t->image.systemCopy);
        d->device->ReleaseTexture(t->image.videoCopy);
        delete t;
    }
    return index;
}

// deviceIndex just has to name a live device; the copies are released through the texture's own
// device. DestroyRenderDevice therefore has to call this before it unregisters the device.
void DeleteDeviceTexture(uint32_t deviceIndex, uint32_t textureIndex) {
    DeviceTexture* t = LookupDeviceTexture(textureIndex);
    if (!LookupRenderDevice(deviceIndex) || !t) return;
    if (t->device && t->device->device) {
        if (t->image.systemCopy) t->device->device->ReleaseTexture(t->image.systemCopy);
        if (t->image.videoCopy) t->device->device->ReleaseTexture(t->image.videoCopy);
    }
    DeviceTextureTable().Unregister(textureIndex);
    delete t;
}

uint32_t CreateVertexShaderFromFile(uint32_t deviceIndex, const char* file, uint32_t flag) {
    if (flag != 0) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file));
    RenderDevice* d = LookupRenderDevice(deviceIndex);
    if (!d || !d->device || !file) return 0xFFFFFFFFu;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(file, &bytes)) {
        plat::DebugPrintf("CreateVertexShaderFromFile: cannot read %s\n", file);
        return 0xFFFFFFFFu;
    }
    const std::string text(bytes.begin(), bytes.end());
    gfx::ShaderId id = 0;
    std::string errors;
    // The second call, with software processing, runs when the first is refused; the failure is
    // reported after both.
    if (d->device->CreateVertexShader(text, 0, &id, &errors) != gfx::Result::Ok &&
        d->device->CreateVertexShader(text, gfx::kUsageSoftwareProcessing, &id, &errors) != gfx::Result::Ok) {
        plat::DebugPrintf("CreateVertexShaderFromFile: %s: %s\n", file, errors.c_str());
        return 0xFFFFFFFFu;
    }
    return id;
}

// Ignores 0xFFFFFFFF, the failure value of CreateVertexShaderFromFile, so the result of a failed
// creation may be passed in.
void DeleteVertexShader(uint32_t deviceIndex, uint32_t handle) {
    RenderDevice* d = LookupRenderDevice(deviceIndex);
    if (!d || !d->device || handle == 0xFFFFFFFFu) return;
    d->device->DeleteVertexShader(handle);
}

void DeletePixelShader(uint32_t deviceIndex, uint32_t handle) {
    // Pixel shaders are never made; nothing to delete beyond the checks.
    (void)deviceIndex;
    (void)handle;
}

int BindDeviceTexture(RenderDevice* d, int stage, uint32_t textureIndex) {
    if (!d || !d->device) return 0;
    DeviceTexture* t = LookupDeviceTexture(textureIndex);
    // A stale index or another device's texture empties the stage, so that the texture bound
    // before is not drawn in its place.
    if (!t || t->device != d) {
        d->device->SetTexture(stage, 0);
        return 0;
    }
    if (!t->image.videoCopy && !UploadDeviceTexture(d, &t->image)) {
        d->device->SetTexture(stage, 0);
        return 0;
    }
    // A count of 0 keeps FreeVideoMemory away from this copy until AgeDeviceTextures next runs.
    t->image.idleCount = 0;
    return d->device->SetTexture(stage, t->image.videoCopy) == gfx::Result::Ok ? 1 : 0;
}

void AgeDeviceTextures(RenderDevice* d) {
    RendererTable& textures = DeviceTextureTable();
    for (uint32_t s = 0; s < textures.Count(); ++s) {
        // Slots can be empty. The count stops at 1024, the value that a new or evicted texture
        // also has.
        auto* t = static_cast<DeviceTexture*>(textures.Slot(s));
        if (t && t->device == d && t->image.idleCount < 1024) ++t->image.idleCount;
    }
}

void ClearDeviceView(uint32_t viewIndex) {
    DeviceView* v = LookupDeviceView(viewIndex);
    if (!v || !v->device || !v->device->device) return;
    // The viewport stays set after the clear, so drawing that follows lands in this view. Depth 1
    // is the far end, which lets nearer values pass the preset less-or-equal test.
    v->device->device->SetViewport(v->viewport);
    v->device->device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, v->clearColour, 1.0f);
}
