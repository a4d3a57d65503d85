// The screen set's creators of the account check dialog and the lobby.
#include "screens/front_end_context.h"
#include "screens/front_end_link_hooks.h"
#include "screens/front_end_net_services.h"
#include "screens/frontend/account_check_dialog.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/ingame/screen_world.h"

void FrontEndScreenSet::CreateCheckUserDialog(int displayMode) {
    CheckUserDialog::CreateRoot(context_, displayMode);
}
void FrontEndScreenSet::CreateLobbyScreen(int displayMode) {
    LobbyScreen::CreateRoot(context_, displayMode);
    // Without the game link the lobby lists no games.
    FrontEndLinkHooks* link = context_ != nullptr ? context_->World().link : nullptr;
    if (link != nullptr) link->SetGameListView(context_->Net().GameListView());
}
