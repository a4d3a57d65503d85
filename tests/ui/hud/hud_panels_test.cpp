// The table of the head-up panels' makers: each row makes its panel from the
// place it is handed, so an owner gets the panel laid out for its screen.
#include "ui/hud/hud_panels.h"

#include <gtest/gtest.h>

#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/connection_indicator.h"
#include "ui/hud/notice_box.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/region_map.h"
#include "ui/hud/screen_label.h"

namespace hud_test {
namespace {

TEST_F(HudTest, EachRowMakesItsPanelOnThePlaceItIsGiven) {
    // A size whose width and height give other places than the default's,
    // so a row that drops or swaps a value shows.
    ASSERT_NO_FATAL_FAILURE(OpenRoot(640, 480));
    const HudPlace place{&hooks_, layer_, 640, 480};

    const auto icon = kHudPanels.pingIcon(place);
    ASSERT_TRUE(icon);
    EXPECT_EQ(Pos(icon->Image()), std::make_pair(PingIconRowFor(640).x, PingIconRowFor(640).y));

    const auto label = kHudPanels.screenLabel(place);
    ASSERT_TRUE(label);
    const ScreenLabelPlace at = ScreenLabelPlaceFor(640, 480);
    EXPECT_EQ(Pos(label->Image()), std::make_pair(at.x, at.y));

    const auto map = kHudPanels.regionMap(place, 96, 10, 20);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Size(), 96);
    EXPECT_EQ(map->Detail(), 8);
    EXPECT_FLOAT_EQ(map->Range(), 250.0f);
    EXPECT_NE(Img(map->MarkerImage(0)), nullptr) << "its markers on the place's layer";

    const auto box = kHudPanels.connectionIndicator(place, kIndicatorLinkLost);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Mode(), kIndicatorLinkLost);

    const auto popup = kHudPanels.messagePopup(place, "Saved");
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->Layout().lines.size(), 1u);
    EXPECT_EQ(popup->Layout().lines[0], "Saved");
    EXPECT_NE(Img(popup->TextImage()), nullptr) << "made over the place's world";
}

}  // namespace
}  // namespace hud_test
