// What a versus match shows: the "ready" and "go" pictures, the big message
// of a round's end or a goal, the score display at the side, the result
// boards and the team window's lines. The texts are built apart from the
// drawing so each can be checked without a screen.
#include <platform/sys.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "characters/actor_stats.h"
#include "engine/image2d/image2d_facade.h"
#include "game/script/game_mode.h"
#include "game/script/game_mode_memory.h"
#include "game/script/game_mode_world.h"
#include "gamedata/game_database.h"
#include "gamedata/versus_rules.h"
#include "screens/ingame/team_result_board.h"

namespace {

// By size class: 1024, 800 and 640 pixels wide.
constexpr int kCentre[3][2] = {{512, 384}, {400, 300}, {320, 240}};
// The goal's message is drawn in a heavy face of its own.
constexpr const char* kGoalFace = "Arial Black";
// Pixels per text line by size class; the same number is passed as the font size of the score
// display and the boards, and their row steps are derived from it.
constexpr int kLineHeight[3] = {22, 20, 18};
constexpr int kFreeBoardSize[3][2] = {{534, 356}, {466, 310}, {334, 222}};
constexpr int kFreeBoardAt[3][2] = {{245, 206}, {191, 161}, {153, 129}};
constexpr int kTeamBoardAt[3][2] = {{186, 144}, {145, 112}, {116, 90}};
// Where the two team panels come to rest by size class. BuildTeamBoard starts them kPanelStart
// pixels to the right (red) and left (blue) of these points, and SlideTeamPanels brings them in.
constexpr int kRedTarget[3][2] = {{382, 236}, {298, 184}, {238, 147}};
constexpr int kBlueTarget[3][2] = {{186, 428}, {145, 334}, {116, 267}};
constexpr int kPanelStart = 1000, kPanelStep = 100;
// The draw order that puts the boards above everything else.
constexpr int kTopOrder = 1000;

// One board row by size class: the name right-aligned in ten columns, then two numbers. %10s pads
// but does not cut, so a longer name pushes its numbers to the right.
const char* const kFreeRowFormat[3] = {"%10s             %-4d              %-4d",
                                       "%10s            %-4d                %-4d",
                                       "%10s              %-4d            %-4d"};
const char* const kTeamRowFormat[3] = {"%10s                       %-4d            %-4d",
                                       "%10s                %-4d            %-4d",
                                       "%10s             %-4d            %-4d"};

std::string Format(const char* format, ...) {
    // Output longer than 255 characters is cut by vsnprintf, which still ends it with a zero; the
    // returned string is a copy, so the local buffer may go.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string NameOf(const ActorStats& s) {
    return std::string(s.Name());
}

Image2DHandle Img(uint32_t handle) {
    // The mode keeps its images as plain numbers, and this wraps one for the length of a call.
    // Dropping the wrapper leaves the image in place; Destroy below is what removes it.
    Image2DHandle h;
    h.Set(handle);
    return h;
}

// An empty image of w x h, filled black, keyed black, scaled to the screen.
uint32_t EmptyImage(uint32_t layer, int w, int h, float sx, float sy) {
    Layer2DHandle l;
    l.Set(layer);
    const uint32_t handle = l.CreateImage(0);
    if (handle == 0) return 0;
    Image2DHandle image = Img(handle);
    image.Load("", 1, w, h, 0);
    image.FillFrame(0, 0, 0, 0);
    // Filled with its own key colour, the image shows nothing but what is drawn on it later. Text
    // or shadow in exact black would vanish too, so the callers draw shadows in 8, 8, 8.
    image.SetColorKey(0, 0, 0, 1);
    image.SetScale(sx, sy);
    image.SetVisible(0);
    return handle;
}

// A picture keyed blue; a missing file leaves the image empty.
uint32_t Picture(uint32_t layer, const std::string& file, int w, int h, int x, int y, uint32_t parent) {
    Layer2DHandle l;
    l.Set(layer);
    const uint32_t handle = l.CreateImage(parent);
    if (handle == 0) return 0;
    Image2DHandle image = Img(handle);
    image.Load(file.c_str(), 1, w, h, 0);
    // Blue is the key here, so black stays visible; the free-for-all board relies on that for its
    // dark overlay.
    image.SetColorKey(0, 0, 255, 1);
    image.SetDrawOrder(kTopOrder, kTopOrder, kTopOrder);
    image.SetPosition(x, y);
    return handle;
}

// A blue-keyed picture of one frame at (0, 0); a file that does not load
// leaves it empty, with a warning.
uint32_t KeyedPicture(uint32_t layer, const char* file, int w, int h) {
    Layer2DHandle l;
    l.Set(layer);
    const uint32_t handle = l.CreateImage(0);
    if (handle == 0) return 0;
    Image2DHandle image = Img(handle);
    // A failed load still returns the handle, so the caller places, hides and destroys the image
    // like a loaded one.
    if (image.Load(file, 1, w, h, 0) != 1)
        plat::DebugPrintf("Warning: world image %s did not load\n", plat::EscapeLogText(file).c_str());
    image.SetColorKey(0, 0, 255, 1);
    image.SetDrawOrder(0, 0, 0);
    image.SetPosition(0, 0);
    return handle;
}

void SetVisible(uint32_t image, int on) {
    Img(image).SetVisible(on);
}

void Destroy(uint32_t layer, uint32_t& image) {
    // Taking the number by reference and zeroing it makes a second call harmless and lets
    // CreateScoreDisplay see that its image is gone.
    if (image != 0) {
        Layer2DHandle l;
        l.Set(layer);
        l.DestroyImage(image);
    }
    image = 0;
}

// The outlined big text: red one pixel around, white in the middle.
// The text in white at (2, y) over red copies left, right, `above` pixels
// up and one down; `face` null: the UI font.
void DrawOutlined(uint32_t image, const std::string& text, int y, int size, int above = 1,
                  const char* face = nullptr) {
    Image2DHandle img = Img(image);
    img.FillFrame(0, 0, 0, 0);
    // With y 34 and `above` 2 the red copies land at (1, 34), (3, 34), (2, 32) and (2, 35). The
    // white text must come last, since it covers the middle of them.
    const int around[4][2] = {{1, y}, {3, y}, {2, y - above}, {2, y + 1}};
    for (const auto& p : around) img.DrawText(0, p[0], p[1], text.c_str(), 255, 0, 0, face, size, size);
    img.DrawText(0, 2, y, text.c_str(), 255, 255, 255, face, size, size);
    img.SetColorKey(0, 0, 0, 1);
}

// The title, column and total strings of the mode's boards.
struct BoardStrings {
    int column, total;
};
BoardStrings StringsFor(int mode, bool team) {
    // Modes 11, 12, 16 and 19 have their own pair of string numbers whichever board asks; for
    // other modes the pair depends on `team`.
    switch (mode) {
        case 11:
        case 12:
            return {135, 136};
        case 16:
            return {139, 140};
        case 19:
            return {137, 138};
        default:
            return team ? BoardStrings{101, 102} : BoardStrings{97, 98};
    }
}

}  // namespace

