/*
 * Keeps the pixels of 2D images in system-memory pages and draws them through device textures.
 * Each device owns one pool; an image holds slot numbers into it, and a page lives until its use
 * count falls to zero. To be drawn, the shown part of an image's current page is cut into tiles,
 * each filled into its own texture or into a cell of a shared atlas. Loading or drawing into an
 * image only raises a flag; the next draw decodes, refreshes or rebuilds its tiles. Within a layer
 * every tile is prepared first, then changed atlases are uploaded, and only then are sprites
 * drawn.
 */
#include "engine/image2d/image_pages.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/core/root_hooks.h"
#include "engine/files/data_pack.h"
#include "engine/files/file_lookup.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_decode.h"
#include "engine/image2d/image_sprite.h"
#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"

namespace gfx = plat::gfx;

// The atlas is a square grid, so both axes use this one count. The division drops any remainder,
// so a strip narrower than one cell at the right and bottom would simply go unused.
constexpr int kAtlasColumns = kAtlasSize / kAtlasCell;
constexpr int kAtlasCells = kAtlasColumns * kAtlasColumns;

// Every page, tile and atlas of one device, in the pixel format chosen for
// it. The device owns it, so nothing of it outlives the device.
class ImagePages : public DeviceAttachment {
  public:
    // A texture shared by small tiles.
    struct Atlas {
        // A handle in the device texture table, not a pointer. PlaceInAtlas looks it up again
        // before using the atlas, because the entry behind a number can be gone.
        uint32_t texture = 0;
        gfx::Format format = gfx::Format::Unknown;
        // One flag per cell, row by row from the top left. usedCount must equal the number of
        // flags set: PlaceInAtlas trusts it to find a free cell, and FreeAtlasCell deletes the
        // atlas when it reaches zero.
        std::vector<bool> used;
        int usedCount = 0;
        bool dirty = false;   // the system copy changed since the drawable copy was made
        gfx::Rect dirtyRect;  // the part that changed
    };

    // Starts with one step of empty slots, so capacity is never zero while the pool exists.
    explicit ImagePages(RenderDevice* d) : device(d) { Grow(); }
    ~ImagePages() override;
    ImagePages(const ImagePages&) = delete;
    ImagePages& operator=(const ImagePages&) = delete;

    // Tells only that the number is in range. The slot may still be empty, which shows as a zero
    // surface; GetPage tests for both.
    bool ValidSlot(int slot) const { return slot >= 0 && slot < capacity; }
    // Adds empty slots at the end, keeping the three vectors the same length as capacity. Slot
    // numbers stay good, but resizing may move the elements, so a pointer to a page or a tile list
    // taken earlier must be fetched again after a page is added.
    void Grow() {
        capacity += kPagePoolStep;
        pages.resize(static_cast<size_t>(capacity));
        tiles.resize(static_cast<size_t>(capacity));
        useCounts.resize(static_cast<size_t>(capacity), 0);
    }
    // Gives the lowest slot without a surface, so freed slots are used again before the pool
    // grows. When all are taken, the old capacity is the number of the first slot that Grow adds.
    // The slot is not reserved: it counts as free until the caller stores a surface in it.
    int TakeFreeSlot() {
        for (int i = 0; i < capacity; ++i)
            if (!pages[static_cast<size_t>(i)].surface) return i;
        const int first = capacity;
        Grow();
        return first;
    }

    RenderDevice* const device;
    int capacity = 0;
    std::vector<ImagePage> pages;
    std::vector<std::vector<ImageTile>> tiles;
    // References per slot, counted by AddPageRef and ReleasePageRef. A new page starts at 0 and
    // stays in the pool until somebody releases or frees it.
    std::vector<int> useCounts;
    std::vector<Atlas> atlases;
    // Must equal the number of atlases whose dirty flag is set. It lets the upload functions
    // return at once when nothing changed, so each place that sets or clears a flag, or erases a
    // dirty atlas, adjusts it too.
    int dirtyAtlases = 0;
    // All pages and tiles of the pool are made in this format, and the pixel code reads them by
    // it. ChooseImageFormat settles it once; a change with pages in place would make their stored
    // pixels be read wrongly.
    gfx::Format format = gfx::Format::A1R5G5B5;
    bool formatChosen = false;
};

