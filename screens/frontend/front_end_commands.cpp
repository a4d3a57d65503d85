// The play, quit and preview commands of the front-end screens.
#include "screens/frontend/front_end_commands.h"

#include <platform/sys.h>

#include <cstring>

#include "screens/front_end.h"
#include "screens/front_end_context.h"
#include "screens/front_end_link_hooks.h"
#include "screens/ingame/screen_world.h"
#include "ui/ui_manager.h"

namespace {

// Runs the front-end actions on the context it is given: starting a chapter, logging in online,
// searching the local network, quitting, stepping the preview character and saving its name. The
// play commands set the world's play mode first (0 chapter, 1 local network, 2 online) and then
// call the game link, which may be absent. The preview commands change the front end's state and
// reload the preview, and the job steps then run the description hook if one is set.
void ShowJob(FrontEndContext& c) {
    if (c.Hooks().showJobDescription) c.Hooks().showJobDescription(&c);
}

}  // namespace

bool HostChapterGame(FrontEndContext& c, int level) {
    ScreenPlayView* world = c.World().play;
    if (world == nullptr) return false;
    world->SetPlayMode(0);
    // With a link, its result is returned as it is; a failed hosting does not fall through to
    // EnterLevel.
    if (FrontEndLinkHooks* link = c.World().link) return link->HostLocalGame(level);
    // Without the game link the chapter runs in the world alone.
    return world->EnterLevel(level);
}

void RequestQuitFromMenu(FrontEndContext& c) {
    if (ScreenPlayView* world = c.World().play) world->RequestQuit();
}

bool StartOnlineLogin(FrontEndContext& c, const char* account, const char* password) {
    ScreenPlayView* world = c.World().play;
    if (world == nullptr) return false;
    FrontEndLinkHooks* link = c.World().link;
    if (link == nullptr) {
        // Without the game link there is no lobby to log in to.
        plat::DebugPrintf("FrontEnd: the lobby login failed\n");
        return false;
    }
    // Read before the mode changes, so that a failed login can put back whatever mode was active.
    const int previousMode = world->PlayMode();
    world->SetPlayMode(2);
    link->SetNetMode(0);
    // The game server is joined only after the lobby login succeeds; failure of either step takes
    // the same clean-up path.
    if (!link->LoginToLobby(account, password) || !link->JoinLobbyGameServer(0)) {
        // A failed login leaves no online mode and no half-connected clients.
        link->AbandonLogin();
        world->SetPlayMode(previousMode);
        plat::DebugPrintf("FrontEnd: the lobby login failed\n");
        return false;
    }
    const int slots = link->LobbySaveSlots();
    if (slots == 0) {
        world->SetLimit(6, 1);  // one online slot, and progress is not saved
        world->SetLimit(0, 0);
    } else {
        world->SetLimit(6, slots);
    }
    link->RequestGameList();
    return true;
}

bool StartLanLobby(FrontEndContext& c) {
    if (ScreenPlayView* world = c.World().play) world->SetPlayMode(1);
    FrontEndLinkHooks* link = c.World().link;
    if (link == nullptr) return false;  // no game link: no games to find
    link->SetNetMode(1);
    return link->RequestGameList();
}

void PrevPreviewJob(FrontEndContext& c) {
    FrontEnd& f = c.Front();
    // Jobs run from 1 to 4 and wrap: 3 becomes 2, 1 becomes 4, and an out-of-range value such as 0
    // or 7 also lands on 4.
    f.job = f.job <= 1 || f.job > 4 ? 4 : f.job - 1;
    f.ReloadPreview();
    ShowJob(c);
}

void NextPreviewJob(FrontEndContext& c) {
    FrontEnd& f = c.Front();
    // The mirror of the previous step: 2 becomes 3, 4 becomes 1, and out-of-range values restart
    // at 1.
    f.job = f.job >= 4 || f.job < 1 ? 1 : f.job + 1;
    f.ReloadPreview();
    ShowJob(c);
}

void TogglePreviewBodyType(FrontEndContext& c) {
    FrontEnd& f = c.Front();
    // Any value other than 1 becomes 1, so an unset body type is brought into range by the first
    // toggle.
    f.bodyType = f.bodyType == 1 ? 2 : 1;
    f.ReloadPreview();
}

int PreviewFacePrev(FrontEndContext& c) {
    return c.Front().PrevPreviewFace();
}
int PreviewFaceNext(FrontEndContext& c) {
    return c.Front().NextPreviewFace();
}
int PreviewBodyPrev(FrontEndContext& c) {
    return c.Front().PrevPreviewBody();
}
int PreviewBodyNext(FrontEndContext& c) {
    return c.Front().NextPreviewBody();
}

void CopyNameToProfile(FrontEndContext& c) {
    const UiHandle box = c.Words().nameBox;
    if (box == 0) return;
    char text[32] = {};
    c.Ui().SendMessage(box, UiMsgGetText, sizeof text, reinterpret_cast<UiParam>(text));
    // Index 10 ends the text after ten bytes, and the 11-byte copy below takes that terminator
    // along.
    text[10] = '\0';
    std::memcpy(c.Front().playerName, text, 11);
}
