// The screens' context over the screen set, the front end and the world.
#include "screens/front_end_context.h"

#include <cstdio>

#include "gamedata/game_database.h"
#include "screens/front_end.h"
#include "screens/front_end_link_hooks.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/front_end_focus.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/game_options_screen.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/frontend/menu_settings_screen.h"
#include "screens/ingame/screen_world.h"
#include "screens/save_slots.h"
#include "ui/ui_manager.h"

namespace {

// Joins the menu's screens to the objects that do their work. FrontEndContext passes screen
// requests to the front end or to the world's display, play and link views, and reads the world
// through the front end at each call, so it keeps no view of its own. FrontEndSaveSlotAdapter
// hands slot requests to the front end's one save list and keeps the preview flags in step.
// FrontEndSaveSlotServices writes text into the load and creation screens, sets the preview figure
// and profile name, and reaches the saves held by the game link. A world view may be null; the
// calls made here then do nothing or give a plain default, such as a screen width of 800.
int ScreenWidth(const ScreenWorld& world) {
    return world.display != nullptr ? world.display->ScreenWidth() : 800;
}

// Null when there is no display view, and also when the display has no database, so callers test
// the result.
const GameDatabase* Db(const ScreenWorld& world) {
    return world.display != nullptr ? world.display->Database() : nullptr;
}

}  // namespace

// The front end is not tested here or in the preview methods below: a context must have one for as
// long as it is used.
const ScreenWorld& FrontEndContext::World() const {
    return front_->World();
}

// ---------------------------------------------------------------- saved characters

SaveSlotList& FrontEndSaveSlotAdapter::List() const {
    return owner_->Front().SaveList();
}

void FrontEndSaveSlotAdapter::Clear() {
    List().ClearSaveSlots();
}
void FrontEndSaveSlotAdapter::ScanFolder() {
    // The folder's saves: a character shown from now on is read from its file.
    List().SetOnline(false);
    List().ScanSaveFolder();
}
int FrontEndSaveSlotAdapter::Add(int job, int bodyType, int face, int body, const char* name,
                                 const char* fileName) {
    return List().AddSaveSlot(job, bodyType, face, body, name, fileName);
}
int FrontEndSaveSlotAdapter::Count() {
    return List().CountSaveSlots();
}
// Valid slots are 0 to kSlotCount - 1; slot kSlotCount itself is refused. On false the view is
// left untouched, so a caller must not read it then. On true the texts are copies, cut to the
// view's buffers if longer and still terminated.
bool FrontEndSaveSlotAdapter::Entry(int slot, FrontEndSaveSlotView* out) {
    if (slot < 0 || slot >= kSlotCount || out == nullptr) return false;
    const SaveSlot& s = List().Slot(slot);
    *out = FrontEndSaveSlotView{};
    std::snprintf(out->icon, sizeof out->icon, "%s", s.iconName);
    out->iconWidth = s.iconWidth;
    out->iconHeight = s.iconHeight;
    std::snprintf(out->name, sizeof out->name, "%s", s.name);
    out->job = s.job;
    out->bodyType = s.bodyType;
    out->face = s.face;
    out->body = s.body;
    return true;
}
void FrontEndSaveSlotAdapter::SetFileName(int slot, const char* fileName) {
    List().SetSlotFileName(slot, fileName);
}
// A size of 0 leaves no room even for the terminator, so nothing is written. When the list finds
// no free name the caller gets an empty string, which is the only sign of failure.
void FrontEndSaveSlotAdapter::FindFreeName(char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (!List().FindFreeSaveName(out, size)) out[0] = '\0';
}
bool FrontEndSaveSlotAdapter::CreateLocal(int slot, const char* saveName) {
    return List().CreateLocalCharacter(slot, saveName);
}
bool FrontEndSaveSlotAdapter::CreateOnline(int slot) {
    return List().CreateOnlineCharacter(slot);
}
void FrontEndSaveSlotAdapter::Delete(int slot) {
    List().DeleteSaveSlot(slot);
}
void FrontEndSaveSlotAdapter::DeleteOnline(int slot) {
    List().DeleteOnlineSaveSlot(slot);
}
// The list shows the slot first and its preview flag is read back afterwards, so the flag passed
// on is the one that holds once the slot is shown.
void FrontEndSaveSlotAdapter::Show(int slot) {
    List().ShowSaveSlot(slot, ScreenWidth(owner_->World()));
    SetPreviewVisible(List().PreviewVisible() ? 1 : 0);
}
// Takes the job from the front end at the moment of the call, so a newly chosen job must be stored
// there first.
void FrontEndSaveSlotAdapter::ShowJobDescription() {
    List().ShowJobDescription(owner_->Front().job);
}
bool FrontEndSaveSlotAdapter::IsChapterOpen(int chapter) {
    return List().IsChapterOpen(chapter);
}
// The preview's visibility is held by the list, the context's words and the front end. Changes
// should come through here, since setting one alone would let the three disagree. Any value but 0
// counts as on for the first two; the front end gets the number as it is.
void FrontEndSaveSlotAdapter::SetPreviewVisible(int on) {
    List().SetPreviewVisible(on != 0);
    owner_->Words().previewShown = on ? 1 : 0;
    owner_->Front().ShowPreview(on);
}

