// The balloons' pictures the sample writes: the name bar and the body under
// their own names and sizes, keyed out on white at the corners and never
// pure white inside, so the frame shows once the key is applied.
#include <gtest/gtest.h>

#include <string>

#include "engine/files/data_pack.h"
#include "tests/support/sample_pictures.h"
#include "ui/text_balloon_manager.h"

namespace samplegen {
void WriteBalloonContent(SampleContext& ctx);
}

namespace {

TEST(BalloonSample, TheNameBarAndBodyComeAtTheirSizesOnTheWhiteKey) {
    const std::string dir =
        test_support::WriteSampleFolder("balloon_sample", {samplegen::WriteBalloonContent});
    ASSERT_FALSE(dir.empty());
    DataPack img;
    ASSERT_EQ(img.Open((dir + "/Data/img001.dfo").c_str()), 1);
    struct Picture {
        const char* name;
        int width, height;
    };
    const Picture pictures[] = {{"dialog02", 88, 34}, {"dialog01", 220, 90}};
    EXPECT_STREQ(kBalloonImages.title, pictures[0].name);
    EXPECT_STREQ(kBalloonImages.body, pictures[1].name);
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        RgbaImage image;
        ASSERT_TRUE(test_support::ReadPackBmp24(img, p.name, &image));
        EXPECT_EQ(image.width, p.width);
        EXPECT_EQ(image.height, p.height);
        const uint8_t* corner = image.At(0, 0);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 3 * 255) << "the corner is the key";
        const uint8_t* inside = image.At(p.width / 2, p.height / 2);
        EXPECT_LT(inside[0] + inside[1] + inside[2], 3 * 255) << "the panel is not keyed out";
        const uint8_t* rim = image.At(p.width / 2, 0);
        EXPECT_LT(rim[0] + rim[1] + rim[2], 3 * 255) << "the rim is not keyed out";
    }
}

}  // namespace
