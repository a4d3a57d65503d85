// The stage's HUD shows every play row of the panel table it is given: a
// panel registered by its row alone is made with the level, fed each frame
// and each round trip, and goes with the level.
#include "game/stage/stage_hud.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/ping_icon.h"

namespace hud_test {
namespace {

// The panel of the registered row: what it was handed, and its one picture.
class ReadingsPanel : public HudPanel {
  public:
    static inline std::vector<HudReadings> seen;
    static inline int alive = 0;
    explicit ReadingsPanel(const HudPlace& place) {
        layer_.Set(place.layer);
        image_.Set(layer_.CreateImage(0));
        ++alive;
    }
    ~ReadingsPanel() override {
        layer_.DestroyImage(image_.Get());
        --alive;
    }
    void Update(const HudReadings& now) override { seen.push_back(now); }

  private:
    Layer2DHandle layer_;
    Image2DHandle image_;
};

std::unique_ptr<HudPanel> MakeReadingsPanel(const HudPlace& place) {
    return std::make_unique<ReadingsPanel>(place);
}

TEST_F(HudTest, TheStageHudShowsARegisteredRowForTheLifeOfTheLevel) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    std::vector<HudPanelRow> rows(kHudPanels.begin(), kHudPanels.end());
    rows.push_back({"readings", HudScreen::kPlay, MakeReadingsPanel, nullptr});
    ReadingsPanel::seen.clear();

    StageHud hud(rows);
    hud.Open(0, &hooks_, 800, 600);
    EXPECT_EQ(ReadingsPanel::alive, 0) << "no layer: nothing made";

    hud.Open(layer_, &hooks_, 800, 600);
    EXPECT_TRUE(hud.HasMap());
    ASSERT_EQ(ReadingsPanel::alive, 1);
    const auto* icon = dynamic_cast<const PingIcon*>(hud.Panels().Find("ping icon"));
    ASSERT_NE(icon, nullptr) << "the table's own rows beside it";
    EXPECT_EQ(Pos(icon->Image()), std::make_pair(759, 162));

    hud.ShowPing(310);
    EXPECT_EQ(icon->Ping(), 310);
    hud.Update(1.5f);
    ASSERT_EQ(ReadingsPanel::seen.size(), 3u) << "made, the round trip, the frame";
    EXPECT_EQ(ReadingsPanel::seen[0].pingMs, -1);
    EXPECT_EQ(ReadingsPanel::seen[1].pingMs, 310);
    EXPECT_FLOAT_EQ(ReadingsPanel::seen[1].steps, 0.0f);
    EXPECT_EQ(ReadingsPanel::seen[2].pingMs, 310);
    EXPECT_FLOAT_EQ(ReadingsPanel::seen[2].steps, 1.5f);

    hud.Close();
    EXPECT_FALSE(hud.HasMap());
    EXPECT_EQ(ReadingsPanel::alive, 0);
    EXPECT_EQ(hud.Panels().Shown(), 0);

    // The next level starts without the last one's round trip.
    ReadingsPanel::seen.clear();
    hud.Open(layer_, &hooks_, 800, 600);
    ASSERT_EQ(ReadingsPanel::seen.size(), 1u);
    EXPECT_EQ(ReadingsPanel::seen[0].pingMs, -1);
    hud.Close();
}

}  // namespace
}  // namespace hud_test
