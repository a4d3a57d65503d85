// Text without any font files: every character is a hollow box sized from the
// cell, half width for single-byte characters and full width for double-byte
// ones. Enough for layout and for drawing tests that must not depend on the
// fonts installed.
#include <platform/sys.h>
#include <platform/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace plat {
namespace {

// Produces box-shaped glyphs and their measurements by arithmetic alone. NullTextSystem checks a
// request and creates a NullTextFont; RenderGlyph then scales the font height by the transform,
// derives the metrics and draws an outline if given a buffer. MeasureText runs the same method
// without a buffer, so measured and drawn widths agree.
int Scaled(int height, int32_t fixed) {
    // The factor is 16.16 fixed point and its sign is dropped: a height of 24 with 0x8000 gives
    // 12. The cap comes before rounding, so huge factors do not reach the integer conversion.
    const double v = std::fabs(static_cast<double>(fixed) / 65536.0) * height;
    if (v > kMaxGlyphSide) return kMaxGlyphSide;
    return static_cast<int>(std::lround(v));
}

class NullTextFont final : public TextFont {
  public:
    NullTextFont(const char* face, int height) : face_(face), height_(height) {}

    const char* FaceName() const override { return face_.c_str(); }
    int Height() const override { return height_; }
    int CharacterSet() const override {
        return !face_.empty() && static_cast<unsigned char>(face_[0]) >= 0x80 ? 136 : 0;
    }

    int RenderGlyph(uint32_t code, const GlyphTransform& transform, GlyphFormat format, GlyphMetrics* metrics,
                    uint8_t* buffer, size_t bufferSize) override {
        const int cellX = Scaled(height_, transform.m11);
        const int cellY = Scaled(height_, transform.m22);
        const int advance = code < 0x100 ? cellX / 2 : cellX;
        // Spaces and control codes draw nothing, and neither do cells too small for an outline:
        // the box is two narrower than the advance and must keep at least one pixel. Blank glyphs
        // still advance and report a 1 x 1 box.
        const bool blank = code <= 0x20 || advance < 3 || cellY < 2;
        GlyphMetrics m;
        m.cellIncX = advance;
        m.cellIncY = 0;
        m.blackBoxWidth = blank ? 1 : advance - 2;
        m.blackBoxHeight = blank ? 1 : cellY - cellY / 4;
        m.originX = blank ? 0 : 1;
        m.originY = blank ? 0 : m.blackBoxHeight;
        // Rows are padded to four bytes. At height 16 with no scaling, code 0x41 has an advance of
        // 8 and a box of 6 x 12, so a row takes 4 bytes in one-bit format and 8 otherwise.
        m.stride =
            format == GlyphFormat::kMono1 ? ((m.blackBoxWidth + 31) / 32) * 4 : (m.blackBoxWidth + 3) & ~3;
        if (metrics != nullptr) *metrics = m;
        const size_t need = static_cast<size_t>(m.stride) * m.blackBoxHeight;
        if (buffer != nullptr) {
            // Only whole rows that fit are written, yet the return value is the full size, so a
            // call with a null buffer tells how much to allocate.
            const size_t rows =
                std::min(bufferSize / static_cast<size_t>(m.stride), static_cast<size_t>(m.blackBoxHeight));
            std::memset(buffer, 0, rows * m.stride);
            for (size_t y = 0; y < rows && !blank; ++y) {
                uint8_t* row = buffer + y * m.stride;
                const bool edgeRow = y == 0 || y + 1 == static_cast<size_t>(m.blackBoxHeight);
                for (int x = 0; x < m.blackBoxWidth; ++x) {
                    if (!edgeRow && x != 0 && x + 1 != m.blackBoxWidth) continue;
                    if (format == GlyphFormat::kMono1) {
                        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    } else {
                        row[x] = 0xFF;
                    }
                }
            }
        }
        return static_cast<int>(need);
    }

    void MeasureText(const char* text, size_t length, const GlyphTransform& transform, int* width,
                     int* height) override {
        int w = 0;
        size_t at = 0;
        // A zero code ends the loop. The height is that of one cell whatever the text, even when
        // it is empty.
        while (uint32_t code = NextTextChar(text, length, &at)) {
            GlyphMetrics m;
            RenderGlyph(code, transform, GlyphFormat::kMono1, &m, nullptr, 0);
            w += m.cellIncX;
        }
        if (width != nullptr) *width = w;
        if (height != nullptr) *height = Scaled(height_, transform.m22);
    }

  private:
    std::string face_;
    int height_;
};

class NullTextSystem final : public TextSystem {
  public:
    const char* Name() const override { return "null"; }
    std::unique_ptr<TextFont> OpenFont(const char* face, int height) override {
        // An empty face name is accepted, but a null or overlong one is refused, as is a height
        // outside 1 to kMaxGlyphSide.
        if (face == nullptr || std::strlen(face) > kMaxFaceNameLength || height < 1 ||
            height > kMaxGlyphSide) {
            return nullptr;
        }
        return std::make_unique<NullTextFont>(face, height);
    }
};

}  // namespace

std::unique_ptr<TextSystem> CreateNullTextSystem() {
    return std::make_unique<NullTextSystem>();
}

}  // namespace plat