// The screen's functions are static and find their controls through the context, so no screen
// object is needed here.
void FrontEndSaveSlotServices::ClearInfo() {
    LoadGameScreen::ClearInfo(context_);
}
void FrontEndSaveSlotServices::SetInfoLine(int line, const char* text) {
    LoadGameScreen::SetInfoLine(context_, line, text != nullptr ? text : "");
}
// Works by selecting slot -1, which lies outside the valid slot numbers.
void FrontEndSaveSlotServices::ClearRowHighlights() {
    LoadGameScreen::SelectSlot(context_, -1);
}
void FrontEndSaveSlotServices::ClearJobDescription() {
    CharacterCreationScreen::ClearInfo(context_);
}
void FrontEndSaveSlotServices::SetJobDescriptionLine(int line, const char* text) {
    CharacterCreationScreen::SetInfoLine(context_, line, text != nullptr ? text : "");
}
void FrontEndSaveSlotServices::SetPreviewCharacter(int job, int bodyType, int face, int body) {
    if (front_ != nullptr) front_->SetPreviewCharacter(job, bodyType, face, body);
}
// The front end's buffer holds 33 characters and the terminator, so a name of 40 characters keeps
// its first 33. Null clears the name.
void FrontEndSaveSlotServices::SetProfileName(const char* name) {
    if (front_ != nullptr)
        std::snprintf(front_->profileName, sizeof front_->profileName, "%s", name != nullptr ? name : "");
}
void FrontEndSaveSlotServices::ShowNotice(const char* text) {
    // Without the front end's screens there is nowhere to show it.
    // Not while a level runs: the menu's context is out then.
    FrontEndScreenContext* c = front_ != nullptr ? front_->MenuContext() : nullptr;
    if (text != nullptr && c != nullptr) c->ShowNoticeText(text);
}

// Looked up for each call. Null means either no front end or a world without a link, and the
// callers below treat both alike.
FrontEndLinkHooks* FrontEndSaveSlotServices::Link() const {
    return front_ != nullptr ? front_->World().link : nullptr;
}

void FrontEndSaveSlotServices::SetSaveGameSlot(int slot) {
    if (FrontEndLinkHooks* link = Link()) link->SetSaveGameSlot(slot);
}
// False covers both a missing link and a load that failed. Without a link the call is never made,
// so the record stays as the caller passed it.
bool FrontEndSaveSlotServices::GetOnlineSave(int slot, ActorStats* record) {
    FrontEndLinkHooks* link = Link();
    return link != nullptr && link->LoadLobbySave(slot, record);
}
bool FrontEndSaveSlotServices::StoreOnlineSave(int slot, const ActorStats& record) {
    FrontEndLinkHooks* link = Link();
    return link != nullptr && link->StoreLobbySave(slot, record);
}
void FrontEndSaveSlotServices::DeleteOnlineSave(int slot) {
    if (FrontEndLinkHooks* link = Link()) link->DeleteLobbySave(slot);
}
// Lists the saves in the link's own order. The fields are filled by position, so a change to the
// order of OnlineSaveEntry's members must be matched in the braces.
std::vector<OnlineSaveEntry> FrontEndSaveSlotServices::OnlineSaves() {
    std::vector<OnlineSaveEntry> saves;
    FrontEndLinkHooks* link = Link();
    if (link == nullptr) return saves;  // no game link: no lobby saves
    for (const LobbySaveView& s : link->LobbySaves())
        saves.push_back(OnlineSaveEntry{s.modelFile, s.head, s.body, s.name});
    return saves;
}

