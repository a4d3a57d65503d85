/*
 * Turns picture files into pixels and writes them to a surface supplied by the caller. A header
 * reader checks the bytes and fills an ImageInfo; a pixel reader then takes the same bytes with
 * that info and checks the offsets again. The page decoders bring rows into top-first order and
 * colours into the order a surface writer takes, and FillSurface packs them for the locked format.
 * Texture readers choose a format by the first two bytes, page decoders by the file's extension.
 * Nothing is kept between calls.
 */
#include "engine/image2d/image_decode.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A view of the bytes of one file; every read is checked against its end.
struct ByteView {
    const uint8_t* data;
    size_t size;

    // The offset is tested first so that size - offset cannot wrap, and the sum offset + count,
    // which could, is never formed. With size 100, offset 90 and count 20, the test is 20 <= 10
    // and fails. A count of 0 exactly at the end passes.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
    // Put together byte by byte, low byte first, so neither alignment nor the machine's byte order
    // matters. The accessors do not check the range themselves: a Has covering the bytes must come
    // first.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
};

constexpr size_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpMinInfoSize = 40;
constexpr size_t kTgaHeaderSize = 18;
constexpr size_t kTgaFooterSize = 26;
// Width, height and bits per pixel lie at bytes 4, 8 and 12 of this header; its first four bytes
// are not looked at.
constexpr size_t kRawHeaderSize = 16;

// Zero and negative sides fail here too, so code after this test may compute height - 1 and cast
// sides to unsigned types.
bool ValidSide(int64_t side) {
    return side > 0 && side <= kMaxImageSide;
}

// Bytes of one stored BMP row: padded to a multiple of 4.
uint64_t BmpStride(int width, int bits) {
    // Five pixels of 24 bits take 15 bytes and give (15 + 3) & ~3 = 16; five of 8 bits give 8. The
    // depth must be a multiple of 8, because bits / 8 drops any remainder.
    return (static_cast<uint64_t>(width) * (bits / 8) + 3) & ~uint64_t{3};
}

uint32_t ReadBmpHeader(const ByteView& in, ImageInfo* info) {
    // These 54 bytes cover all the fixed offsets read below, the last of which ends at byte 50.
    if (!in.Has(0, kBmpFileHeaderSize + kBmpMinInfoSize)) return 0;
    const uint32_t pixelOffset = in.U32(10);
    const uint32_t infoSize = in.U32(14);
    const int32_t width = static_cast<int32_t>(in.U32(18));
    const int32_t height = static_cast<int32_t>(in.U32(22));
    const int bits = in.U16(28);
    const uint32_t compression = in.U32(30);
    const uint32_t colorsUsed = in.U32(46);
    // Older core headers carry 16-bit fields; only the 40-byte header and its
    // longer successors (V4, V5) are read, and the palette follows whichever.
    if (infoSize < kBmpMinInfoSize || !in.Has(kBmpFileHeaderSize, infoSize)) return 0;
    // Negative heights (top-down files) are refused: every consumer takes BMP
    // rows bottom row first.
    if (!ValidSide(width) || !ValidSide(height)) return 0;
    // Depths of 1, 4, 16 and 32 bits and all compressed forms are refused, so the pixel reader has
    // only whole-byte indices and blue-green-red triples to handle.
    if ((bits != 8 && bits != 24) || compression != 0) return 0;

    const size_t paletteStart = kBmpFileHeaderSize + infoSize;
    // Number of four-byte palette entries in the file. For 8-bit files a count of 0 means the full
    // 256; for 24-bit files it stays 0 whatever the header says.
    uint64_t stored = 0;
    if (bits <= 8) stored = colorsUsed != 0 ? colorsUsed : (1u << bits);
    // The product is 64-bit, so even the largest colour count cannot wrap round and pass the
    // check.
    if (!in.Has(paletteStart, stored * 4)) return 0;
    const uint64_t paletteEnd = paletteStart + stored * 4;
    // The file header's data offset says where the rows are; a writer that
    // left it 0 (or pointing into the palette) gets rows right after it.
    const uint64_t rows = pixelOffset >= paletteEnd ? pixelOffset : paletteEnd;
    // The last row counts with its padding, so a file cut off right after its last pixel is
    // refused when the rows are padded.
    if (!in.Has(rows, BmpStride(width, bits) * static_cast<uint64_t>(height))) return 0;

    // The info is filled only after all checks have passed, so a refused file leaves it as the
    // caller reset it.
    info->flags = kImageBmp;
    info->width = width;
    info->height = height;
    info->bits = bits;
    // Both counts are kept: the stored one tells how much room the palette takes in the file, the
    // limited one how many entries are read. Limiting the count therefore does not move the rows.
    info->paletteStored = static_cast<int>(stored);
    info->paletteCount = static_cast<int>(stored > kMaxPaletteEntries ? kMaxPaletteEntries : stored);
    // For a BMP this is the start of the palette, not of the pixels.
    info->dataOffset = paletteStart;
    info->pixelOffset = static_cast<size_t>(rows);
    return info->flags;
}

