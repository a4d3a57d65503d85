/*
 * Answers the network screens by passing each call through the context to its world's link, play
 * view or database, or to the front end's save list. Those pointers are looked up again on each
 * call, and a missing one yields a fallback such as false, 0, "Error..." or an empty name. In the
 * other direction, the list view turns the link's found games into lobby rows, whose keys come
 * back through FoundGame and JoinFoundGame.
 */
#include "screens/front_end_net_services.h"

#include "gamedata/game_database.h"
#include "screens/front_end.h"
#include "screens/front_end_context.h"
#include "screens/front_end_link_hooks.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/frontend/lobby_screen.h"
#include "screens/ingame/screen_world.h"
#include "screens/save_slots.h"
#include "ui/hud/status_text_panel.h"

namespace {

const GameDatabase* Database(const FrontEndContext* c) {
    const ScreenDisplayView* display = c != nullptr ? c->World().display : nullptr;
    return display != nullptr ? display->Database() : nullptr;
}

// A negative id never reaches the database; it gives "Error..." just as a missing database or a
// null text does.
std::string StringOf(const FrontEndContext* c, int id) {
    const GameDatabase* db = Database(c);
    const char* text = db != nullptr && id >= 0 ? db->GetString(id) : nullptr;
    return text != nullptr ? text : "Error...";
}

// Unlike StringOf, an unknown level gives an empty name, so callers can test for it with empty().
std::string LevelNameOf(const FrontEndContext* c, int n) {
    const GameDatabase* db = Database(c);
    const GameDatabase::LevelEntry* level = db != nullptr ? db->Level(n) : nullptr;
    return level != nullptr ? level->name : "";
}

}  // namespace

FrontEndLinkHooks* FrontEndNet::Link() const {
    return context_ != nullptr ? context_->World().link : nullptr;
}

ScreenPlayView* FrontEndNet::Play() const {
    return context_ != nullptr ? context_->World().play : nullptr;
}

bool FrontEndNet::StartOnlineLogin(const char* account, const char* password) {
    // The `::` is needed: inside the class the plain name finds this two-argument member, which
    // hides the free function.
    return context_ != nullptr && ::StartOnlineLogin(*context_, account, password);
}

std::string FrontEndNet::LobbyStateText() {
    FrontEndLinkHooks* link = Link();
    return link != nullptr ? link->LobbyStateText() : "Error...";
}

void FrontEndNet::LoadOnlineSaveSlots() {
    if (context_ == nullptr) return;
    SaveSlotList& list = context_->Front().SaveList();
    // The list is put in online mode before it loads, and it stays in that mode afterwards, even
    // if no saves arrive.
    list.SetOnline(true);
    list.LoadOnlineSaveSlots();
}

void FrontEndNet::FetchNews() {
    if (FrontEndLinkHooks* link = Link()) link->FetchNews();
}

void FrontEndNet::RequestGameList() {
    if (FrontEndLinkHooks* link = Link()) link->RequestGameList();
}

// Gathers the answer in locals first, so a false return leaves `out` untouched. Key 0 is valid;
// only negative keys are refused.
bool FrontEndNet::FoundGame(int key, FoundGameView* out) {
    if (out == nullptr || key < 0) return false;
    uint32_t level = 0;
    gamelink::GameChoices choices;
    std::vector<gamelink::GameInfoPlayer> players;
    FrontEndLinkHooks* link = Link();
    if (link == nullptr || !link->FoundGameInfo(key, &level, &choices, &players)) return false;
    *out = FoundGameView{};
    out->name = choices.gameName;
    out->level = static_cast<int32_t>(level);
    // Only the first code decides the password flag; the same code is also copied into choices[0]
    // below.
    out->password = choices.codes[0] == gamelink::kChoicePassword;
    for (int i = 0; i < 8; ++i) out->choices[i] = static_cast<int32_t>(choices.codes[i]);
    // Appending is enough because `out` was reset above, so a view used again does not keep the
    // previous game's players.
    for (const gamelink::GameInfoPlayer& p : players)
        out->players.push_back(
            FoundGamePlayerView{p.name, static_cast<int32_t>(p.kind), static_cast<int32_t>(p.level)});
    return true;
}

bool FrontEndNet::JoinFoundGame(int key, const char* password) {
    FrontEndLinkHooks* link = Link();
    return link != nullptr && link->JoinFoundGame(key, password);
}

std::string FrontEndNet::ConnectionStateText() {
    // The state line reads "Error..." without a game link, as with a broken one.
    FrontEndLinkHooks* link = Link();
    return link != nullptr ? link->ConnectionStateText() : "Error...";
}

int FrontEndNet::PlayMode() {
    // Without a play view the result is 0, which a caller cannot tell from a real mode 0.
    return Play() != nullptr ? Play()->PlayMode() : 0;
}

void FrontEndNet::SetPlayMode(int mode) {
    if (ScreenPlayView* play = Play()) play->SetPlayMode(mode);
}

void FrontEndNet::SetRaceVar(int n, int value) {
    if (ScreenPlayView* play = Play()) play->SetRaceVariable(n, value);
}

std::string FrontEndNet::GameString(int id) {
    return StringOf(context_, id);
}

std::string FrontEndNet::LevelName(int n) {
    return LevelNameOf(context_, n);
}

StatusTextPanel* FrontEndNet::NewsTicker() const {
    FrontEndLinkHooks* link = Link();
    return link != nullptr ? link->NewsTicker() : nullptr;
}

// False leaves `line` unchanged. A null `line` is refused before the panel is asked, so that call
// has no effect on the ticker.
bool FrontEndNet::NewsLine(bool first, std::string* line) {
    StatusTextPanel* panel = NewsTicker();
    char text[201];
    if (panel == nullptr || line == nullptr || panel->SetLines(first ? 1 : 0, text, sizeof text) == nullptr)
        return false;
    *line = text;
    return true;
}

void FrontEndNet::SetStatusTextShown(bool on) {
    // The ticker exists only once a page has been fetched, so before that showing or advancing it
    // does nothing.
    if (StatusTextPanel* panel = NewsTicker()) panel->SetVisible(on ? 1 : 0);
}

void FrontEndNet::AdvanceStatusText(float amount) {
    if (StatusTextPanel* panel = NewsTicker()) panel->Update(amount);
}

std::string LobbyGameListView::LevelName(uint32_t levelNumber) {
    return LevelNameOf(context_, static_cast<int>(levelNumber));
}

std::string LobbyGameListView::GameString(int id) {
    return StringOf(context_, id);
}

void LobbyGameListView::AddGameRow(const gamelink::FoundGameRow& row) {
    // The text pointers belong to `row` and are good only while it lives.
    LobbyScreen::SetGameRow(context_, row.key, row.gameName.c_str(), row.levelName.c_str(), row.playerCount,
                            row.maxPlayers, row.versionText.c_str(), row.optionText.c_str(),
                            static_cast<int>(row.roundTrip), row.passwordText.c_str());
}

void LobbyGameListView::KeepRows(const std::vector<int>& keys) {
    LobbyScreen::KeepGameRows(context_, keys);
}

void LobbyGameListView::ClearRows() {
    LobbyScreen::ClearGameList(context_);
}
