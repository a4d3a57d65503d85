// Screens that come later (account check, lobby): each creator leaves its
// screen out for now.
#include "screens/frontend/front_end_screen_set.h"

void FrontEndScreenSet::CreateCheckUserDialog(int) {}
void FrontEndScreenSet::CreateLobbyScreen(int) {}
