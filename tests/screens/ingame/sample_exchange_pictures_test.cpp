// The sample world's pictures of the exchange window and the trade dialogs:
// every row the windows name has its picture in the image pack at each
// display size, at its size with its cells stacked, the shared ones included.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "game/world/pack_key.h"
#include "screens/ingame/exchange_pictures.h"
#include "tools/samplegen/sample.h"

namespace {

TEST(SampleExchangePictures, EveryPictureIsInTheImagePackAtEachDisplaySize) {
    const std::string dir = ::testing::TempDir() + "/sample_exchange_" + std::to_string(::getpid());
    ASSERT_TRUE(plat::MakeDirectories(dir + "/Data"));
    samplegen::SampleContext ctx(dir);
    // The writers of the shared pictures, then the windows' own.
    samplegen::WriteFrontEndContent(ctx);
    samplegen::WriteInGameWindowContent(ctx);
    samplegen::WriteNetworkScreenContent(ctx);
    samplegen::WriteExchangeContent(ctx);
    ASSERT_TRUE(ctx.WritePacks());
    ASSERT_EQ(ctx.Errors(), 0);
    DataPack img;
    ASSERT_EQ(img.Open((dir + "/Data/img001.dfo").c_str()), 1);

    for (int p = 0; p < kPicExchangeCount; ++p) {
        const ExchangePictureRow& row = ExchangePictureEntry(p);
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
