/*
 * Text is drawn in three stages: a face name is turned into a font by TextFaces, a character code
 * into a 1-bit bitmap by GlyphCache, and the bitmap into page pixels by BlitGlyph. LayerFont keeps
 * just a face name and a flag and asks TextFaces again on each use, so it holds no pointer that
 * could go stale. MeasureText and DrawGlyphLine step through a string by the same rule, so a
 * measured width matches what is drawn. Image2D::DrawText joins the stages: it picks the font,
 * locks the surface, draws the line and unlocks it.
 */
#include "engine/image2d/layer_font.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstring>

#include "engine/core/engine_root.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_pages.h"

const char kDefaultFace[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";

namespace {

plat::GlyphTransform CellTransform(int cellX, int cellY) {
    return plat::GlyphTransform::Scale(static_cast<float>(cellX) / kFontHeight,
                                       static_cast<float>(cellY) / kFontHeight);
}

}  // namespace

// ------------------------------------------------------------------ TextFaces

void TextFaces::UseSystem(plat::TextSystem* system) {
    // The faces go first, while the system that opened their fonts still exists. Any Face pointer,
    // font or glyph taken from here earlier is dead after this call.
    faces_.clear();
    own_.reset();
    given_ = system;
}

// Looks the name up and opens it on a miss. The entry is stored whether or not a font came back,
// so a failing name costs one attempt and then a map lookup, and it counts towards kMaxFaces too.
TextFaces::Face* TextFaces::Open(const char* face) {
    if (!face || std::strlen(face) > plat::kMaxFaceNameLength) return nullptr;
    auto it = faces_.find(face);
    if (it != faces_.end()) return it->second.get();
    // Starting over destroys each font with its glyphs, which is why callers fetch the face again
    // instead of keeping the pointer. A name that is already known returned above and clears
    // nothing.
    if (faces_.size() >= kMaxFaces) faces_.clear();
    // If no system can be made, own_ stays null and the face is stored without a font. The next
    // unknown name tries to make the system again.
    if (!given_ && !own_) own_ = plat::CreateTextSystem();
    plat::TextSystem* system = given_ ? given_ : own_.get();
    auto opened = std::make_unique<Face>();
    if (system) opened->font = system->OpenFont(face, kFontHeight);
    return faces_.emplace(face, std::move(opened)).first->second.get();
}

// The root stores the faces together with the function that deletes them, so layers only borrow
// the pointer.
TextFaces* RootTextFaces(EngineRoot* root) {
    if (!root) return nullptr;
    if (!root->Faces()) root->SetFaces(new TextFaces, [](TextFaces* faces) { delete faces; });
    return root->Faces();
}

// ------------------------------------------------------------------ LayerFont

LayerFont::LayerFont(TextFaces* faces) : faces_(faces) {
    // Opened on first use: a layer that draws no text opens no face.
    std::snprintf(face_, sizeof face_, "%s", kDefaultFace);
}

LayerFont::~LayerFont() = default;

// A refused name leaves the current font in use, while a face that fails to open switches the font
// off. In that case face_ still holds the previous name, because it is copied only after success.
int LayerFont::SetFace(const char* face) {
    if (!face) return 0;
    if (std::strlen(face) > plat::kMaxFaceNameLength) {
        plat::DebugPrintf("LayerFont::SetFace: face name longer than %zu bytes refused\n",
                          plat::kMaxFaceNameLength);
        return 0;
    }
    TextFaces::Face* opened = faces_ ? faces_->Open(face) : nullptr;
    hasFont_ = opened && opened->font;
    if (!hasFont_) return 0;
    std::snprintf(face_, sizeof face_, "%s", face);
    return 1;
}

// Only this layer font lets go: the font and its glyphs stay in TextFaces, where other layers may
// be using them. A later successful SetFace turns it on again.
void LayerFont::Release() {
    hasFont_ = false;
}

// Opens by name on each call, normally just a map lookup. If TextFaces has started over since the
// last call, the face is opened afresh here.
plat::TextFont* LayerFont::Font() const {
    if (!hasFont_ || !faces_) return nullptr;
    TextFaces::Face* opened = faces_->Open(face_);
    return opened ? opened->font.get() : nullptr;
}

// The result is not null even without a font, so callers can use it unchecked; none_ stands in
// then.
GlyphCache* LayerFont::Glyphs() {
    TextFaces::Face* opened = hasFont_ && faces_ ? faces_->Open(face_) : nullptr;
    return opened && opened->font ? &opened->glyphs : &none_;
}

// ------------------------------------------------------------------ glyphs

bool RenderGlyph(plat::TextFont* font, uint32_t code, int cellX, int cellY, GlyphBitmap* out) {
    if (!font || !out) return false;
    const plat::GlyphTransform m = CellTransform(cellX, cellY);
    // The first call passes no buffer and returns the byte count, filling in the metrics. A
    // negative count means no glyph; zero means a glyph without pixels, such as a space, which
    // still succeeds because its advance is needed.
    const int need = font->RenderGlyph(code, m, plat::GlyphFormat::kMono1, &out->metrics, nullptr, 0);
    if (need < 0) return false;
    // Sized from the metrics, so cells of any size fit.
    out->bits.assign(static_cast<size_t>(need), 0);
    if (need > 0)
        font->RenderGlyph(code, m, plat::GlyphFormat::kMono1, &out->metrics, out->bits.data(),
                          out->bits.size());
    return true;
}

namespace {

// Reaching either limit, 4096 entries or 4 MiB, empties the whole cache.
constexpr size_t kGlyphCacheEntries = 4096;
constexpr size_t kGlyphCacheBytes = 4u << 20;

}  // namespace

// The key holds no font, so one cache must serve one font only; mixing fonts would return the
// wrong shapes. The pointer returned stays good until the cache is cleared, which a later Find may
// do.
const GlyphBitmap* GlyphCache::Find(plat::TextFont* font, uint32_t code, int cellX, int cellY) {
    if (!font) return nullptr;
    const Key key{code, cellX, cellY};
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        // The test comes before the new glyph is added, so the byte total can pass the limit by
        // one entry.
        if (glyphs_.size() >= kGlyphCacheEntries || bytes_ >= kGlyphCacheBytes) Clear();
        Entry entry;
        // A missing glyph is stored as well, with present false, so the font is not asked for it
        // again on each frame.
        entry.present = RenderGlyph(font, code, cellX, cellY, &entry.glyph);
        // The entry's own size is counted too, so glyphs without pixels also use up the limit.
        bytes_ += entry.glyph.bits.size() + sizeof(Entry);
        it = glyphs_.emplace(key, std::move(entry)).first;
    }
    return it->second.present ? &it->second.glyph : nullptr;
}

