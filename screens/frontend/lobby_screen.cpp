/*
 * Runs the screen where a player finds a network game to join or goes on to host one: a game list,
 * an information area, six buttons, a password prompt and a message popup. CreateRoot makes a bare
 * root, and the first call that shows or fills the screen builds the rest. State is kept in the
 * shared FrontEndWords, above all selectedGameKey, where -1 means no game, and joinEnabled. Found
 * games enter through SetGameRow, a chosen row stores its key, and Join or PromptOk hands that key
 * to JoinSelectedGame. Keyboard control moves the mouse pointer onto controls and clicks there, so
 * keys and mouse end in the same button code.
 */
#include "screens/frontend/lobby_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/game_option_rules.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/network_pictures.h"
#include "ui/drag_layer.h"
#include "ui/list_box.h"
#include "ui/slider.h"

using namespace frontend;

namespace {

// The picture, x and y tables share one index k, which is also added to kRefresh, kBackdrop and
// kHighlight for the control ids. A button added or moved must change in all of them at the same
// place.
constexpr int kButtons = 6;
const int kButtonPictures[kButtons] = {kPicOpenRefresh, kPicOpenJoin, kPicOpenPlayers,
                                       kPicOpenHost,    kPicOpenNews, kPicOpenBack};
const int kButtonX[kButtons] = {680, 846, 680, 846, 763, 763};
const int kButtonY[kButtons] = {200, 200, 265, 265, 465, 694};
const int kHeaderPictures[7] = {kPicOpenHeader0, kPicOpenHeader1, kPicOpenHeader2, kPicOpenHeader3,
                                kPicOpenHeader4, kPicOpenHeader5, kPicOpenHeader6};
// Lines the information area shows (its text item is 272 high).
constexpr int kInfoLines = 16;

// The root handle is 0 until CreateRoot has run; SetGameRow, KeepGameRows and ClearGameList take
// that as a sign that there is no screen to fill.
UiHandle Root(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Words().lobbyRoot;
}
// Looks from the root. Controls inside the prompt, the popup or the scroll bar are looked up from
// their own parent instead.
UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return 0;
    return fe->Ui().FindChild(Root(fe), id);
}
UiHandle Prompt(FrontEndScreenContext* fe) {
    return Find(fe, LobbyScreen::kPrompt);
}
// The controls are built by the first thing that shows or fills them.
void Built(FrontEndScreenContext* fe) {
    if (fe != nullptr) LobbyScreen::BuildControls(fe, fe->Words().displayMode);
}

// The size comes from the picture's entry for the display mode, while x and y are used as given,
// so callers scale them first.
UiHandle MakeNetPicture(UiManager& ui, int type, int picture, int x, int y, int id, UiHandle parent, int mode,
                        int style = 0) {
    const NameRowEntry& e = NetworkPick(picture, mode);
    return ui.CreateWidget(type, e.name, x, y, e.width, e.height, style, id, parent, nullptr,
                           &kFrontEndStyle);
}

void Enable(UiManager& ui, UiHandle h, bool on) {
    ui.SendMessage(h, UiMsgEnable, on ? 1 : 0, 0);
}

// An id of 0 means the focus search found no neighbour, and the pointer then stays where it is.
// The parent has to be worked out because the control may sit in the prompt or the scroll bar and
// not directly under the root.
void PointAt(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    if (id) fe->PointAtControl(LobbyScreen::FocusParent(fe, id), id);
}

// Clicks whatever lies under the pointer, so it relies on an earlier PointAt, PointAtHeader or
// focus call having put the pointer on the wanted control.
void Press(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    fe->ClickAtPointer();
}

// The list writes its count through the pointer, and n stays 0 if nothing answers.
int RowCount(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: none
    int32_t n = 0;
    fe->Ui().SendMessage(fe->Words().lobbyList, UiMsgListGetCount, reinterpret_cast<UiParam>(&n), 0);
    return n;
}

// Leaving by host or back: join is off until a row is chosen again.
void DisableJoin(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    // Both halves are needed: the flag stops SetHighlight from lighting the button, and the
    // message disables the widget itself. selectedGameKey is kept, so the players of that game can
    // still be shown.
    w.joinEnabled = 0;
    Enable(fe->Ui(), Find(fe, LobbyScreen::kJoin), false);
}

// Serves both OK and cancel: the prompt goes, the focus returns to the lobby, and the caret is
// taken off the password box so that it does not outlive the prompt.
void ClosePrompt(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    Show(fe->Ui(), Prompt(fe), false);
    fe->FocusLobby(2);
    fe->Ui().DetachCaret(w.lobbyPasswordBox);
}

void Back(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    DisableJoin(fe);
    LobbyScreen::Hide(fe);
    LoadGameScreen::Show(fe);
    fe->FocusLoadGame();
}

void FailedJoin(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    LobbyScreen::ShowMessage(fe, fe->Net().ConnectionStateText().c_str());
}

