// Text drawn into the pixels of 2-D images. Every layer owns a LayerFont; a
// call may name a face for that call only. Text is Big5 bytes; each character
// is rendered as a 1-bit glyph bitmap and blitted into a locked page in one
// solid colour, over the pixels already there. Fonts are opened at a height
// of 32 and every glyph is scaled to the requested cell size, so one font
// serves all sizes. The faces are opened once and kept by the engine root
// (TextFaces). Main thread only.
#pragma once

#include <platform/text.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class EngineRoot;

constexpr int kFontHeight = 32;
constexpr size_t kFaceFieldSize = 128;  // at most 127 bytes of name

// "新細明體" in Big5.
extern const char kDefaultFace[];

// A rendered glyph with the metrics the blitter needs.
struct GlyphBitmap {
    plat::GlyphMetrics metrics;
    std::vector<uint8_t> bits;  // stride × black-box height, most significant bit first
};

// Glyphs of one font already rendered, by code and cell size, so text drawn
// again every frame renders each glyph once. Bounded: past its limits it
// starts over.
class GlyphCache {
  public:
    // The glyph, rendered on first use; null when the font has none.
    const GlyphBitmap* Find(plat::TextFont* font, uint32_t code, int cellX, int cellY);
    void Clear();
    size_t Size() const { return glyphs_.size(); }

  private:
    struct Key {
        uint32_t code;
        int cellX, cellY;
        bool operator==(const Key& o) const { return code == o.code && cellX == o.cellX && cellY == o.cellY; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()(static_cast<uint64_t>(k.code) << 32 ^
                                         static_cast<uint64_t>(static_cast<uint32_t>(k.cellX)) << 16 ^
                                         static_cast<uint32_t>(k.cellY));
        }
    };
    struct Entry {
        bool present = false;
        GlyphBitmap glyph;
    };
    std::unordered_map<Key, Entry, KeyHash> glyphs_;
    size_t bytes_ = 0;
};

// The faces text is drawn with, each opened once, with the fallback faces
// its backend opens beside it, and kept with its glyphs: opening a face
// costs milliseconds, and the HUD names its faces on every line it draws. A
// face that cannot be opened is remembered as such. The backend (FreeType,
// else box glyphs) is made on first use unless one is given. Bounded: past
// kMaxFaces names it starts over.
class TextFaces {
  public:
    struct Face {
        std::unique_ptr<plat::TextFont> font;  // null: the face cannot be opened
        GlyphCache glyphs;
    };
    static constexpr size_t kMaxFaces = 32;

    TextFaces() = default;
    // Draws with `system` (not owned; it outlives this) instead of the start-up chain.
    explicit TextFaces(plat::TextSystem* system) : given_(system) {}
    TextFaces(const TextFaces&) = delete;
    TextFaces& operator=(const TextFaces&) = delete;

    // Another backend (null: the start-up chain); the faces opened so far are forgotten.
    void UseSystem(plat::TextSystem* system);
    // The face, opened on its first use; null for a null or over-long name.
    // Valid until the next call.
    Face* Open(const char* face);
    // Names tried so far, opened or not.
    size_t Count() const { return faces_.size(); }

  private:
    std::unique_ptr<plat::TextSystem> own_;
    plat::TextSystem* given_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Face>> faces_;
};

// The faces of a root's 2-D text, made with its first use and ended with the
// root (after its layers); null for a null root.
TextFaces* RootTextFaces(EngineRoot* root);

class LayerFont {
  public:
    // The faces come from `faces` (null: the layer font has no font).
    explicit LayerFont(TextFaces* faces);
    ~LayerFont();
    LayerFont(const LayerFont&) = delete;
    LayerFont& operator=(const LayerFont&) = delete;

    // 1, or 0 for a null or over-long face (nothing changes) or a face that
    // cannot be opened (the layer font is then without a font).
    int SetFace(const char* face);
    void Release();
    plat::TextFont* Font() const;
    const char* Face() const { return face_; }
    // The glyphs of the face (an empty cache when there is no font).
    GlyphCache* Glyphs();

  private:
    TextFaces* faces_;
    bool hasFont_ = true;
    GlyphCache none_;
    char face_[kFaceFieldSize] = {};
};

// Width in pixels: with a layer font its font (0 when it has none), else the
// font of `face` from `faces`. Each character counts min(cell advance,
// cellX) + 2, the gap after the last one included; without a font every
// character counts cellX + 2.
int MeasureText(LayerFont* layerFont, const char* text, const char* face, int cellX, int cellY,
                TextFaces* faces = nullptr);

// False when the font has no glyph for the code.
bool RenderGlyph(plat::TextFont* font, uint32_t code, int cellX, int cellY, GlyphBitmap* out);

// Target of the blitter: a locked page.
struct GlyphTarget {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    int bytesPerPixel = 4;  // 1, 2 or 4
    int clipWidth = 0, clipHeight = 0;
};

// Writes `colour` where a bit of the glyph is set, inside the clip; rows
// outside it are skipped, the bitmap advancing by its stride either way.
void BlitGlyph(const GlyphTarget& target, const GlyphBitmap& glyph, int x, int y, uint32_t colour);
// The baseline offset of a cell: truncate(cellY × 0.9) as the engine always
// computed it (0.9 in single precision, the product in double).
int GlyphBaseline(int cellY);
// One line of text at (x, y) (the line's baseline area ends at y); glyphs
// come from `cache` (the font's own) when one is given.
void DrawGlyphLine(plat::TextFont* font, const GlyphTarget& target, int x, int y, const char* text,
                   uint32_t colour, int cellX, int cellY, GlyphCache* cache = nullptr);