void GlyphCache::Clear() {
    glyphs_.clear();
    bytes_ = 0;
}

// With cellX 16 and three characters whose advances are 16, 8 and missing, the width is 18 + 10 +
// 18 = 46.
int MeasureText(LayerFont* layerFont, const char* text, const char* face, int cellX, int cellY,
                TextFaces* faces) {
    if (!text) return 0;
    plat::TextFont* font = nullptr;
    GlyphCache* glyphs = nullptr;
    if (layerFont) {
        font = layerFont->Font();
        if (!font) return 0;
        // Font has just opened this face, so Glyphs finds it by name and cannot make TextFaces
        // start over, which would leave font dangling.
        glyphs = layerFont->Glyphs();
    } else if (TextFaces::Face* opened = faces ? faces->Open(face) : nullptr) {
        font = opened->font.get();
        glyphs = &opened->glyphs;
    }
    int width = 0;
    const char* cursor = text;
    while (const uint32_t code = plat::NextTextChar(&cursor)) {
        int cell = cellX;
        if (font) {
            if (const GlyphBitmap* g = glyphs->Find(font, code, cellX, cellY)) cell = g->metrics.cellIncX;
        }
        width += std::min(cell, cellX) + 2;
    }
    return width;
}

// The double product keeps the small error of the single-precision 0.9: a cellY of 10 gives
// 8.9999998 and so 8, where a single-precision product would round to 9. Changing the types would
// move text by a pixel at such sizes.
int GlyphBaseline(int cellY) {
    return static_cast<int>(cellY * static_cast<double>(0.9f));
}