int GameMode::SizeClass() const {
    // Without a world the layout of the 1024 pixel display is used, so the text methods still
    // work.
    return GameModeMemory::SizeClass(world_ != nullptr ? world_->ScreenWidth() : 1024);
}

const char* GameMode::Text(int n) const {
    const GameDatabase* db = world_ != nullptr ? world_->Database() : nullptr;
    const char* s = db != nullptr ? db->GetString(n) : nullptr;
    // Never null: a missing world, database or string gives an empty text, which the callers can
    // hand to std::string or to a %s without a check.
    return s != nullptr ? s : "";
}

void GameMode::SetScorePosition(int x, int y) {
    // Stored first, so that CreateScoreDisplay finds the new place in later matches even when no
    // display is up now.
    if (world_ != nullptr) world_->Memory().SetScorePosition(world_->ScreenWidth(), {x, y});
    Img(timeImage_).SetPosition(x, y);
    // The score image sits 30/1024 of the screen height below the time image: 22 pixels at 768, 17
    // at 600, 14 at 480. CreateScoreDisplay uses the same offset, and the two must stay equal or
    // the list would jump when moved.
    Img(scoreImage_).SetPosition(x, y + (world_ != nullptr ? world_->ScreenHeight() : 768) * 30 / 1024);
}

// ---------------------------------------------------------------- texts

