/*
 * Runs the image readers, page decoders and surface writers over byte buffers built in memory and
 * compares what comes out, pixel by pixel, with the picture that went in. The header reader has to
 * run first, because it fills the ImageInfo that the pixel and alpha readers then need along with
 * the same bytes. Page decoders take the bytes alone and write through ImageSurfaceWriter, where
 * FakeSurface keeps the result and counts creates and unlocks. Row order is the main thing to
 * watch: BMP pixel blocks and alpha planes start with the bottom row, while TGA blocks and decoded
 * pages start with the top one. A few tests go through temporary files to cover the file readers
 * and the choice of decoder by extension.
 */
#include "engine/image2d/image_decode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/image2d/image_encode.h"
#include "tests/engine/image2d/image_fixtures.h"

namespace {

using fixtures::Gradient;
using fixtures::Indexed;
using fixtures::Put16;
using fixtures::Put32;
using Bytes = std::vector<uint8_t>;

// An in-memory surface: records what the decoders wrote.
class FakeSurface : public ImageSurfaceWriter {
  public:
    // The 32-bit default lets a test compare At with Argb directly.
    explicit FakeSurface(ImageSurfaceFormat format = ImageSurfaceFormat::kA8R8G8B8) : format_(format) {}

    // Counts the call before it can refuse, so creates is the number of attempts. A test that
    // finds it at 0 knows the input was turned down before a surface was asked for.
    uint8_t* CreateAndLock(int width, int height, int* pitch, ImageSurfaceFormat* format) override {
        ++creates;
        if (refuse) return nullptr;
        width_ = width;
        height_ = height;
        // A 5-pixel row at 4 bytes takes 20 bytes but the pitch is 28. A writer that stepped by
        // the row width would slip 8 bytes a row, and At would read wrong pixels.
        pitch_ = width * BytesPer() + 8;  // a pitch wider than the row, as devices give
        // The fill value makes untouched bytes recognisable. Because assign replaces the whole
        // buffer, one surface can take several decodes without old pixels showing through.
        bytes.assign(static_cast<size_t>(pitch_) * height, 0xCD);
        *pitch = pitch_;
        *format = format_;
        // The pointer holds until the next CreateAndLock, which may reallocate the buffer.
        return bytes.data();
    }
    void Unlock() override { ++unlocks; }