// ---------------------------------------------------------------- screen set

void FrontEndContext::Slide(UiHandle widget, FrontEndSlide kind) {
    // Stays null for a kind the switch does not name, and then no timer is set. The method only
    // installs the callback; the movement, showing or hiding happens later, when the timer runs.
    TimerCallback cb = nullptr;
    switch (kind) {
        case FrontEndSlide::kLeft:
            cb = SlideLeft;
            break;
        case FrontEndSlide::kRight:
            cb = SlideRight;
            break;
        case FrontEndSlide::kUp:
            cb = SlideUp;
            break;
        case FrontEndSlide::kDown:
            cb = SlideDown;
            break;
        case FrontEndSlide::kDelayedLeft:
            cb = DelayedSlideLeft;
            break;
        case FrontEndSlide::kDelayedRight:
            cb = DelayedSlideRight;
            break;
        case FrontEndSlide::kDelayedUp:
            cb = DelayedSlideUp;
            break;
        case FrontEndSlide::kDelayedDown:
            cb = DelayedSlideDown;
            break;
        case FrontEndSlide::kShowAfterSlide:
            cb = ShowAfterSlide;
            break;
        case FrontEndSlide::kHideAfterSlide:
            cb = HideAfterSlide;
            break;
        case FrontEndSlide::kHideAfterDelay:
            cb = HideAfterDelay;
            break;
    }
    // Handle 0 means no control. The callback travels as a message parameter, so UiParam must be
    // wide enough to hold a function pointer.
    if (widget != 0 && cb != nullptr)
        Ui().SendMessage(widget, UiMsgSetTimer, reinterpret_cast<UiParam>(cb), 0);
}

// The leading :: in the body is needed: without it the name would find this member instead of the
// free function. The same holds for StartLanLobby and HostChapterGame.
void FrontEndContext::SetMenuPreviewState(FrontEndPreviewScreen screen, int on) {
    ::SetMenuPreviewState(*this, screen == kPreviewLoad ? 1 : 0, on);
}
void FrontEndContext::ShowMenuSettings() {
    MenuSettingsScreen::Show(this);
}

void FrontEndContext::ShowLobby() {
    LobbyScreen::Show(this);
}
void FrontEndContext::ShowGameOptions() {
    GameOptionsScreen::Show(this);
    FocusGameOptions(1);
}

void FrontEndContext::StartLanLobby() {
    ::StartLanLobby(*this);
}
// The words still exist while this body runs, so the popup they point to can be deleted here.
// HasPopup is not asked first, so the delete function is also called when no popup is up.
FrontEndContext::~FrontEndContext() {
    DeleteFrontEndPopup(Words());
}

void FrontEndContext::ShowPopup(int stringId) {
    ShowFrontEndPopup(Words(), World(), stringId);
}
bool FrontEndContext::HasPopup() {
    return Words().popup != nullptr;
}
void FrontEndContext::DeletePopup() {
    DeleteFrontEndPopup(Words());
}

// ---------------------------------------------------------------- preview and profile