// Joins a game without a password at once; for one with a password it only opens the prompt, and
// PromptOk finishes the join.
void Join(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.editLobbyPassword = 0;
    // From here SetHighlight refuses to light the join button until RowChosen sets the flag again.
    w.joinEnabled = 0;
    FoundGameView game;
    // The list may have been refreshed meanwhile: only a chosen row of the
    // current list names a game.
    if (w.selectedGameKey < 0 || !c.Net().FoundGame(w.selectedGameKey, &game)) {
        DisableJoin(fe);
        return;
    }
    // A game on a level whose chapter the saved characters have not opened is ignored without a
    // message.
    if (!c.SaveSlots().IsChapterOpen(game.level)) return;
    if (!game.password) {
        if (!LobbyScreen::JoinSelectedGame(fe, nullptr)) FailedJoin(fe);
        return;
    }
    LobbyScreen::OpenPasswordPrompt(fe);
}

// The size passed to the edit box counts the terminator, and the buffer starts zeroed, so an
// unanswered request leaves an empty password and not random bytes.
void PromptOk(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    // Room for every character the box takes, and the terminator.
    char password[LobbyScreen::kPasswordLength + 1] = {};
    fe->Ui().SendMessage(w.lobbyPasswordBox, UiMsgGetText, sizeof password,
                         reinterpret_cast<UiParam>(password));
    // The text has already been copied out of the box, so the prompt can close before the join is
    // tried, and a failure message is not shown beneath an open prompt.
    ClosePrompt(fe);
    if (!LobbyScreen::JoinSelectedGame(fe, password)) {
        FailedJoin(fe);
        // Refreshing drops the selection with the rows, so after a failed join a game has to be
        // chosen again from fresh answers.
        LobbyScreen::RefreshGameList(fe);
    }
}

void Clicked(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    switch (id) {
        case LobbyScreen::kRefresh:
            LobbyScreen::RefreshGameList(fe);
            break;
        case LobbyScreen::kJoin:
            Join(fe);
            break;
        case LobbyScreen::kPlayers:
            LobbyScreen::ShowGamePlayers(fe);
            break;
        case LobbyScreen::kHost:
            // Hosting leaves the lobby as Back does: join is switched off, the lobby slides away,
            // and then the next screen comes up.
            DisableJoin(fe);
            LobbyScreen::Hide(fe);
            c.ShowGameOptions();
            break;
        case LobbyScreen::kNews:
            LobbyScreen::ShowNews(fe);
            break;
        case LobbyScreen::kBack:
            Back(fe);
            break;
        case LobbyScreen::kPromptOk:
            PromptOk(fe);
            break;
        case LobbyScreen::kPromptCancel:
            ClosePrompt(fe);
            break;
        default:
            break;
    }
}

// Turns a list row into the game key stored with it. Rows move when others are deleted, so the key
// and not the row number is remembered.
void RowChosen(FrontEndScreenContext* fe, int row) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    uint32_t key = 0xFFFFFFFFu;
    fe->Ui().SendMessage(w.lobbyList, UiMsgListGetData, static_cast<UiParam>(row),
                         reinterpret_cast<UiParam>(&key));
    // 0xFFFFFFFF is the starting value and means the row gave no key; read as a signed number it
    // is -1, the value that stands for no selection. The earlier choice is left alone in that
    // case.
    if (key == 0xFFFFFFFFu) return;
    w.selectedGameKey = static_cast<int32_t>(key);
    w.joinEnabled = 1;
    Enable(fe->Ui(), Find(fe, LobbyScreen::kJoin), true);
}

int CurrentFocus(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: none
    return fe->FocusControl();
}

std::vector<UiHandle> Headers(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: no headers
    std::vector<UiHandle> headers;
    fe->Ui().SendMessage(fe->Words().lobbyList, UiMsgListGetHeaders, reinterpret_cast<UiParam>(&headers), 0);
    return headers;
}