    int BytesPer() const {
        switch (format_) {
            case ImageSurfaceFormat::kA8R8G8B8:
                return 4;
            case ImageSurfaceFormat::kR8G8B8:
                return 3;
            // Serves the two 16-bit formats and also kOther, so the unknown-format test still gets
            // a real buffer to inspect.
            default:
                return 2;
        }
    }
    // The pixel at (x, y) as a little-endian value.
    uint32_t At(int x, int y) const {
        uint32_t v = 0;
        // There is no bounds check: a surface must have been created first, and x and y must lie
        // inside it.
        const uint8_t* p = &bytes[static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * BytesPer()];
        // Goes from the highest byte down, so the bytes 56 34 12 9A become 0x9A123456.
        for (int i = BytesPer() - 1; i >= 0; --i) v = v << 8 | p[i];
        return v;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

    bool refuse = false;
    int creates = 0;
    int unlocks = 0;
    std::vector<uint8_t> bytes;

  private:
    ImageSurfaceFormat format_;
    int width_ = 0, height_ = 0, pitch_ = 0;
};

// Takes a red-first pixel and ignores its alpha byte, giving the opaque value that a kA8R8G8B8
// surface should hold.
uint32_t Argb(const uint8_t* rgba) {
    return 0xFF000000u | rgba[0] << 16 | rgba[1] << 8 | rgba[2];
}

// The local stands in when a test wants only the flags, since the reader returns 0 for a null
// info.
uint32_t Header(const Bytes& f, ImageInfo* info = nullptr) {
    ImageInfo local;
    return ReadImageHeaderFromMemory(f.data(), f.size(), info != nullptr ? info : &local);
}

// --- Header readers -------------------------------------------------------

TEST(ImageHeader, FlagsSizesAndPaletteCounts) {
    struct Case {
        const char* name;
        Bytes file;
        uint32_t flags;
        int width, height, bits, palette;
    };
    // 0x1000, 0x2000 and 0x4000 tell BMP, JPEG and TGA apart. For TGA the low digit is 1 for
    // mapped, 4 for 24-bit and 8 for 32-bit, and descriptor bit 4 gives 0x0400 when set and 0x0800
    // when clear. A 24-bit bottom-up file is therefore 0x4000 + 0x0800 + 0x0100 + 0x0004 = 0x4904.
    // JPEG is recognised from its opening bytes alone, so its sizes stay 0.
    const Case cases[] = {
        {"bmp8", EncodeBmp8(Indexed(6, 3, 5)), 0x1000, 6, 3, 8, 5},
        {"bmp8 colours used 0 reads 256", fixtures::Bmp8ColorsUsedZero(), 0x1000, 6, 3, 8, 256},
        {"bmp24", EncodeBmp24(Gradient(5, 3)), 0x1000, 5, 3, 24, 0},
        {"bmp V5 header", fixtures::Bmp8V5(), 0x1000, 5, 2, 8, 4},
        {"tga24 bottom-up", EncodeTga(Gradient(3, 3), 24), 0x4904, 3, 3, 24, 0},
        {"tga24 bit 4 set", EncodeTga(Gradient(3, 2), 24, TgaRows::kFileOrder), 0x4504, 3, 2, 24, 0},
        {"tga32", EncodeTga(Gradient(2, 3), 32), 0x4908, 2, 3, 32, 0},
        {"tga mapped", EncodeTgaMapped(Indexed(4, 2, 3)), 0x4901, 4, 2, 8, 3},
        {"tga map of 300 kept to 256", fixtures::TgaMap300(), 0x4901, 4, 1, 8, 256},
        {"jpeg", Bytes{0xFF, 0xD8, 0xFF, 0xE0}, 0x2000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info;
        EXPECT_EQ(Header(c.file, &info), c.flags);
        // The pixel readers get only the info, so the stored flags must agree with the returned
        // ones.
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_EQ(info.paletteCount, c.palette);
    }
}

TEST(ImageHeader, RefusesBrokenAndUnsupportedFiles) {
    const Bytes bmp8 = EncodeBmp8(Indexed(6, 3, 5));
    const Bytes bmp24 = EncodeBmp24(Gradient(6, 2));
    const Bytes tga = EncodeTga(Gradient(3, 3), 24);
    // Takes the file by value, so each case changes its own copy and the shared originals stay
    // valid.
    auto edit = [](Bytes f, auto change) {
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        Bytes file;
    };
    // BMP edits touch the header size at byte 14, width at 18, height at 22, depth at 28,
    // compression at 30 and colours used at 46. TGA edits touch the type at 2, map length at 5,
    // map entry size at 7, height at 14 and depth at 16. Two values would wrap in 32-bit
    // arithmetic: 0x40000000 colours of 4 bytes come to exactly 0, and 0x7FFFFFFF pixels of 3
    // bytes lose their top bits. The cut TGA keeps 26 of the 27 bytes that 3 × 3 pixels need.
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {'B'}},
        {"bmp one byte short", Bytes(bmp24.begin(), bmp24.end() - 1)},
        {"bmp headers only", Bytes(bmp8.begin(), bmp8.begin() + 54)},
        {"bmp huge width", edit(bmp24, [](Bytes& f) { Put32(f, 18, 0x7FFFFFFF); })},
        {"bmp negative height", edit(bmp24, [](Bytes& f) { Put32(f, 22, 0xFFFFFFFE); })},
        {"bmp zero width", edit(bmp24, [](Bytes& f) { Put32(f, 18, 0); })},
        {"bmp rle", edit(bmp8, [](Bytes& f) { Put32(f, 30, 1); })},
        {"bmp 16 bits", edit(bmp24, [](Bytes& f) { Put16(f, 28, 16); })},
        {"bmp core header", edit(bmp24, [](Bytes& f) { Put32(f, 14, 12); })},
        {"bmp info size past the end", edit(bmp24, [](Bytes& f) { Put32(f, 14, 0xFFFFFFF0); })},
        {"bmp colours used beyond the file", edit(bmp8, [](Bytes& f) { Put32(f, 46, 0x40000000); })},
        {"tga run-length (type 10)", edit(tga, [](Bytes& f) { f[2] = 10; })},
        {"tga grey (type 3)", edit(tga, [](Bytes& f) { f[2] = 3; })},
        {"tga 16 bits", edit(tga, [](Bytes& f) { f[16] = 16; })},
        {"tga 8-bit true colour", edit(tga, [](Bytes& f) { f[16] = 8; })},
        {"tga zero height", edit(tga, [](Bytes& f) { Put16(f, 14, 0); })},
        {"tga pixels cut", Bytes(tga.begin(), tga.begin() + 18 + 26)},
        {"tga mapped 16-bit map", edit(EncodeTgaMapped(Indexed(4, 2, 3)), [](Bytes& f) { f[7] = 16; })},
        {"tga map longer than the file",
         edit(EncodeTgaMapped(Indexed(4, 2, 3)), [](Bytes& f) { Put16(f, 5, 60000); })},
        {"tga id past the end", edit(Bytes(tga.begin(), tga.begin() + 18), [](Bytes& f) { f[0] = 200; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info;
        EXPECT_EQ(Header(c.file, &info), 0u);
        EXPECT_EQ(info.flags, 0u);
    }
    ImageInfo info;
    // A null pointer is refused even with a non-zero length, and so is a good file with nowhere to
    // put the result.
    EXPECT_EQ(ReadImageHeaderFromMemory(nullptr, 10, &info), 0u);
    EXPECT_EQ(ReadImageHeaderFromMemory(bmp8.data(), bmp8.size(), nullptr), 0u);
}

// The boundary pair: the last byte of the rows loads, one byte less fails.
TEST(ImageHeader, LastPixelByteIsTheBoundary) {
    const Bytes tga = EncodeTga(Gradient(3, 2), 24);
    // Comes to 36. Only the length passed changes between the two calls, as the vector itself
    // still holds the bytes beyond it.
    const size_t end = 18 + 3 * 2 * 3;  // without the optional footer
    ImageInfo info;
    EXPECT_NE(ReadImageHeaderFromMemory(tga.data(), end, &info), 0u);
    EXPECT_EQ(ReadImageHeaderFromMemory(tga.data(), end - 1, &info), 0u);
}

// --- Texture pixel readers ------------------------------------------------

TEST(ImagePixels, BmpRowsStayBottomUpWithoutPadding) {
    // These widths cover each possible row padding: 1, 2, 3 and 0 bytes.
    for (int width : {5, 6, 7, 8}) {
        SCOPED_TRACE(width);
        const RgbaImage img = Gradient(width, 3);
        const Bytes f = EncodeBmp24(img);
        // 3 × width bytes padded to 4: 6 wide skips 2 bytes, 5 wide 1.
        EXPECT_EQ(f.size(), 54u + ((width * 3 + 3) & ~3) * 3u);
        ImageInfo info;
        ASSERT_EQ(Header(f, &info), 0x1000u);
        ImagePixels px;
        ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1);
        EXPECT_EQ(px.bytesPerPixel, 3);
        // Three rows of 3-byte pixels with nothing between them; leftover padding would make the
        // block longer.
        ASSERT_EQ(px.pixels.size(), static_cast<size_t>(width) * 3 * 3);
        for (int r = 0; r < 3; ++r) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* want = img.At(x, 2 - r);  // first row of the block is the bottom row
                const uint8_t* got = &px.pixels[(static_cast<size_t>(r) * width + x) * 3];
                // The block keeps blue first as in the file, while RgbaImage has red first, so
                // channels 0 and 2 are crossed.
                EXPECT_EQ(got[0], want[2]);
                EXPECT_EQ(got[1], want[1]);
                EXPECT_EQ(got[2], want[0]);
            }
        }
    }
}

TEST(ImagePixels, Bmp8PaletteAndIndices) {
    const IndexedImage img = Indexed(6, 3, 5);
    const Bytes f = EncodeBmp8(img);
    // Palette entries take 4 bytes in the file but 3 in px.palette, which is why entry 3 is looked
    // up at 3 * 3 below.
    EXPECT_EQ(f.size(), 54u + 5 * 4 + 8 * 3);  // 6 wide: 2 padding bytes a row
    ImageInfo info;
    ASSERT_NE(Header(f, &info), 0u);
    ImagePixels px;
    ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1);
    ASSERT_EQ(px.paletteCount, 5);
    // The fixture's entry 3 is red 3, green 6, blue 252, and comes out as 252, 6, 3.
    EXPECT_EQ(px.palette[3 * 3 + 0], 255 - 3);  // blue, green, red
    EXPECT_EQ(px.palette[3 * 3 + 1], 6);
    EXPECT_EQ(px.palette[3 * 3 + 2], 3);
    ASSERT_EQ(px.pixels.size(), 18u);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(px.pixels[r * 6 + x], img.indices[(2 - r) * 6 + x]);
}