std::string GameMode::ResultMessage() const {
    if (rules_.teamGame) {
        int totals[2] = {0, 0};
        for (int i = 0; i < kSlots; ++i) {
            const ActorStats* s = Slot(i);
            if (s == nullptr) continue;
            // The totals are summed afresh from the slots' scores rather than read from
            // teamTotals_. A player whose team word is neither 0 nor 1 counts for no side.
            const int team = s->Word(kTeamWord);
            if (team == 0 || team == 1) totals[team] += scores_[i];
        }
        // Equal totals leave "BLUE" here, so each use of `winner` has to come after a test for a
        // tie.
        const char* winner = totals[0] > totals[1] ? "RED" : "BLUE";
        // Equal totals are a draw, at the goal as well: naming a side would
        // crown a team that did not win.
        if (goalReached_)
            return totals[0] == totals[1] ? "GAMESET - EVEN" : Format("GAMESET - %s WIN !", winner);
        if (totals[0] == 0 && totals[1] == 0) return "TIMEOUT";
        if (totals[0] == totals[1]) return "EVEN";
        return Format("%s WIN !", winner);
    }
    // One pass finds the best score and how many share it. Scores 5, 7, 7 end with best = 1,
    // bestScore = 7 and holders = 2, which is a draw. Taking the first filled slot unconditionally
    // lets a negative score be the best as well.
    int best = -1, bestScore = 0, holders = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (Slot(i) == nullptr) continue;
        if (best < 0 || scores_[i] > bestScore) {
            best = i;
            bestScore = scores_[i];
            holders = 1;
        } else if (scores_[i] == bestScore) {
            ++holders;
        }
    }
    if (best < 0) return "TIMEOUT";
    const std::string name = NameOf(*Slot(best));
    if (goalReached_) return holders > 1 ? "GAMESET - EVEN" : Format("GAMESET - %s WIN !", name.c_str());
    // The tie is tested before the zero score, so two players who both have 0 get "EVEN", while a
    // lone player with 0 gets "TIMEOUT".
    if (holders > 1) return "EVEN";
    if (bestScore == 0) return "TIMEOUT";
    return Format("%s WIN !", name.c_str());
}

std::string GameMode::TimeLine() const {
    // The clock counts up and the fraction is dropped: 125.7 seconds elapsed give "Time 02:05".
    const int seconds = static_cast<int>(phaseClock_.elapsed);
    return Format("Time %02d:%02d", seconds / 60, seconds % 60);
}

std::vector<GameMode::TextLine> GameMode::ScoreLines() const {
    std::vector<TextLine> lines;
    if (rules_.teamGame) {
        static constexpr uint8_t kColours[2][3] = {{255, 0, 0}, {128, 128, 255}};
        static const char* const kNames[2] = {"RED", "BLUE"};
        for (int team = 0; team < 2; ++team) {
            const uint8_t* c = kColours[team];
            // Both team formats are 19 columns wide (14 + 5 here, 2 + 12 + 5 for a player), so a
            // player's score lines up under the team total as long as the name has at most 12
            // characters.
            lines.push_back({Format("%-14s%5d", kNames[team], teamTotals_[team]), c[0], c[1], c[2]});
            for (int i = 0; i < kSlots; ++i) {
                const ActorStats* s = Slot(i);
                // Players without a team appear under neither heading.
                if (s == nullptr || s->Word(kTeamWord) != team) continue;
                lines.push_back({Format("  %-12s%5d", NameOf(*s).c_str(), scores_[i]), c[0], c[1], c[2]});
            }
        }
        return lines;
    }
    lines.push_back({"Name     Score", 255, 0, 0});
    for (int i = 0; i < kSlots; ++i) {
        if (const ActorStats* s = Slot(i))
            lines.push_back({Format("%-10s  %-5d", NameOf(*s).c_str(), scores_[i]), 255, 0, 0});
    }
    return lines;
}

