// Screens that come later (menu settings, game options): each creator
// leaves its screen out for now.
#include "screens/frontend/front_end_screen_set.h"

void FrontEndScreenSet::CreateMenuSettings(int) {}
void FrontEndScreenSet::CreateGameOptions(int) {}