uint32_t ReadTgaHeader(const ByteView& in, ImageInfo* info) {
    if (!in.Has(0, kTgaHeaderSize)) return 0;
    const int idLength = in.data[0];
    const int mapType = in.data[1];
    const int type = in.data[2];
    const int mapFirst = in.U16(3);
    const int mapLength = in.U16(5);
    const int mapEntryBits = in.data[7];
    const int width = in.U16(12);
    const int height = in.U16(14);
    const int bits = in.data[16];
    const int descriptor = in.data[17];
    // The depth is tested for all types first; each type below narrows it further.
    if (bits != 8 && bits != 24 && bits != 32) return 0;
    if (!ValidSide(width) || !ValidSide(height)) return 0;

    uint32_t flags = 0;
    int stored = 0;
    int first = 0;
    uint64_t mapBytes = 0;
    int bytesPerPixel = 0;
    if (type == 1) {
        // Index pixels into a 24-bit colour map; other index depths would be
        // read as bytes and come out garbled.
        if (mapEntryBits != 24 || bits != 8) return 0;
        flags = kImageTga | kImageTgaAccepted | kImageTgaMapped;
        stored = mapLength;
        first = mapFirst;
        // Three bytes for each entry, as the map depth was just required to be 24 bits.
        mapBytes = static_cast<uint64_t>(stored) * 3;
        bytesPerPixel = 1;
    } else if (type == 2) {
        if (bits == 8) return 0;  // 8-bit true colour does not exist
        flags = kImageTga | kImageTgaAccepted | (bits == 24 ? kImageTgaRgb24 : kImageTgaRgb32);
        // A true-colour file may still carry a colour map (writers keep one
        // for other programs); it lies between the ID and the pixels.
        if (mapType == 1) mapBytes = static_cast<uint64_t>(mapLength) * ((mapEntryBits + 7) / 8);
        bytesPerPixel = bits / 8;
    } else {
        // Leaving here also means that flags and bytesPerPixel are set whenever the code below is
        // reached.
        return 0;  // run-length-encoded and grey-scale types are not read
    }
    flags |= (descriptor & 0x10) != 0 ? kImageTgaFileOrder : kImageTgaBottomUp;

    // The ID text after the header has a length of 0 to 255 bytes and is skipped.
    const uint64_t dataOffset = kTgaHeaderSize + static_cast<uint64_t>(idLength);
    // Map entries were rounded up to whole bytes: 16 entries of 15 bits take 16 * 2 = 32 bytes, so
    // without an ID the pixels start at 18 + 32 = 50.
    const uint64_t pixelOffset = dataOffset + mapBytes;
    if (!in.Has(dataOffset, mapBytes)) return 0;
    if (!in.Has(pixelOffset, static_cast<uint64_t>(width) * height * bytesPerPixel)) return 0;

    info->flags = flags;
    info->width = width;
    info->height = height;
    info->bits = bits;
    info->paletteStored = stored;
    // The stored map holds the entries first .. first + length - 1; the ones
    // below `first` are black. Only 256 can be reached by 8-bit indices.
    info->paletteFirst = first > kMaxPaletteEntries ? kMaxPaletteEntries : first;
    // The count includes the black entries in front: a map of 20 entries starting at 10 gives 30.
    // With an empty map it is 0 whatever the start, which the pixel reader has to allow for.
    info->paletteCount = stored == 0 ? 0 : std::min(first + stored, kMaxPaletteEntries);
    info->dataOffset = static_cast<size_t>(dataOffset);
    info->pixelOffset = static_cast<size_t>(pixelOffset);
    return flags;
}

// Copies `height` rows of `rowBytes` from src (rows `srcStride` apart) into
// dst, turning the order over when `flip` is set.
void CopyRows(const uint8_t* src, size_t srcStride, size_t rowBytes, int height, bool flip, uint8_t* dst) {
    // The copied rows lie directly behind one another, so any padding in the source is dropped.
    // With flip and a height of 3, source row 0 becomes row 2. The buffers must not overlap,
    // because memcpy is used.
    for (int r = 0; r < height; ++r) {
        const int target = flip ? height - 1 - r : r;
        std::memcpy(dst + static_cast<size_t>(target) * rowBytes, src + static_cast<size_t>(r) * srcStride,
                    rowBytes);
    }
}

// The info reaches the pixel readers as a separate argument, so its sizes are tested again before
// buffers are allocated from them.
bool ValidInfo(const ImageInfo& info) {
    return ValidSide(info.width) && ValidSide(info.height) && info.paletteCount >= 0 &&
           info.paletteCount <= kMaxPaletteEntries;
}

// Leaves the picture as the file has it: bottom row first, and both palette and pixels in the
// order blue, green, red. Callers that need another order change it themselves.
int ReadBmpPixels(const ByteView& in, const ImageInfo& info, ImagePixels* out) {
    if (info.bits != 8 && info.bits != 24) return 0;
    const int bpp = info.bits / 8;
    const uint64_t stride = BmpStride(info.width, info.bits);
    if (info.bits == 8) {
        // The range is checked again because nothing ties this info to these bytes; they may come
        // from a file that has changed since its header was read.
        if (!in.Has(info.dataOffset, static_cast<uint64_t>(info.paletteCount) * 4)) return 0;
        out->palette.resize(static_cast<size_t>(info.paletteCount) * 3);
        for (int i = 0; i < info.paletteCount; ++i) {
            // Entries are four bytes in the file and three in memory: entry 2 goes from byte 8 of
            // the stored palette to byte 6 of the copy, and its fourth byte is dropped.
            std::memcpy(&out->palette[static_cast<size_t>(i) * 3], in.data + info.dataOffset + i * 4, 3);
        }
        out->paletteCount = info.paletteCount;
    }
    if (!in.Has(info.pixelOffset, stride * static_cast<uint64_t>(info.height))) return 0;
    const size_t rowBytes = static_cast<size_t>(info.width) * bpp;
    out->pixels.resize(rowBytes * static_cast<size_t>(info.height));
    // Only the padding is removed here; the row order is left alone.
    CopyRows(in.data + info.pixelOffset, static_cast<size_t>(stride), rowBytes, info.height, false,
             out->pixels.data());
    out->bytesPerPixel = bpp;
    return 1;
}