std::vector<std::string> GameMode::FreeForAllBoardLines() const {
    const BoardStrings strings = StringsFor(rules_.number, false);
    std::vector<std::string> lines;
    // The mode titles lie in the string table in order of mode number: mode 11 takes string 38.
    // BuildTeamBoard uses the same rule.
    lines.push_back(Text(27 + rules_.number));
    lines.push_back(Format("%s      %s      %s", Text(95), Text(96), Text(strings.column)));
    int sum = 0;
    for (int i = 0; i < kSlots; ++i) {
        const ActorStats* s = Slot(i);
        if (s == nullptr) continue;
        lines.push_back(
            Format(kFreeRowFormat[SizeClass()], NameOf(*s).c_str(), s->Word(stats_id::kScoreC), scores_[i]));
        // The total line adds up the scores printed in the rows, so empty slots add nothing.
        sum += scores_[i];
    }
    lines.push_back(Format("%s : %d", Text(strings.total), sum));
    return lines;
}

std::vector<std::string> GameMode::TeamBoardLines(int team) const {
    const BoardStrings strings = StringsFor(rules_.number, true);
    std::vector<std::string> lines;
    lines.push_back(Text(team == 0 ? 99 : 100));
    lines.push_back(Format("%s    %s", Text(96), Text(strings.column)));
    for (int i = 0; i < kSlots; ++i) {
        ActorStats* s = Slot(i);
        if (s == nullptr || s->Word(kTeamWord) != team) continue;
        // Although the method is const, this writes to the player's record: in this mode the
        // points word is overwritten with kScoreB before the row below prints it. Building the
        // lines therefore changes match state.
        if (rules_.number == versus::kTeamDeathMatch) s->Set(stats_id::kPoints, s->Word(stats_id::kScoreB));
        lines.push_back(Format(kTeamRowFormat[SizeClass()], NameOf(*s).c_str(), s->Word(stats_id::kScoreC),
                               s->Word(stats_id::kPoints)));
    }
    // The total is the mode's own team total, not a sum of the rows above. The range test keeps
    // any other `team` value from reading outside the array.
    lines.push_back(Format("%s : %d", Text(strings.total), team == 0 || team == 1 ? teamTotals_[team] : 0));
    return lines;
}

std::vector<GameMode::WindowLine> GameMode::TeamWindowLines() const {
    static constexpr int kColours[3][6] = {{1, 3, 5, 6, 8, 9}, {1, 2, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}};
    const int* colour = kColours[SizeClass()];
    // Centres by leading spaces, counted in characters: with lineWidth_ 24 a text of 10 gets 7
    // spaces. A text as long as the line or longer gets none and is not cut.
    auto centred = [&](const std::string& text) {
        const int pad =
            lineWidth_ > static_cast<int>(text.size()) ? (lineWidth_ - static_cast<int>(text.size())) / 2 : 0;
        return std::string(static_cast<size_t>(pad), ' ') + text;
    };
    std::vector<WindowLine> lines;
    // The heading differs between the first choice of a match and a choice made after a round.
    lines.push_back({colour[0], centred(Text(roundsPlayed_ == 0 ? 81 : 83))});
    lines.push_back({colour[1], centred(Text(82))});
    for (int team = 0; team < 2; ++team) {
        std::string first = Text(team == 0 ? 99 : 100), second = "     ";
        // The first two members follow the team's name and the others go to the second line, so a
        // team of all four slots is split two and two. Both lines are added even for an empty
        // team, which keeps the window at six lines.
        int listed = 0;
        for (int i = 0; i < kSlots; ++i) {
            const ActorStats* s = Slot(i);
            if (s == nullptr || s->Word(kTeamWord) != team) continue;
            (listed++ < 2 ? first : second) += " " + NameOf(*s);
        }
        lines.push_back({colour[2 + 2 * team], centred(first)});
        lines.push_back({colour[3 + 2 * team], centred(second)});
    }
    return lines;
}

// ---------------------------------------------------------------- images

