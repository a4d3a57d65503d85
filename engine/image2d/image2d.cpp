/*
 * Keeps the images of a 2D layer: their place, size, scale, current frame, pixels and drawing
 * order. Setters mostly store values and raise flags; PrepareForDraw then brings positions,
 * rectangles and order up to date for the visible list, and tile flags on each image mark what the
 * drawing code must redo. A layer owns its images through the entries of two lists, visible and
 * hidden, while callers hold handles. Pixels may be decoded late: Load can leave a pending
 * request, and operations that need the real pixels call DecodePending first.
 */
#include "engine/image2d/image2d.h"

#include <platform/sys.h>

#include <algorithm>

#include "engine/core/engine_handle.h"
#include "engine/image2d/image_pages.h"
#include "engine/image2d/layer_font.h"

namespace {

bool InRange(int value, int limit) {
    return value >= 0 && value < limit;
}

// truncate(pixels / scale), kept in range: a zero scale maps every screen
// pixel onto the first source pixel instead of dividing by zero.
int Unscale(int pixels, float scale) {
    if (scale == 0.0f) return 0;
    const float v = static_cast<float>(pixels) / scale;
    // The test is written negated so that NaN also lands here, giving the lower limit; casting
    // such a value to int would be undefined.
    if (!(v > -2.0e9f && v < 2.0e9f)) return v > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(v);
}

// truncate(origin + size × scale), kept in range.
int ScaledEdge(int origin, int size, float scale) {
    // Example: origin 100, size 33 and scale 1.5 give 149.5, so the edge is 149.
    const float v = static_cast<float>(origin) + static_cast<float>(size) * scale;
    if (!(v > -2.0e9f && v < 2.0e9f)) return v > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(v);
}

}  // namespace

// `list` is written only on success; callers need it because an entry must be unlinked from the
// list that holds it.
ObjectListEntry* FindImageEntry(Layer2D* layer, const Image2D* image, ObjectList** list) {
    if (!layer || !image) return nullptr;
    for (ObjectList* l : {&layer->visible, &layer->hidden}) {
        if (ObjectListEntry* e = l->Find(image)) {
            if (list) *list = l;
            return e;
        }
    }
    return nullptr;
}

// ------------------------------------------------------------------ Image2D

Image2D::Image2D(Layer2D* owner) : layer(owner) {}

// Frees only tiles and pages. The list entry and the handle must be dropped by the layer before
// the delete, as DestroyImage and ~Layer2D do.
Image2D::~Image2D() {
    FreeImageTiles(this);
    ReleaseImagePages(this);
}

void Image2D::GetPosition(int* outX, int* outY) const {
    if (outX) *outX = x;
    if (outY) *outY = y;
}

// Rectangles are not recomputed here. The layer flag makes PrepareForDraw refresh the visible
// images, which also moves the children of this one.
void Image2D::SetPosition(int newX, int newY) {
    x = newX;
    y = newY;
    if (layer) layer->positionsChanged = 1;
}

// Adds up the whole parent chain from the stored offsets and ignores the cached screenX and
// screenY, so the result is current even before PrepareForDraw. An image at x 10 in a parent at
// 100 whose own parent is at 5 gives 115.
void Image2D::GetScreenPosition(int* outX, int* outY) const {
    int sx = x, sy = y;
    // SetParent refuses cycles, so the walk ends.
    for (const Image2D* p = parent; p; p = p->parent) {
        sx += p->x;
        sy += p->y;
    }
    if (outX) *outX = sx;
    if (outY) *outY = sy;
}

void Image2D::SetDrawOrder(int xKey, int yKey, int depthKey) {
    orderX = xKey;
    orderY = yKey;
    orderDepth = depthKey;
    if (layer) layer->orderChanged = 1;
}

// Resets the source rectangle to the whole new frame, so a part chosen with SetSourceRect must be
// set again afterwards.
void Image2D::SetSize(int w, int h) {
    width = w;
    height = h;
    ComputeFrameGrid(this);
    sourceX = sourceY = 0;
    sourceWidth = std::max(0, w);
    sourceHeight = std::max(0, h);
    ComputeRects(true, true);
    flags |= kImageRebuildTiles;
}