// Unlike the BMP reader it takes the pixel size from the header flags, and it turns bottom-up
// files over, so callers must not flip the rows a second time.
int ReadTgaPixels(const ByteView& in, const ImageInfo& info, ImagePixels* out) {
    int bpp = 0;
    if ((info.flags & kImageTgaMapped) != 0) {
        bpp = 1;
    } else if ((info.flags & kImageTgaRgb24) != 0) {
        bpp = 3;
    } else if ((info.flags & kImageTgaRgb32) != 0) {
        bpp = 4;
    } else {
        return 0;
    }
    // One of the two row-order flags must be set; an info with neither is refused rather than
    // given a default order.
    bool flip;
    if ((info.flags & kImageTgaBottomUp) != 0) {
        flip = true;
    } else if ((info.flags & kImageTgaFileOrder) != 0) {
        flip = false;
    } else {
        return 0;
    }
    if (bpp == 1) {
        // A start above the count would make the subtraction below negative and, as a size_t,
        // huge. This happens for an empty map with a start such as 5, where the count is 0.
        if (info.paletteFirst < 0 || info.paletteFirst > info.paletteCount) return 0;
        // Bytes actually taken from the file: with a start of 10 and a count of 30, 20 entries or
        // 60 bytes, which land at byte 30 of the palette.
        const size_t kept = static_cast<size_t>(info.paletteCount - info.paletteFirst) * 3;
        if (!in.Has(info.dataOffset, kept)) return 0;
        // Filling with zero first is what makes the entries below the map's start black.
        out->palette.assign(static_cast<size_t>(info.paletteCount) * 3, 0);
        // A map that starts at its last entry keeps nothing (and may be empty).
        if (kept != 0)
            std::memcpy(out->palette.data() + static_cast<size_t>(info.paletteFirst) * 3,
                        in.data + info.dataOffset, kept);
        out->paletteCount = info.paletteCount;
    }
    const size_t rowBytes = static_cast<size_t>(info.width) * bpp;
    if (!in.Has(info.pixelOffset, static_cast<uint64_t>(rowBytes) * info.height)) return 0;
    out->pixels.resize(rowBytes * static_cast<size_t>(info.height));
    // TGA rows have no padding, so the distance between source rows equals their length.
    CopyRows(in.data + info.pixelOffset, rowBytes, rowBytes, info.height, flip, out->pixels.data());
    out->bytesPerPixel = bpp;
    return 1;
}