void GameMode::CreateImages() {
    // Without a layer nothing is made and the handles stay 0, which Destroy skips later.
    if (world_ == nullptr || world_->MainLayer() == 0) return;
    const int k = SizeClass();
    const int cx = kCentre[k][0], cy = kCentre[k][1];
    const uint32_t layer = world_->MainLayer();
    // `dx` and `dy` are half the picture's size, scaled along with it so that the picture stays
    // centred. "ready" is 250 wide: at scale 1 its left edge is 512 - 125 = 387, at scale 0.5 it
    // is 512 - 62 = 450.
    auto picture = [&](const char* file, int w, int h, int dx, int dy) {
        const uint32_t handle = KeyedPicture(layer, file, w, h);
        Image2DHandle img = Img(handle);
        img.SetScale(scaleX_, scaleY_);
        img.SetPosition(cx - static_cast<int>(static_cast<float>(dx) * scaleX_),
                        cy - static_cast<int>(static_cast<float>(dy) * scaleY_));
        img.SetVisible(0);
        return handle;
    };
    readyImage_ = picture("ready.bmp", 250, 100, 125, 50);
    goImage_ = picture("go.bmp", 162, 74, 81, 37);
    textImage_ = EmptyImage(layer, 300, 40, scaleX_, scaleY_);
    // A first place only; ShowResultText and ShowGoalText move the image to suit the length of
    // their message.
    Img(textImage_)
        .SetPosition(cx - static_cast<int>(150.0f * scaleX_), cy - static_cast<int>(115.0f * scaleY_));
    CreateScoreDisplay();
}

void GameMode::DestroyImages() {
    // The result board is not part of this set; DestroyResultBoard takes it down.
    if (world_ == nullptr) return;
    Destroy(world_->MainLayer(), readyImage_);
    Destroy(world_->MainLayer(), goImage_);
    Destroy(world_->MainLayer(), textImage_);
    DestroyScoreDisplay();
}

void GameMode::CreateScoreDisplay() {
    // A display that already exists is kept, so a repeated call does not leak a second pair of
    // images.
    if (world_ == nullptr || world_->MainLayer() == 0 || timeImage_ != 0) return;
    const ScorePosition at = world_->Memory().ScorePositionFor(world_->ScreenWidth());
    timeImage_ = EmptyImage(world_->MainLayer(), 200, 30, scaleX_, scaleY_);
    Img(timeImage_).SetPosition(at.x, at.y);
    scoreImage_ = EmptyImage(world_->MainLayer(), 200, 250, scaleX_, scaleY_);
    Img(scoreImage_).SetPosition(at.x, at.y + world_->ScreenHeight() * 30 / 1024);
}

void GameMode::DestroyScoreDisplay() {
    if (world_ == nullptr) return;
    Destroy(world_->MainLayer(), timeImage_);
    Destroy(world_->MainLayer(), scoreImage_);
}

void GameMode::DrawScoreDisplay(int allLines) {
    if (world_ == nullptr) return;
    const int h = kLineHeight[SizeClass()];
    // The old text has to be wiped first, or the new time would be drawn over it.
    Img(timeImage_).FillFrame(0, 0, 0, 0);
    world_->DrawShadowedText(timeImage_, TimeLine().c_str(), 2, h + 2, 0, 128, 128, 8, 8, 8, h);
    SetVisible(timeImage_, 1);
    // With `allLines` 0 only the clock is redrawn; the score list keeps its last content and
    // visibility.
    if (!allLines) return;
    Img(scoreImage_).FillFrame(0, 0, 0, 0);
    int y = 2 * h + 2;
    for (const TextLine& line : ScoreLines()) {
        world_->DrawShadowedText(scoreImage_, line.text.c_str(), 2, y, line.r, line.g, line.b, 8, 8, 8, h);
        y += h;
    }
    SetVisible(scoreImage_, 1);
}

void GameMode::ShowResultText() {
    message_ = ResultMessage();
    DrawOutlined(textImage_, message_, 22, 28);
    const int k = SizeClass();
    Img(textImage_).SetScale(scaleX_, scaleY_);
    // Half the font size of 28 is taken as half a character's width: "EVEN" starts at 512 - 4 * 14
    // = 456 on a 1024 pixel screen.
    Img(textImage_).SetPosition(kCentre[k][0] - 14 * static_cast<int>(message_.size()), kCentre[k][1] - 14);
    SetVisible(textImage_, 1);
}