TEST(ImagePixels, BmpV5RowsComeFromTheDataOffset) {
    const Bytes f = fixtures::Bmp8V5();
    // Expected values come from this picture, so its size and colour count must match what the
    // fixture holds.
    const IndexedImage img = Indexed(5, 2, 4);
    ImageInfo info;
    ASSERT_NE(Header(f, &info), 0u);
    ImagePixels px;
    ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1);
    EXPECT_EQ(px.palette[2], 0);  // entry 0 red
    EXPECT_EQ(px.palette[3 + 2], 1);
    // The block begins with the bottom row, which is the second row of the picture, at indices 5
    // to 9.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(px.pixels[x], img.indices[5 + x]);
}

TEST(ImagePixels, TgaRowOrderFollowsDescriptorBit4) {
    const RgbaImage img = Gradient(3, 2);
    // The reader turns the rows over when bit 4 is clear and leaves them when it is set, so the
    // two layouts give the same block.
    for (TgaRows rows : {TgaRows::kBottomUp, TgaRows::kFileOrder}) {
        const Bytes f = EncodeTga(img, 32, rows);
        ImageInfo info;
        ASSERT_NE(Header(f, &info), 0u);
        ImagePixels px;
        ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1);
        ASSERT_EQ(px.bytesPerPixel, 4);
        // Either way the block starts with the picture's top row.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t* got = &px.pixels[(static_cast<size_t>(y) * 3 + x) * 4];
                const uint8_t* want = img.At(x, y);
                EXPECT_EQ(got[0], want[2]);
                EXPECT_EQ(got[2], want[0]);
                EXPECT_EQ(got[3], want[3]);
            }
    }
    // A standard top-origin file (bit 5) is not turned: it comes out upside
    // down, as the game's own files expect.
    Bytes top = EncodeTga(img, 24, TgaRows::kFileOrder);
    // Overwriting the whole descriptor byte sets bit 5 and clears bit 4. The flags become 0x4904
    // and the rows, already stored top first, are turned.
    top[17] = 0x20;
    ImageInfo info;
    ASSERT_EQ(Header(top, &info), 0x4904u);
    ImagePixels px;
    ASSERT_EQ(ReadImagePixelsFromMemory(top.data(), top.size(), info, &px), 1);
    // Byte 2 is the red of the first pixel. Matching it with row 1 shows that the bottom row now
    // comes first.
    EXPECT_EQ(px.pixels[2], img.At(0, 1)[0]);
}