namespace {

// Null for a null device and also before InitImagePagePool has run, so callers test the result
// once and cover both cases.
ImagePages* PagesOf(RenderDevice* d) {
    // Only ImagePages is ever attached there.
    return d ? static_cast<ImagePages*>(d->imagePages.get()) : nullptr;
}

uint32_t CreateTileTexture(RenderDevice* d, int w, int h, gfx::Format format);

// Finds a cell for a small tile, making a new atlas when none of the right format has room. A
// false result leaves the tile without a texture, and CreateTile then tries to give it one of its
// own.
bool PlaceInAtlas(ImagePages& p, ImageTile& tile) {
    std::vector<ImagePages::Atlas>& atlases = p.atlases;
    ImagePages::Atlas* atlas = nullptr;
    for (ImagePages::Atlas& a : atlases)
        if (a.format == p.format && a.usedCount < kAtlasCells && LookupDeviceTexture(a.texture)) {
            atlas = &a;
            break;
        }
    if (!atlas) {
        ImagePages::Atlas a;
        a.format = p.format;
        a.texture = CreateTileTexture(p.device, kAtlasSize, kAtlasSize, p.format);
        if (!a.texture) return false;
        a.used.assign(kAtlasCells, false);
        atlases.push_back(std::move(a));
        // Taken after the push, since adding an element can move the whole vector. The pointer is
        // not kept beyond this call for the same reason.
        atlas = &atlases.back();
    }
    for (int c = 0; c < kAtlasCells; ++c) {
        if (atlas->used[static_cast<size_t>(c)]) continue;
        atlas->used[static_cast<size_t>(c)] = true;
        ++atlas->usedCount;
        tile.texture = atlas->texture;
        // The tile's texels start one texel inside the cell, leaving room for the border FillTile
        // draws around them. The border also needs a column and a row on the far side, so a tile
        // may be at most two texels smaller than a cell. Were there 8 columns of 32-texel cells,
        // cell 10 would be column 2, row 1, giving atlasX 65 and atlasY 33.
        tile.atlasX = (c % kAtlasColumns) * kAtlasCell + 1;
        tile.atlasY = (c / kAtlasColumns) * kAtlasCell + 1;
        return true;
    }
    return false;
}

// Gives a cell back and deletes the atlas once its last cell is free. It leaves the tile's own
// fields alone; ReleaseTileTexture resets them afterwards.
void FreeAtlasCell(ImagePages& p, ImageTile& tile) {
    std::vector<ImagePages::Atlas>& atlases = p.atlases;
    for (size_t i = 0; i < atlases.size(); ++i) {
        ImagePages::Atlas& a = atlases[i];
        if (a.texture != tile.texture) continue;
        // The reverse of the sum in PlaceInAtlas. With 8 columns of 32-texel cells, atlasX 65 and
        // atlasY 33 give (33 - 1) / 32 * 8 + (65 - 1) / 32 = 8 + 2 = 10.
        const int c = (tile.atlasY - 1) / kAtlasCell * kAtlasColumns + (tile.atlasX - 1) / kAtlasCell;
        if (c >= 0 && c < kAtlasCells && a.used[static_cast<size_t>(c)]) {
            a.used[static_cast<size_t>(c)] = false;
            --a.usedCount;
        }
        if (a.usedCount == 0) {
            // The atlas goes away with its flag still set, so the pool's count must drop here or
            // it would never return to zero.
            if (a.dirty) --p.dirtyAtlases;
            DeleteDeviceTexture(p.device->index, a.texture);
            atlases.erase(atlases.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // The loop must stop here: after the erase, the reference to the atlas and the loop index
        // no longer stand for the same element.
        break;
    }
}

// A texture for the tile: a cell of an atlas when it is small, else its own.
void CreateTile(ImagePages& p, ImageTile& tile) {
    // An atlasX of -1 marks a tile with a texture of its own. The filling, drawing and releasing
    // code all tell the two kinds apart by testing atlasX >= 0, so it is reset before a cell is
    // tried.
    tile.atlasX = tile.atlasY = -1;
    tile.filled = false;
    const int w = tile.textureRect[2], h = tile.textureRect[3];
    // Both sides must be small; a long thin tile gets its own texture. If no cell can be had,
    // control falls through and the tile is treated like a large one.
    if (w <= kAtlasTileMax && h <= kAtlasTileMax && PlaceInAtlas(p, tile)) return;
    tile.texture = CreateTileTexture(p.device, w, h, p.format);
}

// An atlas tile gives back only its cell, because other tiles share the texture; a tile with its
// own texture deletes it. Clearing the fields makes a second call harmless and lets CreateTile be
// used on the tile again.
void ReleaseTileTexture(ImagePages& p, ImageTile& tile) {
    if (tile.texture && tile.atlasX >= 0)
        FreeAtlasCell(p, tile);
    else if (tile.texture)
        DeleteDeviceTexture(p.device->index, tile.texture);
    tile.texture = 0;
    tile.atlasX = tile.atlasY = -1;
    tile.filled = false;
}

void ClearTiles(ImagePages& p, int slot) {
    if (!p.ValidSlot(slot)) return;
    for (ImageTile& t : p.tiles[static_cast<size_t>(slot)]) ReleaseTileTexture(p, t);
    p.tiles[static_cast<size_t>(slot)].clear();
}

// Takes over the surface: from here on FreePage releases it. The page has no references yet, so
// the caller adds one with AddPageRef if an image is to hold it. Clearing the slot's tiles first
// keeps a new picture from being shown with those of an earlier one.
int PlaceNewPage(ImagePages& p, gfx::TextureId surface, int width, int height) {
    const int slot = p.TakeFreeSlot();
    ClearTiles(p, slot);
    p.pages[static_cast<size_t>(slot)] = ImagePage{p.device, surface, width, height, 0};
    p.useCounts[static_cast<size_t>(slot)] = 0;
    return slot;
}

ImageSurfaceFormat SurfaceFormatOf(gfx::Format f) {
    switch (f) {
        case gfx::Format::A1R5G5B5:
            return ImageSurfaceFormat::kA1R5G5B5;
        case gfx::Format::A4R4G4B4:
            return ImageSurfaceFormat::kA4R4G4B4;
        case gfx::Format::A8R8G8B8:
            return ImageSurfaceFormat::kA8R8G8B8;
        case gfx::Format::R8G8B8:
            return ImageSurfaceFormat::kR8G8B8;
        default:
            return ImageSurfaceFormat::kOther;
    }
}

// The decoders write straight into a new system-memory page.
class PageWriter : public ImageSurfaceWriter {
  public:
    explicit PageWriter(RenderDevice* device) : device_(device), pages_(PagesOf(device)) {}
    // Releases a surface that was made but never kept, which is what happens when decoding fails
    // after the size was known. Once Keep has run, the pool owns it.
    ~PageWriter() override {
        if (surface_ && !kept_) device_->device->ReleaseTexture(surface_);
    }
    uint8_t* CreateAndLock(int width, int height, int* pitch, ImageSurfaceFormat* format) override {
        // One writer makes one page, so a second request is refused. Testing pages_ before
        // device_->device also covers a null device, because PagesOf gives null for it.
        if (surface_ || !pages_ || !device_->device) return nullptr;
        // The decoders write every pixel of the formats they know; a surface
        // of any other format stays as made, cleared.
        const bool written = SurfaceFormatOf(pages_->format) != ImageSurfaceFormat::kOther;
        surface_ = CreateTextureObject(device_, width, height, 1, 0, pages_->format, 0, written);
        if (!surface_) return nullptr;
        gfx::LockedRect locked;
        if (device_->device->LockRect(surface_, 0, &locked, 0) != gfx::Result::Ok) return nullptr;
        width_ = width;
        height_ = height;
        if (pitch) *pitch = locked.pitch;
        if (format) *format = SurfaceFormatOf(pages_->format);
        return static_cast<uint8_t*>(locked.bits);
    }
    void Unlock() override {
        if (surface_) device_->device->UnlockRect(surface_, 0);
    }
    // Hands the finished surface to the pool and returns its slot, or -1 when the decoder never
    // got as far as making one. Call it only after a successful decode, since it does not look at
    // the pixels.
    int Keep() {
        if (!surface_) return -1;
        kept_ = true;
        return PlaceNewPage(*pages_, surface_, width_, height_);
    }

  private:
    RenderDevice* device_;
    ImagePages* pages_;
    gfx::TextureId surface_ = 0;
    int width_ = 0, height_ = 0;
    bool kept_ = false;
};

// Pixel helpers over the image format.
int PixelBytes(gfx::Format f) {
    return std::max(1, gfx::FormatBytes(f));
}

// Returns the value as stored, without widening, so two pixels of the same format can be compared
// directly. The copy through memcpy works at any address, whatever its alignment.
uint32_t ReadPixel(const uint8_t* p, int bytes) {
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (bytes == 1) return *p;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WritePixel(uint8_t* p, int bytes, uint32_t v) {
    if (bytes == 2) {
        const uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(p, &s, 2);
    } else if (bytes == 1) {
        *p = static_cast<uint8_t>(v);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// To 0xAARRGGBB, widening each channel by repeating its top bits.
uint32_t ExpandPixel(gfx::Format f, uint32_t v) {
    // Moves the five bits to the top and fills the low three with the highest of them, so 0 stays
    // 0 and 31 becomes 248 | 7 = 255. A middle value of 16 becomes 128 | 4 = 132.
    auto widen5 = [](uint32_t c) { return (c << 3) | (c >> 2); };
    switch (f) {
        case gfx::Format::A1R5G5B5:
            return ((v & 0x8000) ? 0xFF000000u : 0u) | widen5(v >> 10 & 31) << 16 | widen5(v >> 5 & 31) << 8 |
                   widen5(v & 31);
        case gfx::Format::A4R4G4B4:
            // Multiplying four bits by 17 repeats them in both halves of the byte: 8 becomes 136,
            // or 0x88, and 15 becomes 255.
            return (v >> 12 & 15) * 17 << 24 | (v >> 8 & 15) * 17 << 16 | (v >> 4 & 15) * 17 << 8 |
                   (v & 15) * 17;
        default:
            return v;
    }
}

// The way back from ExpandPixel, keeping just the top bits of each channel without rounding. A
// widened pixel returns to exactly its stored value, but a free colour loses its low bits. In the
// 1-bit alpha format, alpha 128 and up is opaque and 127 and below is clear.
uint32_t NarrowPixel(gfx::Format f, uint32_t argb) {
    const uint32_t a = argb >> 24, r = argb >> 16 & 255, g = argb >> 8 & 255, b = argb & 255;
    switch (f) {
        case gfx::Format::A1R5G5B5:
            return (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        case gfx::Format::A4R4G4B4:
            return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        default:
            return argb;
    }
}

bool HasNoAlpha(gfx::Format f, uint32_t v) {
    switch (f) {
        case gfx::Format::A1R5G5B5:
            return (v & 0x8000) == 0;
        case gfx::Format::A4R4G4B4:
            return (v & 0xF000) == 0;
        case gfx::Format::A8R8G8B8:
            return (v >> 24) == 0;
        // With no alpha bits to look at, only the all-zero value that ApplyColorKey writes counts
        // as not shown.
        default:
            return v == 0;
    }
}

// Holds a page locked for as long as the object lives. A non-null page member means that the lock
// succeeded, so callers test it before touching bits; for a bad slot, an empty slot or a failed
// lock it is null and the destructor unlocks nothing.
struct LockedPage {
    LockedPage(const ImagePages* pages, int slot) {
        if (!pages || !pages->ValidSlot(slot)) return;
        page = &pages->pages[static_cast<size_t>(slot)];
        if (!page->surface || !page->device || !page->device->device) {
            page = nullptr;
            return;
        }
        gfx::LockedRect locked;
        if (page->device->device->LockRect(page->surface, 0, &locked, 0) != gfx::Result::Ok) {
            page = nullptr;
            return;
        }
        bits = static_cast<uint8_t*>(locked.bits);
        pitch = locked.pitch;
    }
    ~LockedPage() {
        if (page) page->device->device->UnlockRect(page->surface, 0);
    }
    LockedPage(const LockedPage&) = delete;
    LockedPage& operator=(const LockedPage&) = delete;
    // Rows are pitch bytes apart, which can be more than width times pixel size, so neighbouring
    // rows must not be treated as one block of pixels.
    uint8_t* Row(int y) const { return bits + static_cast<ptrdiff_t>(y) * pitch; }

    const ImagePage* page = nullptr;
    uint8_t* bits = nullptr;
    int pitch = 0;
};

// The slot whose tile list serves the whole image. Tiles are stored under the first frame's page
// even while another frame is shown.
int FirstPage(const Image2D* image) {
    return image && image->surfaceCount > 0 && !image->surfaces.empty() ? image->surfaces[0] : -1;
}

// The slot the tiles are filled from, chosen by frameSurface. A frame number outside the set gives
// -1, which the page functions treat as no page.
int CurrentPage(const Image2D* image) {
    if (!image || image->frameSurface < 0 || image->frameSurface >= image->surfaceCount) return -1;
    return image->surfaces[static_cast<size_t>(image->frameSurface)];
}

// A tile texture: a device texture whose system copy is filled here and whose
// drawable copy is made on demand (and again after device loss). One level:
// sprites never minify.
uint32_t CreateTileTexture(RenderDevice* d, int w, int h, gfx::Format format) {
    if (!d || !d->device) return 0;
    auto t = std::make_unique<DeviceTexture>();
    t->device = d;
    t->image.width = w;
    t->image.height = h;
    t->image.kind = 0;
    t->image.idleCount = 1024;
    t->image.systemCopy = CreateTextureObject(d, w, h, 1, 0, format, 0);
    if (!t->image.systemCopy) return 0;
    // Registration gives the number by which tiles refer to the texture, with 0 meaning failure.
    // The object is let go from the unique_ptr only after that, so on failure it is still
    // destroyed here while the surface is released by hand.
    const uint32_t index = DeviceTextureTable().Register(t.get());
    if (!index) {
        d->device->ReleaseTexture(t->image.systemCopy);
        return 0;
    }
    t.release();
    return index;
}

// True when the rectangle of a system texture at (x, y) holds the same bytes
// as rectangle r of another.
bool SameTexels(gfx::Device* dev, gfx::Format format, gfx::TextureId a, const gfx::Rect& r, gfx::TextureId b,
                int x, int y) {
    gfx::LockedRect la, lb;
    if (dev->LockRect(a, 0, &la, gfx::kLockReadOnly) != gfx::Result::Ok) return false;
    if (dev->LockRect(b, 0, &lb, gfx::kLockReadOnly) != gfx::Result::Ok) {
        dev->UnlockRect(a, 0);
        return false;
    }
    const int bytes = PixelBytes(format);
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * static_cast<size_t>(bytes);
    bool same = true;
    for (int row = 0; same && row < r.bottom - r.top; ++row) {
        const auto* pa = static_cast<const uint8_t*>(la.bits) +
                         static_cast<ptrdiff_t>(r.top + row) * la.pitch +
                         static_cast<ptrdiff_t>(r.left) * bytes;
        const auto* pb = static_cast<const uint8_t*>(lb.bits) + static_cast<ptrdiff_t>(y + row) * lb.pitch +
                         static_cast<ptrdiff_t>(x) * bytes;
        same = std::memcmp(pa, pb, rowBytes) == 0;
    }
    dev->UnlockRect(b, 0);
    dev->UnlockRect(a, 0);
    return same;
}

// Widens one rectangle per atlas to cover every change since the last upload. Changes at {0, 0,
// 10, 10} and {20, 0, 30, 10} become {0, 0, 30, 10}, so unchanged texels between them are uploaded
// too, in exchange for a single update.
void MarkAtlasDirty(ImagePages& p, uint32_t texture, const gfx::Rect& r) {
    for (ImagePages::Atlas& a : p.atlases) {
        if (a.texture != texture) continue;
        if (!a.dirty) {
            a.dirty = true;
            a.dirtyRect = r;
            ++p.dirtyAtlases;
        } else {
            a.dirtyRect.left = std::min(a.dirtyRect.left, r.left);
            a.dirtyRect.top = std::min(a.dirtyRect.top, r.top);
            a.dirtyRect.right = std::max(a.dirtyRect.right, r.right);
            a.dirtyRect.bottom = std::max(a.dirtyRect.bottom, r.bottom);
        }
    }
}

// Copies the tile's region (offset by the source's top-left) from a page. A
// tile filled before whose texels did not change is left alone, so its
// texture is not uploaded again.
void FillTile(ImageTile& tile, const ImagePage& page, int offsetX, int offsetY) {
    DeviceTexture* t = LookupDeviceTexture(tile.texture);
    ImagePages* pages = PagesOf(page.device);
    if (!t || !page.surface || !pages || !page.device->device) return;
    gfx::Device* dev = page.device->device.get();
    gfx::Rect r{tile.regionRect[0] + offsetX, tile.regionRect[1] + offsetY, tile.regionRect[2] + offsetX,
                tile.regionRect[3] + offsetY};
    // Only the part that lies on the page; the rest of the tile keeps what it had.
    const int dx = std::max(0, -r.left), dy = std::max(0, -r.top);
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    r.right = std::min(page.width, r.right);
    r.bottom = std::min(page.height, r.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return;
    const gfx::TextureId sys = t->image.systemCopy;
    const bool atlas = tile.atlasX >= 0;
    const int x = atlas ? tile.atlasX : 0, y = atlas ? tile.atlasY : 0;
    // Comparing the inside of the tile is enough for atlas cells as well, because the border is
    // made only from the inside texels.
    if (tile.filled && SameTexels(dev, pages->format, page.surface, r, sys, x + dx, y + dy)) return;
    tile.filled = true;
    if (!atlas) {
        dev->CopyRect(page.surface, 0, r, sys, 0, dx, dy);
        // Without a drawable copy there is nothing to update yet; it is made on demand later.
        if (t->image.videoCopy) dev->UpdateTexture(sys, t->image.videoCopy);
        return;
    }
    const int w = tile.textureRect[2], h = tile.textureRect[3];
    dev->CopyRect(page.surface, 0, r, sys, 0, x + dx, y + dy);
    // The border repeats the edge texels: columns first, then whole rows,
    // which fills the corners too.
    dev->CopyRect(sys, 0, gfx::Rect{x, y, x + 1, y + h}, sys, 0, x - 1, y);
    dev->CopyRect(sys, 0, gfx::Rect{x + w - 1, y, x + w, y + h}, sys, 0, x + w, y);
    dev->CopyRect(sys, 0, gfx::Rect{x - 1, y, x + w + 1, y + 1}, sys, 0, x - 1, y - 1);
    dev->CopyRect(sys, 0, gfx::Rect{x - 1, y + h - 1, x + w + 1, y + h}, sys, 0, x - 1, y + h);
    // The drawable copy is brought up to date once, before the atlas is next
    // drawn, however many of its cells changed: only the part they cover.
    MarkAtlasDirty(*pages, tile.texture, gfx::Rect{x - 1, y - 1, x + w + 1, y + h + 1});
}

// Uploads a changed atlas before it is drawn; sprites waiting for the old
// contents go first.
void UpdateAtlas(ImagePages& p, uint32_t texture, SpriteBatch* sprite) {
    if (p.dirtyAtlases == 0) return;
    for (ImagePages::Atlas& a : p.atlases) {
        if (a.texture != texture || !a.dirty) continue;
        if (sprite) sprite->Flush();
        // The flag is cleared even when there is no drawable copy, since one made later does not
        // depend on this partial update.
        a.dirty = false;
        --p.dirtyAtlases;
        DeviceTexture* t = LookupDeviceTexture(texture);
        if (t && t->image.videoCopy && p.device->device)
            p.device->device->UpdateTextureRect(t->image.systemCopy, t->image.videoCopy, a.dirtyRect);
    }
}

// Every changed atlas of the device, uploaded before a layer is drawn.
void UpdateDirtyAtlases(RenderDevice* d) {
    ImagePages* p = PagesOf(d);
    if (!p || p->dirtyAtlases == 0) return;
    for (ImagePages::Atlas& a : p->atlases)
        if (a.dirty) UpdateAtlas(*p, a.texture, nullptr);
}

}  // namespace

// ------------------------------------------------------------------ format

gfx::Format ImageFormat(const ImagePages* pages) {
    return pages ? pages->format : gfx::Format::A1R5G5B5;
}

// Settles the format once per device, before the loaders make their first page. While the system
// object is missing it returns without marking the choice, so a later call can still make it.
// Testing the pool first also covers a null device.
void ChooseImageFormat(RenderDevice* d) {
    ImagePages* p = PagesOf(d);
    if (!p || p->formatChosen || !d->system) return;
    // Marked before the checks, so the answer is final even if the device accepts none of the
    // formats; the pool then keeps its default, A1R5G5B5.
    p->formatChosen = true;
    auto accepted = [&](gfx::Format f) {
        return d->system->CheckDeviceFormat(0, gfx::DeviceType::Hal, d->present.backBufferFormat, 0,
                                            gfx::ResourceType::Surface, f);
    };
    if (d->colourDepth == 16) {
        if (accepted(gfx::Format::A1R5G5B5))
            p->format = gfx::Format::A1R5G5B5;
        else if (accepted(gfx::Format::A4R4G4B4))
            p->format = gfx::Format::A4R4G4B4;
    } else if (accepted(gfx::Format::A8R8G8B8)) {
        p->format = gfx::Format::A8R8G8B8;
    }
}

// An opaque pixel of the given colour in stored form. In A1R5G5B5, red 255, green 128, blue 0
// gives 0x8000 | 31 << 10 | 16 << 5 = 0xFE00. Formats it does not know give 0, so FillPage checks
// the format before relying on it.
uint32_t PackImageColor(gfx::Format f, uint8_t r, uint8_t g, uint8_t b) {
    switch (f) {
        case gfx::Format::A1R5G5B5:
            return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        case gfx::Format::A4R4G4B4:
            return 0xF000u | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        case gfx::Format::A8R8G8B8:
            return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
        default:
            return 0;
    }
}

// ------------------------------------------------------------------ pool

ImagePages::~ImagePages() {
    // Frees pages whatever their use counts. The pool passes itself to FreePage instead of asking
    // the device for it, because unique_ptr::reset clears the device's pointer before the pool is
    // destroyed.
    for (int i = 0; i < capacity; ++i)
        if (pages[static_cast<size_t>(i)].surface) FreePage(this, i);
    // Freeing the pages emptied every atlas; none is left behind.
    for (const Atlas& a : atlases) DeleteDeviceTexture(device->index, a.texture);
}

// Does nothing when the device already has a pool, so calling it again keeps the existing pages
// and their slot numbers.
void InitImagePagePool(EngineRoot* root) {
    RenderDevice* d = root ? LookupRenderDevice(root->Device()) : nullptr;
    if (d && !d->imagePages) d->imagePages = std::make_unique<ImagePages>(d);
}

void ReleaseImagePagePool(EngineRoot* root) {
    // Pages of the device that goes away cannot outlive it.
    if (RenderDevice* d = root ? LookupRenderDevice(root->Device()) : nullptr) d->imagePages.reset();
}

ImagePages* DeviceImagePages(RenderDevice* device) {
    return PagesOf(device);
}

ImagePages* ImagePagesOf(const Image2D* image) {
    return PagesOf(ImageDevice(image));
}

int ImagePageCapacity(const ImagePages* pages) {
    return pages ? pages->capacity : 0;
}

// Makes a page with no references and returns its slot, or -1 for a bad size, a missing pool or a
// failed surface. A caller that passes callerFills promises to write every pixel itself, as
// CopyImagePages does.
int NewBlankPage(RenderDevice* d, int width, int height, bool callerFills) {
    ImagePages* p = PagesOf(d);
    if (!p || !d->device || width <= 0 || height <= 0) return -1;
    const gfx::TextureId surface = CreateTextureObject(d, width, height, 1, 0, p->format, 0, callerFills);
    if (!surface) return -1;
    return PlaceNewPage(*p, surface, width, height);
}

int NewPageFromBytes(RenderDevice* d, const uint8_t* data, size_t size, const char* extension,
                     int listEntry) {
    if (!d || !d->device || !data) return -1;
    PageWriter writer(d);
    // An entry number of 0 or more reads the data as an image list; a negative one decodes it as a
    // single picture, going by the extension. On failure the writer's destructor releases whatever
    // surface was made.
    const bool ok = listEntry >= 0
                        ? DecodeImageListEntry(data, size, listEntry, writer, nullptr, nullptr)
                        : DecodeImageBytes(data, size, extension ? extension : "", writer, nullptr, nullptr);
    return ok ? writer.Keep() : -1;
}

// Drops the page at once, ignoring its use count; ReleasePageRef is the counted way. The slot
// becomes free for the next page, so an image that still holds the number could later find a
// different picture there.
void FreePage(ImagePages* p, int slot) {
    if (!p || !p->ValidSlot(slot)) return;
    ClearTiles(*p, slot);
    ImagePage& page = p->pages[static_cast<size_t>(slot)];
    if (page.surface && p->device->device) p->device->device->ReleaseTexture(page.surface);
    page = ImagePage{};
    p->useCounts[static_cast<size_t>(slot)] = 0;
}

int AddPageRef(ImagePages* p, int slot) {
    if (!p || !p->ValidSlot(slot)) return 0;
    return ++p->useCounts[static_cast<size_t>(slot)];
}

int ReleasePageRef(ImagePages* p, int slot) {
    if (!p || !p->ValidSlot(slot)) return 0;
    // The reference stays good through FreePage, which sets the same count to 0 but does not
    // resize the vector. A page that never had a reference is freed by this call too, because its
    // count is already 0.
    int& count = p->useCounts[static_cast<size_t>(slot)];
    if (count > 0) --count;
    if (count == 0) FreePage(p, slot);
    return count;
}

const ImagePage* GetPage(const ImagePages* p, int slot) {
    if (!p || !p->ValidSlot(slot) || !p->pages[static_cast<size_t>(slot)].surface) return nullptr;
    return &p->pages[static_cast<size_t>(slot)];
}

int PageUseCount(const ImagePages* p, int slot) {
    return p && p->ValidSlot(slot) ? p->useCounts[static_cast<size_t>(slot)] : 0;
}

int PageTileCount(const ImagePages* p, int slot) {
    return p && p->ValidSlot(slot) ? static_cast<int>(p->tiles[static_cast<size_t>(slot)].size()) : 0;
}

const std::vector<ImageTile>* PageTiles(const ImagePages* p, int slot) {
    return p && p->ValidSlot(slot) ? &p->tiles[static_cast<size_t>(slot)] : nullptr;
}

// ------------------------------------------------------------------ images

RenderDevice* ImageDevice(const Image2D* image) {
    if (!image || !image->layer || !image->layer->owner) return nullptr;
    return LookupRenderDevice(image->layer->owner->Device());
}

// Brings the image back to having no frames. A pending load is dropped first so that it cannot
// fill the image later. Slots of -1 left by ProbeImageFrames pass through harmlessly, since the
// pool functions ignore numbers out of range.
void ReleaseImagePages(Image2D* image) {
    if (!image) return;
    image->pendingLoad.reset();
    FreeImageTiles(image);
    ImagePages* pages = ImagePagesOf(image);
    for (int slot : image->surfaces) ReleasePageRef(pages, slot);
    image->surfaces.clear();
    image->surfaceCount = 0;
}

void ComputeFrameGrid(Image2D* image) {
    // While a load is pending there is no page to measure, so the size noted for it is used. A
    // 256x128 page with 64x64 frames gives 4 columns and 2 rows; a leftover part smaller than a
    // frame is not counted.
    if (image && image->pendingLoad && image->width > 0 && image->height > 0) {
        image->columns = image->pendingLoad->pageWidth / image->width;
        image->rows = image->pendingLoad->pageHeight / image->height;
        return;
    }
    const ImagePage* page = GetPage(ImagePagesOf(image), FirstPage(image));
    if (!page || image->width <= 0 || image->height <= 0) return;
    image->columns = page->width / image->width;
    image->rows = page->height / image->height;
}

// Gives the image opaque black pages of its own, each with one reference. A size of zero or less
// just empties the image. If a page cannot be made, the loop stops and the image keeps the frames
// made so far.
void MakeBlankFrames(Image2D* image, int frameCount, int width, int height) {
    if (!image) return;
    if (width <= 0 || height <= 0) {
        ReleaseImagePages(image);
        return;
    }
    RenderDevice* d = ImageDevice(image);
    ChooseImageFormat(d);
    ReleaseImagePages(image);
    frameCount = std::max(1, frameCount);
    ImagePages* pages = PagesOf(d);
    for (int i = 0; i < frameCount; ++i) {
        const int slot = NewBlankPage(d, width, height);
        if (slot < 0) break;
        FillPage(pages, slot, 0, 0, 0);
        AddPageRef(pages, slot);
        image->surfaces.push_back(slot);
        image->surfaceCount = static_cast<int>(image->surfaces.size());
    }
    image->columns = image->rows = 1;
    image->flags |= kImageRebuildTiles;
}

namespace {

// Finds one file of a frame set, the root's packs of slots 5 and 3 first, then
// its image folders, and decodes it into the writer. `report` logs a file that
// is there but does not decode.
static_assert(kDefaultPageExtensions == 3, "the file searches take three default extensions");
bool DecodePageFile(Image2D* image, const char* folder, const char* name, const char* extension,
                    ImageSurfaceWriter& writer, bool report) {
    EngineRoot* root = image->layer ? image->layer->owner : nullptr;
    if (!root) return false;
    // The names are copied into fixed buffers, which cuts a file name to 127 characters and an
    // extension to 15.
    char nameBuf[128], extBuf[16], key[300];
    std::snprintf(nameBuf, sizeof nameBuf, "%s", name);
    std::snprintf(extBuf, sizeof extBuf, "%s", extension);
    if (DataPack* pack =
            OpenFileInPacks(key, sizeof key, folder, nameBuf, extBuf, root->GetPack(5), root->GetPack(3),
                            DefaultPageExtension(0), DefaultPageExtension(1), DefaultPageExtension(2))) {
        const size_t want = pack->CurrentEntrySize();
        std::vector<uint8_t> bytes;
        const size_t got = pack->ReadRest(&bytes);
        pack->CloseEntry();
        const char* dot = std::strrchr(key, '.');
        // The decoder is chosen by the extension of the entry that was really found, which can be
        // one of the defaults instead of the one asked for.
        const char* ext = dot ? dot + 1 : "";
        // Raw images decode from memory like the others, so an "lbi" entry
        // never hides a picture of the same name.
        if (got == want && DecodeImageBytes(bytes.data(), bytes.size(), ext, writer, nullptr, nullptr))
            return true;
        if (report)
            plat::DebugPrintf("Image2D::Load: cannot decode %s from its pack\n",
                              plat::EscapeLogText(key).c_str());
        return false;
    }
    char path[400];
    if (!FindFile(path, sizeof path, folder, nameBuf, extBuf, root->ImageFolder(), root->TextureFolder(),
                  DefaultPageExtension(0), DefaultPageExtension(1), DefaultPageExtension(2)))
        return false;
    if (DecodeImageFileToSurface(path, writer, nullptr, nullptr)) return true;
    if (report) plat::DebugPrintf("Image2D::Load: cannot decode %s\n", plat::EscapeLogText(path).c_str());
    return false;
}

// Slot of the new page decoded from one file of a frame set, or -1.
int LoadPageFile(Image2D* image, RenderDevice* d, const char* folder, const char* name,
                 const char* extension) {
    PageWriter writer(d);
    return DecodePageFile(image, folder, name, extension, writer, true) ? writer.Keep() : -1;
}

// Takes the size a decoder asks for and stops it there: nothing is allocated.
class SizeProbe : public ImageSurfaceWriter {
  public:
    uint8_t* CreateAndLock(int w, int h, int*, ImageSurfaceFormat*) override {
        width = w;
        height = h;
        return nullptr;
    }
    void Unlock() override {}
    int width = 0, height = 0;
};

// A single frame uses the plain name; sets add a number of at least two digits, starting at 0.
// Frame 3 of "tree" is "tree03", and frame 100 would be "tree100".
void FrameName(char* out, size_t size, const char* name, int frame, int frameCount) {
    if (frameCount == 1)
        std::snprintf(out, size, "%s", name);
    else
        std::snprintf(out, size, "%s%02d", name, frame);
}

}  // namespace

// Loads a whole frame set or none of it. Returns 1 on success, -1 when a frame could not be loaded
// and blank ones took its place, and 0 when the size is not positive or a page is smaller than one
// frame, which leaves the image empty.
int LoadImageFrames(Image2D* image, const char* file, int frameCount, int width, int height, int) {
    if (!image) return 0;
    if (width <= 0 || height <= 0) {
        ReleaseImagePages(image);
        return 0;
    }
    frameCount = std::max(1, frameCount);
    RenderDevice* d = ImageDevice(image);
    ChooseImageFormat(d);
    ReleaseImagePages(image);
    char folder[256] = {}, name[128] = {}, extension[16] = {};
    ParseFileName(file, folder, name, extension);
    image->surfaces.reserve(static_cast<size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        char frameName[160];
        FrameName(frameName, sizeof frameName, name, i, frameCount);
        const int slot = d ? LoadPageFile(image, d, folder, frameName, extension) : -1;
        if (slot < 0) {
            // One missing frame blanks the whole set, as the content expects.
            plat::DebugPrintf("Image2D::Load: %s not found or not decoded; blank frames instead\n",
                              plat::EscapeLogText(frameName).c_str());
            ReleaseImagePages(image);
            MakeBlankFrames(image, frameCount, width, height);
            return -1;
        }
        // The reference is taken and the slot stored before the size is checked, so
        // ReleaseImagePages on the failure path below frees this page along with the earlier ones.
        AddPageRef(PagesOf(d), slot);
        image->surfaces.push_back(slot);
        image->surfaceCount = static_cast<int>(image->surfaces.size());
        const ImagePage* page = GetPage(PagesOf(d), slot);
        if (i == 0) {
            image->flags |= kImageRebuildTiles;
            image->columns = page->width / width;
            image->rows = page->height / height;
        }
        if (page->width < width || page->height < height) {
            plat::DebugPrintf("Image2D::Load: %s is smaller than one %dx%d frame\n",
                              plat::EscapeLogText(frameName).c_str(), width, height);
            ReleaseImagePages(image);
            return 0;
        }
    }
    return 1;
}

// Checks a frame set and sets up the image without keeping pixels, so that decoding can wait. The
// old pages are released only after every file has passed, so a result of 0 leaves the image as it
// was. An empty file name stands for blank frames and always passes.
int ProbeImageFrames(Image2D* image, const char* file, int frameCount, int width, int height, int* pageWidth,
                     int* pageHeight) {
    if (!image || width <= 0 || height <= 0 || !ImageDevice(image)) return 0;
    frameCount = std::max(1, frameCount);
    int pageW = width, pageH = height;
    const bool blank = !file || !file[0];
    if (!blank) {
        char folder[256] = {}, name[128] = {}, extension[16] = {};
        ParseFileName(file, folder, name, extension);
        for (int i = 0; i < frameCount; ++i) {
            char frameName[160];
            FrameName(frameName, sizeof frameName, name, i, frameCount);
            SizeProbe probe;
            DecodePageFile(image, folder, frameName, extension, probe, false);
            if (probe.width < width || probe.height < height) return 0;
            // The first frame alone sets the page size and the grid; later ones only need to hold
            // at least one frame.
            if (i == 0) {
                pageW = probe.width;
                pageH = probe.height;
            }
        }
    }
    ReleaseImagePages(image);
    // Each frame gets the slot number -1, which no page can have. surfaceCount is already right,
    // while page lookups on these slots give null until real pages are put there.
    image->surfaces.assign(static_cast<size_t>(frameCount), -1);
    image->surfaceCount = frameCount;
    image->columns = blank ? 1 : pageW / width;
    image->rows = blank ? 1 : pageH / height;
    image->flags |= kImageRebuildTiles;
    if (pageWidth) *pageWidth = pageW;
    if (pageHeight) *pageHeight = pageH;
    return 1;
}

void FillPage(ImagePages* pages, int slot, uint8_t r, uint8_t g, uint8_t b) {
    LockedPage lock(pages, slot);
    if (!lock.page) return;
    const gfx::Format f = pages->format;
    // The other formats are left untouched, since PackImageColor has no value for them.
    if (f != gfx::Format::A1R5G5B5 && f != gfx::Format::A4R4G4B4 && f != gfx::Format::A8R8G8B8) return;
    const int bytes = PixelBytes(f);
    const uint32_t v = PackImageColor(f, r, g, b);
    // The first row pixel by pixel, the others copied from it.
    uint8_t* first = lock.Row(0);
    for (int x = 0; x < lock.page->width; ++x) WritePixel(first + x * bytes, bytes, v);
    const size_t rowBytes = static_cast<size_t>(lock.page->width) * static_cast<size_t>(bytes);
    for (int y = 1; y < lock.page->height; ++y) std::memcpy(lock.Row(y), first, rowBytes);
}

void ApplyColorKey(Image2D* image, uint32_t key) {
    ImagePages* pages = ImagePagesOf(image);
    if (!pages || key == 0) return;  // key 0 copies plainly: nothing changes
    const gfx::Format f = pages->format;
    const int bytes = PixelBytes(f);
    // Widening is one to one, so at most one stored value shows as the key:
    // compare stored values with it.
    const uint32_t stored = NarrowPixel(f, key);
    if (ExpandPixel(f, stored) != key) return;
    for (int slot : image->surfaces) {
        LockedPage lock(pages, slot);
        if (!lock.page) continue;
        for (int y = 0; y < lock.page->height; ++y) {
            uint8_t* row = lock.Row(y);
            // Keyed pixels become all zero bits, which also clears their alpha, so they are
            // skipped when drawn. The 4-byte case is the same replacement as below without a call
            // per pixel to choose the size.
            if (bytes == 4) {
                for (int x = 0; x < lock.page->width; ++x) {
                    uint32_t v;
                    std::memcpy(&v, row + x * 4, 4);
                    if (v == stored) std::memset(row + x * 4, 0, 4);
                }
            } else {
                for (int x = 0; x < lock.page->width; ++x)
                    if (ReadPixel(row + x * bytes, bytes) == stored) WritePixel(row + x * bytes, bytes, 0);
            }
        }
    }
}

// Gives the clone pages of its own, each with one reference, so later changes to either image do
// not show in the other. Slots without a page are skipped, and surfaceCount is set from what was
// really copied.
void CopyImagePages(Image2D* clone, const Image2D* source) {
    if (!clone || !source) return;
    ReleaseImagePages(clone);
    RenderDevice* d = ImageDevice(clone);
    ImagePages* pages = PagesOf(d);
    const ImagePages* sourcePages = ImagePagesOf(source);
    for (int slot : source->surfaces) {
        const ImagePage* from = GetPage(sourcePages, slot);
        if (!from) continue;
        // The copy writes the whole page; a page it cannot copy is cleared.
        const int copy = NewBlankPage(d, from->width, from->height, true);
        if (copy < 0) break;
        gfx::Device* dev = d->device.get();
        if (dev->CopyRect(from->surface, 0, gfx::Rect{0, 0, from->width, from->height},
                          GetPage(pages, copy)->surface, 0, 0, 0) != gfx::Result::Ok) {
            LockedPage lock(pages, copy);
            if (lock.page)
                std::memset(lock.bits, 0,
                            static_cast<size_t>(lock.pitch) * static_cast<size_t>(lock.page->height));
        }
        AddPageRef(pages, copy);
        clone->surfaces.push_back(copy);
    }
    clone->surfaceCount = static_cast<int>(clone->surfaces.size());
    clone->flags |= kImageRebuildTiles;
}

// Gives direct access to a frame's pixels until UnlockImageSurface is called with the same number.
// The out values are written only on success, and each may be null. Neither call raises a tile
// flag, so changed pixels appear on screen only after the tiles are refreshed or rebuilt.
void* LockImageSurface(Image2D* image, int surface, int* width, int* height, int* pitch, int* format) {
    if (!image || surface < 0 || surface >= image->surfaceCount) return nullptr;
    const ImagePages* pages = ImagePagesOf(image);
    const ImagePage* page = GetPage(pages, image->surfaces[static_cast<size_t>(surface)]);
    if (!page || !page->device || !page->device->device) return nullptr;
    gfx::LockedRect locked;
    if (page->device->device->LockRect(page->surface, 0, &locked, 0) != gfx::Result::Ok) return nullptr;
    if (width) *width = page->width;
    if (height) *height = page->height;
    if (pitch) *pitch = locked.pitch;
    if (format) *format = static_cast<int>(pages->format);
    return locked.bits;
}

void UnlockImageSurface(Image2D* image, int surface) {
    if (!image || surface < 0 || surface >= image->surfaceCount) return;
    const ImagePage* page = GetPage(ImagePagesOf(image), image->surfaces[static_cast<size_t>(surface)]);
    if (page && page->device && page->device->device) page->device->device->UnlockRect(page->surface, 0);
}

// Takes x and y in page pixels, on the page of the current frame. Points outside the page, and
// images without one, give 0, the same answer as a visible pixel.
int IsTransparentPixel(Image2D* image, int x, int y) {
    if (image) image->DecodePending();
    const ImagePages* pages = ImagePagesOf(image);
    LockedPage lock(pages, CurrentPage(image));
    if (!lock.page || x < 0 || y < 0 || x >= lock.page->width || y >= lock.page->height) return 0;
    const gfx::Format f = pages->format;
    const int bytes = PixelBytes(f);
    // ApplyColorKey turned every keyed pixel into 0, whatever the key colour:
    // a pixel without alpha is one the image does not show.
    return HasNoAlpha(f, ReadPixel(lock.Row(y) + x * bytes, bytes)) ? 1 : 0;
}

namespace {

// Whether every texel the image's tiles were filled with is one stored value:
// each tile has a texture of its own and lies wholly on the page, and the
// shown region of the page holds that value alone.
void NoteOneColour(Image2D* image, const ImagePages* pages, int first, int current) {
    // Set to false first, so each early return below leaves the image on the normal textured path.
    image->oneColourTiles = false;
    const std::vector<ImageTile>* tiles = PageTiles(pages, first);
    if (!tiles || tiles->empty()) return;
    for (const ImageTile& tile : *tiles)
        if (!tile.texture || tile.atlasX >= 0) return;
    LockedPage lock(pages, current);
    if (!lock.page) return;
    const ImageRect& s = image->source;
    // FillTile leaves texels beyond the page as they were, so the page alone could not vouch for
    // them. Both callers have already turned away an empty source rectangle, so together with this
    // test the first pixel read below exists.
    if (s.left < 0 || s.top < 0 || s.right > lock.page->width || s.bottom > lock.page->height) return;
    const gfx::Format f = pages->format;
    const int bytes = PixelBytes(f);
    const uint8_t* top = lock.Row(s.top) + s.left * bytes;
    const uint32_t first0 = ReadPixel(top, bytes);
    for (int x = 1; x < s.right - s.left; ++x)
        if (ReadPixel(top + x * bytes, bytes) != first0) return;
    // The other rows byte for byte like the first.
    const size_t rowBytes = static_cast<size_t>(s.right - s.left) * static_cast<size_t>(bytes);
    for (int y = s.top + 1; y < s.bottom; ++y)
        if (std::memcmp(lock.Row(y) + s.left * bytes, top, rowBytes) != 0) return;
    // Opaque only: the device then shows the texel's colour at exactly the
    // modulating alpha, with no rounding of a product of two alphas.
    image->oneColour = ExpandPixel(f, first0);
    image->oneColourTiles = image->oneColour >> 24 == 0xFF;
}

}  // namespace

void FreeImageTiles(Image2D* image) {
    if (image) image->oneColourTiles = false;
    ImagePages* pages = ImagePagesOf(image);
    if (!pages) return;
    // The loop needs no test of its own for a null image, because ImagePagesOf gives null for one
    // and the function has returned by then.
    for (int slot : image->surfaces) ClearTiles(*pages, slot);
}

void BuildImageTiles(Image2D* image) {
    ImagePages* pages = ImagePagesOf(image);
    const int first = FirstPage(image);
    const ImagePage* page = GetPage(pages, first);
    if (!page) return;
    ClearTiles(*pages, first);
    const int w = image->source.right - image->source.left;
    const int h = image->source.bottom - image->source.top;
    if (w <= 0 || h <= 0) return;
    // Rounds up without adding a column for an exact fit. If tiles were 256 wide, a width of 256
    // would give 255 / 256 + 1 = 1 column and 300 would give 299 / 256 + 1 = 2.
    const int cols = (w - 1) / kImageTileSize + 1;
    const int rowsCount = (h - 1) / kImageTileSize + 1;
    std::vector<ImageTile>& list = pages->tiles[static_cast<size_t>(first)];
    const ImagePage* current = GetPage(pages, CurrentPage(image));
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rowsCount; ++r) {
            ImageTile tile;
            tile.row = r;
            tile.column = c;
            // The last column takes what is left, always at least 1. With 256-wide tiles, a width
            // of 300 leaves 299 % 256 + 1 = 44, and a width of 256 gives 255 % 256 + 1 = 256, a
            // full tile and not an empty one.
            const int tw = c == cols - 1 ? (w - 1) % kImageTileSize + 1 : kImageTileSize;
            const int th = r == rowsCount - 1 ? (h - 1) % kImageTileSize + 1 : kImageTileSize;
            tile.textureRect[2] = tw;
            tile.textureRect[3] = th;
            tile.regionRect[0] = c * kImageTileSize;
            tile.regionRect[1] = r * kImageTileSize;
            tile.regionRect[2] = tile.regionRect[0] + tw;
            tile.regionRect[3] = tile.regionRect[1] + th;
            CreateTile(*pages, tile);
            if (tile.texture && current) FillTile(tile, *current, image->source.left, image->source.top);
            // The tile is listed even when it got no texture, so the grid stays complete.
            // DrawImage skips it, and RefreshImageTiles tries again to make its texture.
            list.push_back(tile);
        }
    }
    NoteOneColour(image, pages, first, CurrentPage(image));
}

// Fills the existing tiles from the current page again, keeping their textures and layout.
// FillTile leaves unchanged ones alone, so this is much cheaper than a rebuild, but it fits only
// while the size of the source rectangle is the same.
void RefreshImageTiles(Image2D* image) {
    ImagePages* pages = ImagePagesOf(image);
    const int first = FirstPage(image);
    const ImagePage* page = GetPage(pages, first);
    const ImagePage* current = GetPage(pages, CurrentPage(image));
    if (!page || !current) return;
    if (image->source.right <= image->source.left || image->source.bottom <= image->source.top) return;
    for (ImageTile& tile : pages->tiles[static_cast<size_t>(first)]) {
        if (!tile.texture) CreateTile(*pages, tile);
        if (tile.texture) FillTile(tile, *current, image->source.left, image->source.top);
    }
    NoteOneColour(image, pages, first, CurrentPage(image));
}

void MakePageRenderTarget(Image2D* image, int surface) {
    // Pages live in system memory and other images are drawn into them there
    // (see DrawImageInto), so the page keeps its pixels; its tiles are made
    // again so the drawn pixels show.
    if (!image || surface < 0 || surface >= image->surfaceCount) return;
    FreeImageTiles(image);
    image->flags |= kImageRebuildTiles;
}

// ------------------------------------------------------------------ drawing

namespace {

// White with the opacity as its alpha, so that modulation changes no colour. The fraction is cut
// off: 0.5 gives 127 and the colour 0x7FFFFFFF. Values outside 0 to 1 are clamped, or they could
// overflow the alpha byte.
uint32_t ModulationColour(float opacity) {
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    return static_cast<uint32_t>(o * 255.0f) << 24 | 0xFFFFFFu;
}

// Brings the tiles up to date just before drawing. Decoding comes first because both kinds of tile
// work need real pages. The flags are cleared once handled, so a second call in the same frame
// finds nothing to do.
void PrepareTiles(Image2D* image) {
    // A picture never drawn before is decoded now, before its first frame.
    image->DecodePending();
    if (image->flags & kImageRefreshTiles) {
        RefreshImageTiles(image);
        image->flags &= ~kImageRefreshTiles;
    }
    if (image->flags & kImageRebuildTiles) {
        FreeImageTiles(image);
        BuildImageTiles(image);
        image->flags &= ~kImageRebuildTiles;
    }
}

}  // namespace

void DrawImage(Image2D* image, const int view[4]) {
    // The batch exists only while DrawLayerIntoView is drawing the layer; at other times the
    // pointer is null and the image draws nothing.
    SpriteBatch* sprite = image && image->layer ? image->layer->sprites : nullptr;
    if (!sprite || image->surfaceCount <= 0) return;
    // ClipToRect takes left, right, top, bottom while view holds left, top, right, bottom, so the
    // two middle values change places.
    if (image->flags & kImageClipPending) image->ClipToRect(view[0], view[2], view[1], view[3]);
    PrepareTiles(image);
    ImagePages* pages = ImagePagesOf(image);
    const std::vector<ImageTile>* tiles = PageTiles(pages, FirstPage(image));
    if (!tiles) return;
    const uint32_t colour = ModulationColour(image->opacity);
    const float stepX = kImageTileSize * image->scaleX, stepY = kImageTileSize * image->scaleY;
    if (image->oneColourTiles) {
        // An opaque texel modulated by white at the opacity is its colour at
        // the opacity: the same quads, untextured, in that colour.
        const uint32_t plain = (colour & 0xFF000000u) | (image->oneColour & 0xFFFFFFu);
        for (const ImageTile& tile : *tiles)
            sprite->Fill(static_cast<float>(image->screen.left) + static_cast<float>(tile.column) * stepX,
                         static_cast<float>(image->screen.top) + static_cast<float>(tile.row) * stepY,
                         tile.textureRect[2], tile.textureRect[3], image->scaleX, image->scaleY, plain);
        return;
    }
    for (const ImageTile& tile : *tiles) {
        if (!tile.texture) continue;
        if (tile.atlasX >= 0) UpdateAtlas(*pages, tile.texture, sprite);
        const int u = std::max(0, tile.atlasX), v = std::max(0, tile.atlasY);
        // In an atlas the texture size is that of the whole atlas and u, v point at the cell's
        // inside. A tile with its own texture has an atlasX of -1, so u and v become 0 and its own
        // size is used.
        const int size = tile.atlasX >= 0 ? kAtlasSize : 0;
        sprite->Draw(tile.texture, size ? size : tile.textureRect[2], size ? size : tile.textureRect[3], u, v,
                     tile.textureRect[2], tile.textureRect[3],
                     static_cast<float>(image->screen.left) + static_cast<float>(tile.column) * stepX,
                     static_cast<float>(image->screen.top) + static_cast<float>(tile.row) * stepY,
                     image->scaleX, image->scaleY, colour);
    }
}

// Blends the image into the first page of the target on the CPU, picking the nearest source pixel
// for each target pixel. It recomputes the image's own rectangles relative to the target, so they
// no longer describe a place in the view afterwards.
void DrawImageInto(Image2D* image, Image2D* target) {
    if (!image || !target || image->surfaceCount <= 0) return;
    const ImagePages* dstPages = ImagePagesOf(target);
    const ImagePages* srcPages = ImagePagesOf(image);
    LockedPage dst(dstPages, FirstPage(target));
    if (!dst.page) return;
    // Measured from the target's top-left corner and cut at its bounds.
    image->ComputeRects(true, true);
    image->ClipToRect(0, dst.page->width, 0, dst.page->height);
    const int srcSlot = CurrentPage(image);
    // Drawing a page into itself is refused before the second lock is taken, as it would lock the
    // same surface twice.
    if (srcPages == dstPages && srcSlot == FirstPage(target)) return;
    LockedPage src(srcPages, srcSlot);
    if (!src.page) return;
    // The two may sit on devices of different colour depths.
    const gfx::Format f = srcPages->format, df = dstPages->format;
    const int bytes = PixelBytes(f), dstBytes = PixelBytes(df);
    const float o = std::clamp(image->opacity, 0.0f, 1.0f);
    const ImageRect& s = image->source;
    const ImageRect& r = image->screen;
    if (image->scaleX <= 0.0f || image->scaleY <= 0.0f) return;
    for (int dy = std::max(0, r.top); dy < std::min(r.bottom, dst.page->height); ++dy) {
        const float fy = static_cast<float>(dy - r.top) / image->scaleY;
        if (fy >= static_cast<float>(s.bottom - s.top)) continue;
        // Dividing by the scale leads from target back to source, and the cast drops the fraction.
        // At scale 2, the row 5 below the top gives 2.5 and so reads source row 2.
        const int sy = s.top + static_cast<int>(fy);
        if (sy < s.top || sy >= s.bottom || sy < 0 || sy >= src.page->height) continue;
        for (int dx = std::max(0, r.left); dx < std::min(r.right, dst.page->width); ++dx) {
            const float fx = static_cast<float>(dx - r.left) / image->scaleX;
            if (fx >= static_cast<float>(s.right - s.left)) continue;
            const int sx = s.left + static_cast<int>(fx);
            if (sx < s.left || sx >= s.right || sx < 0 || sx >= src.page->width) continue;
            const uint32_t sp = ExpandPixel(f, ReadPixel(src.Row(sy) + sx * bytes, bytes));
            // The pixel's alpha times the image's opacity, from 0 to 1. At 0 the target pixel is
            // left exactly as stored, which spares it the trip through widening and narrowing.
            const float a = static_cast<float>(sp >> 24) / 255.0f * o;
            if (a <= 0.0f) continue;
            uint8_t* at = dst.Row(dy) + dx * dstBytes;
            const uint32_t dp = ExpandPixel(df, ReadPixel(at, dstBytes));
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // Each channel is mixed by weight: at a = 0.5, a source of 200 over a target of
                // 100 gives 150. The target's alpha is mixed the same way with a full 255 as the
                // source, so an opaque target stays opaque.
                const float c = static_cast<float>(sp >> shift & 255) * a +
                                static_cast<float>(dp >> shift & 255) * (1 - a);
                out |= static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
            }
            const float da = a * 255.0f + static_cast<float>(dp >> 24) * (1 - a);
            out |= static_cast<uint32_t>(std::clamp(da, 0.0f, 255.0f)) << 24;
            WritePixel(at, dstBytes, NarrowPixel(df, out));
        }
    }
    // A refresh is enough, because only pixels changed and not the size; tiles whose texels stayed
    // the same are not uploaded again.
    target->flags |= kImageRefreshTiles;
}

int DrawLayerIntoView(RenderView* view, Layer2D* layer, int clear) {
    if (!view || !layer || !layer->owner) return 0;
    RenderDevice* d = LookupRenderDevice(layer->owner->Device());
    DeviceView* dv = LookupDeviceView(view->deviceView);
    if (!d || !d->device || !dv) return 0;
    gfx::Device* dev = d->device.get();
    const int rect[4] = {view->x, view->y, view->x + view->width, view->y + view->height};
    dev->SetViewport(dv->viewport);
    if (clear)
        dev->Clear(gfx::kClearTarget,
                   ColourToArgb(view->clearColor[0], view->clearColor[1], view->clearColor[2], 0xFF), 1.0f);
    layer->PrepareForDraw();
    // states holds the value last sent to the device, so the call is made only when it differs,
    // and both are changed together to keep them in step.
    if (d->states.alphaRef != 0) {
        dev->SetRenderState(gfx::RenderState::AlphaRef, 0);
        d->states.alphaRef = 0;
    }
    // Every image's tiles first, then each changed atlas uploaded once, so
    // no texture changes while the frame is being drawn.
    for (ObjectListEntry* e = layer->visible.first; e; e = e->next) {
        auto* image = static_cast<Image2D*>(e->object);
        // An image that has a draw target is not shown in the view by itself, so it needs no tiles
        // here and is passed over again in the drawing loop.
        if (image->drawTarget || image->surfaceCount <= 0) continue;
        if (image->flags & kImageClipPending) image->ClipToRect(rect[0], rect[2], rect[1], rect[3]);
        PrepareTiles(image);
    }
    UpdateDirtyAtlases(d);
    // When the scene cannot be begun the sprites are still submitted, but EndScene is called only
    // to match a successful BeginScene.
    const bool inScene = dev->BeginScene() == gfx::Result::Ok;
    {
        SpriteBatch sprite(d);
        sprite.Begin();
        layer->sprites = &sprite;
        for (ObjectListEntry* e = layer->visible.first; e; e = e->next) {
            auto* image = static_cast<Image2D*>(e->object);
            if (!image->drawTarget) image->Draw(rect[0], rect[1], rect[2], rect[3]);
        }
        // Must be cleared before the block ends: the batch is a local object, and DrawImage would
        // otherwise follow a pointer to it after it is gone.
        layer->sprites = nullptr;
        sprite.End();
    }
    if (inScene) dev->EndScene();
    return 1;
}

// A movie's frame: one texture stretched over a rectangle of the view.
int DrawTextureIntoView(RenderView* view, uint32_t texture, int texW, int texH, const int rect[4]) {
    if (!view || !view->owner || texW <= 0 || texH <= 0) return 0;
    RenderDevice* d = LookupRenderDevice(view->owner->Device());
    DeviceView* dv = LookupDeviceView(view->deviceView);
    if (!d || !d->device || !dv) return 0;
    gfx::Device* dev = d->device.get();
    dev->SetViewport(dv->viewport);
    const bool inScene = dev->BeginScene() == gfx::Result::Ok;
    bool drawn = false;
    {
        SpriteBatch sprite(d);
        sprite.Begin();
        // The stretch is given as a scale per axis: a texture 640 wide in a rectangle 800 wide
        // gets 1.25. The divisions rely on the check above that both texture sides are positive.
        const float sx = static_cast<float>(rect[2] - rect[0]) / static_cast<float>(texW);
        const float sy = static_cast<float>(rect[3] - rect[1]) / static_cast<float>(texH);
        drawn = sprite.Draw(texture, texW, texH, 0, 0, texW, texH, static_cast<float>(rect[0]),
                            static_cast<float>(rect[1]), sx, sy, 0xFFFFFFFFu);
        sprite.End();
    }
    if (inScene) dev->EndScene();
    return drawn ? 1 : 0;
}

int EmptyListCount() {
    return 0;
}

int AtlasCount(const ImagePages* pages) {
    return pages ? static_cast<int>(pages->atlases.size()) : 0;
}

// ------------------------------------------------------------------ hooks

namespace {

Layer2D* CreateRootLayer(EngineRoot* root) {
    return new Layer2D(root);
}
void DestroyRootLayer(Layer2D* layer) {
    delete layer;
}

}  // namespace

// Fills in the function pointers through which the root reaches layers, page pools and drawing.
// createLayer and destroyLayer belong together: one uses new and the other delete, so replacing
// only one of them would break that pairing.
void InstallImage2DHooks(RootObjectHooks& hooks) {
    hooks.createLayer = CreateRootLayer;
    hooks.destroyLayer = DestroyRootLayer;
    hooks.initImagePages = InitImagePagePool;
    hooks.releaseImagePages = ReleaseImagePagePool;
    hooks.drawLayer = DrawLayerIntoView;
    hooks.drawTexture = DrawTextureIntoView;
}