// Moves the pointer to the middle of a header: one at x 100 that is 60 wide gives 130. An index
// outside the current headers does nothing.
void PointAtHeader(FrontEndScreenContext* fe, int index) {
    if (fe == nullptr) return;
    const std::vector<UiHandle> headers = Headers(fe);
    if (index < 0 || index >= static_cast<int>(headers.size())) return;
    UiPoint p{};
    UiSize s{};
    fe->Ui().SendMessage(headers[static_cast<size_t>(index)], UiMsgGetScreenPosition,
                         reinterpret_cast<UiParam>(&p), 0);
    fe->Ui().SendMessage(headers[static_cast<size_t>(index)], UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    fe->Ui().MoveCursorTo(UiMsgMouseMove, p.x + s.width / 2, p.y + s.height / 2);
}

void PointAtFirstRow(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    std::vector<UiHandle> labels;
    fe->Ui().SendMessage(fe->Words().lobbyList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels),
                         0);
    // An empty list has no row widget to point at, so the pointer stays on the header.
    if (labels.empty()) return;
    UiPoint p{};
    UiSize s{};
    fe->Ui().SendMessage(labels[0], UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    fe->Ui().SendMessage(labels[0], UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    fe->Ui().MoveCursorTo(UiMsgMouseMove, p.x + s.width / 2, p.y + s.height / 2);
}

// Entry starts in header mode at header 0. lobbyListMode records that the keys are inside the
// list, which makes Escape step back to the buttons and not leave the screen.
void EnterList(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    fe->FocusLobbyList(0);
    w.lobbyListMode = 1;
    w.lobbyHeaderMode = 1;
    w.lobbyHeaderIndex = 0;
}

// Keys while the list has the focus. lobbyHeaderMode tells whether they act on the column headers
// or on the rows. The result is 1 when the focus leaves the list and 0 otherwise.
int ListKey(FrontEndScreenContext* fe, int key) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    switch (key) {
        case vk::kReturn:
            // Only header mode clicks here, since PointAtHeader has then placed the pointer on a
            // header; among the rows Return does nothing in this method.
            if (w.lobbyHeaderMode) Press(fe);
            return 0;
        case vk::kLeft:
            // Left and Right also bring the keys back from the rows to the headers, going on from
            // the remembered index. At index 0 Left goes no further.
            w.lobbyHeaderMode = 1;
            if (w.lobbyHeaderIndex > 0) PointAtHeader(fe, --w.lobbyHeaderIndex);
            return 0;
        case vk::kRight: {
            w.lobbyHeaderMode = 1;
            // With seven headers the index climbs to 6, and the next Right leaves for the buttons.
            // The count is asked of the list each time and not assumed.
            if (w.lobbyHeaderIndex < static_cast<int>(Headers(fe).size()) - 1) {
                PointAtHeader(fe, ++w.lobbyHeaderIndex);
                return 0;
            }
            c.FocusLobby(1);
            w.lobbyHeaderMode = 0;
            w.lobbyListMode = 0;
            return 1;
        }
        case vk::kUp:
            return 0;
        case vk::kDown: {
            // The first Down only goes from the headers to the first row; later ones are checked
            // against the last row.
            if (w.lobbyHeaderMode) {
                w.lobbyHeaderMode = 0;
                PointAtFirstRow(fe);
                return 0;
            }
            int32_t highlighted = -1;
            fe->Ui().SendMessage(w.lobbyList, UiMsgListGetHighlight, reinterpret_cast<UiParam>(&highlighted),
                                 0);
            // With three rows this leaves the list when row 2 is highlighted. An empty list leaves
            // at once, because the untouched -1 equals 0 - 1.
            if (highlighted == RowCount(fe) - 1) {
                c.FocusLobbyScrollArrows(1);
                w.lobbyHeaderMode = 0;
                w.lobbyListMode = 0;
                return 1;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Keys for the buttons, the password prompt and the arrows of the information scroll bar. Moves
// with a fixed target are tested first, and what remains goes to the general neighbour search of
// the front end.
int OtherKey(FrontEndScreenContext* fe, int key) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    const int first = c.FocusFirstControl();
    const int at = CurrentFocus(fe);
    // The first control of the focus group tells whether the scroll arrows are the active group.
    // The test against 0 keeps an empty focus from matching an arrow id that was never filled in.
    const bool arrows = first != 0 && (first == w.lobbyScrollArrows[0] || first == w.lobbyScrollArrows[1]);
    const bool upArrow = arrows && at == w.lobbyScrollArrows[0];
    const bool downArrow = arrows && at == w.lobbyScrollArrows[1];
    switch (key) {
        case vk::kReturn:
            if (at == LobbyScreen::kPassword) {
                // Return on the password box works as a switch. If typing is on, it ends typing
                // and removes the focus and caret; if not, it sets the flag and falls to Press,
                // which clicks the box.
                if (w.editLobbyPassword) {
                    w.editLobbyPassword = 0;
                    fe->Ui().SendMessage(w.lobbyPasswordBox, UiMsgKillFocus, 0, 0);
                    fe->Ui().DetachCaret(w.lobbyPasswordBox);
                    return 0;
                }
                w.editLobbyPassword = 1;
            }
            Press(fe);
            return 1;
        case vk::kLeft:
        case vk::kRight: {
            // Nothing is focused yet, so the key is spent on giving the lobby its starting focus
            // and not on a move.
            if (at == 0) {
                c.FocusLobby(1);
                return 0;
            }
            // Refresh and players form the left column of buttons, both at x 680, so Left from
            // either goes over to the list.
            if (key == vk::kLeft && (at == LobbyScreen::kRefresh || at == LobbyScreen::kPlayers)) {
                EnterList(fe);
                return 0;
            }
            // Left and Right do the same on the arrows, and likewise on news and back below: the
            // scroll bar and those two buttons lead to each other whichever way is pressed.
            if (upArrow) {
                c.FocusLobby(3);
                return 1;
            }
            if (downArrow) {
                c.FocusLobby(4);
                return 1;
            }
            if (at == LobbyScreen::kNews) {
                c.FocusLobbyScrollArrows(1);
                return 1;
            }
            if (at == LobbyScreen::kBack) {
                c.FocusLobbyScrollArrows(2);
                return 1;
            }
            const int id = key == vk::kLeft ? c.FocusLeft() : c.FocusRight();
            PointAt(fe, id);
            return id ? 1 : 0;
        }
        case vk::kUp:
        case vk::kDown: {
            if (at == 0) {
                c.FocusLobby(1);
                return 0;
            }
            // Going up past the upper arrow or down past the lower one enters the list; the
            // opposite directions use the normal neighbour search.
            if ((key == vk::kUp && upArrow) || (key == vk::kDown && downArrow)) {
                EnterList(fe);
                return 0;
            }
            PointAt(fe, key == vk::kUp ? c.FocusUp() : c.FocusDown());
            return 0;
        }
        default:
            return 0;
    }
}

// Undoes one layer per press: an open prompt closes first, then the list gives the focus back to
// the buttons, and only with neither active does the screen go back.
int Escape(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // Show and Hide clear menuReady, so Escape is ignored until it is set again and cannot start a
    // second change of screen.
    if (!w.menuReady) return 0;
    if (c.FocusFirstControl() == LobbyScreen::kPassword) {
        Show(fe->Ui(), Prompt(fe), false);
        c.FocusLobby(2);
        return 0;
    }
    if (!w.lobbyListMode) {
        Back(fe);
        return 0;
    }
    c.FocusLobby(1);
    PointAt(fe, LobbyScreen::kRefresh);
    w.lobbyListMode = 0;
    return 1;
}

// Row and column share one parameter, the row in the upper 16 bits: row 3, column 2 is 3 * 65536 +
// 2 = 196610. The column must therefore stay below 65536. A null text becomes an empty cell.
void AppendCell(UiManager& ui, UiHandle list, int row, int column, const char* text) {
    ui.SendMessage(list, UiMsgListSetCell, static_cast<UiParam>(row << 16 | column),
                   reinterpret_cast<UiParam>(text ? text : ""));
}

}  // namespace

// Makes text from another machine fit for display. Control bytes and broken double-byte characters
// become '?', and the result never exceeds maxBytes. ASCII passes through, and a byte from 0x80 up
// must be followed by a trail byte in the ranges Big5 uses: A4 41 is kept, while A4 20 becomes '?'
// and a space.
std::string CleanHostText(const std::string& text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < maxBytes;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte at the very end has no partner; t is then 0, which lies in neither range, so
        // the byte becomes '?'.
        const unsigned char t = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const bool pair = (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
        if (!pair) {
            out += '?';
            // Only the lead byte is consumed, so the byte after it is judged on its own and a
            // control byte there is still replaced.
            ++i;
            continue;
        }
        // A pair that does not fit is left out whole.
        if (out.size() + 2 > maxBytes) break;
        out += static_cast<char>(c);
        out += static_cast<char>(t);
        i += 2;
    }
    return out;
}

// Entry g of the choices gives race variable g, and the order has to match on both sides.
// JoinSelectedGame later passes on only the values that are not 0.
void RaceVarsFromChoices(const int32_t choices[8], int32_t out[8]) {
    // The host's choice codes read as its own game options screen reads them.
    for (int g = 0; g < 8; ++g) out[g] = GameOptionRaceValue(g, choices[g]);
}

// The order matters: BuildControls returns without doing anything while there is no root.
void LobbyScreen::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

void LobbyScreen::CreateRoot(FrontEndScreenContext* fe, int /*mode*/) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root =
        fe->Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 748, 0, 0, 0, Handler, nullptr);
    // Handler and the ticker timer are given only a widget and find their front end through this
    // context.
    fe->Ui().SetContext(root, fe);
    w.lobbyRoot = root;
    // Besides forgetting the choice, the handles are zeroed below, and a zero lobbyList is what
    // BuildControls takes as not yet built. Without that a new menu would keep using handles of
    // the old one.
    w.selectedGameKey = -1;
    // The controls of an earlier menu are destroyed ones.
    w.lobbyList = w.lobbyInfoBar = w.lobbyPasswordBox = w.lobbyPopup = 0;
    frontend::Show(fe->Ui(), root, false);
}

// Safe to call repeatedly: it builds once per root and then returns at the guard. The list and
// information area are placed off to the left and the buttons off to the right, ready for Show to
// slide them in, while the prompt and popup are built in place and hidden.
void LobbyScreen::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = w.lobbyRoot;
    if (root == 0 || w.lobbyList != 0) return;  // no root, or built already
    const int left = -kOffScreen, right = kOffScreen;

    const UiHandle listBackdrop =
        MakeNetPicture(fe->Ui(), UiTypeImage, kPicOpenListBackdrop, Scaled(10, mode) + left, Scaled(20, mode),
                       kListBackdrop, root, mode);

    const NameRowEntry& arrow = NetworkPick(kPicOpenArrowUp, mode);
    const NameRowEntry& arrowDown = NetworkPick(kPicOpenArrowDown, mode);
    const NameRowEntry& thumb = NetworkPick(kPicNetThumb, mode);
    // One scroll shape serves both the list's own scroll bar and the one of the information area,
    // so a change here alters both.
    SliderShape scroll;
    scroll.flags = 3;
    scroll.arrowWidth = arrow.width;
    scroll.arrowHeight = arrow.height;
    scroll.thumbWidth = thumb.width;
    scroll.thumbHeight = thumb.height;
    scroll.firstArrow = arrow.name;
    scroll.secondArrow = arrowDown.name;
    scroll.thumb = thumb.name;
    scroll.style = &kFrontEndStyle;

    ListBoxShape shape;
    shape.headerHeight = NetworkPick(kPicOpenHeader0, mode).height;
    shape.rowHeight = Scaled(32, mode);
    const uint32_t look[6] = {5, 0, 0x7F7F7F, 0x7F7F00, 0x7FFFFF, 0};
    // The six values are copied as raw bytes, so the array must keep the element size and count of
    // rowLook.
    std::memcpy(shape.rowLook, look, sizeof look);
    shape.scrollStyle = 2;
    shape.scrollImage = nullptr;
    shape.scrollX = Scaled(628, mode);
    shape.scrollY = Scaled(50, mode);
    shape.scrollWidth = Scaled(26, mode);
    shape.scrollHeight = Scaled(375, mode);
    shape.scroll = scroll;
    shape.style = &kFrontEndStyle;
    const NameRowEntry& listPicture = NetworkPick(kPicOpenList, mode);
    w.lobbyList =
        fe->Ui().CreateWidget(UiTypeListBox, listPicture.name, Scaled(10, mode) + left, Scaled(20, mode),
                              listPicture.width, listPicture.height, 0, kList, root, nullptr, &shape);
    // Column order is fixed by kHeaderPictures, and SetGameRow writes its cells by the same
    // numbers 0 to 6, so the two must change together.
    for (int column = 0; column < 7; ++column) {
        const NameRowEntry& header = NetworkPick(kHeaderPictures[column], mode);
        ListColumnShape c;
        c.width = header.width;
        c.flags = 0x20002;
        c.header = header.name;
        c.style = &kFrontEndStyle;
        fe->Ui().SendMessage(w.lobbyList, UiMsgListAddColumn, reinterpret_cast<UiParam>(&c), 0);
    }

    const UiHandle info = MakeNetPicture(fe->Ui(), UiTypeImage, kPicOpenInfoBackdrop, Scaled(10, mode) + left,
                                         Scaled(460, mode), kInfo, root, mode);
    MakeNetPicture(fe->Ui(), UiTypeImage, kPicOpenInfoFrame, 0, 0, kInfoFrame, info, mode);
    fe->Ui().AddTextItem(info, kInfoText, Scaled(618, mode), Scaled(272, mode), kFrontEndStyle.value,
                         Scaled(5, mode), Scaled(5, mode));
    w.lobbyInfoBar = fe->Ui().CreateWidget(UiTypeSlider, nullptr, Scaled(629, mode), Scaled(3, mode),
                                           NetworkPick(kPicNetScrollFrame, mode).width, Scaled(278, mode), 2,
                                           kInfoBar, info, nullptr, &scroll);

    // Backdrop, highlight and button of one k share a position, so the three must also be slid
    // together; Show and Hide do so.
    for (int k = 0; k < kButtons; ++k) {
        const int x = Scaled(kButtonX[k], mode) + right, y = Scaled(kButtonY[k], mode);
        MakeNetPicture(fe->Ui(), UiTypeImage, kPicOpenButtonBackdrop, x, y, kBackdrop + k, root, mode);
        MakeNetPicture(fe->Ui(), UiTypeImage, kPicOpenButtonHighlight, x, y, kHighlight + k, root, mode);
        MakeNetPicture(fe->Ui(), UiTypePushButton, kButtonPictures[k], x, y, kRefresh + k, root, mode);
    }

    const UiHandle prompt = MakeNetPicture(fe->Ui(), UiTypeImage, kPicLobbyAskBackground, Scaled(298, mode),
                                           Scaled(298, mode), kPrompt, root, mode);
    MakeNetPicture(fe->Ui(), UiTypeImage, kPicLobbyAsk, 0, 0, kPromptPicture, prompt, mode);
    w.lobbyPasswordBox = fe->Ui().CreateWidget(UiTypeEditBox, nullptr, Scaled(186, mode), Scaled(50, mode),
                                               150, 30, 1, kPassword, prompt, nullptr, &kFrontEndStyle);
    // This limit is what lets PromptOk read the password into a buffer of kPasswordLength + 1
    // bytes without losing characters.
    fe->Ui().SendMessage(w.lobbyPasswordBox, UiMsgSetMaxLength, kPasswordLength, 0);
    MakeNetPicture(fe->Ui(), UiTypeImage, kPicPromptHighlight, Scaled(90, mode), Scaled(130, mode),
                   kPromptCancelHighlight, prompt, mode);
    MakeNetPicture(fe->Ui(), UiTypePushButton, kPicPromptCancel, Scaled(90, mode), Scaled(130, mode),
                   kPromptCancel, prompt, mode);
    MakeNetPicture(fe->Ui(), UiTypeImage, kPicPromptHighlight, Scaled(270, mode), Scaled(130, mode),
                   kPromptOkHighlight, prompt, mode);
    MakeNetPicture(fe->Ui(), UiTypePushButton, kPicPromptOk, Scaled(270, mode), Scaled(130, mode), kPromptOk,
                   prompt, mode);

    // The popup is a container as large as the window, with the picture and its text inside, so
    // showing or hiding this one handle handles the whole message.
    w.lobbyPopup =
        fe->Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, kPopup, root, nullptr, nullptr);
    const UiHandle popupPicture =
        MakeNetPicture(fe->Ui(), UiTypeImage, kPicCheckUserMessage, Scaled(398, mode), Scaled(326, mode),
                       kPopupPicture, w.lobbyPopup, mode);
    fe->Ui().AddTextItem(popupPicture, kPopupText, 300, 40, kFrontEndStyle.value, Scaled(20, mode),
                         Scaled(20, mode));

    Opacity(fe->Ui(), prompt, 50);
    Opacity(fe->Ui(), listBackdrop, 50);
    Opacity(fe->Ui(), info, 50);
    for (int k = 0; k < kButtons; ++k) {
        Opacity(fe->Ui(), Find(fe, kBackdrop + k), 50);
        Opacity(fe->Ui(), Find(fe, kHighlight + k), 65);
    }
    Opacity(fe->Ui(), fe->Ui().FindChild(prompt, kPromptCancelHighlight), 65);
    Opacity(fe->Ui(), fe->Ui().FindChild(prompt, kPromptOkHighlight), 65);
    // No game is chosen yet, so join starts disabled; RowChosen enables it.
    Enable(fe->Ui(), Find(fe, kJoin), false);
    // The arrows are children 1 and 2 of the scroll bar, and their ids are read back for the
    // keyboard code to compare with. An arrow that is not found leaves 0, which FocusParent and
    // OtherKey do not treat as a control.
    for (int k = 0; k < 2; ++k) {
        uint32_t id = 0;
        fe->Ui().SendMessage(fe->Ui().FindChild(w.lobbyInfoBar, k + 1), UiMsgGetId,
                             reinterpret_cast<UiParam>(&id), 0);
        w.lobbyScrollArrows[k] = static_cast<int32_t>(id);
    }
    frontend::Show(fe->Ui(), prompt, false);
    frontend::Show(fe->Ui(), w.lobbyPopup, false);
}

