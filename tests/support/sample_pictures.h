// The sample builder's pictures as a test reads them back: content written
// by the chosen writers into a folder of the test's own, and the size of a
// picture in its image pack. Each test binary compiles the writers it names.
#pragma once

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "engine/image2d/image_encode.h"
#include "gamedata/pack_key.h"
#include "tools/samplegen/sample.h"
#include "ui/ui_resources.h"

namespace test_support {

using SampleWriter = void (*)(samplegen::SampleContext&);

// Writes the content of `writers`, in their order, and its packs into
// "<temp>/<name>_<pid>"; the folder, or "" (the test failed) when a writer
// or a pack reports an error.
inline std::string WriteSampleFolder(const std::string& name, std::initializer_list<SampleWriter> writers) {
    const std::string dir = ::testing::TempDir() + "/" + name + "_" + std::to_string(::getpid());
    bool ok = plat::MakeDirectories(dir + "/Data");
    EXPECT_TRUE(ok) << dir;
    if (!ok) return "";
    samplegen::SampleContext ctx(dir);
    for (SampleWriter w : writers) w(ctx);
    ok = ctx.WritePacks();
    EXPECT_TRUE(ok) << dir;
    EXPECT_EQ(ctx.Errors(), 0) << dir;
    return ok && ctx.Errors() == 0 ? dir : "";
}

// Width and height of picture `name` (".bmp" added) in the image pack; the
// height is the stored one whichever way up the rows are. False when the
// pack has no such picture or it is too short for its header.
inline bool PictureSize(const DataPack& img, const std::string& name, int* width, int* height) {
    int index = -1;
    std::vector<uint8_t> bytes;
    if (img.FindEntry(MakePackKey((name + ".bmp").c_str()).c_str(), &index) != 1 ||
        img.ReadEntry(index, &bytes) != 1 || bytes.size() < 26) {
        return false;
    }
    const auto le32 = [&](size_t at) {
        return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    *width = le32(18);
    *height = le32(22) < 0 ? -le32(22) : le32(22);
    return true;
}

// A 24-bit picture of the image pack, top row first; false when it is missing
// or not a plain 24-bit bottom-up BMP.
inline bool ReadPackBmp24(const DataPack& img, const std::string& name, RgbaImage* out) {
    int index = -1;
    std::vector<uint8_t> b;
    if (img.FindEntry(MakePackKey((name + ".bmp").c_str()).c_str(), &index) != 1 ||
        img.ReadEntry(index, &b) != 1 || b.size() < 54)
        return false;
    const auto le32 = [&](size_t at) {
        return static_cast<int>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
    };
    const int w = le32(18), h = le32(22), offset = le32(10);
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (w <= 0 || h <= 0 || b[28] != 24 || offset < 54 || static_cast<size_t>(offset) + stride * h > b.size())
        return false;
    *out = RgbaImage(w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &b[static_cast<size_t>(offset) + stride * static_cast<size_t>(h - 1 - y)];
        for (int x = 0; x < w; ++x) out->Set(x, y, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return true;
}

// The list thumb "open0102" is also the chapter list's scroll bar, cut as
// one cell of 163 rows at 1024 (scaled by 0.781 and 0.625, truncated): its
// picture reaches that far below the thumb's cells.
inline int TrackHeight(const char* name1024, int mode) {
    if (std::string(name1024) != "open0102") return 0;
    return mode == 1 ? 163 : mode == 2 ? 127 : 101;
}

// Every entry of the display sizes 1..3 of the `count` picture rows that
// `entry` gives is in the image pack at its width and at its height times
// the row's cells, stacked.
template <class Row>
void ExpectRowPicturesInPack(const DataPack& img, int count, const Row& (*entry)(int)) {
    for (int p = 0; p < count; ++p) {
        const Row& row = entry(p);
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            SCOPED_TRACE(e.name);
            int width = 0, height = 0;
            ASSERT_TRUE(PictureSize(img, e.name, &width, &height));
            EXPECT_EQ(width, e.width);
            EXPECT_EQ(height, std::max(e.height * row.cells, TrackHeight(row.row.entry[1].name, mode)));
        }
    }
}

}  // namespace test_support