void Image2D::GetSize(int* w, int* h) const {
    if (w) *w = width;
    if (h) *h = height;
}

// The source rectangle is in unscaled page pixels, so only the screen side changes.
void Image2D::SetScale(float sx, float sy) {
    scaleX = sx;
    scaleY = sy;
    ComputeRects(false, true);
}

void Image2D::SetSourceRect(int sx, int sy, int w, int h) {
    // Offsets outside the frame and sizes past its edge are clamped, so the
    // shown part never has a negative size or reaches outside the frame.
    sourceX = std::clamp(sx, 0, std::max(0, width));
    sourceY = std::clamp(sy, 0, std::max(0, height));
    sourceWidth = std::clamp(w, 0, std::max(0, width - sourceX));
    sourceHeight = std::clamp(h, 0, std::max(0, height - sourceY));
    ComputeRects(true, true);
    flags |= kImageRebuildTiles;
}

// True also when the candidate is this image itself; a null candidate gives false.
bool Image2D::WouldCycle(const Image2D* candidate) const {
    // The chain of the candidate is itself free of cycles (every link was
    // checked when it was made), so this walk ends.
    for (const Image2D* p = candidate; p; p = p->parent)
        if (p == this) return true;
    return false;
}

// A handle that finds no image clears the parent and still returns 1. Only a cycle returns 0, and
// then the old parent stays.
int Image2D::SetParent(uint32_t parentHandle) {
    Image2D* p = LookupImage2D(parentHandle);
    // DestroyImage clears parent pointers only within its own layer, so a parent from another
    // layer could be left dangling; it is treated as no parent.
    if (p && p->layer != layer) p = nullptr;
    if (WouldCycle(p)) {
        plat::DebugPrintf("Image2D::SetParent: refused, the parent chain would lead back to the image\n");
        return 0;
    }
    parent = p;
    flags |= kImagePositionStale;
    if (layer) {
        layer->positionsChanged = 1;
        // The order compares screen positions, which a new parent shifts, so the sort must run
        // again too.
        layer->orderChanged = 1;
    }
    return 1;
}

uint32_t Image2D::GetParent() const {
    return parent ? FindImage2DHandle(parent) : 0;
}

int Image2D::Load(const char* file, int frameCount, int w, int h, int flag, bool decodeWhenDrawn) {
    // A request still waiting from an earlier Load is dropped, or it would later overwrite the
    // pages made here.
    pendingLoad.reset();
    width = w;
    height = h;
    sourceX = sourceY = 0;
    sourceWidth = std::max(0, w);
    sourceHeight = std::max(0, h);
    flags = (flags & ~kImageLoadFlag) | (flag ? static_cast<uint32_t>(kImageLoadFlag) : 0u);
    frameSurface = frameColumn = frameRow = 0;
    int result;
    if (w <= 0 || h <= 0) {
        ReleaseImagePages(this);
        result = 0;
    } else if (int pageW = 0, pageH = 0;
               decodeWhenDrawn && ProbeImageFrames(this, file, frameCount, w, h, &pageW, &pageH)) {
        pendingLoad = std::make_unique<PendingLoad>();
        pendingLoad->file = file ? file : "";
        pendingLoad->frameCount = frameCount;
        pendingLoad->width = w;
        pendingLoad->height = h;
        pendingLoad->flag = flag;
        pendingLoad->pageWidth = pageW;
        pendingLoad->pageHeight = pageH;
        result = 1;
    } else if (file && file[0]) {
        result = LoadImageFrames(this, file, frameCount, w, h, flag);
    } else {
        MakeBlankFrames(this, frameCount, w, h);
        result = surfaceCount > 0 ? 1 : 0;
    }
    ComputeRects(true, true);
    flags |= kImageRebuildTiles;
    return result;
}