// Gives the widget under which an id must be searched: the prompt for its own controls, the scroll
// bar for its arrows, the root for everything else. The popup's ids are excluded by name because
// the range test alone could take them for prompt controls.
UiHandle LobbyScreen::FocusParent(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    const FrontEndWords& w = fe->Words();
    if (id >= kPassword && id <= kPromptOkHighlight && id != kPopup && id != kPopupPicture &&
        id != kPopupText)
        return fe->Ui().FindChild(w.lobbyRoot, kPrompt);
    if (id != 0 && (id == w.lobbyScrollArrows[0] || id == w.lobbyScrollArrows[1])) return w.lobbyInfoBar;
    return w.lobbyRoot;
}

// Finds the highlight by a fixed distance between ids: 12 above a lobby button, 2 above a prompt
// button. Renumbering the controls has to keep these distances. Other ids are ignored.
void LobbyScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;  // no front end: nothing to do
    if (id >= kRefresh && id <= kBack) {
        // Join shows no highlight while it cannot be used.
        if (id == kJoin && on && !fe->Words().joinEnabled) return;
        frontend::Show(fe->Ui(), Find(fe, id + 12), on != 0);
    } else if (id == kPromptCancel || id == kPromptOk) {
        frontend::Show(fe->Ui(), fe->Ui().FindChild(Prompt(fe), id + 2), on != 0);
    }
}