bool ReadFileFromStart(plat::File& file, int64_t fileSize, std::vector<uint8_t>* out) {
    // Going back to the start makes the result independent of where an earlier reader left the
    // file.
    if (fileSize < 0 || file.Seek(0, 0) != 0) return false;
    out->resize(static_cast<size_t>(fileSize));
    size_t done = 0;
    while (done < out->size()) {
        // A read may deliver less than asked, so it is repeated until the buffer is full. A read
        // of nothing before that means the file is shorter than the given size and counts as a
        // failure. A size of 0 succeeds with an empty buffer.
        const size_t got = file.Read(out->data() + done, out->size() - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Surface writing.

struct Rgba {
    uint8_t r, g, b, a;
};

// Calls pixelAt once for each pixel, top row first, and packs the result for the format the writer
// chose. Without sourceAlpha the surface is made opaque whatever the pixel's alpha says. After a
// successful lock every way out must unlock.
template <typename PixelAt>
bool FillSurface(ImageSurfaceWriter& writer, int width, int height, bool sourceAlpha, PixelAt pixelAt) {
    if (!ValidSide(width) || !ValidSide(height)) return false;
    int pitch = 0;
    ImageSurfaceFormat format = ImageSurfaceFormat::kOther;
    uint8_t* rows = writer.CreateAndLock(width, height, &pitch, &format);
    // Nothing was locked in this case, so Unlock is not called.
    if (rows == nullptr) return false;
    int bytes = 0;
    switch (format) {
        case ImageSurfaceFormat::kA1R5G5B5:
        case ImageSurfaceFormat::kA4R4G4B4:
            bytes = 2;
            break;
        case ImageSurfaceFormat::kA8R8G8B8:
            bytes = 4;
            break;
        case ImageSurfaceFormat::kR8G8B8:
            bytes = 3;
            break;
        case ImageSurfaceFormat::kOther:
            break;
    }
    if (bytes == 0) {  // a format we do not write: the surface stays as made
        writer.Unlock();
        return true;
    }
    // A row of pixels has to fit between row starts, or writing one row would run into the next
    // and the last one past the end: 10 pixels of 4 bytes need a pitch of at least 40. A negative
    // pitch fails too.
    if (pitch < width * bytes) {
        writer.Unlock();
        return false;
    }
    for (int y = 0; y < height; ++y) {
        // Rows are found by the pitch, not by the width, and bytes beyond the last pixel of a row
        // are not written.
        uint8_t* p = rows + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x, p += bytes) {
            const Rgba c = pixelAt(x, y);
            uint16_t v = 0;
            switch (format) {
                case ImageSurfaceFormat::kA1R5G5B5:
                    // Keeps the top five bits of each colour and one bit of alpha, set from 128
                    // upwards. Opaque red 255, green 128, blue 0 gives 0x8000 | 0x7C00 | 0x0200 =
                    // 0xFE00.
                    v = static_cast<uint16_t>((sourceAlpha ? (c.a & 0x80) << 8 : 0x8000) | (c.r >> 3) << 10 |
                                              (c.g >> 3) << 5 | c.b >> 3);
                    // Stored low byte first, one byte at a time, so the row address need not be
                    // even.
                    p[0] = static_cast<uint8_t>(v);
                    p[1] = static_cast<uint8_t>(v >> 8);
                    break;
                case ImageSurfaceFormat::kA4R4G4B4:
                    // Keeps the top four bits of each channel. The same opaque colour 255, 128, 0
                    // gives 0xF000 | 0x0F00 | 0x0080 = 0xFF80.
                    v = static_cast<uint16_t>((sourceAlpha ? (c.a >> 4) << 12 : 0xF000) | (c.r >> 4) << 8 |
                                              (c.g >> 4) << 4 | c.b >> 4);
                    p[0] = static_cast<uint8_t>(v);
                    p[1] = static_cast<uint8_t>(v >> 8);
                    break;
                case ImageSurfaceFormat::kA8R8G8B8:
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                    p[3] = sourceAlpha ? c.a : 0xFF;
                    break;
                case ImageSurfaceFormat::kR8G8B8:
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                    break;
                case ImageSurfaceFormat::kOther:
                    break;
            }
        }
    }
    writer.Unlock();
    return true;
}

// The decoders call this only after success, so the caller's sizes stay untouched when decoding
// fails.
void Report(int* width, int* height, int w, int h) {
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

// The extension of a path: after the last dot of its last component.
std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot in front of the last separator belongs to a folder name: "a.b/name" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot + 1);
}

bool SameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The texture families, told apart by their first two bytes. A JPEG is
// recognised but has no pixel reader; a file of no known magic is read as a
// TGA, which has none of its own.
struct TextureFamily {
    uint8_t magic[2];
    uint32_t flag;
    // Returns the format flags, or 0 when the header is refused.
    uint32_t (*readHeader)(const ByteView& in, ImageInfo* info);
    int (*readPixels)(const ByteView& in, const ImageInfo& info, ImagePixels* out);  // null: not decoded
};

// Only the flag is set; sizes and offsets keep their defaults, so callers learn the kind of file
// and nothing about the picture.
uint32_t RecogniseJpeg(const ByteView&, ImageInfo* info) {
    info->flags = kImageJpeg;
    return info->flags;
}

constexpr TextureFamily kTextureFamilies[] = {
    {{'B', 'M'}, kImageBmp, ReadBmpHeader, ReadBmpPixels},
    {{0xFF, 0xD8}, kImageJpeg, RecogniseJpeg, nullptr},
};
// Kept out of the table because its two magic bytes are placeholders that must not be compared
// with a file.
constexpr TextureFamily kMagicLessFamily{{0, 0}, kImageTga, ReadTgaHeader, ReadTgaPixels};

// The family of a file from its first bytes (at least two).
const TextureFamily& FamilyOfBytes(const uint8_t* data) {
    for (const TextureFamily& f : kTextureFamilies)
        if (data[0] == f.magic[0] && data[1] == f.magic[1]) return f;
    return kMagicLessFamily;
}

// The family whose flag a header reader set, or null.
const TextureFamily* FamilyOfFlags(uint32_t flags) {
    // Tested as a bit, not for equality, because a TGA's flag word also carries its pixel kind and
    // row order.
    for (const TextureFamily& f : kTextureFamilies)
        if ((flags & f.flag) != 0) return &f;
    return (flags & kMagicLessFamily.flag) != 0 ? &kMagicLessFamily : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture readers.

uint32_t ReadImageHeaderFromMemory(const uint8_t* data, size_t size, ImageInfo* info) {
    if (info == nullptr) return 0;
    *info = ImageInfo();
    // Two bytes are the least that the choice of family reads; the header readers check for the
    // rest.
    if (data == nullptr || size < 2) return 0;
    return FamilyOfBytes(data).readHeader(ByteView{data, size}, info);
}

uint32_t ReadImageHeaderFromFile(plat::File& file, int64_t fileSize, ImageInfo* info) {
    if (info == nullptr) return 0;
    *info = ImageInfo();
    std::vector<uint8_t> bytes;
    if (!ReadFileFromStart(file, fileSize, &bytes)) return 0;
    // A TGA is only taken from a file long enough for the 26-byte footer the
    // reader looks for (its content is not used).
    const bool magicLess = bytes.size() < 2 || &FamilyOfBytes(bytes.data()) == &kMagicLessFamily;
    // Data too short to hold a magic number falls under this limit as well.
    if (magicLess && bytes.size() < kTgaFooterSize) return 0;
    const uint32_t flags = ReadImageHeaderFromMemory(bytes.data(), bytes.size(), info);
    if (flags == 0) return 0;
    // Leaves the file at the palette or colour map, or at the pixels of a TGA without a map.
    file.Seek(static_cast<int64_t>(info->dataOffset), 0);
    // This is only a diagnostic: a file with 256 entries triggers the message and its header is
    // still returned.
    if (info->paletteStored != 0 && info->paletteStored != 255) {
        plat::DebugOutput("[TEXTURE HEADER ERROR] maplen is not 255\n");
    }
    return flags;
}

// The info should come from the header reader run on the same bytes. A recognised JPEG ends with 0
// here, since its family has no pixel reader.
int ReadImagePixelsFromMemory(const uint8_t* data, size_t size, const ImageInfo& info, ImagePixels* out) {
    if (out == nullptr) return 0;
    *out = ImagePixels();
    if (data == nullptr || !ValidInfo(info)) return 0;
    const ByteView in{data, size};
    const TextureFamily* family = FamilyOfFlags(info.flags);
    const int ok = family != nullptr && family->readPixels != nullptr ? family->readPixels(in, info, out) : 0;
    // A reader may have filled the palette before finding the pixels cut short, so a half-filled
    // result is thrown away.
    if (ok == 0) *out = ImagePixels();
    return ok;
}

int ReadImagePixelsFromFile(plat::File& file, const ImageInfo& info, ImagePixels* out) {
    if (out == nullptr) return 0;
    *out = ImagePixels();
    std::vector<uint8_t> bytes;
    // The whole file is read again from its start; the position left by the header reader does not
    // matter.
    if (!ReadFileFromStart(file, file.Size(), &bytes)) return 0;
    return ReadImagePixelsFromMemory(bytes.data(), bytes.size(), info, out);
}

// Makes one alpha byte per pixel from a BMP, taking the first byte of the pixel or of its palette
// entry, which is blue. In a grey picture all three are equal, so this is the grey level. The rows
// stay bottom row first.
int ReadAlphaPlaneFromMemory(const uint8_t* data, size_t size, const ImageInfo& info,
                             std::vector<uint8_t>* plane) {
    if (plane == nullptr) return 0;
    plane->clear();
    if (data == nullptr || info.paletteCount < 0 || (info.flags & kImageBmp) == 0) return 0;
    ImagePixels pixels;
    if (ReadImagePixelsFromMemory(data, size, info, &pixels) == 0) return 0;
    const size_t count = static_cast<size_t>(info.width) * static_cast<size_t>(info.height);
    plane->resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (pixels.bytesPerPixel == 1) {
            // Index 7 takes palette byte 21. An index beyond the palette gives 0 and so does not
            // read past its end.
            const int index = pixels.pixels[i];
            (*plane)[i] = index < pixels.paletteCount ? pixels.palette[static_cast<size_t>(index) * 3] : 0;
        } else {
            (*plane)[i] = pixels.pixels[i * static_cast<size_t>(pixels.bytesPerPixel)];
        }
    }
    return 1;
}

int ReadAlphaPlaneFromFile(plat::File& file, const ImageInfo& info, std::vector<uint8_t>* plane) {
    if (plane == nullptr) return 0;
    plane->clear();
    std::vector<uint8_t> bytes;
    if (!ReadFileFromStart(file, file.Size(), &bytes)) return 0;
    return ReadAlphaPlaneFromMemory(bytes.data(), bytes.size(), info, plane);
}

int ReadAlphaMap(const uint8_t* data, size_t size, int width, int height, std::vector<uint8_t>* plane) {
    if (plane == nullptr) return 0;
    plane->clear();
    ImageInfo info;
    if (ReadImageHeaderFromMemory(data, size, &info) != kImageBmp) return 0;
    // The map must match the picture's size exactly; it is neither scaled nor cropped.
    if (info.width != width || info.height != height) return 0;
    return ReadAlphaPlaneFromMemory(data, size, info, plane);
}

// ---------------------------------------------------------------------------
// Surface writers.

bool WritePalettedSurface(ImageSurfaceWriter& writer, const uint8_t* palette, int count,
                          const uint8_t* indices, int width, int height) {
    // A missing palette is accepted with a count of 0 and makes the whole picture black.
    if (indices == nullptr || (palette == nullptr && count > 0)) return false;
    if (count < 0) count = 0;
    if (count > kMaxPaletteEntries) count = kMaxPaletteEntries;
    // A full-size table built once spares a range test for each pixel. The palette is taken as
    // red, green, blue, the reverse of the file order, so callers swap it first.
    Rgba table[kMaxPaletteEntries];
    for (int i = 0; i < kMaxPaletteEntries; ++i) {
        // Indices past the palette show black rather than whatever follows it.
        table[i] = i < count ? Rgba{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0xFF}
                             : Rgba{0, 0, 0, 0xFF};
    }
    return FillSurface(writer, width, height, false,
                       [&](int x, int y) { return table[indices[static_cast<size_t>(y) * width + x]]; });
}

// Takes rows top row first, without padding, each pixel as blue, green, red.
bool WriteRgbSurface(ImageSurfaceWriter& writer, const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr) return false;
    return FillSurface(writer, width, height, false, [&](int x, int y) {
        const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
        return Rgba{p[2], p[1], p[0], 0xFF};
    });
}

