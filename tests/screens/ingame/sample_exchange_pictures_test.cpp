// The sample world's pictures of the exchange window and the trade dialogs:
// every row the windows name has its picture in the image pack at each
// display size, at its size with its cells stacked, the shared ones included.
#include <gtest/gtest.h>

#include <string>

#include "engine/files/data_pack.h"
#include "screens/ingame/exchange_pictures.h"
#include "tests/support/sample_pictures.h"

namespace {

TEST(SampleExchangePictures, EveryPictureIsInTheImagePackAtEachDisplaySize) {
    // The writers of the shared pictures, then the windows' own.
    const std::string dir = test_support::WriteSampleFolder(
        "sample_exchange", {samplegen::WriteFrontEndContent, samplegen::WriteInGameWindowContent,
                            samplegen::WriteNetworkScreenContent, samplegen::WriteExchangeContent});
    ASSERT_FALSE(dir.empty());
    DataPack img;
    ASSERT_EQ(img.Open((dir + "/Data/img001.dfo").c_str()), 1);
    test_support::ExpectRowPicturesInPack(img, kPicExchangeCount, ExchangePictureEntry);
}

}  // namespace