// Builds the controls if needed, resets what an earlier visit may have left open or lit, then
// starts the slides. menuReady is cleared first, so Escape does nothing while the screen is coming
// in.
void LobbyScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    Built(fe);
    w.menuReady = 0;
    w.editLobbyPassword = 0;
    frontend::Show(fe->Ui(), w.lobbyRoot, true);
    frontend::Show(fe->Ui(), w.lobbyPopup, false);
    frontend::Show(fe->Ui(), Prompt(fe), false);
    for (int k = 0; k < kButtons; ++k) frontend::Show(fe->Ui(), Find(fe, kHighlight + k), false);
    c.Slide(Find(fe, kListBackdrop), FrontEndSlide::kDelayedRight);
    c.Slide(w.lobbyList, FrontEndSlide::kDelayedRight);
    c.Slide(Find(fe, kInfo), FrontEndSlide::kDelayedRight);
    // Relies on the button ids being consecutive from kRefresh to kBack.
    for (int id = kRefresh; id <= kBack; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedLeft);
    for (int k = 0; k < kButtons; ++k) {
        c.Slide(Find(fe, kBackdrop + k), FrontEndSlide::kDelayedLeft);
        c.Slide(Find(fe, kHighlight + k), FrontEndSlide::kDelayedLeft);
    }
    // Status text and news belong to online play; otherwise the information area keeps what it
    // had.
    if (w.online) {
        c.Net().SetStatusTextShown(true);
        ShowNews(fe);
    }
    fe->Ui().SendMessage(w.lobbyRoot, UiMsgSetTimer, reinterpret_cast<UiParam>(&NewsTickerTimer), 0);
}