void Image2D::DecodePending() {
    if (!pendingLoad) return;
    // Taken out of the member first, so the request runs once and a nested call finds nothing
    // pending.
    const std::unique_ptr<PendingLoad> load = std::move(pendingLoad);
    if (load->file.empty()) {
        MakeBlankFrames(this, load->frameCount, load->width, load->height);
        // A zero fill means the frame was never filled. FillFrame sets the top byte, so a black
        // fill is 0xFF000000 and is not mistaken for none.
        for (size_t i = 0; i < load->fills.size() && i < surfaces.size(); ++i)
            if (const uint32_t c = load->fills[i])
                FillPage(ImagePagesOf(this), surfaces[i], static_cast<uint8_t>(c >> 16),
                         static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
    } else {
        LoadImageFrames(this, load->file.c_str(), load->frameCount, load->width, load->height, load->flag);
    }
    // The cell size may have changed since the load.
    if (width != load->width || height != load->height) ComputeFrameGrid(this);
    // The key goes on after the fills and the file's pixels are in place, because it has to act on
    // the final colours.
    if ((flags & kImageColorKeyOn) && surfaceCount > 0) ApplyColorKey(this, colorKey);
    flags |= kImageRebuildTiles;
}

void Image2D::FillFrame(int surface, uint8_t r, uint8_t g, uint8_t b) {
    if (!InRange(surface, surfaceCount)) return;
    if (pendingLoad && pendingLoad->file.empty()) {
        // A fill covers the whole blank frame: only the last one is kept.
        pendingLoad->fills.resize(static_cast<size_t>(surfaceCount), 0);
        pendingLoad->fills[static_cast<size_t>(surface)] =
            0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
        return;
    }
    // A pending file load must be decoded before the fill, or the later decode would paint over
    // it.
    DecodePending();
    FillPage(ImagePagesOf(this), surfaces[static_cast<size_t>(surface)], r, g, b);
    // The fill wrote new pixels, so the key has to be applied to them again.
    if (flags & kImageColorKeyOn) ApplyColorKey(this, colorKey);
    flags |= kImageRefreshTiles;
}

void Image2D::GetFrame(int* surface, int* column, int* row) const {
    if (surface) *surface = frameSurface;
    if (column) *column = frameColumn;
    if (row) *row = frameRow;
}

// Each index is checked by itself: one out of range keeps its old value while the others still
// change.
void Image2D::SetFrame(int surface, int column, int row) {
    if (InRange(surface, surfaceCount)) frameSurface = surface;
    if (InRange(column, columns)) frameColumn = column;
    if (InRange(row, rows)) frameRow = row;
    ComputeRects(true, false);
    flags |= kImageRefreshTiles;
}

// Returns 0 when a step without `loop` reaches the end, and stays on the last surface. With `loop`
// it restarts at surface 0 however far it overshot: of 4 surfaces, a step of 2 from surface 3
// gives 0, not 1.
int Image2D::StepFrame(int step, int loop) {
    int next = frameSurface + step;
    if (next >= surfaceCount) {
        if (!loop) {
            frameSurface = std::max(0, surfaceCount - 1);
            return 0;
        }
        next = 0;
    }
    // A backward step past the first surface stops on it.
    frameSurface = std::max(0, next);
    ComputeRects(true, false);
    flags |= kImageRefreshTiles;
    return 1;
}

void Image2D::SetColorKey(uint8_t r, uint8_t g, uint8_t b, int on) {
    // A pending load waits with one key at most: a key set before this one
    // is applied to the decoded pixels first, as it would have been.
    if (pendingLoad && (flags & kImageColorKeyOn)) DecodePending();
    if (on) {
        flags |= kImageColorKeyOn;
        // The top byte keeps a black key (0xFF000000) distinct from 0, which means no key.
        colorKey = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    } else {
        flags &= ~kImageColorKeyOn;
        colorKey = 0;
    }
    if (surfaceCount > 0) {
        ApplyColorKey(this, colorKey);
        flags |= kImageRefreshTiles;
    }
}

void Image2D::SetVisible(int show) {
    if (show)
        flags |= kImageVisible;
    else
        flags &= ~kImageVisible;
    if (!layer) return;
    ObjectList* list = nullptr;
    ObjectListEntry* e = FindImageEntry(layer, this, &list);
    // The existing entry is moved to the back of the chosen list, even if it was already there; a
    // new entry is made only when the image was in neither list, so it never appears twice.
    if (e) list->Unlink(e);
    if (!e) e = new ObjectListEntry(this);
    (show ? layer->visible : layer->hidden).PushBack(e);
    layer->positionsChanged = 1;
    layer->orderChanged = 1;
}

// The parent and the draw target are not copied: the clone is top-level, and its x and y count
// from the screen origin.
uint32_t Image2D::Clone() {
    if (!layer) return 0;
    const uint32_t handle = layer->CreateImage(0);
    Image2D* c = LookupImage2D(handle);
    if (!c) return 0;
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    c->frameSurface = frameSurface;
    c->frameColumn = frameColumn;
    c->frameRow = frameRow;
    c->sourceX = sourceX;
    c->sourceY = sourceY;
    c->sourceWidth = sourceWidth;
    c->sourceHeight = sourceHeight;
    c->scaleX = scaleX;
    c->scaleY = scaleY;
    c->opacity = opacity;
    c->orderX = orderX;
    c->orderY = orderY;
    c->orderDepth = orderDepth;
    // This copies the visible bit too, while CreateImage has already put the clone in the visible
    // list; the check further down settles the difference.
    c->flags = flags | kImageRebuildTiles;
    c->colorKey = colorKey;
    c->columns = columns;
    c->rows = rows;
    // The original has to be decoded before its pages are copied, as the clone gets no pending
    // request of its own.
    DecodePending();
    CopyImagePages(c, this);
    c->ComputeRects(true, true);
    // A hidden original gives a hidden clone; keep the lists right.
    if (!(flags & kImageVisible)) c->SetVisible(0);
    layer->positionsChanged = 1;
    layer->orderChanged = 1;
    return handle;
}

void Image2D::DrawInto(Image2D* target) {
    if (!target || target == this || target->surfaceCount <= 0) return;
    // Both sides are decoded first: this image to have pixels to draw, the target because a later
    // decode would replace what was drawn into it.
    DecodePending();
    target->DecodePending();
    drawTarget = target;
    // The target's pages are converted once; the flag spares later draws the work.
    if (!target->targetFlag) {
        MakePageRenderTarget(target, 0);
        target->targetFlag = 1;
    }
    DrawImageInto(this, target);
}

void* Image2D::LockFrame(int surface, int* w, int* h, int* pitch, int* format) {
    if (!InRange(surface, surfaceCount)) return nullptr;
    // Without this the caller would get a surface that a later decode overwrites.
    DecodePending();
    return LockImageSurface(this, surface, w, h, pitch, format);
}

void Image2D::UnlockFrame(int surface) {
    if (!InRange(surface, surfaceCount)) return;
    UnlockImageSurface(this, surface);
}

// Climbs only until the first ancestor whose cached position is current, since that already
// includes everything above it. Stale ancestors on the way contribute their own offsets and are
// left stale.
void Image2D::ComputeScreenPosition() {
    if (!(flags & kImagePositionStale)) return;
    int sx = x, sy = y;
    for (const Image2D* p = parent; p; p = p->parent) {
        if (!(p->flags & kImagePositionStale)) {
            sx += p->screenX;
            sy += p->screenY;
            break;
        }
        sx += p->x;
        sy += p->y;
    }
    screenX = sx;
    screenY = sy;
    flags &= ~kImagePositionStale;
}

void Image2D::ComputeRects(bool sourceRect, bool screenRect) {
    if (sourceRect) {
        // The current frame is a cell of the page. With width 32, column 2, sourceX 4 and
        // sourceWidth 20, left is 68 and right is 88.
        source.left = frameColumn * width + sourceX;
        source.top = frameRow * height + sourceY;
        source.right = source.left + sourceWidth;
        source.bottom = source.top + sourceHeight;
    }
    if (screenRect) {
        int sx = 0, sy = 0;
        GetScreenPosition(&sx, &sy);
        screen.left = sx + sourceX;
        screen.top = sy + sourceY;
        screen.right = ScaledEdge(screen.left, sourceWidth, scaleX);
        screen.bottom = ScaledEdge(screen.top, sourceHeight, scaleY);
        // The new screen rectangle is unclipped, so any earlier clipping has to be done again.
        flags |= kImageClipPending;
    }
}

// Mind the argument order: left, right, top, bottom, unlike Draw. Screen and source edges are cut
// together so that the scale of the shown part is kept.
void Image2D::ClipToRect(int left, int right, int top, int bottom) {
    // Tiles built for the previous cut no longer fit, even if nothing is cut this time.
    if (clipped) {
        clipped = 0;
        flags |= kImageRebuildTiles;
    }
    bool changed = false;
    if (screen.right > right) {
        // With screen.left 600, a limit of 640 and scale 2, 40 screen pixels remain, which is 20
        // source pixels.
        source.right = source.left + Unscale(right - screen.left, scaleX);
        screen.right = right;
        changed = true;
    } else if (screen.left < left) {
        // Must come before screen.left is overwritten, or the difference would be zero. From -30
        // to a limit of 0 at scale 2, the source edge moves 15 pixels.
        source.left += Unscale(left - screen.left, scaleX);
        screen.left = left;
        changed = true;
    }
    if (screen.bottom > bottom) {
        source.bottom = source.top + Unscale(bottom - screen.top, scaleY);
        screen.bottom = bottom;
        changed = true;
    } else if (screen.top < top) {
        source.top += Unscale(top - screen.top, scaleY);
        screen.top = top;
        changed = true;
    }
    if (changed) {
        clipped = 1;
        flags |= kImageRebuildTiles;
    }
    flags &= ~kImageClipPending;
}

// Depth decides first, then y, then x; a positive result means this image sorts later. It reads
// the cached screen positions, so ComputeScreenPosition must have run for both images.
int Image2D::CompareOrder(const Image2D& b) const {
    if (orderDepth != b.orderDepth) return orderDepth > b.orderDepth ? 1 : -1;
    const int ay = screenY + orderY, by = b.screenY + b.orderY;
    if (ay != by) return ay > by ? 1 : -1;
    const int ax = screenX + orderX, bx = b.screenX + b.orderX;
    if (ax != bx) return ax > bx ? 1 : -1;
    return 0;
}

void Image2D::Draw(int viewLeft, int viewTop, int viewRight, int viewBottom) {
    const int rect[4] = {viewLeft, viewTop, viewRight, viewBottom};
    DrawImage(this, rect);
}

// ------------------------------------------------------------------ Layer2D

Layer2D::Layer2D(EngineRoot* root) : owner(root), font(std::make_unique<LayerFont>(RootTextFaces(root))) {}

Layer2D::~Layer2D() {
    if (font) font->Release();
    for (ObjectList* list : {&visible, &hidden}) {
        while (ObjectListEntry* e = list->PopBack()) {
            auto* image = static_cast<Image2D*>(e->object);
            delete e;
            // The handle goes before the object, so no lookup can return a deleted image.
            UnregisterImage2D(image);
            delete image;
        }
    }
}

// The new image starts visible. Until release() hands it to the list entry, the unique_ptr frees
// it if no handle can be registered.
uint32_t Layer2D::CreateImage(uint32_t parentHandle) {
    auto image = std::make_unique<Image2D>(this);
    image->SetParent(parentHandle);
    const uint32_t handle = RegisterImage2D(image.get());
    if (!handle) return 0;
    visible.PushFront(new ObjectListEntry(image.release()));
    positionsChanged = 1;
    orderChanged = 1;
    return handle;
}

void Layer2D::DestroyImage(uint32_t handle) {
    Image2D* image = LookupImage2D(handle);
    if (!image || image->layer != this) return;
    // Children are not destroyed with their parent: they become top-level and keep their offsets,
    // so they may jump on screen.
    for (Image2D* other : AllImages()) {
        if (other->parent == image) {
            other->parent = nullptr;
            other->flags |= kImagePositionStale;
        }
        // An image that drew into this one keeps no pointer to it.
        if (other->drawTarget == image) other->drawTarget = nullptr;
    }
    ObjectList* list = nullptr;
    if (ObjectListEntry* e = FindImageEntry(this, image, &list)) {
        list->Unlink(e);
        delete e;
    }
    UnregisterImage2D(image);
    delete image;
    positionsChanged = 1;
    orderChanged = 1;
}

std::vector<Image2D*> Layer2D::AllImages() const {
    std::vector<Image2D*> out;
    for (const ObjectList* list : {&visible, &hidden})
        for (ObjectListEntry* e = list->first; e; e = e->next)
            out.push_back(static_cast<Image2D*>(e->object));
    return out;
}

// Given `handles`, only those images are tested, hidden ones included; otherwise the visible list
// is. Among hits, the image that sorts last wins, and a tie keeps the one found earlier.
int Layer2D::HitTest(const uint32_t* handles, int count, int px, int py, uint32_t* outHandle, int alphaTest,
                     int) {
    std::vector<Image2D*> candidates;
    if (handles) {
        for (int i = 0; i < count; ++i) {
            Image2D* image = LookupImage2D(handles[i]);
            if (image && image->layer == this) candidates.push_back(image);
        }
    } else {
        for (ObjectListEntry* e = visible.first; e; e = e->next)
            candidates.push_back(static_cast<Image2D*>(e->object));
    }
    Image2D* result = nullptr;
    for (Image2D* image : candidates) {
        const ImageRect& r = image->screen;
        if (px < r.left || px > r.right || py < r.top || py > r.bottom) continue;
        // A caller that wants no handle only asks whether some rectangle is hit, so the order does
        // not matter.
        if (!outHandle) return 1;
        if (!result) {
            result = image;
            continue;
        }
        if (image->CompareOrder(*result) <= 0) continue;
        if ((image->flags & kImageColorKeyOn) && alphaTest) {
            // Turns the screen point into a page pixel: px 110 with r.left 100, scale 2 and
            // source.left 64 gives 69. A transparent pixel leaves the hit with the image found
            // before.
            const int pageX = image->source.left + Unscale(px - r.left, image->scaleX);
            const int pageY = image->source.top + Unscale(py - r.top, image->scaleY);
            if (IsTransparentPixel(image, pageX, pageY)) continue;
        }
        result = image;
    }
    if (!result) return 0;
    *outHandle = FindImage2DHandle(result);
    return 1;
}

int Layer2D::SetFont(const char* face) {
    return font ? font->SetFace(face) : 0;
}

int Layer2D::MeasureText(const char* text, const char* face, int cellWidth, int cellHeight) {
    // The layer's font is used only when no face is named. The leading :: is needed, as the member
    // of the same name hides the free function.
    return ::MeasureText(face ? nullptr : font.get(), text, face, cellWidth, cellHeight,
                         RootTextFaces(owner));
}

// An insertion sort, cheap when the order has hardly changed. Entries are reused, not copied, so
// the list's ownership stays intact. Equal images come out in reverse: A, B becomes B, A.
void Layer2D::SortImages() {
    std::vector<ObjectListEntry*> sorted;
    while (ObjectListEntry* e = visible.PopBack()) {
        const auto* image = static_cast<const Image2D*>(e->object);
        // Walk back from the end while the entry sorts before; place it after
        // the first entry it does not sort before.
        size_t at = sorted.size();
        while (at > 0 && image->CompareOrder(*static_cast<const Image2D*>(sorted[at - 1]->object)) < 0) --at;
        sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(at), e);
    }
    for (ObjectListEntry* e : sorted) visible.PushBack(e);
}

void Layer2D::MarkPositionsDirty() {
    for (ObjectListEntry* e = visible.first; e; e = e->next)
        static_cast<Image2D*>(e->object)->flags |= kImagePositionStale;
}

void Layer2D::UpdateScreenRects() {
    for (ObjectListEntry* e = visible.first; e; e = e->next) {
        auto* image = static_cast<Image2D*>(e->object);
        image->ComputeScreenPosition();
        image->ComputeRects(true, true);
    }
}

void Layer2D::PrepareForDraw() {
    if (positionsChanged) {
        // All images are marked before one is computed; otherwise a child could take its parent's
        // old position for a current one.
        MarkPositionsDirty();
        UpdateScreenRects();
        positionsChanged = 0;
    }
    // Sorting comes after the position update because CompareOrder reads screenX and screenY.
    if (orderChanged) {
        SortImages();
        orderChanged = 0;
    }
}
