// The play, quit and preview commands of the front-end screens.
#include "screens/frontend/front_end_commands.h"

#include <platform/sys.h>

#include <cstring>

#include "screens/front_end.h"
#include "screens/front_end_link_hooks.h"
#include "screens/ingame/screen_world.h"
#include "ui/ui_manager.h"

namespace {

FrontEnd* Front() {
    return CurrentFrontEnd();
}

void ShowJob(FrontEndScreenContext* c) {
    if (c != nullptr && c->Hooks().showJobDescription) c->Hooks().showJobDescription(c);
}

}  // namespace

bool HostChapterGame(int level) {
    ScreenPlayView* world = WorldPlay();
    if (world == nullptr) return false;
    world->SetPlayMode(0);
    if (FrontEndLinkHooks* link = ScreenFrontEndLink()) return link->HostLocalGame(level);
    // Without the game link the chapter runs in the world alone.
    return world->EnterLevel(level);
}

void RequestQuitFromMenu() {
    if (WorldPlay() != nullptr) WorldPlay()->RequestQuit();
}

bool StartOnlineLogin(const char* account, const char* password) {
    ScreenPlayView* world = WorldPlay();
    if (world == nullptr) return false;
    FrontEndLinkHooks* link = ScreenFrontEndLink();
    if (link == nullptr) {
        // Without the game link there is no lobby to log in to.
        plat::DebugPrintf("FrontEnd: the lobby login failed\n");
        return false;
    }
    const int previousMode = world->PlayMode();
    world->SetPlayMode(2);
    link->SetNetMode(0);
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

bool StartLanLobby() {
    if (WorldPlay() != nullptr) WorldPlay()->SetPlayMode(1);
    FrontEndLinkHooks* link = ScreenFrontEndLink();
    if (link == nullptr) return false;  // no game link: no games to find
    link->SetNetMode(1);
    return link->RequestGameList();
}

void PrevPreviewJob(FrontEndScreenContext* fe) {
    FrontEnd* f = Front();
    if (f == nullptr) return;
    f->job = f->job <= 1 || f->job > 4 ? 4 : f->job - 1;
    f->ReloadPreview();
    ShowJob(fe);
}

void NextPreviewJob(FrontEndScreenContext* fe) {
    FrontEnd* f = Front();
    if (f == nullptr) return;
    f->job = f->job >= 4 || f->job < 1 ? 1 : f->job + 1;
    f->ReloadPreview();
    ShowJob(fe);
}

void TogglePreviewBodyType() {
    FrontEnd* f = Front();
    if (f == nullptr) return;
    f->bodyType = f->bodyType == 1 ? 2 : 1;
    f->ReloadPreview();
}

int PreviewFacePrev() {
    FrontEnd* f = Front();
    return f ? f->PrevPreviewFace() : 0;
}
int PreviewFaceNext() {
    FrontEnd* f = Front();
    return f ? f->NextPreviewFace() : 0;
}
int PreviewBodyPrev() {
    FrontEnd* f = Front();
    return f ? f->PrevPreviewBody() : 0;
}
int PreviewBodyNext() {
    FrontEnd* f = Front();
    return f ? f->NextPreviewBody() : 0;
}

void CopyNameToProfile(FrontEndScreenContext* fe) {
    FrontEndHandles none;
    FrontEndHandles& words = FrontEndWordsOr(fe, none);
    FrontEnd* f = Front();
    const UiHandle box = words.nameBox;
    if (f == nullptr || box == 0) return;
    char text[32] = {};
    UiSendMessage(box, UiMsgGetText, sizeof text, reinterpret_cast<UiParam>(text));
    text[10] = '\0';
    std::memcpy(f->playerName, text, 11);
}