// Moves the status text by the ticks passed since the last call, times 5: going from tick 10 to
// tick 12 advances it by 10. Tick 0 marks a fresh start and resets tickerLast, as a value left
// from an earlier showing would give a large negative step. Returning 1 keeps the timer running.
int LobbyScreen::NewsTickerTimer(UiManager& ui, UiHandle widget, int tick) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the timer stops
    if (tick == 0) fe->Words().tickerLast = tick;
    fe->Net().AdvanceStatusText(static_cast<float>(tick - fe->Words().tickerLast) * 5.0f);
    fe->Words().tickerLast = tick;
    return 1;
}

// Sends each side out the way it came in. The root is given kHideAfterSlide and not hidden
// directly, since hiding it at once would take the moving controls with it.
void LobbyScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.menuReady = 0;
    if (w.online) c.Net().SetStatusTextShown(false);
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    c.Slide(Find(fe, kListBackdrop), FrontEndSlide::kLeft);
    c.Slide(w.lobbyList, FrontEndSlide::kLeft);
    c.Slide(Find(fe, kInfo), FrontEndSlide::kLeft);
    for (int id = kRefresh; id <= kBack; ++id) c.Slide(Find(fe, id), FrontEndSlide::kRight);
    for (int k = 0; k < kButtons; ++k) {
        c.Slide(Find(fe, kBackdrop + k), FrontEndSlide::kRight);
        c.Slide(Find(fe, kHighlight + k), FrontEndSlide::kRight);
    }
    c.Slide(w.lobbyRoot, FrontEndSlide::kHideAfterSlide);
}

