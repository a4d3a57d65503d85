// The fake front end of the screens tests with what the game options and
// menu settings screens ask of it: hosting, race variables, the settings
// and the two screens' focus grids. The game options and settings screens
// are built after the five screens of the fake's menu.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "screens/frontend/game_options_screen.h"
#include "screens/frontend/menu_settings_screen.h"
#include "tests/screens/frontend/fake_front_end.h"

namespace screens_test {

class OptionsFrontEnd : public FakeFrontEnd {
  public:
    using FakeFrontEnd::FakeFrontEnd;
    struct Hosted {
        GameCreateOptions options;
        int level;
    };

    bool HostGame(const GameCreateOptions& options, int level, std::string* failure) override {
        hosted.push_back(Hosted{options, level});
        if (host) return host(options, level, failure);
        if (failure) *failure = hostFailure;
        return hostFailure.empty();
    }
    void SetRaceVariable(int n, int value) override {
        if (n >= 0 && n < static_cast<int>(race.size())) race[static_cast<size_t>(n)] = value;
    }
    void SetGammaAndVolumes(int gamma, int music, int sound) override {
        applied.push_back({gamma, music, sound});
    }
    float SoundVolume() override { return 0.25f; }
    void ShowLobby() override { ++lobbyShown; }
    // The fake's five screens, then settings and game options.
    void OpenAll(int mode) {
        OpenMenu(mode);
        MenuSettingsScreen::Create(this, mode);
        GameOptionsScreen::Create(this, mode);
    }
    void CloseAll() {
        CloseMenu();
        Ui().DestroyWidget(Words().settingsRoot);
        Ui().DestroyWidget(Words().gameOptions[GameOptionsScreen::kRoot]);
    }

    std::vector<Hosted> hosted;
    std::string hostFailure;  // empty: hosting succeeds
    std::function<bool(const GameCreateOptions&, int, std::string*)> host;
    std::array<int, 16> race{};
    std::vector<std::array<int, 3>> applied;
    int lobbyShown = 0;
};

}  // namespace screens_test