void BlitGlyph(const GlyphTarget& t, const GlyphBitmap& g, int x, int y, uint32_t colour) {
    const int stride = g.metrics.stride;
    // A stride of zero would divide by zero when the height is worked out below.
    if (!t.pixels || stride <= 0) return;
    // Width and height are held to what the bitmap really contains, so metrics larger than the
    // data cannot cause a read past its end.
    const int w = std::min(g.metrics.blackBoxWidth, stride * 8);
    const int h = std::min(g.metrics.blackBoxHeight, static_cast<int>(g.bits.size()) / stride);
    for (int r = 0; r < h; ++r) {
        const int row = y + r;
        // Rows and columns are tested one by one, so a glyph that starts left of or above the page
        // still shows its visible part.
        if (row < 0 || row >= t.clipHeight) continue;
        const uint8_t* bits = g.bits.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        uint8_t* line = t.pixels + static_cast<ptrdiff_t>(row) * t.pitch;
        for (int k = 0; k < w; ++k) {
            const int col = x + k;
            if (col < 0 || col >= t.clipWidth) continue;
            // Column 10 is in byte 1 (10 >> 3) under the mask 0x80 >> 2 = 0x20.
            if (!(bits[k >> 3] & (0x80 >> (k & 7)))) continue;
            uint8_t* p = line + static_cast<ptrdiff_t>(col) * t.bytesPerPixel;
            if (t.bytesPerPixel == 1) {
                *p = static_cast<uint8_t>(colour);
            } else if (t.bytesPerPixel == 2) {
                // The low 16 bits hold the packed colour; memcpy writes them without needing an
                // aligned address.
                const uint16_t v = static_cast<uint16_t>(colour);
                std::memcpy(p, &v, 2);
            } else {
                std::memcpy(p, &colour, 4);
            }
        }
    }
}

void DrawGlyphLine(plat::TextFont* font, const GlyphTarget& target, int x, int y, const char* text,
                   uint32_t colour, int cellX, int cellY, GlyphCache* cache) {
    if (!font || !text) return;
    const int baseline = GlyphBaseline(cellY);
    // With y 100 and cellY 16, top is 83 and the baseline offset 14, so a glyph whose originY is
    // 12 starts at row 85.
    const int top = y - cellY - 1;
    const char* cursor = text;
    GlyphBitmap rendered;
    while (const uint32_t code = plat::NextTextChar(&cursor)) {
        int advance = cellX;
        const GlyphBitmap* glyph = nullptr;
        if (cache)
            glyph = cache->Find(font, code, cellX, cellY);
        else if (RenderGlyph(font, code, cellX, cellY, &rendered))
            glyph = &rendered;
        if (glyph) {
            // A glyph wider than its cell advances by the cell only. The bitmap is centred in the
            // advance: a 10-pixel box in an advance of 16 starts 3 pixels in.
            advance = std::min(glyph->metrics.cellIncX, cellX);
            BlitGlyph(target, *glyph, x + (advance - glyph->metrics.blackBoxWidth) / 2,
                      top - glyph->metrics.originY + baseline, colour);
        }
        // A character without a glyph still moves on by cellX + 2, leaving a gap as MeasureText
        // counts it.
        x += advance + 2;
    }
}

// ------------------------------------------------------------------ Image2D::DrawText

void Image2D::DrawText(int surface, int px, int py, const char* text, uint8_t r, uint8_t g, uint8_t b,
                       const char* face, int cellWidth, int cellHeight) {
    if (surface < 0 || surface >= surfaceCount || !text) return;
    DecodePending();
    plat::TextFont* font = nullptr;
    GlyphCache* cache = nullptr;
    // A face named by the call takes the place of the layer font entirely: if it cannot be opened,
    // nothing is drawn and the layer font is not tried.
    if (face) {
        TextFaces* faces = layer ? RootTextFaces(layer->owner) : nullptr;
        if (TextFaces::Face* opened = faces ? faces->Open(face) : nullptr) {
            font = opened->font.get();
            cache = &opened->glyphs;
        }
    } else if (layer && layer->font) {
        font = layer->font->Font();
        cache = layer->font->Glyphs();
    }
    // Leaves before the lock, so there is nothing to unlock on this path.
    if (!font) return;
    int pageWidth = 0, pageHeight = 0, pitch = 0, format = 0;
    auto* pixels =
        static_cast<uint8_t*>(LockImageSurface(this, surface, &pageWidth, &pageHeight, &pitch, &format));
    if (!pixels) return;
    const auto fmt = static_cast<plat::gfx::Format>(format);
    GlyphTarget target;
    target.pixels = pixels;
    target.pitch = pitch;
    // At least one byte per pixel, so that columns never collapse onto one address.
    target.bytesPerPixel = std::max(1, plat::gfx::FormatBytes(fmt));
    // Cut at the frame size (frame strips share one wide page), and never past the page.
    target.clipWidth = std::min(width, pageWidth);
    target.clipHeight = std::min(height, pageHeight);
    DrawGlyphLine(font, target, px, py, text, PackImageColor(fmt, r, g, b), cellWidth, cellHeight, cache);
    UnlockImageSurface(this, surface);
    flags |= kImageRefreshTiles;
}