bool WriteRgbaSurface(ImageSurfaceWriter& writer, const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr) return false;
    return FillSurface(writer, width, height, true, [&](int x, int y) {
        // The fourth byte is alpha and reaches the surface as far as its format can hold it.
        const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        return Rgba{p[2], p[1], p[0], p[3]};
    });
}

// ---------------------------------------------------------------------------
// Page decoders.

bool DecodeBmpFromMemory(const uint8_t* data, size_t size, ImageSurfaceWriter& writer, int* width,
                         int* height) {
    ImageInfo info;
    if (ReadImageHeaderFromMemory(data, size, &info) != kImageBmp) return false;
    bool ok;
    if (info.bits == 24) {
        // Pages take rows top row first; the file holds them bottom row
        // first, padded to four bytes. The rows are read where they lie,
        // with no copies of a picture that may be megabytes.
        if (!ValidInfo(info)) return false;
        const ByteView in{data, size};
        const uint64_t stride = BmpStride(info.width, info.bits);
        // This path bypasses the pixel reader and its checks, so the rows are checked here before
        // the lambda reads them.
        if (!in.Has(info.pixelOffset, stride * static_cast<uint64_t>(info.height))) return false;
        const uint8_t* bottom = data + info.pixelOffset;
        const int lastRow = info.height - 1;
        // Surface row 0 comes from the last stored row: with a height of 3, y = 0 reads row 2 and
        // y = 2 reads row 0.
        ok = FillSurface(writer, info.width, info.height, false, [&](int x, int y) {
            const uint8_t* p =
                bottom + static_cast<size_t>(lastRow - y) * stride + static_cast<size_t>(x) * 3;
            return Rgba{p[2], p[1], p[0], 0xFF};
        });
    } else {
        ImagePixels px;
        if (ReadImagePixelsFromMemory(data, size, info, &px) == 0 || px.bytesPerPixel != 1) return false;
        const size_t rowBytes = static_cast<size_t>(info.width);
        std::vector<uint8_t> rows(px.pixels.size());
        // The pixel reader kept the bottom row first, so the indices are turned over before they
        // are written.
        CopyRows(px.pixels.data(), rowBytes, rowBytes, info.height, true, rows.data());
        std::vector<uint8_t> rgb(px.palette.size());
        // Swaps blue and red to suit the palette order that WritePalettedSurface takes. The i + 2
        // bound keeps to whole entries and also holds for an empty palette.
        for (size_t i = 0; i + 2 < px.palette.size(); i += 3) {
            rgb[i] = px.palette[i + 2];
            rgb[i + 1] = px.palette[i + 1];
            rgb[i + 2] = px.palette[i];
        }
        ok = WritePalettedSurface(writer, rgb.data(), px.paletteCount, rows.data(), info.width, info.height);
    }
    if (ok) Report(width, height, info.width, info.height);
    return ok;
}

