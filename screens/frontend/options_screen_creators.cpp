// The screen set's creators of the menu settings and game options screens.
#include "screens/front_end_context.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/game_options_screen.h"
#include "screens/frontend/menu_settings_screen.h"

void FrontEndScreenSet::CreateMenuSettings(int displayMode) {
    MenuSettingsScreen::CreateRoot(context_, displayMode);
}
void FrontEndScreenSet::CreateGameOptions(int displayMode) {
    GameOptionsScreen::CreateRoot(context_, displayMode);
}
