// The pixel judge of the level visits and the end-to-end run: frames made
// by hand, a body drawn into one of each pair.
#include "tests/support/figure_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kW = 800, kH = 600;

// A frame with sky above the horizon and a checkered ground below it.
RgbaImage Scene(int horizon = 300) {
    RgbaImage f(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (y < horizon)
                f.Set(x, y, 200, 210, 225);
            else if (((x / 16) + (y / 16)) % 2 == 0)
                f.Set(x, y, 70, 140, 70);
            else
                f.Set(x, y, 90, 160, 90);
        }
    return f;
}

RgbaImage Flat() {
    RgbaImage f(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f.Set(x, y, 200, 210, 225);
    return f;
}

void Fill(RgbaImage* f, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) f->Set(x, y, 180, 60, 50);
}

TEST(FigureView, TellsAWholeBodyFromOneThatFillsOrLeavesTheFrame) {
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        bool flatGround;
        const char* problem;    // a part of the verdict; "" for whole
        bool walledIn = false;  // a wall behind has pulled the camera in
    };
    const Case cases[] = {
        {"a body in the middle, ground below", 370, 290, 430, 540, false, ""},
        {"legs filling the frame", 300, 0, 520, 580, false, "fills the frame"},
        {"cut by the top of the frame", 370, 0, 430, 300, false, "cuts"},
        {"cut by the bottom", 370, 300, 430, kH, false, "cuts"},
        {"a speck far away", 398, 400, 402, 410, false, "no character"},
        {"a tiny figure", 390, 400, 410, 450, false, "only"},
        {"nothing drawn under it", 370, 290, 430, 540, true, "no ground"},
        {"walled in: a near upper body, feet below the frame", 300, 150, 600, kH, false, "", true},
        {"walled in: legs from the top of the frame", 300, 0, 520, 580, false, "head", true},
        {"walled in: a body covering the view", 100, 100, 700, kH, false, "fills the frame", true},
    };
    for (const Case& c : cases) {
        const RgbaImage without = c.flatGround ? Flat() : Scene();
        RgbaImage with = without;
        Fill(&with, c.x0, c.y0, c.x1, c.y1);
        const test_support::Figure f = test_support::FindFigure(with, without);
        const std::string verdict = test_support::JudgeWholeFigure(f, without, c.walledIn);
        if (c.problem[0] == '\0')
            EXPECT_EQ(verdict, "") << c.what;
        else
            EXPECT_NE(verdict.find(c.problem), std::string::npos) << c.what << ": " << verdict;
    }
}

TEST(FigureView, ABodyOfSeparateBoxesIsOneFigureAndSpecksAreLeftOut) {
    const RgbaImage without = Scene();
    RgbaImage with = without;
    Fill(&with, 380, 300, 420, 520);  // trunk and legs
    Fill(&with, 360, 310, 372, 400);  // an arm beside it, not touching
    Fill(&with, 428, 310, 440, 400);
    with.Set(10, 10, 0, 0, 0);  // a raindrop's speck
    const test_support::Figure f = test_support::FindFigure(with, without);
    EXPECT_EQ(f.left, 360);
    EXPECT_EQ(f.right, 439);
    EXPECT_EQ(f.top, 300);
    EXPECT_EQ(f.bottom, 519);
    EXPECT_EQ(test_support::JudgeWholeFigure(f, without), "");

    // A patch far from the body that hiding it also changed (a shadow map's
    // edge on a distant wall) is not the character.
    Fill(&with, 740, 480, 790, 560);
    const test_support::Figure g = test_support::FindFigure(with, without);
    EXPECT_EQ(g.left, 360);
    EXPECT_EQ(g.right, 439);
    EXPECT_EQ(test_support::JudgeWholeFigure(g, without), "");
}

}  // namespace