bool DecodeTgaFromMemory(const uint8_t* data, size_t size, ImageSurfaceWriter& writer, int* width,
                         int* height) {
    ImageInfo info;
    const uint32_t flags = ReadImageHeaderFromMemory(data, size, &info);
    // The content decides here, not the file's name: bytes that start like a BMP or JPEG are
    // refused.
    if ((flags & kImageTga) == 0) return false;
    ImagePixels px;
    if (ReadImagePixelsFromMemory(data, size, info, &px) == 0) return false;
    bool ok = false;
    if ((flags & kImageTgaMapped) != 0) {
        std::vector<uint8_t> rgb(px.palette.size());
        for (size_t i = 0; i + 2 < px.palette.size(); i += 3) {
            rgb[i] = px.palette[i + 2];
            rgb[i + 1] = px.palette[i + 1];
            rgb[i + 2] = px.palette[i];
        }
        // The rows go straight to the writer, since the TGA pixel reader has already put them in
        // order.
        ok = WritePalettedSurface(writer, rgb.data(), px.paletteCount, px.pixels.data(), info.width,
                                  info.height);
    } else if ((flags & kImageTgaRgb24) != 0) {
        ok = WriteRgbSurface(writer, px.pixels.data(), info.width, info.height);
    } else if ((flags & kImageTgaRgb32) != 0) {
        ok = WriteRgbaSurface(writer, px.pixels.data(), info.width, info.height);
    }
    if (ok) Report(width, height, info.width, info.height);
    return ok;
}

