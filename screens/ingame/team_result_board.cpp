/*
 * Builds the board hidden, keeps its text and passes the player's choice to the screen context.
 * Create stores the root and panel handles that the other methods search, so it has to run before
 * them. Each line goes both into the text item and into the context's TeamLines, and the two are
 * cleared together. Handler turns mouse events and Enter into presses and arrow keys into focus
 * steps that carry the pointer along.
 */
#include "screens/ingame/team_result_board.h"

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"

using namespace ingame;

namespace {

// Buttons, highlights and the list panel are children of the board, not of the full-screen root,
// so the search starts at teamPanel.
UiHandle Find(InGameScreenContext& cx, int id) {
    return cx.Ui().FindChild(cx.Windows().teamPanel, id);
}

void PointAt(InGameScreenContext& cx, int id) {
    // An id of 0 means the focus step led to no control; the pointer then stays where it is.
    if (id) cx.PointAtControl(Find(cx, id));
}

void Pressed(InGameScreenContext& cx, int id) {
    switch (id) {
        case TeamScreen::kFirstOption:
            cx.ChooseFirstOption();
            break;
        case TeamScreen::kSecondOption:
            cx.ChooseSecondOption();
            break;
        case TeamScreen::kRepeatOption:
            cx.RepeatLastOption();
            break;
        case TeamScreen::kLeave:
            // Leaving is the one choice that takes the board down here; the other three leave it
            // showing.
            TeamScreen::Hide(cx);
            cx.LeaveToMenu();
            break;
        default:
            break;
    }
}

}  // namespace

void TeamScreen::Create(InGameScreenContext& cx, int mode) {
    GameScreenHandles& w = cx.Windows();
    // The text item made below starts empty, so lines kept from an earlier board must go as well.
    cx.TeamLines().clear();
    const UiHandle root = MakeScreenRoot(cx.Ui(), UiTypeImage, Handler);
    w.teamRoot = root;
    const UiHandle board = MakePicture(cx.Ui(), UiTypeImage, kPicTeamBoard, Scaled(360, mode),
                                       Scaled(250, mode), kBoard, root, mode);
    w.teamPanel = board;
    Opacity(cx.Ui(), board, 50);
    const UiHandle list = MakePicture(cx.Ui(), UiTypeImage, kPicTeamList, 0, 0, kListPanel, board, mode);
    MakeTextItem(cx.Ui(), list, kLines, Scaled(390, mode), Scaled(180, mode), Scaled(5, mode),
                 Scaled(4, mode));

    const struct {
        int highlightPicture, buttonPicture, x, y;
    } buttons[4] = {
        {kPicTeamSmallHighlight, kPicTeamFirst, 20, 185},
        {kPicTeamSmallHighlight, kPicTeamSecond, 110, 185},
        {kPicTeamRepeatHighlight, kPicTeamRepeat, 220, 185},
        {kPicTeamLeaveHighlight, kPicTeamLeave, 260, 250},
    };
    // Highlight and button share a place, and their ids differ by 4: for k = 2 the highlight is
    // 62009 and the button 62005. SetHighlight counts on that distance.
    for (int k = 0; k < 4; ++k) {
        const int x = Scaled(buttons[k].x, mode), y = Scaled(buttons[k].y, mode);
        Opacity(cx.Ui(),
                MakePicture(cx.Ui(), UiTypeImage, buttons[k].highlightPicture, x, y, kFirstHighlight + k,
                            board, mode),
                65);
        MakePicture(cx.Ui(), UiTypePushButton, buttons[k].buttonPicture, x, y, kFirstOption + k, board, mode);
    }
    EnableButton(cx, kSecondOption, 0);
    ingame::Show(cx.Ui(), root, false);
}

void TeamScreen::Show(InGameScreenContext& cx) {
    // The ingame:: prefix is needed: inside the class a plain Show would find this member function
    // instead.
    ingame::Show(cx.Ui(), cx.Windows().teamRoot, true);
    for (int k = 0; k < 4; ++k) ingame::Show(cx.Ui(), Find(cx, kFirstHighlight + k), false);
    cx.FocusTeamBoard();
}

void TeamScreen::Hide(InGameScreenContext& cx) {
    ingame::Show(cx.Ui(), cx.Windows().teamRoot, false);
    cx.FocusHudMenu(kHudButton);
}

void TeamScreen::AddLine(InGameScreenContext& cx, int line, const char* text) {
    GameScreenHandles& w = cx.Windows();
    const int y = cx.Ui().GetFontHeight() + kLineHeight * line;
    cx.Ui().SetItemText(cx.Ui().FindChild(w.teamPanel, kListPanel), kLines, text ? text : "", 0, y);
    // The same y and text are kept for Lines(). A null text is stored as an empty string, so the
    // record still has an entry for it.
    cx.TeamLines().push_back(Line{y, text ? text : ""});
}

void TeamScreen::ClearLines(InGameScreenContext& cx) {
    cx.Ui().ClearItem(cx.Ui().FindChild(cx.Windows().teamPanel, kListPanel), kLines);
    cx.TeamLines().clear();
}

void TeamScreen::SetHighlight(InGameScreenContext& cx, int id, int on) {
    // Ids outside 62003..62006 are ignored; 62006 lights 62010.
    if (id >= kFirstOption && id <= kLeave) ingame::Show(cx.Ui(), Find(cx, id + 4), on != 0);
}

void TeamScreen::EnableButton(InGameScreenContext& cx, int id, int on) {
    if (id >= kFirstOption && id <= kLeave) Enable(cx.Ui(), Find(cx, id), on != 0);
}

const std::vector<TeamScreen::Line>& TeamScreen::Lines(InGameScreenContext& cx) {
    return cx.TeamLines();
}

int TeamScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        RouteButtonEvent(
            ui, NotifyEvent(wparam), NotifyControl(wparam), [&cx](int id) { Pressed(cx, id); },
            [&cx](int id, int on) { SetHighlight(cx, id, on); });
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    switch (PressedKey(wparam)) {
        case 9:  // Tab would move the toolkit's own focus: dropped
            return 1;
        case vk::kReturn:
            cx.PressAtPointer();
            return 1;
        case vk::kLeft:
        case vk::kRight: {
            const int id = PressedKey(wparam) == vk::kLeft ? cx.FocusPrevColumn() : cx.FocusNextColumn();
            PointAt(cx, id);
            // The key counts as handled when the step found a control; otherwise 0 is returned and
            // the pointer has not moved.
            return id ? 1 : 0;
        }
        case vk::kUp:
        case vk::kDown: {
            int id = 0;
            if (cx.FocusControl() == kLeave) {
                // From the leave button both ways lead to the repeat button above it.
                cx.SetFocusPosition(0, 2);
                id = cx.FocusControl();
            } else {
                id = PressedKey(wparam) == vk::kUp ? cx.FocusPrevRow() : cx.FocusNextRow();
            }
            PointAt(cx, id);
            return 0;
        }
        default:
            return 0;
    }
}
