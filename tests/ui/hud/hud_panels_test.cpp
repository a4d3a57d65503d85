// The table of the standing head-up panels and the set that shows a screen's
// rows: each row's panel is made on the place the set is given, while the row
// says it shows, fed the readings and torn down with the screen.
#include "ui/hud/hud_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/screen_label.h"

namespace hud_test {
namespace {

HudReadings Reading(int pingMs, float steps = 0.0f) {
    HudReadings r;
    r.pingMs = pingMs;
    r.steps = steps;
    return r;
}

// The table's play rows that show with no readings.
int AlwaysShownPlayRows() {
    int n = 0;
    for (const HudPanelRow& row : kHudPanels)
        n += row.screen == HudScreen::kPlay && row.shows == nullptr ? 1 : 0;
    return n;
}

TEST_F(HudTest, EachPlayRowMakesItsPanelOnThePlaceItIsGiven) {
    // A size whose width and height give other places than the default's,
    // so a row that drops or swaps a value shows.
    ASSERT_NO_FATAL_FAILURE(OpenRoot(640, 480));
    HudPanelSet set;
    set.Open(HudScreen::kPlay, HudPlace{&hooks_, layer_, 640, 480}, HudReadings{});
    EXPECT_EQ(set.Shown(), AlwaysShownPlayRows());

    auto* icon = dynamic_cast<PingIcon*>(set.Find("ping icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Pos(icon->Image()), std::make_pair(PingIconRowFor(640).x, PingIconRowFor(640).y));
    auto* label = dynamic_cast<ScreenLabel*>(set.Find("screen label"));
    ASSERT_NE(label, nullptr);
    const ScreenLabelPlace at = ScreenLabelPlaceFor(640, 480);
    EXPECT_EQ(Pos(label->Image()), std::make_pair(at.x, at.y));
    EXPECT_FALSE(Visible(label->Image())) << "no text given";

    // The icon shows the readings' round trip (its rows are drawn in the
    // sample test).
    const uint32_t iconImage = icon->Image();
    EXPECT_EQ(icon->Ping(), -1) << "no round trip yet";
    set.Update(Reading(250));
    EXPECT_EQ(icon->Ping(), 250);
    set.Update(Reading(-1, 1.0f));
    EXPECT_EQ(icon->Ping(), 250) << "kept until the next round trip";

    const uint32_t labelImage = label->Image();
    set.Close();
    EXPECT_EQ(set.Shown(), 0);
    EXPECT_EQ(Img(iconImage), nullptr) << "closing the screen removes the panels' pictures";
    EXPECT_EQ(Img(labelImage), nullptr);
    set.Update(Reading(250));
    EXPECT_EQ(set.Shown(), 0) << "nothing made while closed";
}

// A new panel as the table's recipe makes one: a class and its row, here a
// round-trip readout that shows only once there is a round trip.
class PingReadout : public HudPanel {
  public:
    static inline int made = 0, gone = 0;
    explicit PingReadout(const HudPlace& place) {
        layer_.Set(place.layer);
        image_.Set(layer_.CreateImage(0));
        image_.Load("", 1, 64, 16, 0);
        image_.SetPosition(place.width - 64, 0);
        image_.SetVisible(1);
        ++made;
    }
    ~PingReadout() override {
        layer_.DestroyImage(image_.Get());
        ++gone;
    }
    void Update(const HudReadings& now) override {
        text = std::to_string(now.pingMs) + " ms";
        image_.FillFrame(0, 0, 0, 0);
        image_.DrawText(0, 0, 12, text.c_str(), 255, 255, 255, "", 12, 12);
        steps.push_back(now.steps);
    }
    uint32_t Image() const { return image_.Get(); }
    std::string text;
    std::vector<float> steps;

  private:
    Layer2DHandle layer_;
    Image2DHandle image_;
};

std::unique_ptr<HudPanel> MakePingReadout(const HudPlace& place) {
    return std::make_unique<PingReadout>(place);
}
bool HasPing(const HudReadings& now) {
    return now.pingMs >= 0;
}

TEST_F(HudTest, ARegisteredRowIsMadeWhileItShowsFedAndTornDown) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    std::vector<HudPanelRow> rows(kHudPanels.begin(), kHudPanels.end());
    rows.push_back({"ping readout", HudScreen::kPlay, MakePingReadout, HasPing});
    PingReadout::made = PingReadout::gone = 0;

    HudPanelSet set(rows);
    set.Open(HudScreen::kPlay, HudPlace{&hooks_, layer_, 800, 600}, HudReadings{});
    EXPECT_EQ(set.Find("ping readout"), nullptr) << "no round trip: the readout does not show";
    EXPECT_EQ(set.Shown(), AlwaysShownPlayRows());

    set.Update(Reading(150));
    auto* readout = dynamic_cast<PingReadout*>(set.Find("ping readout"));
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->text, "150 ms") << "fed the readings it was made with";
    EXPECT_EQ(Pos(readout->Image()), std::make_pair(736, 0)) << "on the place's layer and width";
    set.Update(Reading(180, 2.0f));
    EXPECT_EQ(readout->text, "180 ms");
    EXPECT_EQ(readout->steps, (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(PingReadout::made, 1) << "made once while it keeps showing";

    const uint32_t image = readout->Image();
    set.Update(HudReadings{});
    EXPECT_EQ(set.Find("ping readout"), nullptr);
    EXPECT_EQ(Img(image), nullptr) << "torn down when it stops showing";
    set.Update(Reading(40));
    ASSERT_NE(set.Find("ping readout"), nullptr);
    set.Close();
    EXPECT_EQ(PingReadout::made, 2);
    EXPECT_EQ(PingReadout::gone, 2);
}

TEST_F(HudTest, ARowOfAnotherScreenIsNotMade) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    // A screen value no row names: the set opens it with nothing on it.
    const HudPanelRow rows[] = {{"ping readout", HudScreen::kPlay, MakePingReadout, nullptr}};
    HudPanelSet set(rows);
    set.Open(static_cast<HudScreen>(99), HudPlace{&hooks_, layer_, 800, 600}, Reading(5));
    EXPECT_TRUE(set.IsOpen());
    EXPECT_EQ(set.Shown(), 0);
}

}  // namespace
}  // namespace hud_test
