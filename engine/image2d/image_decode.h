// Image file decoding: the engine reads its own pictures.
//
// Two families of readers live here.
//  - Texture readers (for the texture loader and the device textures): they
//    recognise a BMP, JPEG or TGA header, report size, depth, palette count
//    and a flag word, and return a palette, a pixel block and an optional
//    8-bit alpha plane.
//  - Page decoders (for the 2-D image pages): they decode a BMP, TGA, raw
//    ("lbi"/"lbt") or list ("lsi"/"lst") image and write the pixels straight
//    into a new image surface through an ImageSurfaceWriter.
//
// Every reader works on bytes it is given (pointer and size) and checks each
// size, count and offset against those bytes before it reads or allocates;
// a broken file gives 0 / false, never a read outside the buffer. JPEG files
// are recognised but never decoded; run-length-encoded TGA files are refused.
#pragma once

#include <platform/sys.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
// Image flag word, returned by the header readers and handed on unchanged to
// the device texture code. 0 means the engine does not read the image.
enum ImageFlags : uint32_t {
    kImageBmp = 0x1000,
    kImageJpeg = 0x2000,
    kImageTga = 0x4000,
    kImageTgaAccepted = 0x0100,  // set on every accepted TGA
    kImageTgaMapped = 0x0001,    // TGA colour-mapped (type 1)
    kImageTgaRgb24 = 0x0004,     // TGA true colour, 24 bits
    kImageTgaRgb32 = 0x0008,     // TGA true colour, 32 bits (4-byte pixels)
    // Row order of a TGA. The test is bit 4 (0x10) of the image descriptor,
    // not the usual top-origin bit 5 (0x20): the game's own TGA files are
    // written that way, so a standard top-origin TGA appears upside down.
    // Content made for this engine marks file-order rows with bit 4.
    kImageTgaFileOrder = 0x0400,  // descriptor bit 4 set: rows taken in file order
    kImageTgaBottomUp = 0x0800,   // bit 4 clear: bottom-up rows turned top-down
};

// Largest width or height any reader accepts; larger headers are refused
// before anything is allocated.
constexpr int kMaxImageSide = 16384;
// Palettes hold at most this many entries; longer colour maps in a file are
// skipped over and the extra entries dropped.
constexpr int kMaxPaletteEntries = 256;

// What a header reader found.
struct ImageInfo {
    uint32_t flags = 0;  // the flag word (also the readers' result)
    int width = 0;
    int height = 0;
    int bits = 0;          // bits per pixel
    int paletteCount = 0;  // usable palette entries, 0..256
    // Where the palette (or, without one, the pixels) starts, from the start
    // of the file: BMP the end of the info header (its own size is honoured,
    // so V4/V5 headers work), TGA 18 + the ID length.
    size_t dataOffset = 0;
    // Where the pixel rows start: BMP the file header's pixel-data offset;
    // TGA right after the stored colour map.
    size_t pixelOffset = 0;
    // Palette entries stored in the file (a TGA colour map may be longer than
    // the 256 entries kept; they are skipped).
    int paletteStored = 0;
    // Index of the first stored palette entry (a TGA colour map's first-entry
    // index); the entries below it are black.
    int paletteFirst = 0;
};

// Decoded texture pixels. All blocks are owned here.
struct ImagePixels {
    // paletteCount entries of 3 bytes: blue, green, red. Empty without a
    // palette. Indices at or beyond the count must be shown as black.
    std::vector<uint8_t> palette;
    int paletteCount = 0;
    // width × height pixels, rows packed without padding:
    // 1 byte (palette index), 3 bytes (blue, green, red) or 4 bytes (blue,
    // green, red, alpha). Row order as the file family gives it:
    //  - BMP: bottom row first (file order);
    //  - TGA with kImageTgaBottomUp: turned so the top row comes first;
    //  - TGA with kImageTgaFileOrder: file order.
    // Both orders are uploaded as delivered; content depends on it.
    std::vector<uint8_t> pixels;
    int bytesPerPixel = 0;
};

// ---------------------------------------------------------------------------
// Texture readers.

// Reads the header of a BMP, JPEG or TGA held in memory. Returns the flag word
// (also stored in info->flags); 0 for anything unreadable: unknown type,
// unsupported depth or compression, a size of 0, negative or above
// kMaxImageSide, or a header that does not fit the bytes.
uint32_t ReadImageHeaderFromMemory(const uint8_t* data, size_t size, ImageInfo* info);

// The same on an open file of `fileSize` bytes (read from the start). The file
// position is left at the palette or pixel data (info->dataOffset). A palette
// count other than 0 and 255 is reported on the debugger output.
uint32_t ReadImageHeaderFromFile(plat::File& file, int64_t fileSize, ImageInfo* info);

// Decodes the palette and pixels of the whole file `data` (size bytes) whose
// header `info` described. 1 on success; 0 for JPEG, an unknown flag word or
// pixel data that does not fit the bytes, with `out` cleared.
int ReadImagePixelsFromMemory(const uint8_t* data, size_t size, const ImageInfo& info, ImagePixels* out);
// The same on an open file (read whole from its start).
int ReadImagePixelsFromFile(plat::File& file, const ImageInfo& info, ImagePixels* out);

// Alpha plane of a BMP alpha map: one byte per pixel, the blue component of
// each pixel (of its palette entry when there is a palette), rows as the BMP
// pixel reader gives them (bottom row first, padding dropped). Indices past
// the palette give 0. 1 on success; 0 for a missing source or plane, a
// negative palette count, or data that does not fit.
int ReadAlphaPlaneFromMemory(const uint8_t* data, size_t size, const ImageInfo& info,
                             std::vector<uint8_t>* plane);
