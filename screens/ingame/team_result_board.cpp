#include "screens/ingame/team_result_board.h"

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"

using namespace ingame;

namespace {

std::vector<TeamScreen::Line>& ShownLines() {
    static std::vector<TeamScreen::Line> lines;
    return lines;
}

UiHandle Find(int id) {
    return UiFindChild(InGameW().teamPanel, id);
}

void PointAt(int id) {
    if (InGameScreenContext* c = InGameContext(); c != nullptr && id) c->PointAtControl(Find(id));
}

void Pressed(int id) {
    InGameScreenContext* const context = InGameContext();
    if (context == nullptr) return;
    InGameScreenContext& c = *context;
    switch (id) {
        case TeamScreen::kFirstOption:
            c.ChooseFirstOption();
            break;
        case TeamScreen::kSecondOption:
            c.ChooseSecondOption();
            break;
        case TeamScreen::kRepeatOption:
            c.RepeatLastOption();
            break;
        case TeamScreen::kLeave:
            TeamScreen::Hide();
            c.LeaveToMenu();
            break;
        default:
            break;
    }
}

}  // namespace

void TeamScreen::Create(int mode) {
    GameScreenHandles& w = InGameW();
    ShownLines().clear();
    const UiHandle root = MakeScreenRoot(UiTypeImage, Handler);
    w.teamRoot = root;
    const UiHandle board =
        MakePicture(UiTypeImage, kPicTeamBoard, Scaled(360, mode), Scaled(250, mode), kBoard, root, mode);
    w.teamPanel = board;
    Opacity(board, 50);
    const UiHandle list = MakePicture(UiTypeImage, kPicTeamList, 0, 0, kListPanel, board, mode);
    MakeTextItem(list, kLines, Scaled(390, mode), Scaled(180, mode), Scaled(5, mode), Scaled(4, mode));

    const struct {
        int highlightPicture, buttonPicture, x, y;
    } buttons[4] = {
        {kPicTeamSmallHighlight, kPicTeamFirst, 20, 185},
        {kPicTeamSmallHighlight, kPicTeamSecond, 110, 185},
        {kPicTeamRepeatHighlight, kPicTeamRepeat, 220, 185},
        {kPicTeamLeaveHighlight, kPicTeamLeave, 260, 250},
    };
    for (int k = 0; k < 4; ++k) {
        const int x = Scaled(buttons[k].x, mode), y = Scaled(buttons[k].y, mode);
        Opacity(MakePicture(UiTypeImage, buttons[k].highlightPicture, x, y, kFirstHighlight + k, board, mode),
                65);
        MakePicture(UiTypePushButton, buttons[k].buttonPicture, x, y, kFirstOption + k, board, mode);
    }
    EnableButton(kSecondOption, 0);
    ingame::Show(root, false);
}

void TeamScreen::Show() {
    ingame::Show(InGameW().teamRoot, true);
    for (int k = 0; k < 4; ++k) ingame::Show(Find(kFirstHighlight + k), false);
    if (InGameScreenContext* c = InGameContext()) c->FocusTeamBoard();
}

void TeamScreen::Hide() {
    ingame::Show(InGameW().teamRoot, false);
    if (InGameScreenContext* c = InGameContext()) c->FocusHudMenu(kHudButton);
}

void TeamScreen::AddLine(int line, const char* text) {
    GameScreenHandles& w = InGameW();
    const int y = UiGetFontHeight() + kLineHeight * line;
    UiSetItemText(UiFindChild(w.teamPanel, kListPanel), kLines, text ? text : "", 0, y);
    ShownLines().push_back(Line{y, text ? text : ""});
}

void TeamScreen::ClearLines() {
    UiClearItem(UiFindChild(InGameW().teamPanel, kListPanel), kLines);
    ShownLines().clear();
}

void TeamScreen::SetHighlight(int id, int on) {
    if (id >= kFirstOption && id <= kLeave) ingame::Show(Find(id + 4), on != 0);
}

void TeamScreen::EnableButton(int id, int on) {
    if (id >= kFirstOption && id <= kLeave) Enable(Find(id), on != 0);
}

const std::vector<TeamScreen::Line>& TeamScreen::Lines() {
    return ShownLines();
}

int TeamScreen::Handler(UiHandle, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const context = InGameContext();
    if (context == nullptr) return 0;
    InGameScreenContext& c = *context;
    if (message == UiMsgNotify) {
        RouteButtonEvent(NotifyEvent(wparam), NotifyControl(wparam), Pressed, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    switch (PressedKey(wparam)) {
        case 9:  // Tab would move the toolkit's own focus: dropped
            return 1;
        case vk::kReturn:
            c.PressAtPointer();
            return 1;
        case vk::kLeft:
        case vk::kRight: {
            const int id = PressedKey(wparam) == vk::kLeft ? c.FocusPrevColumn() : c.FocusNextColumn();
            PointAt(id);
            return id ? 1 : 0;
        }
        case vk::kUp:
        case vk::kDown: {
            int id = 0;
            if (c.FocusControl() == kLeave) {
                // From the leave button both ways lead to the repeat button above it.
                c.SetFocusPosition(0, 2);
                id = c.FocusControl();
            } else {
                id = PressedKey(wparam) == vk::kUp ? c.FocusPrevRow() : c.FocusNextRow();
            }
            PointAt(id);
            return 0;
        }
        default:
            return 0;
    }
}
