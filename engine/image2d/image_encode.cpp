/*
 * Builds picture files in memory as byte vectors: BMP, TGA, the raw image layout and a list that
 * packs several raw images. Each encoder starts from a fixed header built by a helper, appends the
 * palette if there is one, then the rows in the order and padding of its format. True-colour
 * encoders read an RGBA image directly; the 8-bit ones need an indexed image, which
 * MakeIndexedImage can derive when the colours fit. The encoders share no state, and the list
 * encoder takes raw images that are already encoded.
 */
#include "engine/image2d/image_encode.h"

#include <map>

namespace {

// Appends the low 16 bits, low byte first; higher bits are dropped. All multi-byte fields go
// through here, so the output does not depend on the host's byte order.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites four bytes that must already exist, low byte first. The image list uses it to fill in
// offsets known only after its table was reserved.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the 14-byte file header and 40-byte info header. Palette entries take 4 bytes, so pixels
// start at 54 without a palette and at 54 + 256 * 4 = 1078 with a full one. The caller must then
// append exactly that palette and pixelBytes bytes, or the stored sizes and offset no longer
// match.
std::vector<uint8_t> BmpHeaders(int width, int height, int bits, int paletteCount, size_t pixelBytes) {
    std::vector<uint8_t> out;
    const uint32_t pixelOffset = 14 + 40 + static_cast<uint32_t>(paletteCount) * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + static_cast<uint32_t>(pixelBytes));
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height declares bottom-up rows, which is why the BMP encoders loop from the last
    // row to the first.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, 0);  // no compression
    Put32(out, static_cast<uint32_t>(pixelBytes));
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, static_cast<uint32_t>(paletteCount));
    Put32(out, 0);
    return out;
}

// Produces the 18 bytes before the colour map. Only type 1 announces a map, with 24-bit entries;
// other types write 0 for both map fields.
std::vector<uint8_t> TgaHeader(int type, int mapLength, int width, int height, int bits, int descriptor) {
    std::vector<uint8_t> out;
    out.push_back(0);                  // no image ID
    out.push_back(type == 1 ? 1 : 0);  // colour-map type
    out.push_back(static_cast<uint8_t>(type));
    Put16(out, 0);  // first map entry
    Put16(out, static_cast<uint32_t>(mapLength));
    out.push_back(type == 1 ? 24 : 0);  // map entry size
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(width));
    Put16(out, static_cast<uint32_t>(height));
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(static_cast<uint8_t>(descriptor));
    return out;
}

// The TGA 2.0 footer: no extension or developer area.
void TgaFooter(std::vector<uint8_t>& out) {
    Put32(out, 0);
    Put32(out, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the terminating zero, which belongs to the signature: 17 characters + 1,
    // making the footer 26 bytes with the two offsets.
    out.insert(out.end(), signature, signature + sizeof signature);
}

// Maps the r-th row written to the image row it comes from. With height 4 and kBottomUp, r = 0
// takes row 3 and r = 3 takes row 0.
int SourceRow(int r, int height, TgaRows rows) {
    return rows == TgaRows::kBottomUp ? height - 1 - r : r;
}

std::vector<uint8_t> RawHeader(int width, int height, int bits) {
    std::vector<uint8_t> out;
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put32(out, static_cast<uint32_t>(bits));
    return out;
}

}  // namespace

// Starts as transparent black. The cast comes first so the product is computed in size_t rather
// than int.
RgbaImage::RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

void RgbaImage::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Pixels outside the image are silently ignored, so callers may draw across the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Numbers colours in the order they first appear, scanning rows from the top. Alpha is not part of
// the key, so pixels differing only in alpha share an entry. Returns false at the 257th distinct
// colour, leaving `out` partly filled and not usable.
bool MakeIndexedImage(const RgbaImage& image, IndexedImage* out) {
    std::map<uint32_t, uint8_t> seen;
    out->width = image.width;
    out->height = image.height;
    out->palette.clear();
    out->indices.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            const uint32_t key = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            auto it = seen.find(key);
            if (it == seen.end()) {
                if (seen.size() == 256) return false;
                // The size is read before the insertion, so the first colour gets index 0 and the
                // 256th gets 255, the largest a byte holds.
                it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
                out->palette.insert(out->palette.end(), {p[0], p[1], p[2]});
            }
            out->indices[static_cast<size_t>(y) * image.width + x] = it->second;
        }
    }
    return true;
}

std::vector<uint8_t> EncodeBmp24(const RgbaImage& image) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 pixel bytes and a stride of 16,
    // so one zero byte follows each row.
    const size_t stride = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> out = BmpHeaders(image.width, image.height, 24, 0, stride * image.height);
    for (int r = image.height - 1; r >= 0; --r) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, r);
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        out.resize(out.size() + stride - static_cast<size_t>(image.width) * 3, 0);
    }
    return out;
}