TEST(ImagePixels, LongColourMapIsSkippedNotKept) {
    const Bytes f = fixtures::TgaMap300();
    ImageInfo info;
    ASSERT_NE(Header(f, &info), 0u);
    ImagePixels px;
    ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1);
    EXPECT_EQ(px.paletteCount, 256);
    EXPECT_EQ(px.palette.size(), 256u * 3);
    // The pixels lie after all 300 stored entries. A reader that moved on by only the 256 it keeps
    // would return colour map bytes here.
    EXPECT_EQ(px.pixels, (Bytes{0, 255, 1, 2}));
}

// Colour maps laid out as the TGA format document gives them, written here
// byte by byte: an 18-byte header, the ID, the map, then the pixels.
Bytes TgaWithMap(int type, int mapType, int first, int length, int entryBits, int depth, const Bytes& map,
                 const Bytes& pixels, int width, int height) {
    // Fields not set below, such as the image origin, stay zero.
    Bytes f(18, 0);
    f[0] = 2;  // a two-byte image ID before the map
    f[1] = static_cast<uint8_t>(mapType);
    f[2] = static_cast<uint8_t>(type);
    Put16(f, 3, static_cast<uint16_t>(first));
    Put16(f, 5, static_cast<uint16_t>(length));
    f[7] = static_cast<uint8_t>(entryBits);
    Put16(f, 12, static_cast<uint16_t>(width));
    Put16(f, 14, static_cast<uint16_t>(height));
    f[16] = static_cast<uint8_t>(depth);
    f[17] = 0x10;  // rows in file order
    // Must be as long as f[0] says, or the map and pixels would be read from the wrong place.
    f.insert(f.end(), {'i', 'd'});
    f.insert(f.end(), map.begin(), map.end());
    // No footer follows, so the last byte of the file is the last pixel byte. The test that cuts
    // one byte depends on this.
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

TEST(ImagePixels, TrueColourFileWithAColourMapSkipsTheMap) {
    const Bytes pixels{10, 20, 30, 40, 50, 60};  // two pixels, blue green red
    struct Case {
        const char* what;
        int entryBits, length;
    };
    for (const Case& c : {Case{"24-bit map", 24, 4}, Case{"16-bit map", 16, 3}, Case{"15-bit map", 15, 5},
                          Case{"32-bit map", 32, 2}}) {
        // Entry sizes round up to whole bytes: five 15-bit entries take 5 * 2 = 10 bytes. The
        // filler value does not occur in the pixels, so a map that was not skipped would show.
        const Bytes map(static_cast<size_t>(c.length) * ((c.entryBits + 7) / 8), 0xEE);
        // The 15-bit and 16-bit maps are accepted here because their colours are never used; a
        // mapped image with a 16-bit map is refused.
        const Bytes f = TgaWithMap(2, 1, 0, c.length, c.entryBits, 24, map, pixels, 2, 1);
        ImageInfo info;
        ASSERT_EQ(Header(f, &info), 0x4504u) << c.what;
        EXPECT_EQ(info.paletteCount, 0) << c.what;
        ImagePixels px;
        ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1) << c.what;
        EXPECT_EQ(px.pixels, pixels) << c.what;
        // The map counts toward the size: one pixel byte short is refused.
        const Bytes cut(f.begin(), f.end() - 1);
        EXPECT_EQ(Header(cut, &info), 0u) << c.what;
    }
    // Map type 0: the map fields say nothing and no map is stored.
    const Bytes none = TgaWithMap(2, 0, 0, 4, 24, 24, {}, pixels, 2, 1);
    ImageInfo info;
    // The fields still claim four 24-bit entries. Believing them would skip 12 bytes when only the
    // 6 pixel bytes remain, and the file would be refused.
    ASSERT_EQ(Header(none, &info), 0x4504u);
    ImagePixels px;
    ASSERT_EQ(ReadImagePixelsFromMemory(none.data(), none.size(), info, &px), 1);
    EXPECT_EQ(px.pixels, pixels);
}

