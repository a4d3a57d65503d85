// The front end as the game world uses it before the screens exist: it is
// initialised on the main 2-D layer, opens and closes the menu, creates and
// destroys the in-game screens and is stepped each frame. The profile fields
// are those the world reads. Every operation only keeps its state.
#pragma once

#include <cstdint>

#include "game/world/game_world.h"

class FrontEnd {
  public:
    void Init(uint32_t mainLayer) { layer = mainLayer; }
    int OpenMenu(uint32_t /*root*/, const char* /*sceneFile*/) {
        menuOpen = 1;
        return 1;
    }
    void CloseMenu() { menuOpen = 0; }
    void CreateGameScreens() { gameScreens = 1; }
    void DestroyGameScreens() { gameScreens = 0; }
    void Update(float /*steps*/) {}
    void Release() {
        menuOpen = 0;
        gameScreens = 0;
    }

    uint32_t layer = 0;
    int menuOpen = 0;
    int gameScreens = 0;
    // Profile.
    char playerName[32] = {};
    int32_t character = 0;
    int32_t variant = 0;
    int32_t face = 0;
    int32_t body = 0;
    char saveName[32] = {};
    char mediaFolder[128] = {};
};

// While on, typed characters reaching the screens are limited to digits and
// Backspace (a number field has the focus).
inline int g_digitsOnlyInput = 0;

// The settings screen's three sliders. Setting them applies the values
// through the world (gamma ramp, volumes, settings file).
class MenuSettingsScreen {
  public:
    static void SetSliders(int gamma, int music, int sound) {
        if (g_world != nullptr) g_world->SetGammaAndVolumes(gamma, music, sound);
    }
};