// Decodes a picture whose 16-byte header lies at the given offset, followed by a palette of 256
// four-byte entries for 8-bit pictures only, then the rows, bottom row first. The same code serves
// single files and entries inside a list.
bool DecodeRawImage(const uint8_t* data, size_t size, uint64_t offset, ImageSurfaceWriter& writer, int* width,
                    int* height) {
    if (data == nullptr) return false;
    const ByteView in{data, size};
    if (!in.Has(offset, kRawHeaderSize)) return false;
    const size_t at = static_cast<size_t>(offset);
    const int32_t w = static_cast<int32_t>(in.U32(at + 4));
    const int32_t h = static_cast<int32_t>(in.U32(at + 8));
    const uint32_t bits = in.U32(at + 12);
    if ((bits != 8 && bits != 24) || !ValidSide(w) || !ValidSide(h)) return false;
    const size_t bpp = bits / 8;
    // The padding counts pixels, not bytes as in a BMP: 5 pixels of 24 bits occupy 8 * 3 = 24
    // bytes here, where a BMP row takes 16.
    const size_t stride = ((static_cast<size_t>(w) + 3) & ~size_t{3}) * bpp;  // padded to 4 pixels
    const size_t paletteBytes = bits == 8 ? 256 * 4 : 0;
    // The offset was found to lie within the data above, so adding these small sizes to the 64-bit
    // value cannot wrap.
    const uint64_t rowsAt = offset + kRawHeaderSize + paletteBytes;
    if (!in.Has(offset + kRawHeaderSize, paletteBytes) ||
        !in.Has(rowsAt, static_cast<uint64_t>(stride) * h)) {
        return false;
    }
    const uint8_t* src = data + rowsAt;
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(h));
    bool ok;
    if (bits == 8) {
        uint8_t rgb[256 * 3];
        const uint8_t* pal = data + at + kRawHeaderSize;
        for (int i = 0; i < 256; ++i) {
            // The stored palette is blue, green, red plus an unused byte, whereas the pixels of
            // the 24-bit form start with red.
            rgb[i * 3] = pal[i * 4 + 2];
            rgb[i * 3 + 1] = pal[i * 4 + 1];
            rgb[i * 3 + 2] = pal[i * 4];
        }
        CopyRows(src, stride, rowBytes, h, true, rows.data());
        ok = WritePalettedSurface(writer, rgb, 256, rows.data(), w, h);
    } else {
        // Stored red, green, blue; the writers take blue, green, red.
        for (int r = 0; r < h; ++r) {
            const uint8_t* s = src + static_cast<size_t>(r) * stride;
            // Turns the rows over while swapping the colours, so this branch needs no CopyRows.
            uint8_t* d = rows.data() + static_cast<size_t>(h - 1 - r) * rowBytes;
            for (int x = 0; x < w; ++x) {
                d[x * 3] = s[x * 3 + 2];
                d[x * 3 + 1] = s[x * 3 + 1];
                d[x * 3 + 2] = s[x * 3];
            }
        }
        ok = WriteRgbSurface(writer, rows.data(), w, h);
    }
    if (ok) Report(width, height, w, h);
    return ok;
}

// Finds one picture in a list: the number of entries is at byte 4 and a table of four-byte offsets
// starts at byte 8. The offsets count from the start of the list, so the whole data goes on to
// DecodeRawImage.
bool DecodeImageListEntry(const uint8_t* data, size_t size, int number, ImageSurfaceWriter& writer,
                          int* width, int* height) {
    if (data == nullptr || number < 0) return false;
    const ByteView in{data, size};
    if (!in.Has(0, 8)) return false;
    const uint32_t count = in.U32(4);
    if (count < static_cast<uint32_t>(number) + 1) return false;
    // Entry 7 has its offset at byte 8 + 4 * 7 = 36.
    const uint64_t slot = 8 + 4 * static_cast<uint64_t>(number);
    if (!in.Has(slot, 4)) return false;
    const uint32_t offset = in.U32(static_cast<size_t>(slot));
    // An offset of 0 would point at the list's own header, so it is treated as an entry without a
    // picture.
    if (offset == 0) return false;
    return DecodeRawImage(data, size, offset, writer, width, height);
}