int FrontEndContext::PreviewJob() {
    return front_->job;
}
int FrontEndContext::PreviewBodyType() {
    return front_->bodyType;
}
int FrontEndContext::PreviewFace() {
    return front_->faceIndex;
}
int FrontEndContext::PreviewBody() {
    return front_->bodyIndex;
}
// Stores the two numbers only, leaving face and body index as they were and loading nothing. The
// ranges, 1 to 4 and 1 to 2, are not checked here.
void FrontEndContext::SetPreviewJobAndType(int job, int bodyType) {
    front_->job = job;
    front_->bodyType = bodyType;
}
void FrontEndContext::ReloadPreview() {
    front_->ReloadPreview();
}
void FrontEndContext::SetPreviewCharacter(int job, int bodyType, int face, int body) {
    front_->SetPreviewCharacter(job, bodyType, face, body);
}
// Only the sign counts: -1 and -5 both go one step back, while 0 and above go one step forward.
int FrontEndContext::StepPreviewFace(int direction) {
    return direction < 0 ? front_->PrevPreviewFace() : front_->NextPreviewFace();
}
int FrontEndContext::StepPreviewBody(int direction) {
    return direction < 0 ? front_->PrevPreviewBody() : front_->NextPreviewBody();
}
// Keeps at most 31 characters and the terminator; null gives an empty name.
void FrontEndContext::SetPlayerName(const char* name) {
    std::snprintf(front_->playerName, sizeof front_->playerName, "%s", name != nullptr ? name : "");
}

// ---------------------------------------------------------------- the world

void FrontEndContext::ShowNotice(int stringId) {
    if (ScreenDisplayView* display = World().display) display->ShowNotice(stringId);
}
void FrontEndContext::ShowNoticeText(const char* text) {
    if (ScreenDisplayView* display = World().display; display != nullptr && text != nullptr)
        display->ShowNoticeText(text);
}
void FrontEndContext::RequestQuit() {
    if (ScreenPlayView* play = World().play) play->RequestQuit();
}
// Game kinds 1 to 3 read the play view's limits 4 to 6, so kind 2 reads limit 5. Other kinds, or
// no play view, give 0, which a caller cannot tell from a real limit of 0.
int FrontEndContext::SaveLimit(int gameKind) {
    ScreenPlayView* play = World().play;
    if (play == nullptr || gameKind < 1 || gameKind > 3) return 0;
    return play->Limit(3 + gameKind);
}
// Never null: a missing database or text gives an empty string, so callers can print the result
// untested.
const char* FrontEndContext::GameText(int n) {
    const GameDatabase* db = Db(World());
    const char* text = db != nullptr ? db->GetString(n) : nullptr;
    return text != nullptr ? text : "";
}
// Unlike GameText this can return null, for a missing database or an unknown level, so the caller
// must test it.
const char* FrontEndContext::LevelName(int n) {
    const GameDatabase* db = Db(World());
    if (db == nullptr) return nullptr;
    const GameDatabase::LevelEntry* level = db->Level(n);
    return level != nullptr ? level->name : nullptr;
}
bool FrontEndContext::HasLevel(int n) {
    ScreenPlayView* play = World().play;
    return play != nullptr && play->HasLevel(n);
}
void FrontEndContext::HostChapterGame(int chapter) {
    // Play mode 0 is set by the host command itself.
    ::HostChapterGame(*this, chapter);
}

// With a link, the result and the failure text are left to the link. Without one the answer is
// false, and the caller may pass null if it wants no reason.
bool FrontEndContext::HostGame(const GameCreateOptions& options, int level, std::string* failure) {
    if (FrontEndLinkHooks* link = World().link) return link->HostGame(options, level, failure);
    // Without the game link there is no server to host on.
    if (failure != nullptr) {
        // The reason comes from the database's string 58, with the fixed English sentence standing
        // in when the database or that string is absent.
        const GameDatabase* db = Db(World());
        const char* text = db != nullptr ? db->GetString(58) : nullptr;
        *failure = text != nullptr ? text : "No network game can be hosted.";
    }
    return false;
}
void FrontEndContext::SetRaceVariable(int n, int value) {
    // No game mode exists yet in the menu; the variables wait for the level.
    if (ScreenPlayView* play = World().play) play->SetRaceVariable(n, value);
}
// Without a display the values are dropped; nothing is kept here to apply later.
void FrontEndContext::SetGammaAndVolumes(int gamma, int music, int sound) {
    if (ScreenDisplayView* display = World().display) display->SetGammaAndVolumes(gamma, music, sound);
}
// A missing display answers 1.0 and not 0, so it does not read as silence.
float FrontEndContext::SoundVolume() {
    ScreenDisplayView* display = World().display;
    return display != nullptr ? display->SoundVolume() : 1.0f;
}
void FrontEndContext::SetChatLineEnabled(int on) {
    front_->SetChatLineEnabled(on);
}
