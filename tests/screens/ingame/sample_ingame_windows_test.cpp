// The sample world's pictures of the character state, notes, settings, quiz
// and result board windows: every row a window names has its picture in the
// image pack at each display size, cells stacked for buttons.
#include <gtest/gtest.h>

#include <string>

#include "engine/files/data_pack.h"
#include "screens/ingame/ingame_window_pictures.h"
#include "tests/support/sample_pictures.h"

namespace {

TEST(SampleInGameWindows, EveryPictureIsInTheImagePackAtEachDisplaySize) {
    // The front end's writer for the pictures the quiz shares with it.
    const std::string dir = test_support::WriteSampleFolder(
        "sample_ingame_windows", {samplegen::WriteFrontEndContent, samplegen::WriteInGameWindowContent});
    ASSERT_FALSE(dir.empty());
    DataPack img;
    ASSERT_EQ(img.Open((dir + "/Data/img001.dfo").c_str()), 1);
    test_support::ExpectRowPicturesInPack(img, kPicInGameWindowCount, InGameWindowPictureEntry);
}

}  // namespace