void GameMode::ShowGoalText() {
    message_ = "GOAL!!!";
    DrawOutlined(textImage_, message_, 34, 32, 2, kGoalFace);
    const int k = SizeClass();
    // Same centring with size 32: the seven characters of "GOAL!!!" start at 512 - 112 = 400, 115
    // pixels above the middle.
    Img(textImage_).SetPosition(kCentre[k][0] - 16 * static_cast<int>(message_.size()), kCentre[k][1] - 115);
    SetVisible(textImage_, 1);
}

void GameMode::BuildFreeForAllBoard() {
    // Both kinds of board share boardImages_, so the board that is up has to go before its handles
    // are overwritten.
    DestroyResultBoard();
    if (world_ == nullptr || world_->MainLayer() == 0) return;
    const int k = SizeClass();
    const std::string media = world_->MediaFolder();
    const int w = kFreeBoardSize[k][0], h = kFreeBoardSize[k][1];
    boardImages_[0] = Picture(world_->MainLayer(), media + "ch_berserk.bmp", w, h, kFreeBoardAt[k][0],
                              kFreeBoardAt[k][1], 0);
    boardImages_[1] = Picture(world_->MainLayer(), "", w, h, 0, 0, boardImages_[0]);
    // Black at half opacity darkens the board picture; the text goes on the parent, image 0.
    Img(boardImages_[1]).FillFrame(0, 0, 0, 0);
    Img(boardImages_[1]).SetOpacity(0.5f);
    boardBuilt_ = 1;
    const int lh = kLineHeight[k];
    int y = lh;
    for (const std::string& line : FreeForAllBoardLines()) {
        world_->DrawShadowedText(boardImages_[0], line.c_str(), 2 * lh, y, 255, 255, 255, 8, 8, 8, lh);
        // At 1024 pixels the rows start at 22, 48, 74 and so on; the seven lines of a full match
        // put the last at 178 of the board's 356 pixels.
        y += lh + 4;
    }
}

void GameMode::DestroyBoard() {
    if (world_ == nullptr) return;
    // The child goes before the parent it was created on.
    Destroy(world_->MainLayer(), boardImages_[1]);
    Destroy(world_->MainLayer(), boardImages_[0]);
    if (boardBuilt_ == 1) boardBuilt_ = 0;
}

void GameMode::BuildTeamBoard() {
    DestroyResultBoard();
    if (world_ == nullptr || world_->MainLayer() == 0) return;
    const int k = SizeClass();
    const std::string media = world_->MediaFolder();
    const uint32_t layer = world_->MainLayer();
    // The images come in pairs of a parent and its half of the background: 0 and 1 the board, 2
    // and 3 the red panel, 4 and 5 the blue one. The text below and DestroyTeamBoard depend on
    // this order.
    boardImages_[0] = Picture(layer, media + "ch_mode.bmp", 0, 0, kTeamBoardAt[k][0], kTeamBoardAt[k][1], 0);
    boardImages_[1] = Picture(layer, media + "ch_modebg.bmp", 0, 0, 0, 0, boardImages_[0]);
    Img(boardImages_[1]).SetOpacity(0.5f);
    // On a 1024 pixel screen red starts at 1382 and blue at -814.
    redPanelX_ = kRedTarget[k][0] + kPanelStart;
    bluePanelX_ = kBlueTarget[k][0] - kPanelStart;
    boardImages_[2] = Picture(layer, media + "ch_mode_red.bmp", 0, 0, redPanelX_, kRedTarget[k][1], 0);
    boardImages_[3] = Picture(layer, media + "ch_mode_redbg.bmp", 0, 0, 0, 0, boardImages_[2]);
    boardImages_[4] = Picture(layer, media + "ch_mode_blue.bmp", 0, 0, bluePanelX_, kBlueTarget[k][1], 0);
    boardImages_[5] = Picture(layer, media + "ch_mode_bluebg.bmp", 0, 0, 0, 0, boardImages_[4]);
    boardBuilt_ = 2;
    const int lh = kLineHeight[k];
    // The mode's title is drawn on the board itself, since TeamBoardLines holds only one panel's
    // text.
    world_->DrawShadowedText(boardImages_[0], Text(27 + rules_.number), 2 * lh, lh, 255, 255, 255, 8, 8, 8,
                             lh);
    for (int team = 0; team < 2; ++team) {
        int y = lh;
        for (const std::string& line : TeamBoardLines(team)) {
            world_->DrawShadowedText(boardImages_[2 + 2 * team], line.c_str(), lh, y, 255, 255, 255, 8, 8, 8,
                                     lh);
            y += lh + 2;
        }
    }
}