namespace {

using BytesDecoder = bool (*)(const uint8_t* data, size_t size, ImageSurfaceWriter& writer, int* width,
                              int* height);
using FileDecoder = bool (*)(const char* path, ImageSurfaceWriter& writer, int* width, int* height);

// Fixes the offset at 0 so that the raw decoder fits the signature the format table needs.
bool DecodeRawFromStart(const uint8_t* data, size_t size, ImageSurfaceWriter& writer, int* width,
                        int* height) {
    return DecodeRawImage(data, size, 0, writer, width, height);
}

// The whole file at `path`, decoded by `decode`.
template <BytesDecoder decode>
bool DecodeWholeFile(const char* path, ImageSurfaceWriter& writer, int* width, int* height) {
    // The decoder is a template argument, so each format gets a plain function whose address can
    // stand in the table. The test for a null path must come before the read.
    std::vector<uint8_t> bytes;
    return path != nullptr && plat::ReadWholeFile(path, &bytes) &&
           decode(bytes.data(), bytes.size(), writer, width, height);
}

// Entry `number` of the list file at `path`, read piece by piece so a large
// list is never loaded whole for one frame.
bool DecodeListFileEntry(const std::string& path, int number, ImageSurfaceWriter& writer, int* width,
                         int* height) {
    // Follows the same steps as DecodeImageListEntry, but reads only the count, one table slot,
    // one picture header and then that picture. The number must not be negative; the caller's two
    // digits ensure this.
    plat::File file;
    if (!file.Open(path, plat::File::kRead)) return false;
    const int64_t fileSize = file.Size();
    uint8_t head[8];
    if (fileSize < 8 || !file.ReadAt(0, head, sizeof head)) return false;
    const ByteView h{head, sizeof head};
    if (h.U32(4) < static_cast<uint32_t>(number) + 1) return false;
    uint8_t slot[4];
    const uint64_t slotAt = 8 + 4 * static_cast<uint64_t>(number);
    if (slotAt + 4 > static_cast<uint64_t>(fileSize) || !file.ReadAt(slotAt, slot, 4)) return false;
    const uint32_t offset = ByteView{slot, 4}.U32(0);
    if (offset == 0) return false;
    uint8_t raw[kRawHeaderSize];
    if (offset + kRawHeaderSize > static_cast<uint64_t>(fileSize) || !file.ReadAt(offset, raw, sizeof raw)) {
        return false;
    }
    const ByteView r{raw, sizeof raw};
    const int32_t w = static_cast<int32_t>(r.U32(4));
    const int32_t hgt = static_cast<int32_t>(r.U32(8));
    const uint32_t bits = r.U32(12);
    if ((bits != 8 && bits != 24) || !ValidSide(w) || !ValidSide(hgt)) return false;
    // Must agree with the size DecodeRawImage works out, or that call would refuse the entry. An
    // 8-bit picture of 5 by 2 needs 16 + 1024 + 8 * 2 = 1056 bytes.
    const uint64_t need =
        kRawHeaderSize + (bits == 8 ? 1024u : 0u) +
        ((static_cast<uint64_t>(w) + 3) & ~uint64_t{3}) * (bits / 8) * static_cast<uint64_t>(hgt);
    // Tested before the buffer is made, so a damaged header cannot cause an allocation larger than
    // the file.
    if (offset + need > static_cast<uint64_t>(fileSize)) return false;
    std::vector<uint8_t> entry(static_cast<size_t>(need));
    if (!file.ReadAt(offset, entry.data(), entry.size())) return false;
    // The buffer starts with the picture's own header, hence offset 0 and not the one from the
    // list.
    return DecodeRawImage(entry.data(), entry.size(), 0, writer, width, height);
}

// "name07.lsi" is entry 7 of "name.lsi", in the same folder.
bool DecodeListFile(const char* path, ImageSurfaceWriter& writer, int* width, int* height) {
    if (path == nullptr) return false;
    const std::string full = path;
    const std::string ext = ExtensionOf(full);
    // Subtracting one for the dot relies on the path having an extension, which holds because the
    // format table leads here only after matching one.
    const std::string stem = full.substr(0, full.size() - ext.size() - 1);
    const size_t slash = stem.find_last_of("\\/");
    const size_t nameLength = slash == std::string::npos ? stem.size() : stem.size() - slash - 1;
    // Counts only the last path component, so the two digits cannot be taken from a folder name.
    if (nameLength < 2) return false;
    const char tens = stem[stem.size() - 2];
    const char ones = stem[stem.size() - 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
    // Two digits allow entries 0 to 99; whether the list holds that many is checked when it is
    // read.
    const int number = (tens - '0') * 10 + (ones - '0');
    // The extension is put back as the caller spelled it, which matters where file names are
    // case-sensitive.
    const std::string list = stem.substr(0, stem.size() - 2) + "." + ext;
    return DecodeListFileEntry(list, number, writer, width, height);
}

// The page formats. The first kDefaultPageExtensions are tried, in this
// order, for a name given without its extension; any extension not listed is
// read as the last of those (BMP). A list image is read from its file only,
// entry by entry.
struct PageFormat {
    const char* extensions[2];  // the second may be null
    BytesDecoder fromBytes;     // null: read from its file only
    FileDecoder fromFile;
};
// The order is part of the behaviour: it sets which file wins when several share a name without
// extension, and the last default entry is the fallback for unknown extensions.
constexpr PageFormat kPageFormats[] = {
    {{"lbi", "lbt"}, DecodeRawFromStart, DecodeWholeFile<DecodeRawFromStart>},
    {{"tga", nullptr}, DecodeTgaFromMemory, DecodeTgaFile},
    {{"bmp", nullptr}, DecodeBmpFromMemory, DecodeBmpFile},
    {{"lsi", "lst"}, nullptr, DecodeListFile},
};
static_assert(kDefaultPageExtensions < static_cast<int>(std::size(kPageFormats)),
              "the list format, read from its file only, comes after the default extensions");
constexpr const PageFormat& kFallbackFormat = kPageFormats[kDefaultPageExtensions - 1];

// Compares without regard to case and returns null for an unknown extension, leaving the fallback
// to the caller.
const PageFormat* FindPageFormat(const std::string& ext) {
    for (const PageFormat& f : kPageFormats) {
        for (const char* e : f.extensions)
            if (e != nullptr && SameText(ext, e)) return &f;
    }
    return nullptr;
}

}  // namespace

// Gives only the first spelling of each format. Null outside the range lets a caller count up from
// 0 until it ends.
const char* DefaultPageExtension(int i) {
    return i >= 0 && i < kDefaultPageExtensions ? kPageFormats[i].extensions[0] : nullptr;
}

bool DecodeImageBytes(const uint8_t* data, size_t size, const char* extension, ImageSurfaceWriter& writer,
                      int* width, int* height) {
    const PageFormat* f = FindPageFormat(extension != nullptr ? extension : "");
    // A list has no decoder for bytes, so its extension falls back to BMP just as an unknown one
    // does; data without the BMP magic is then refused.
    const BytesDecoder decode =
        f != nullptr && f->fromBytes != nullptr ? f->fromBytes : kFallbackFormat.fromBytes;
    return decode(data, size, writer, width, height);
}

bool DecodeBmpFile(const char* path, ImageSurfaceWriter& writer, int* width, int* height) {
    return DecodeWholeFile<DecodeBmpFromMemory>(path, writer, width, height);
}

bool DecodeTgaFile(const char* path, ImageSurfaceWriter& writer, int* width, int* height) {
    return DecodeWholeFile<DecodeTgaFromMemory>(path, writer, width, height);
}

// The extension alone selects the decoder. A file of an unsupported type therefore goes to the BMP
// reader, whose header check turns it down.
bool DecodeImageFileToSurface(const char* path, ImageSurfaceWriter& writer, int* width, int* height) {
    if (path == nullptr) return false;
    const PageFormat* f = FindPageFormat(ExtensionOf(path));
    return (f != nullptr ? *f : kFallbackFormat).fromFile(path, writer, width, height);
}