std::vector<uint8_t> EncodeBmp8(const IndexedImage& image) {
    const size_t stride = (static_cast<size_t>(image.width) + 3) & ~size_t{3};
    const int count = image.PaletteCount();
    std::vector<uint8_t> out = BmpHeaders(image.width, image.height, 8, count, stride * image.height);
    for (int i = 0; i < count; ++i) {
        // The palette is held as red, green, blue, while BMP stores blue, green, red and a zero
        // byte.
        out.insert(out.end(), {image.palette[i * 3 + 2], image.palette[i * 3 + 1], image.palette[i * 3], 0});
    }
    for (int r = image.height - 1; r >= 0; --r) {
        const uint8_t* row = &image.indices[static_cast<size_t>(r) * image.width];
        out.insert(out.end(), row, row + image.width);
        out.resize(out.size() + stride - image.width, 0);
    }
    return out;
}

// Only bits == 32 keeps the alpha; any other value writes 24-bit pixels. Rows are packed without
// padding.
std::vector<uint8_t> EncodeTga(const RgbaImage& image, int bits, TgaRows rows) {
    const bool alpha = bits == 32;
    // The low descriptor bits give the number of alpha bits per pixel, 8 or 0. Bit 4 is the
    // row-order mark the texture readers test, so it must agree with the order SourceRow applies
    // below.
    const int descriptor = (alpha ? 8 : 0) | (rows == TgaRows::kFileOrder ? 0x10 : 0);
    std::vector<uint8_t> out = TgaHeader(2, 0, image.width, image.height, alpha ? 32 : 24, descriptor);
    for (int r = 0; r < image.height; ++r) {
        const int y = SourceRow(r, image.height, rows);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            out.insert(out.end(), {p[2], p[1], p[0]});
            if (alpha) out.push_back(p[3]);
        }
    }
    TgaFooter(out);
    return out;
}

std::vector<uint8_t> EncodeTgaMapped(const IndexedImage& image, TgaRows rows) {
    const int count = image.PaletteCount();
    std::vector<uint8_t> out =
        TgaHeader(1, count, image.width, image.height, 8, rows == TgaRows::kFileOrder ? 0x10 : 0);
    for (int i = 0; i < count; ++i) {
        // Map entries are 3 bytes with no filler, matching the 24-bit entry size in the header.
        out.insert(out.end(), {image.palette[i * 3 + 2], image.palette[i * 3 + 1], image.palette[i * 3]});
    }
    for (int r = 0; r < image.height; ++r) {
        const uint8_t* row =
            &image.indices[static_cast<size_t>(SourceRow(r, image.height, rows)) * image.width];
        out.insert(out.end(), row, row + image.width);
    }
    TgaFooter(out);
    return out;
}

// Unlike the BMP and TGA encoders, this writes red first, and rows run bottom to top.
std::vector<uint8_t> EncodeRawImage24(const RgbaImage& image) {
    std::vector<uint8_t> out = RawHeader(image.width, image.height, 24);
    // The width is padded to a multiple of 4 pixels, not bytes: width 5 becomes 8, so each row
    // takes 24 bytes, 9 of them zero.
    const int padded = (image.width + 3) & ~3;
    for (int r = image.height - 1; r >= 0; --r) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, r);
            out.insert(out.end(), {p[0], p[1], p[2]});
        }
        out.resize(out.size() + static_cast<size_t>(padded - image.width) * 3, 0);
    }
    return out;
}

std::vector<uint8_t> EncodeRawImage8(const IndexedImage& image) {
    std::vector<uint8_t> out = RawHeader(image.width, image.height, 8);
    const int count = image.PaletteCount();
    // The header stores no palette count, so 256 entries are always written, unused ones black.
    // Pixels therefore always start at 16 + 1024 = 1040.
    for (int i = 0; i < 256; ++i) {
        if (i < count) {
            out.insert(out.end(),
                       {image.palette[i * 3 + 2], image.palette[i * 3 + 1], image.palette[i * 3], 0});
        } else {
            out.insert(out.end(), {0, 0, 0, 0});
        }
    }
    const int padded = (image.width + 3) & ~3;
    for (int r = image.height - 1; r >= 0; --r) {
        const uint8_t* row = &image.indices[static_cast<size_t>(r) * image.width];
        out.insert(out.end(), row, row + image.width);
        out.resize(out.size() + static_cast<size_t>(padded - image.width), 0);
    }
    return out;
}

// Lays out a zero word, the entry count, a table of 4-byte offsets, then the images back to back.
// Offsets count from the start of the list: with two images, the first at 40 bytes long, the table
// ends at 16, so they start at 16 and 56.
std::vector<uint8_t> EncodeImageList(const std::vector<std::vector<uint8_t>>& rawImages) {
    std::vector<uint8_t> out;
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(rawImages.size()));
    const size_t table = out.size();
    out.resize(out.size() + rawImages.size() * 4, 0);
    for (size_t i = 0; i < rawImages.size(); ++i) {
        // The skipped entry keeps its table slot, so later images keep their numbers.
        if (rawImages[i].empty()) continue;  // offset 0: an empty entry
        // The offset is the current end of the output, so it must be patched in before the image
        // is appended.
        Patch32(out, table + i * 4, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), rawImages[i].begin(), rawImages[i].end());
    }
    return out;
}
