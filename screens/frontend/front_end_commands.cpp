// The play, quit and preview commands of the front-end screens.
#include "screens/frontend/front_end_commands.h"

#include <cstring>

#include "game/world/game_world.h"
#include "link/front_end_link_hooks.h"
#include "screens/front_end.h"
#include "ui/ui_manager.h"

#include <platform/sys.h>

namespace {

FrontEnd* Front() {
    return g_world != nullptr ? g_world->Front() : nullptr;
}

void ShowJob() {
    if (g_frontEndScreenHooks.showJobDescription) g_frontEndScreenHooks.showJobDescription();
}

}  // namespace

bool HostChapterGame(int level) {
    if (g_world == nullptr) return false;
    g_world->playMode = 0;
    FrontEndLinkHooks& link = GetFrontEndLinkHooks();
    if (link.Installed()) return link.HostLocalGame(level);
    // Without the game link the chapter runs in the world alone.
    g_world->EnterLevel(level);
    return g_world->stage != nullptr;
}

void RequestQuitFromMenu() {
    if (g_world != nullptr) g_world->RequestQuit();
}

bool StartOnlineLogin(const char* account, const char* password) {
    if (g_world == nullptr) return false;
    FrontEndLinkHooks& link = GetFrontEndLinkHooks();
    const int previousMode = g_world->playMode;
    g_world->playMode = 2;
    link.SetNetMode(0);
    if (!link.LoginToLobby(account, password) || !link.JoinLobbyGameServer(0)) {
        // A failed login leaves no online mode and no half-connected clients.
        link.AbandonLogin();
        g_world->playMode = previousMode;
        plat::DebugPrintf("FrontEnd: the lobby login failed\n");
        return false;
    }
    const int slots = link.LobbySaveSlots();
    if (slots == 0) {
        g_world->limits[6] = 1;  // one online slot, and progress is not saved
        g_world->limits[0] = 0;
    } else {
        g_world->limits[6] = slots;
    }
    link.RequestGameList();
    return true;
}

bool StartLanLobby() {
    if (g_world != nullptr) g_world->playMode = 1;
    FrontEndLinkHooks& link = GetFrontEndLinkHooks();
    link.SetNetMode(1);
    return link.RequestGameList();
}

void PrevPreviewJob() {
    FrontEnd* f = Front();
    if (f == nullptr) return;
    f->job = f->job <= 1 || f->job > 4 ? 4 : f->job - 1;
    f->ReloadPreview();
    ShowJob();
}

void NextPreviewJob() {
    FrontEnd* f = Front();
    if (f == nullptr) return;
    f->job = f->job >= 4 || f->job < 1 ? 1 : f->job + 1;
    f->ReloadPreview();
    ShowJob();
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

void CopyNameToProfile() {
    FrontEnd* f = Front();
    const UiHandle box = g_frontEndHandles.nameBox;
    if (f == nullptr || box == 0) return;
    char text[32] = {};
    UiSendMessage(box, UiMsgGetText, sizeof text, reinterpret_cast<UiParam>(text));
    text[10] = '\0';
    std::memcpy(f->playerName, text, 11);
}