void GameMode::SlideTeamPanels() {
    if (boardBuilt_ != 2) return;
    const int k = SizeClass();
    // One step per call, and blue waits until red has arrived. Each panel has 1000 pixels to cover
    // at 100 a step, so red takes ten calls and blue the next ten. The last step is clamped to the
    // target, and further calls do nothing.
    if (redPanelX_ > kRedTarget[k][0]) {
        redPanelX_ = redPanelX_ - kPanelStep > kRedTarget[k][0] ? redPanelX_ - kPanelStep : kRedTarget[k][0];
        Img(boardImages_[2]).SetPosition(redPanelX_, kRedTarget[k][1]);
    } else if (bluePanelX_ < kBlueTarget[k][0]) {
        bluePanelX_ =
            bluePanelX_ + kPanelStep < kBlueTarget[k][0] ? bluePanelX_ + kPanelStep : kBlueTarget[k][0];
        Img(boardImages_[4]).SetPosition(bluePanelX_, kBlueTarget[k][1]);
    }
}

void GameMode::DestroyTeamBoard() {
    if (world_ == nullptr) return;
    // Counting down destroys each background before its parent.
    for (int i = 5; i >= 0; --i) Destroy(world_->MainLayer(), boardImages_[i]);
    if (boardBuilt_ == 2) boardBuilt_ = 0;
}

void GameMode::DestroyResultBoard() {
    // With no board up this takes the DestroyBoard path, where the zero handles are skipped.
    if (boardBuilt_ == 2)
        DestroyTeamBoard();
    else
        DestroyBoard();
    // Cleared here as well because both methods return early without a world.
    boardBuilt_ = 0;
}

// ---------------------------------------------------------------- team window

void GameMode::ShowTeamChoice(int show) {
    InGameScreenContext* const screens = world_ != nullptr ? world_->InGameScreens() : nullptr;
    if (!show) {
        // Hiding does not undo ShowPointer; giving the mouse back is left to others.
        if (screens != nullptr) TeamScreen::Hide(*screens);
        choiceWindowOpen_ = 0;
        return;
    }
    if (screens != nullptr) {
        TeamScreen::Show(*screens);
        TeamScreen::EnableButton(*screens, TeamScreen::kFirstOption, 1);
        TeamScreen::EnableButton(*screens, TeamScreen::kSecondOption, 1);
        // Nothing to repeat before a round has been played.
        TeamScreen::EnableButton(*screens, TeamScreen::kRepeatOption, roundsPlayed_ >= 1 ? 1 : 0);
        // The window opens empty; UpdateTeamChoice fills it on its next due frame, which can be up
        // to 31 calls away because opening does not restart the counter.
        TeamScreen::ClearLines(*screens);
    }
    if (world_ != nullptr) world_->ShowPointer();
    // Set even when there are no in-game screens, so the mode's state does not depend on a window
    // being drawn.
    choiceWindowOpen_ = 1;
}

void GameMode::UpdateTeamChoice() {
    // The test itself advances the counter, being true on calls 1, 32, 63 and so on. It should be
    // asked once per frame: a second caller would use up the due frames.
    if (world_ == nullptr || !world_->Memory().TeamWindowRefreshDue()) return;
    world_->ShowPointer();
    InGameScreenContext* const screens = world_->InGameScreens();
    if (screens == nullptr) return;
    TeamScreen::ClearLines(*screens);
    for (const WindowLine& line : TeamWindowLines())
        TeamScreen::AddLine(*screens, line.colour, line.text.c_str());
}