// Adds a game or updates the row that already carries its key, so repeated answers from one host
// do not make duplicates. The name in column 0 is written only on insertion; the other columns are
// rewritten each time.
void LobbyScreen::SetGameRow(FrontEndScreenContext* fe, int key, const char* t0, const char* t1, int players,
                             int maximum, const char* t3, const char* t4, int number, const char* t6) {
    // Answers can arrive after the menu's screens (or the front end) are gone.
    if (fe == nullptr) return;
    const FrontEndWords& w = fe->Words();
    if (!w.lobbyRoot) return;
    Built(fe);
    const UiHandle list = w.lobbyList;
    // Counted before the insertion: with three rows n is 3, which is the index the new last row
    // gets.
    const int n = RowCount(fe);
    int32_t row = -1;
    fe->Ui().SendMessage(list, UiMsgListFindData, static_cast<UiParam>(static_cast<uint32_t>(key)),
                         reinterpret_cast<UiParam>(&row));
    if (row < 0) {
        const std::string name = CleanHostText(t0 ? t0 : "", kHostNameBytes);
        fe->Ui().SendMessage(list, UiMsgListInsertText, static_cast<UiParam>(-1),
                             reinterpret_cast<UiParam>(name.c_str()));
        // Going through uint32_t keeps a negative key from being widened with its sign; RowChosen
        // and KeepGameRows read it back as 32 bits. The key must be stored, or the next answer
        // would not find this row.
        fe->Ui().SendMessage(list, UiMsgListSetData, static_cast<UiParam>(n),
                             static_cast<UiParam>(static_cast<uint32_t>(key)));
        row = n;
    }
    char text[32];
    AppendCell(fe->Ui(), list, row, 1, t1);
    // Two ints and the slash take at most 23 characters, so 32 bytes are enough.
    std::snprintf(text, sizeof text, "%d/%d", players, maximum);
    AppendCell(fe->Ui(), list, row, 2, text);
    AppendCell(fe->Ui(), list, row, 3, t3);
    AppendCell(fe->Ui(), list, row, 4, t4);
    std::snprintf(text, sizeof text, "%d", number);
    AppendCell(fe->Ui(), list, row, 5, text);
    AppendCell(fe->Ui(), list, row, 6, t6);
}

// Removes rows whose key is not among keys and leaves the others in place, so the list can be
// brought up to date without losing a choice that still exists.
void LobbyScreen::KeepGameRows(FrontEndScreenContext* fe, const std::vector<int>& keys) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    if (!w.lobbyRoot) return;
    Built(fe);
    // Runs from the last row up because a deletion moves later rows down by one: after deleting
    // row 1, the old row 2 becomes row 1, and it has already been checked.
    for (int row = RowCount(fe) - 1; row >= 0; --row) {
        uint32_t key = 0xFFFFFFFFu;
        fe->Ui().SendMessage(w.lobbyList, UiMsgListGetData, static_cast<UiParam>(row),
                             reinterpret_cast<UiParam>(&key));
        if (std::find(keys.begin(), keys.end(), static_cast<int>(key)) != keys.end()) continue;
        fe->Ui().SendMessage(w.lobbyList, UiMsgListDeleteRow, static_cast<UiParam>(row), 0);
        // The chosen game has gone, so the key is dropped and join switched off together;
        // otherwise the button would offer a game with no row.
        if (static_cast<int32_t>(key) == w.selectedGameKey) {
            w.selectedGameKey = -1;
            DisableJoin(fe);
        }
    }
}

void LobbyScreen::ClearGameList(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    if (!w.lobbyRoot) return;
    Built(fe);
    // Deletes from the end and asks for the count again each time, so the loop ends once the list
    // reports 0 and depends on each deletion taking a row away.
    for (int n = RowCount(fe); n > 0; n = RowCount(fe))
        fe->Ui().SendMessage(w.lobbyList, UiMsgListDeleteRow, static_cast<UiParam>(n - 1), 0);
    // The chosen game's row is gone with the rest.
    w.selectedGameKey = -1;
    DisableJoin(fe);
}

// The old rows go before the request, so the answers fill an empty list and games that no longer
// respond do not linger.
void LobbyScreen::RefreshGameList(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    ClearGameList(fe);
    fe->Net().RequestGameList();
}

void LobbyScreen::ShowGamePlayers(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndNetServices& net = fe->Net();
    FoundGameView game;
    // Checked before ClearInfo, so with no choice, or a game that has vanished, the information
    // area keeps its present text.
    if (w.selectedGameKey < 0 || !net.FoundGame(w.selectedGameKey, &game)) return;
    ClearInfo(fe);
    char line[160];
    const std::string name = CleanHostText(game.name, kHostNameBytes);
    std::snprintf(line, sizeof line, "%s : %s", net.GameString(53).c_str(), name.c_str());
    SetInfoLine(fe, 0, line);
    int n = 1;
    for (const FoundGamePlayerView& p : game.players) {
        if (n >= kInfoLines) break;
        const std::string player = CleanHostText(p.name, 16);
        // Any host may answer: a job outside 1..4 names no text.
        const std::string job = p.job >= 1 && p.job <= 4 ? CleanHostText(net.GameString(p.job - 1), 32) : "?";
        // The widths only pad: a name longer than 12 bytes, up to the 16 allowed above, pushes the
        // rest of its line to the right.
        std::snprintf(line, sizeof line, "  %-12s  %-6s   Lv %d", player.c_str(), job.c_str(), p.level);
        SetInfoLine(fe, n++, line);
    }
}