int ReadAlphaPlaneFromFile(plat::File& file, const ImageInfo& info, std::vector<uint8_t>* plane);

// The alpha-map step of the texture loader in one call: reads the BMP at
// data/size and turns its grey levels into an alpha plane when it is exactly
// width × height. 1 on success, 0 otherwise (plane cleared).
int ReadAlphaMap(const uint8_t* data, size_t size, int width, int height, std::vector<uint8_t>* plane);

// ---------------------------------------------------------------------------
// Page decoders.

// Pixel layout of an image surface (the program-wide image format).
enum class ImageSurfaceFormat {
    kA1R5G5B5,  // 16-bit
    kA4R4G4B4,  // 16-bit
    kA8R8G8B8,  // 32-bit: bytes blue, green, red, alpha
    kR8G8B8,    // 24-bit: bytes blue, green, red
    kOther,     // a format the writers leave unwritten
};

// Where the page decoders put their pixels. The image pages implement it: a
// new surface of the image format, created and locked whole for writing.
class ImageSurfaceWriter {
  public:
    virtual ~ImageSurfaceWriter() = default;
    // Creates a surface of width × height and locks it. Returns the first
    // row's pixels and sets the row pitch in bytes and the surface format;
    // null when the surface cannot be made. Called at most once per decode.
    virtual uint8_t* CreateAndLock(int width, int height, int* pitch, ImageSurfaceFormat* format) = 0;
    // Unlocks the surface after it was written; it then belongs to the caller
    // of the decoder (through the writer).
    virtual void Unlock() = 0;
};

// Surface writers: create the surface through `writer` and fill it, top row
// first. 16-bit formats: A1R5G5B5 0x8000 | r5 << 10 | g5 << 5 | b5 (from
// 4-byte pixels the top bit is the alpha's top bit), A4R4G4B4 0xF000 | r4 << 8
// | g4 << 4 | b4 (from 4-byte pixels the top nibble is the alpha's); 32-bit:
// blue, green, red and 0xFF or the source alpha; 24-bit: blue, green, red.
// kOther: created but left unwritten. False when the surface cannot be made
// or the arguments do not describe a valid block.
//
// palette: `count` entries of 3 bytes red, green, blue (at most 256 used);
// an index at or past the count is written as opaque black.
bool WritePalettedSurface(ImageSurfaceWriter& writer, const uint8_t* palette, int count,
                          const uint8_t* indices, int width, int height);
// pixels: 3 bytes blue, green, red.
bool WriteRgbSurface(ImageSurfaceWriter& writer, const uint8_t* pixels, int width, int height);
// pixels: 4 bytes blue, green, red, alpha.
bool WriteRgbaSurface(ImageSurfaceWriter& writer, const uint8_t* pixels, int width, int height);

// Each decoder returns true and sets *width and *height (either may be null)
// after writing a surface; false (nothing kept) for a wrong signature, an
// unsupported depth, compression or TGA type, data that does not fit, or a
// failed surface creation.

// A BMP file in memory: 8-bit paletted or 24-bit, uncompressed. Rows start at
// the file header's pixel-data offset.
bool DecodeBmpFromMemory(const uint8_t* data, size_t size, ImageSurfaceWriter& writer, int* width,
                         int* height);
// A TGA file in memory (types 1 and 2; row order by kImageTgaBottomUp /
// kImageTgaFileOrder as for the texture readers).
bool DecodeTgaFromMemory(const uint8_t* data, size_t size, ImageSurfaceWriter& writer, int* width,
                         int* height);
// The raw image ("lbi"/"lbt") that starts at `offset` of data.
bool DecodeRawImage(const uint8_t* data, size_t size, uint64_t offset, ImageSurfaceWriter& writer, int* width,
                    int* height);
// Entry `number` of an image list ("lsi"/"lst") file held in memory. Offset 0
// is an empty entry (false), as is a number not below the entry count.
bool DecodeImageListEntry(const uint8_t* data, size_t size, int number, ImageSurfaceWriter& writer,
                          int* width, int* height);
// The extensions tried, in order, for a picture named without one: "lbi",
// "tga", "bmp" (one table in image_decode.cpp also chooses the decoders);
// null for i outside 0 .. kDefaultPageExtensions - 1.
constexpr int kDefaultPageExtensions = 3;
const char* DefaultPageExtension(int i);
// Chooses the decoder by extension (without the dot, compared without case):
// "lbi"/"lbt" raw image at offset 0, "tga" TGA, anything else BMP. Lists need
// their entry number and go through DecodeImageListEntry.
bool DecodeImageBytes(const uint8_t* data, size_t size, const char* extension, ImageSurfaceWriter& writer,
                      int* width, int* height);

// File forms for the page loader. `path` is resolved like every data path.
// DecodeImageFileToSurface chooses by the path's extension (without case):
// "lsi"/"lst": the name ends in a two-digit entry number ("%s%02d") and the
// list is the name without it, in the same folder with the same extension;
// "lbi"/"lbt": raw image at offset 0; "tga": TGA; anything else: BMP.
bool DecodeImageFileToSurface(const char* path, ImageSurfaceWriter& writer, int* width, int* height);
bool DecodeBmpFile(const char* path, ImageSurfaceWriter& writer, int* width, int* height);
bool DecodeTgaFile(const char* path, ImageSurfaceWriter& writer, int* width, int* height);