TEST(ImagePixels, ColourMapFirstEntryIndexIsHonoured) {
    // Entries 2, 3 and 4 are stored; pixels index 4, 2, 3 and 0 (below the map: black).
    const Bytes map{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Bytes f = TgaWithMap(1, 1, 2, 3, 24, 8, map, {4, 2, 3, 0}, 4, 1);
    ImageInfo info;
    ASSERT_EQ(Header(f, &info), 0x4501u);
    ImagePixels px;
    ASSERT_EQ(ReadImagePixelsFromMemory(f.data(), f.size(), info, &px), 1);
    // The count is the first index plus the stored length, 2 + 3. Empty slots 0 and 1 let pixel
    // values index the palette directly, with no subtraction.
    ASSERT_EQ(px.paletteCount, 5);
    EXPECT_EQ(px.palette, (Bytes{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(px.pixels, (Bytes{4, 2, 3, 0}));
    // Through a page: the colours land where the indices point.
    FakeSurface s;
    ASSERT_TRUE(DecodeTgaFromMemory(f.data(), f.size(), s, nullptr, nullptr));
    // Index 4 is the last stored entry, bytes 7, 8, 9 with blue first, so red is 9 and the value
    // ends in 090807.
    EXPECT_EQ(s.At(0, 0), 0xFF090807u);
    EXPECT_EQ(s.At(1, 0), 0xFF030201u);
    EXPECT_EQ(s.At(2, 0), 0xFF060504u);
    EXPECT_EQ(s.At(3, 0), 0xFF000000u);
    // A map that would reach past index 255 keeps what 8-bit indices can reach.
    const Bytes high = TgaWithMap(1, 1, 254, 4, 24, 8, Bytes(12, 7), {255, 0}, 2, 1);
    ASSERT_EQ(Header(high, &info), 0x4501u);
    ASSERT_EQ(ReadImagePixelsFromMemory(high.data(), high.size(), info, &px), 1);
    // 254 + 4 would be 258, so the last two stored entries are dropped and only 254 and 255
    // remain. The five-entry palette left in px by the earlier read has to be replaced, not
    // extended.
    EXPECT_EQ(px.paletteCount, 256);
    EXPECT_EQ(px.palette[255 * 3], 7);
    EXPECT_EQ(px.palette[253 * 3], 0);
}

TEST(ImagePixels, RefusesJpegAndInconsistentHeaders) {
    const Bytes jpeg{0xFF, 0xD8, 0, 0};
    ImageInfo info;
    ASSERT_EQ(Header(jpeg, &info), 0x2000u);
    ImagePixels px;
    // Old contents put here on purpose, to show that a failed read empties the block.
    px.pixels = {1, 2, 3};
    EXPECT_EQ(ReadImagePixelsFromMemory(jpeg.data(), jpeg.size(), info, &px), 0);
    EXPECT_TRUE(px.pixels.empty());

    // A header from one file applied to a shorter one never reads past it.
    const Bytes big = EncodeBmp24(Gradient(8, 8));
    ASSERT_NE(Header(big, &info), 0u);
    const Bytes small = EncodeBmp24(Gradient(2, 2));
    // The info asks for 8 rows of 24 bytes, 192 in all, but this file has 2 rows of 8. The pixel
    // reader must check against the length it is given and not rely on the earlier header check.
    EXPECT_EQ(ReadImagePixelsFromMemory(small.data(), small.size(), info, &px), 0);
    info.paletteCount = 300;
    EXPECT_EQ(ReadImagePixelsFromMemory(big.data(), big.size(), info, &px), 0);
    info = ImageInfo();
    info.flags = 0x4100;  // TGA without a depth bit
    // A 1 × 1 size fits easily in the data, so the refusal can only come from the flags.
    info.width = info.height = 1;
    EXPECT_EQ(ReadImagePixelsFromMemory(big.data(), big.size(), info, &px), 0);
}

TEST(ImagePixels, FileReadersLeaveThePositionAtTheData) {
    // Must be a writable array, because mkstemp replaces the X characters with the name it picks.
    char path[] = "/tmp/vh_image_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted; the writes and reads below open the path themselves.
    close(fd);
    const Bytes f = EncodeBmp8(Indexed(6, 3, 5));
    ASSERT_TRUE(plat::WriteFileAtomic(path, f.data(), f.size()));
    plat::File file;
    ASSERT_TRUE(file.Open(path, plat::File::kRead));
    ImageInfo info;
    EXPECT_EQ(ReadImageHeaderFromFile(file, file.Size(), &info), 0x1000u);
    // This is the end of the headers, where the palette begins. Its five entries take 20 bytes, so
    // the indices start at 74.
    EXPECT_EQ(file.Tell(), 54);
    ImagePixels px;
    EXPECT_EQ(ReadImagePixelsFromFile(file, info, &px), 1);
    EXPECT_EQ(px.pixels.size(), 18u);
    std::vector<uint8_t> plane;
    // Follows the pixel read with no seek in between, so it must find the data from whatever
    // position that read left.
    EXPECT_EQ(ReadAlphaPlaneFromFile(file, info, &plane), 1);
    file.Close();

    // A TGA shorter than its 26-byte footer is not read from a file.
    const Bytes tiny = [] {
        Bytes t = EncodeTga(Gradient(1, 1), 24);
        // An 18-byte header and one 3-byte pixel: 21 bytes, with the footer cut away.
        t.resize(18 + 3);
        return t;
    }();
    // The same bytes are accepted from memory, which shows that the refusal below is a rule of the
    // file reader alone.
    ASSERT_NE(Header(tiny), 0u);
    ASSERT_TRUE(plat::WriteFileAtomic(path, tiny.data(), tiny.size()));
    ASSERT_TRUE(file.Open(path, plat::File::kRead));
    EXPECT_EQ(ReadImageHeaderFromFile(file, file.Size(), &info), 0u);
    file.Close();
    unlink(path);
}

// --- Alpha maps ------------------------------------------------------------

TEST(AlphaPlane, BlueOfEachPixelOrPaletteEntry) {
    // Palette entry i is (i, 2i, 255 - i): blue is 255 - i.
    const IndexedImage grey = Indexed(4, 2, 3);
    Bytes f = EncodeBmp8(grey);
    std::vector<uint8_t> plane;
    ASSERT_EQ(ReadAlphaMap(f.data(), f.size(), 4, 2, &plane), 1);
    ASSERT_EQ(plane.size(), 8u);
    // The plane keeps the bottom-first order of the file, so its row 0 is compared with picture
    // row 1.
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(plane[r * 4 + x], 255 - grey.indices[(1 - r) * 4 + x]);

    // An index past the palette gives 0 rather than a read beyond it.
    f[54 + 3 * 4] = 200;  // first pixel of the bottom row
    ASSERT_EQ(ReadAlphaMap(f.data(), f.size(), 4, 2, &plane), 1);
    // The palette has three colours, so index 200 has no entry.
    EXPECT_EQ(plane[0], 0);

    const Bytes rgb = EncodeBmp24(Gradient(3, 2));
    ASSERT_EQ(ReadAlphaMap(rgb.data(), rgb.size(), 3, 2, &plane), 1);
    // True colour uses the blue channel too, and the first value belongs to the bottom left pixel.
    EXPECT_EQ(plane[0], Gradient(3, 2).At(0, 1)[2]);

    EXPECT_EQ(ReadAlphaMap(rgb.data(), rgb.size(), 3, 3, &plane), 0);  // size differs
    // The previous call left six values here; a refusal has to clear them.
    EXPECT_TRUE(plane.empty());
    const Bytes tga = EncodeTga(Gradient(3, 2), 24);
    // The size matches this time, so it is the file type that is refused.
    EXPECT_EQ(ReadAlphaMap(tga.data(), tga.size(), 3, 2, &plane), 0);
    ImageInfo info;
    ASSERT_NE(Header(rgb, &info), 0u);
    // The count may come from a caller's altered info, so a negative one must be caught before it
    // is used as a bound.
    info.paletteCount = -1;
    EXPECT_EQ(ReadAlphaPlaneFromMemory(rgb.data(), rgb.size(), info, &plane), 0);
}

// --- Surface writers -------------------------------------------------------

TEST(SurfaceWriters, PixelValuesPerFormat) {
    struct Case {
        ImageSurfaceFormat format;
        uint8_t r, g, b, a;
        uint32_t rgb;   // from a 3-byte source
        uint32_t rgba;  // from a 4-byte source with alpha a
    };
    // A 3-byte source gives full alpha. For 4-bit channels 0x12, 0x34 and 0x56 keep their high
    // digits 1, 3 and 5, giving 0xF135, and alpha 0x9A turns the F into 9. With one alpha bit the
    // switch lies between 0x7F, which gives 0, and 0x80, which gives 1. The 24-bit format drops
    // alpha, so both results are equal.
    const Case cases[] = {
        {ImageSurfaceFormat::kA1R5G5B5, 255, 255, 255, 0x7F, 0xFFFF, 0x7FFF},
        {ImageSurfaceFormat::kA1R5G5B5, 255, 0, 0, 0x80, 0xFC00, 0xFC00},
        {ImageSurfaceFormat::kA4R4G4B4, 0x12, 0x34, 0x56, 0x9A, 0xF135, 0x9135},
        {ImageSurfaceFormat::kA8R8G8B8, 0x12, 0x34, 0x56, 0x9A, 0xFF123456, 0x9A123456},
        {ImageSurfaceFormat::kR8G8B8, 0x12, 0x34, 0x56, 0x9A, 0x123456, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const uint8_t bgr[] = {c.b, c.g, c.r};
        const uint8_t bgra[] = {c.b, c.g, c.r, c.a};
        // WritePalettedSurface wants red first, unlike the blue-first palette in ImagePixels.
        // Passing one where the other is expected would swap red and blue.
        const uint8_t palette[] = {c.r, c.g, c.b};
        const uint8_t index[] = {0};
        FakeSurface s1(c.format), s2(c.format), s3(c.format);
        ASSERT_TRUE(WriteRgbSurface(s1, bgr, 1, 1));
        ASSERT_TRUE(WriteRgbaSurface(s2, bgra, 1, 1));
        ASSERT_TRUE(WritePalettedSurface(s3, palette, 1, index, 1, 1));
        EXPECT_EQ(s1.At(0, 0), c.rgb);
        EXPECT_EQ(s2.At(0, 0), c.rgba);
        EXPECT_EQ(s3.At(0, 0), c.rgb);
        // Each successful create must be matched by exactly one unlock.
        EXPECT_EQ(s1.unlocks, 1);
    }
}

TEST(SurfaceWriters, PaletteBoundsAndFailures) {
    // Indices past the count come out opaque black; a count over 256 is cut.
    std::vector<uint8_t> palette(300 * 3, 0x77);
    const uint8_t indices[] = {0, 1, 2, 255};
    FakeSurface s;
    // With a count of 2 only indices 0 and 1 have colours, although the array behind the pointer
    // is longer.
    ASSERT_TRUE(WritePalettedSurface(s, palette.data(), 2, indices, 4, 1));
    EXPECT_EQ(s.At(1, 0), 0xFF777777u);
    EXPECT_EQ(s.At(2, 0), 0xFF000000u);
    EXPECT_EQ(s.At(3, 0), 0xFF000000u);
    ASSERT_TRUE(WritePalettedSurface(s, palette.data(), 300, indices, 4, 1));
    // Index 255 is now below the cut count of 256, so it takes its colour from the palette.
    EXPECT_EQ(s.At(3, 0), 0xFF777777u);

    // An unknown format is created but left as it was.
    FakeSurface other(ImageSurfaceFormat::kOther);
    EXPECT_TRUE(WriteRgbSurface(other, palette.data(), 2, 2));
    EXPECT_EQ(other.bytes[0], 0xCD);
    EXPECT_EQ(other.unlocks, 1);

    FakeSurface refusing;
    refusing.refuse = true;
    EXPECT_FALSE(WriteRgbSurface(refusing, palette.data(), 2, 2));
    // Nothing was locked, so Unlock must not be called.
    EXPECT_EQ(refusing.unlocks, 0);
    FakeSurface unused;
    EXPECT_FALSE(WriteRgbSurface(unused, palette.data(), 0, 2));
    // Sizes of zero or above kMaxImageSide are refused before a surface is requested, as the count
    // of creates confirms.
    EXPECT_FALSE(WriteRgbSurface(unused, palette.data(), 2, kMaxImageSide + 1));
    EXPECT_EQ(unused.creates, 0);
}

// --- Page decoders ---------------------------------------------------------

// Every page decoder yields the picture top row first.
TEST(PageDecoders, FilesComeOutTopRowFirst) {
    const RgbaImage rgb = Gradient(5, 3);
    const IndexedImage idx = Indexed(6, 3, 7);
    RgbaImage idxAsRgb(6, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            // IndexedImage keeps its palette red first, so the three bytes go straight into Set.
            const uint8_t* p = &idx.palette[idx.indices[y * 6 + x] * 3];
            idxAsRgb.Set(x, y, p[0], p[1], p[2]);
        }
    struct Case {
        const char* ext;
        Bytes file;
        const RgbaImage* want;
        bool alpha;
    };
    // The mix of upper and lower case shows that the extension is matched without regard to case.
    // The want pointers refer to pictures declared above, which outlive the table.
    const Case cases[] = {
        {"bmp", EncodeBmp24(rgb), &rgb, false},
        {"BMP", EncodeBmp8(idx), &idxAsRgb, false},
        {"tga", EncodeTga(rgb, 24), &rgb, false},
        {"tga", EncodeTga(rgb, 24, TgaRows::kFileOrder), &rgb, false},
        {"tga", EncodeTga(rgb, 32), &rgb, true},
        {"TGA", EncodeTgaMapped(idx), &idxAsRgb, false},
        {"lbi", EncodeRawImage24(rgb), &rgb, false},
        {"lbt", EncodeRawImage8(idx), &idxAsRgb, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        FakeSurface s;
        int w = 0, h = 0;
        ASSERT_TRUE(DecodeImageBytes(c.file.data(), c.file.size(), c.ext, s, &w, &h));
        EXPECT_EQ(w, c.want->width);
        EXPECT_EQ(h, c.want->height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t want = Argb(c.want->At(x, y));
                // Only the 32-bit TGA brings its own alpha. The other files must come out opaque,
                // as Argb gives them.
                if (c.alpha) want = (want & 0xFFFFFF) | static_cast<uint32_t>(c.want->At(x, y)[3]) << 24;
                EXPECT_EQ(s.At(x, y), want) << x << "," << y;
            }
    }
}

TEST(PageDecoders, RefusedInputsMakeNoSurface) {
    const Bytes bmp = EncodeBmp24(Gradient(4, 4));
    Bytes rle = EncodeBmp8(Indexed(4, 4, 3));
    Put32(rle, 30, 1);
    Bytes raw16 = EncodeRawImage24(Gradient(2, 2));
    // The raw image header has its depth at byte 12 and its width at byte 4. The width set below
    // has only the top bit on, which is negative when read as a signed number.
    Put32(raw16, 12, 16);
    Bytes rawHuge = EncodeRawImage24(Gradient(2, 2));
    Put32(rawHuge, 4, 0x80000000);
    const Bytes raw = EncodeRawImage8(Indexed(3, 3, 4));
    struct Case {
        const char* name;
        const char* ext;
        Bytes file;
    };
    const Case cases[] = {
        {"not a bmp", "bmp", EncodeTga(Gradient(2, 2), 24)},
        {"compressed bmp", "bmp", rle},
        {"bmp cut short", "bmp", Bytes(bmp.begin(), bmp.end() - 1)},
        {"jpeg", "tga", Bytes{0xFF, 0xD8, 1, 2}},
        {"raw 16 bits", "lbi", raw16},
        {"raw negative width", "lbi", rawHuge},
        {"raw palette cut", "lbi", Bytes(raw.begin(), raw.begin() + 16 + 1000)},
        {"raw rows cut", "lbt", Bytes(raw.begin(), raw.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurface s;
        // A value no decoder would produce, so it shows that a failed decode leaves the caller's
        // width alone.
        int w = -7;
        EXPECT_FALSE(DecodeImageBytes(c.file.data(), c.file.size(), c.ext, s, &w, nullptr));
        EXPECT_EQ(s.creates, 0);
        EXPECT_EQ(w, -7);
    }
    FakeSurface refusing;
    refusing.refuse = true;
    EXPECT_FALSE(DecodeImageBytes(bmp.data(), bmp.size(), "bmp", refusing, nullptr, nullptr));
}

TEST(PageDecoders, ImageListEntries) {
    const Bytes list = fixtures::RawList();  // entries: 3×2 true colour, empty, 5×3 paletted
    struct Case {
        int number;
        bool ok;
        int width;
    };
    // Entry 1 lies inside the list but is empty, 3 is the first number past the end, and -1 guards
    // against a signed index slipping under the upper limit.
    const Case cases[] = {{0, true, 3},  {1, false, 0}, {2, true, 5},
                          {3, false, 0}, {7, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        FakeSurface s;
        int w = 0;
        EXPECT_EQ(DecodeImageListEntry(list.data(), list.size(), c.number, s, &w, nullptr), c.ok);
        EXPECT_EQ(w, c.width);
    }
    // A count larger than the offset table and an offset past the end.
    Bytes lying = list;
    Put32(lying, 4, 1000);
    FakeSurface s;
    // 900 is below the false count of 1000, so only a check of the table against the real length
    // of the data can refuse it.
    EXPECT_FALSE(DecodeImageListEntry(lying.data(), lying.size(), 900, s, nullptr, nullptr));
    // Byte 8 holds the offset of entry 0. This one is so close to the 32-bit limit that adding 16
    // to it would wrap to 0 and appear to be inside the file.
    Put32(lying, 8, 0xFFFFFFF0);
    EXPECT_FALSE(DecodeImageListEntry(lying.data(), lying.size(), 0, s, nullptr, nullptr));
    EXPECT_EQ(s.creates, 0);
}

// Gives each test its own directory, so names such as ui.lsi cannot clash between tests.
class PageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/vh_pages_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the files have to go first.
        for (const std::string& name : plat::ListFiles(dir_)) unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_ + "/" + name;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a string.
        EXPECT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
        return path;
    }
    std::string dir_;
};

TEST_F(PageFiles, ChoosesTheDecoderByExtension) {
    Write("ui.lsi", fixtures::RawList());
    Write("ui.LST", fixtures::RawList());
    Write("pic.tga", EncodeTga(Gradient(4, 2), 24));
    Write("pic.lbi", EncodeRawImage24(Gradient(3, 1)));
    Write("pic.dat", EncodeBmp24(Gradient(2, 5)));  // unknown extensions are BMP
    Write("lone.lsi", fixtures::RawList());
    struct Case {
        const char* name;
        bool ok;
        int width, height;
    };
    // For lists, the two characters before the extension are the entry number and the rest names
    // the file: ui02.lsi opens ui.lsi and takes entry 2, which is 5 × 3. The extension is kept as
    // written, so ui02.LST opens ui.LST. Names without two digits there, or too short to have
    // them, fail.
    const Case cases[] = {
        {"ui00.lsi", true, 3, 2},  {"ui02.lsi", true, 5, 3}, {"ui02.LST", true, 5, 3},
        {"ui01.lsi", false, 0, 0},  // empty entry
        {"ui07.lsi", false, 0, 0},  // a list of 3 has no entry 7
        {"uixx.lsi", false, 0, 0}, {"u.lsi", false, 0, 0},   {"missing00.lsi", false, 0, 0},
        {"pic.tga", true, 4, 2},   {"pic.lbi", true, 3, 1},  {"pic.dat", true, 2, 5},
        {"pic.bmp", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurface s;
        int w = 0, h = 0;
        EXPECT_EQ(DecodeImageFileToSurface((dir_ + "/" + c.name).c_str(), s, &w, &h), c.ok);
        // For the failing names this checks that the sizes keep their starting zeros.
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    FakeSurface s;
    EXPECT_FALSE(DecodeImageFileToSurface(nullptr, s, nullptr, nullptr));
}

// Every fixture cut at every length, and with every byte flipped, decodes or
// fails cleanly (the sanitizers watch the reads).
TEST(PageDecoders, TruncatedAndCorruptedFixturesNeverOverRead) {
    for (const auto& [name, file] : fixtures::All()) {
        SCOPED_TRACE(name);
        for (size_t len = 0; len <= file.size(); ++len) {
            // A new vector for each length puts the end of the allocation at the cut, so a read of
            // even one byte too many can be detected. Length 0 is included, as is the whole file.
            const Bytes cut(file.begin(), file.begin() + len);
            FakeSurface s;
            ImageInfo info;
            ImagePixels px;
            std::vector<uint8_t> plane;
            // The pixel and alpha readers run only on a header that was accepted, the order real
            // callers need. Results are ignored, because either outcome is valid for a damaged
            // file.
            if (ReadImageHeaderFromMemory(cut.data(), cut.size(), &info) != 0) {
                ReadImagePixelsFromMemory(cut.data(), cut.size(), info, &px);
                ReadAlphaPlaneFromMemory(cut.data(), cut.size(), info, &plane);
            }
            DecodeBmpFromMemory(cut.data(), cut.size(), s, nullptr, nullptr);
            DecodeTgaFromMemory(cut.data(), cut.size(), s, nullptr, nullptr);
            DecodeRawImage(cut.data(), cut.size(), 0, s, nullptr, nullptr);
            DecodeImageListEntry(cut.data(), cut.size(), 2, s, nullptr, nullptr);
        }
        // The first 160 bytes cover the 18-byte TGA header and the 54-byte BMP headers, where a
        // wrong value changes sizes and offsets. The limit also keeps down the number of full
        // copies made below.
        for (size_t at = 0; at < file.size() && at < 160; ++at) {
            Bytes bad = file;
            // Inverts four of the eight bits, so the byte is certain to change.
            bad[at] ^= 0xA5;
            FakeSurface s;
            // The last three letters of the fixture name serve as the extension, so each name must
            // have at least three characters and end in the type it holds.
            DecodeImageBytes(bad.data(), bad.size(), name.substr(name.size() - 3).c_str(), s, nullptr,
                             nullptr);
            DecodeImageListEntry(bad.data(), bad.size(), 0, s, nullptr, nullptr);
        }
    }
}

}  // namespace