// Writes a heading and then up to 15 news lines, stopping at the first request that returns false.
// The flag passed to NewsLine is true for the first line alone.
void LobbyScreen::ShowNews(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndNetServices& net = fe->Net();
    ClearInfo(fe);
    char line[64];
    std::snprintf(line, sizeof line, "%s :", net.GameString(54).c_str());
    SetInfoLine(fe, 0, line);
    std::string text;
    for (int n = 1; n < kInfoLines && net.NewsLine(n == 1, &text); ++n) {
        // Bounds the length of a line that comes from outside before it is handed to the text
        // item.
        if (text.size() > 200) text.resize(200);
        SetInfoLine(fe, n, text.c_str());
    }
}

void LobbyScreen::SetInfoLine(FrontEndScreenContext* fe, int line, const char* text) {
    if (fe == nullptr) return;
    Built(fe);
    fe->Ui().SetItemText(Find(fe, kInfo), kInfoText, text ? text : "", 0,
                         fe->Ui().GetFontHeight() + 16 * line);
}

void LobbyScreen::ClearInfo(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;
    Built(fe);
    fe->Ui().ClearItem(Find(fe, kInfo), kInfoText);
}

// Both highlights are hidden as well, because BuildControls leaves them visible and an earlier use
// may have left one lit. The focus moves only after the prompt is shown.
void LobbyScreen::OpenPasswordPrompt(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    Built(fe);
    frontend::Show(fe->Ui(), Prompt(fe), true);
    frontend::Show(fe->Ui(), fe->Ui().FindChild(Prompt(fe), kPromptCancelHighlight), false);
    frontend::Show(fe->Ui(), fe->Ui().FindChild(Prompt(fe), kPromptOkHighlight), false);
    fe->FocusLobbyPanel();
}

// Shows a message that needs no answer: the popup is handed to kHideAfterDelay and the focus is
// not touched. The old text is cleared first, and a null text shows an empty message.
void LobbyScreen::ShowMessage(FrontEndScreenContext* fe, const char* text) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    Built(fe);
    const UiHandle picture = fe->Ui().FindChild(w.lobbyPopup, kPopupPicture);
    frontend::Show(fe->Ui(), w.lobbyPopup, true);
    fe->Ui().ClearItem(picture, kPopupText);
    fe->Ui().SetItemText(picture, kPopupText, text ? text : "", 0, fe->Ui().GetFontHeight());
    fe->Slide(w.lobbyPopup, FrontEndSlide::kHideAfterDelay);
}

// Returns false if nothing is chosen, the game is no longer known or the join itself fails; the
// callers turn that into a message. The password is null for a game that has none.
bool LobbyScreen::JoinSelectedGame(FrontEndScreenContext* fe, const char* password) {
    if (fe == nullptr) return {};  // no front end: nothing is joined
    FrontEndWords& w = fe->Words();
    FrontEndNetServices& net = fe->Net();
    FoundGameView game;
    // Looked up again even though Join has done so, since the game may have disappeared while the
    // password was being typed.
    if (w.selectedGameKey < 0 || !net.FoundGame(w.selectedGameKey, &game)) return false;
    // The play mode and the host's rules are set before the join call, so they are in place when
    // it starts.
    net.SetPlayMode(w.online ? 2 : 1);
    // The game mode's rules are the host's, as its answer gives them.
    int32_t vars[8] = {};
    RaceVarsFromChoices(game.choices, vars);
    for (int n = 0; n < 8; ++n)
        if (vars[n] != 0) net.SetRaceVar(n, vars[n]);
    return net.JoinFoundGame(w.selectedGameKey, password);
}

// Takes two kinds of message and answers 0 to the rest: notifications from child controls, and key
// presses seen in preview. Clicked and SetHighlight are handed on as callbacks for the button
// events.
int LobbyScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        // Everything else, the information scroll bar's steps and drags
        // among it, changes nothing.
        if (event == UiMsgListGetSelection && id == kList) {
            // lparam carries the row; narrowing it to 32 signed bits lets a negative row arrive as
            // negative.
            RowChosen(fe, static_cast<int>(static_cast<int32_t>(lparam)));
        } else {
            RouteButtonEvent(fe, event, id, Clicked, SetHighlight);
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const int key = PressedKey(wparam);
    if (key == vk::kEscape) return Escape(fe);
    // Left, Up, Right and Down are consecutive virtual-key codes, so one range test covers the
    // four arrow keys. Escape is handled before this, as it would be filtered out here.
    if (key != vk::kReturn && (key < vk::kLeft || key > vk::kDown)) return 0;
    if (fe->FocusFirstControl() == kList) return ListKey(fe, key);
    return OtherKey(fe, key);
}
