// The sample world's pictures of the character state, notes, settings, quiz
// and result board windows: every row a window names has its picture in the
// image pack at each display size, cells stacked for buttons.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "game/world/pack_key.h"
#include "screens/ingame/ingame_window_pictures.h"
#include "tools/samplegen/sample.h"

namespace {

TEST(SampleInGameWindows, EveryPictureIsInTheImagePackAtEachDisplaySize) {
    const std::string dir = ::testing::TempDir() + "/sample_ingame_windows_" + std::to_string(::getpid());
    ASSERT_TRUE(plat::MakeDirectories(dir + "/Data"));
    samplegen::SampleContext ctx(dir);
    samplegen::WriteFrontEndContent(ctx);  // the pictures the quiz shares with the front end
    samplegen::WriteInGameWindowContent(ctx);
    ASSERT_TRUE(ctx.WritePacks());
    ASSERT_EQ(ctx.Errors(), 0);
    DataPack img;
    ASSERT_EQ(img.Open((dir + "/Data/img001.dfo").c_str()), 1);

    for (int p = 0; p < kPicInGameWindowCount; ++p) {
        const InGameWindowPictureRow& row = InGameWindowPictureEntry(p);
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            SCOPED_TRACE(e.name);
            int index = -1;
            std::vector<uint8_t> bytes;
            ASSERT_EQ(img.FindEntry(MakePackKey((std::string(e.name) + ".bmp").c_str()).c_str(), &index), 1);
            ASSERT_EQ(img.ReadEntry(index, &bytes), 1);
            ASSERT_GE(bytes.size(), 26u);
            const auto le32 = [&](size_t at) {
                return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
            };
            EXPECT_EQ(le32(18), e.width);
            EXPECT_EQ(le32(22) < 0 ? -le32(22) : le32(22), e.height * row.cells);
        }
    }
}

}  // namespace
