/*
 * Plays a talk document in a text balloon, a character at a time, and turns clicks, keys and mouse
 * movement into steps of the talk. The base document sets the current node and state; this class
 * copies the node's text into a buffer and moves revealPos through it, carrying out escapes on the
 * way. A pause or a full page changes the state, which stops the reveal until the confirm input.
 * Sentences, the question above a choice and its options share that buffer, the pen and the
 * colour, so each must finish before the next is loaded. SetScreenSize makes the balloon that
 * drawing needs.
 */
#include "talk/dialogue_host.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"
#include "talk/talk_world.h"
#include "ui/text_balloon_manager.h"

namespace {

// Longest escape after its backslash, terminating letter included.
constexpr int kMaxEscapeBytes = 20;

// Letters that end an escape. M does so too but has no branch in ReadEscape, so such an escape is
// taken out of the text without effect.
bool IsEscapeLetter(char c) {
    switch (c) {
        case 'C':
        case 'c':
        case 'M':
        case 'm':
        case 'N':
        case 'n':
        case 'P':
        case 'p':
            return true;
        default:
            return false;
    }
}

const TalkSentence* AsSentence(const TalkNode* node) {
    return node != nullptr && node->kind == kTalkSentenceKind ? static_cast<const TalkSentence*>(node)
                                                              : nullptr;
}

}  // namespace

// Makes no balloon; that waits for SetScreenSize or a direct call of CreateBalloon.
DialogueHost::DialogueHost(uint32_t root, TalkWorld& world) : engineRoot(root), world_(world) {
    UseSys(world.ScriptSys());
    if (const char* face = world.TalkFont(); face != nullptr && face[0] != '\0') {
        SetDefaultFont(face);
        ResetDefaults();
    }
    EngineRootHandle handle;
    handle.Set(root);
    mainLayer = handle.GetMainLayer();
}

DialogueHost::~DialogueHost() {
    DestroyBalloon();
}

// Overwrites the held id without releasing it, so a balloon already held must be destroyed first,
// as SetScreenSize does.
void DialogueHost::CreateBalloon() {
    TextBalloonManager& m = world_.Balloons();
    balloon = m.CreateBalloon();
    m.SetPersistent(balloon, 1);
}

void DialogueHost::DestroyBalloon() {
    if (balloon >= 0) world_.Balloons().DestroyBalloon(balloon);
    // Marks that no balloon is held, so a second call, such as the destructor's, does nothing.
    balloon = -1;
}

bool DialogueHost::ShowsText() const {
    return state == kTalkStepping || state == kTalkChoosing || state == kTalkShowing ||
           state == kTalkPageFull || state == kTalkTextPaused;
}

void DialogueHost::ClearText() {
    TextBalloonManager& m = world_.Balloons();
    m.HideMarker(balloon, 2);
    m.HideMarker(balloon, 1);
    m.ClearText(balloon);
}

void DialogueHost::SetScreenSize(int width, int height) {
    // Widths are matched exactly: 1024 gives 18, 800 gives 16, and any other width, 1280 included,
    // gives 14.
    fontSize_ = width == 1024 ? 18 : width == 800 ? 16 : 14;
    world_.SetTalkTextSize(fontSize_);
    TalkDocument::SetScreenSize(width, height);
    DestroyBalloon();
    CreateBalloon();
}

void DialogueHost::SetColour(const TalkColor& c) {
    colourR = static_cast<int32_t>(c.red);
    colourG = static_cast<int32_t>(c.green);
    colourB = static_cast<int32_t>(c.blue);
}

// ---------------------------------------------------------------- sentences

void DialogueHost::ShowSentence() {
    // The base call comes before the display test, so the document's own step happens even when
    // nothing is drawn.
    TalkDocument::ShowSentence();
    if (!displayEnabled) return;
    TalkNode* n = currentNode;
    const TalkSentence* sentence = AsSentence(n);
    if (sentence == nullptr) return;
    penX = n->position.x * scaleX;
    // The pen starts one font height below the node's top: with position.y 100, fontSize.y 16 and
    // scaleY 1 it starts at 116. NextPage returns it to the same height.
    penY = (n->position.y + n->fontSize.y) * scaleY;
    const std::string title = n->speaker + n->header;
    text = sentence->text;
    textLength = static_cast<int32_t>(text.size());
    revealPos = 0;
    TextBalloonManager& m = world_.Balloons();
    ClearText();
    m.SetPartsVisible(balloon, 1);
    if (!title.empty()) m.SetText(balloon, title.c_str());
    SetColour(n->fontColor);
    // Without a positive speed the text is revealed at once, up to a pause or a full page.
    // Otherwise the interval is positive, which tells Update to reveal in small steps.
    if (n->speed <= 0) {
        revealInterval = -1.0f;
        while (revealPos < textLength && state == kTalkShowing) RevealNextChar(n);
    } else {
        revealInterval = 1.0f / n->speed;
    }
}

void DialogueHost::SentenceFinished() {}

// Takes one step through the text: an escape, if one stands here, and then the character after it
// in the same call. Escapes therefore cost no extra step, unless they pause the text or fill the
// page.
void DialogueHost::RevealNextChar(TalkNode* n) {
    if (n == nullptr || revealPos >= textLength) return;
    if (text[static_cast<size_t>(revealPos)] == '\\') {
        ++revealPos;
        if (revealPos >= textLength) return;  // a closing backslash is dropped
        if (revealPos + 1 >= textLength || text[static_cast<size_t>(revealPos) + 1] != '\\') ReadEscape(n);
    }
    // A pause, or a line break that filled the page, holds the next
    // character for the confirm input (on a full page it would be drawn and
    // cleared with the page unseen).
    if (state == kTalkTextPaused || state == kTalkPageFull) return;
    if (revealPos >= textLength) return;
    const auto lead = static_cast<uint8_t>(text[static_cast<size_t>(revealPos)]);
    char ch[3] = {};
    // A byte from 0x80 up starts a two-byte character, which must reach the balloon whole; ch
    // keeps a zero after either length. The pen moves twice as far for it: with fontXStep 20 and
    // scaleX 1, 16 against 8.
    if (lead >= 0x80) {
        // A lead byte with no trail left is dropped, never read past.
        if (revealPos + 1 >= textLength) {
            revealPos = textLength;
            return;
        }
        ch[0] = static_cast<char>(lead);
        ch[1] = text[static_cast<size_t>(revealPos) + 1];
        revealPos += 2;
        penX += scaleX * n->fontXStep * 0.8f;
    } else {
        ch[0] = static_cast<char>(lead);
        revealPos += 1;
        penX += scaleX * n->fontXStep * 0.4f;
    }
    // A fontYStep of 0 keeps the pen level, as horizontal text needs; otherwise the text also runs
    // downwards.
    penY += scaleY * n->fontYStep * 0.8f;

    TextBalloonManager& m = world_.Balloons();
    // Set before each append, so a colour changed by an escape applies from the next character on.
    // Only the low byte of each part is passed: 300 becomes 44.
    m.SetLayout(balloon, n->font.c_str(), fontSize_, fontSize_, colourR & 0xFF, colourG & 0xFF,
                colourB & 0xFF);
    m.AppendText(balloon, ch);
    float at[3];
    // While the world holds an anchor object, or when the player's position is not available, the
    // balloon is not placed from here.
    if (!world_.HoldsAnchorObject() && world_.LocalPlayerPosition(at)) {
        at[2] += 40.0f;
        m.Show(balloon, at, 0);
        m.SetTag(balloon, 0);
    }
    m.SetMode(balloon, 1);
}

// Reads from just after the backslash through the first escape letter. If none comes within 20
// bytes, or before the text ends, the bytes read are dropped without effect.
void DialogueHost::ReadEscape(TalkNode* n) {
    std::string escape;
    while (revealPos < textLength && static_cast<int>(escape.size()) < kMaxEscapeBytes) {
        const char c = text[static_cast<size_t>(revealPos++)];
        escape.push_back(c);
        if (IsEscapeLetter(c)) break;
    }
    if (escape.empty()) return;
    const char last = escape.back();
    if (last == 'N' || last == 'n') {
        NewLine(n);
        world_.Balloons().NextLine(balloon);
    } else if (last == 'C' || last == 'c') {
        const size_t size = escape.size();
        // An r before the C goes back to the node's own colour. AddChoiceLine relies on this when
        // it swaps fontColor for a while.
        if (size >= 2 && (escape[size - 2] == 'r' || escape[size - 2] == 'R')) {
            SetColour(n->fontColor);
            return;
        }
        escape.pop_back();
        int32_t* parts[3] = {&colourR, &colourG, &colourB};
        const char* p = escape.c_str();
        // "255,128,0C" sets all three parts; "200,50C" sets red and green and leaves blue as it
        // was, because the third strtol finds no digits.
        for (int32_t* part : parts) {
            char* end = nullptr;
            const long v = std::strtol(p, &end, 10);
            if (end == p) break;  // from here on the colour keeps its values
            *part = static_cast<int32_t>(v);
            p = end;
            if (*p == ',') ++p;
        }
    } else if (last == 'P' || last == 'p') {
        // revealPos already stands behind the escape, so the text goes on from there once Confirm
        // sets the state back to showing.
        state = kTalkTextPaused;
    }
}

void DialogueHost::NewLine(TalkNode* n) {
    const float titleBytes = static_cast<float>(n->header.size() + n->speaker.size());
    // Without a sideways line step or a downward character step the text is horizontal: the pen
    // returns to the indent and moves down a line. Otherwise it runs in columns, and the pen
    // returns to the top indent and moves sideways.
    if (n->lineXStep == 0 || n->fontYStep == 0) {
        // A headerSpace of 0 or more is the indent itself. A negative one derives it from the
        // title: 8 bytes at fontXStep 20 give 8 * 20 * 0.5 = 80.
        if (n->headerSpace >= 0) {
            penX = (n->position.x + n->headerSpace) * scaleX;
        } else {
            penX = (n->position.x + titleBytes * n->fontXStep * 0.5f) * scaleX;
        }
        penY += n->lineYStep * scaleY;
        // With position.y 100, size.y 60 and scaleY 1, a pen at 160 still fits and one at 170
        // fills the page. The column branch has no such test.
        if (penY > (n->size.y + n->position.y) * scaleY) state = kTalkPageFull;
    } else {
        if (n->headerSpace >= 0) {
            penY = (n->position.y + n->headerSpace) * scaleY;
        } else {
            penY = (n->position.y + titleBytes * n->fontYStep * 0.5f) * scaleY;
        }
        penX += n->lineXStep * scaleX;
    }
}

void DialogueHost::NextPage() {
    // Only the height is reset; penX keeps the indent that the line break gave it.
    if (currentNode != nullptr) penY = (currentNode->position.y + currentNode->fontSize.y) * scaleY;
    ClearText();
    if (state == kTalkPageFull) state = kTalkShowing;
}

int DialogueHost::Update() {
    if (paused) return kTalkHostPaused;
    // Runs first, so the tests below see the state and node it leaves behind.
    TalkDocument::Update();
    // Without a current node there is nothing to take the layout from.
    if (state == kTalkShowing && currentNode != nullptr) {
        if (revealInterval > 0) {
            // Reveals up to two steps a call; the state is tested again in between because the
            // first may pause or fill the page.
            for (int i = 0; i < 2; ++i)
                if (revealPos < textLength && state == kTalkShowing) RevealNextChar(currentNode);
        } else {
            while (revealPos < textLength && state == kTalkShowing) RevealNextChar(currentNode);
        }
    }
    return state;
}

// ---------------------------------------------------------------- input

void DialogueHost::Confirm() {
    switch (state) {
        case kTalkShowing:
            // The first confirm completes the visible text and a later one moves the talk on. A
            // pause or full page met on the way still stops the loop and needs a confirm of its
            // own.
            if (revealPos < textLength) {
                while (currentNode != nullptr && revealPos < textLength && state == kTalkShowing)
                    RevealNextChar(currentNode);
            } else {
                Continue();
            }
            break;
        case kTalkPageFull:
            NextPage();
            world_.Balloons().AdvancePage(balloon);
            break;
        case kTalkTextPaused:
            state = kTalkShowing;
            break;
        default:
            break;
    }
}

void DialogueHost::Advance(int /*x*/, int /*y*/) {
    if (paused) return;
    // Assumed taken, and withdrawn below for states that do not use input. While the host is
    // paused the flag keeps its earlier value.
    inputTaken = 1;
    switch (state) {
        case kTalkStepping:
            break;
        case kTalkChoosing:
            if (highlightedChoice >= 0) Choose(highlightedChoice);
            break;
        case kTalkShowing:
        case kTalkPageFull:
        case kTalkTextPaused:
            Confirm();
            break;
        default:
            inputTaken = 0;
            break;
    }
}

void DialogueHost::OnKey(int key) {
    if (paused) return;
    inputTaken = 1;
    switch (state) {
        case kTalkStepping:
            break;
        case kTalkChoosing: {
            const int enabled = currentNode != nullptr ? currentNode->enabledCount : 0;
            if (key == kDialogueKeyEnter) {
                // One row past the drawn options may be highlighted by the
                // mouse; confirming it closes the choice with nothing taken.
                if (highlightedChoice >= 0 && highlightedChoice <= enabled) Choose(highlightedChoice);
            } else if (key == kDialogueKeyUp && enabled > 0) {
                // Wraps to the last option: with 3 enabled, up from 0 goes to 2, and so does up
                // from -1, when nothing is highlighted yet.
                highlightedChoice = highlightedChoice - 1 < 0 ? enabled - 1 : highlightedChoice - 1;
                ShowChoices(highlightedChoice);
            } else if (key == kDialogueKeyDown && enabled > 0) {
                // With 3 enabled, down from 2 wraps to 0, and from -1 it starts at 0.
                highlightedChoice = (highlightedChoice + 1) % enabled;
                ShowChoices(highlightedChoice);
            }
            break;
        }
        case kTalkShowing:
        case kTalkPageFull:
        case kTalkTextPaused:
            if (key == kDialogueKeyEnter) Confirm();
            break;
        default:
            inputTaken = 0;
            break;
    }
}

void DialogueHost::HoverChoice(int x, int y) {
    if (paused || state != kTalkChoosing || currentNode == nullptr) return;
    const int line = world_.Balloons().HitTestLine(balloon, x, y);
    // The balloon's two option rows answer even where only one option is
    // drawn.
    if (line < 0) return;
    // ShowChoices rebuilds the whole balloon text, so movement within one row is ignored.
    if (line != highlightedChoice) {
        highlightedChoice = line;
        ShowChoices(highlightedChoice);
    }
}

// ---------------------------------------------------------------- choices

void DialogueHost::RevealWhole(TalkNode* node, int32_t end) {
    const int32_t before = state;
    while (revealPos < end && revealPos < textLength) {
        const int32_t at = revealPos;
        RevealNextChar(node);
        if (state == kTalkTextPaused) state = before;
        if (revealPos == at) break;  // a full page holds the rest
    }
}

// Redraws the question and every enabled option from the start, as it must after each change of
// highlight, since the row colours are set while the text is appended.
void DialogueHost::ShowChoices(int highlighted) {
    if (!displayEnabled) return;
    TalkNode* list = currentNode;
    if (list == nullptr) return;
    world_.ShowPointerIfHidden();
    penX = list->position.x * scaleX;
    penY = (list->position.y + list->fontSize.y) * scaleY;
    TextBalloonManager& m = world_.Balloons();
    if (highlighted < 0) ClearText();
    m.ClearText(balloon);
    TalkNode* question =
        list->parent != nullptr && list->parent->kind == kTalkSentenceKind ? list->parent : nullptr;
    if (question != nullptr) text = static_cast<TalkSentence*>(question)->text;
    textLength = static_cast<int32_t>(text.size());
    revealPos = 0;
    ClearText();
    if (question != nullptr) {
        Layer2DHandle layer;
        layer.Set(mainLayer);
        layer.SetFont(question->font.c_str());
        SetColour(question->speakerColor);
        // Both calls share one revealPos: with a 4-byte speaker and a 2-byte header, the text's
        // first 6 bytes take speakerColor and the rest fontColor.
        RevealWhole(question, static_cast<int32_t>(question->header.size() + question->speaker.size()));
        SetColour(question->fontColor);
        RevealWhole(question, textLength);
    }
    // A highlight of -1, or one equal to enabledCount, matches no row, so no option is drawn as
    // highlighted.
    for (int i = 0; i < list->enabledCount; ++i) {
        TalkNode* option = list->GetChild(i);
        if (option != nullptr) AddChoiceLine(option, i == highlighted);
    }
}

void DialogueHost::AddChoiceLine(TalkNode* option, bool highlighted) {
    const TalkSentence* sentence = AsSentence(option);
    // An option that is not a sentence still takes a row, only with empty text.
    text = sentence != nullptr ? sentence->text : std::string();
    TalkColor colour = option->fontColor;
    // The highlight wins over the colour for options with a nonzero passCount, which in turn wins
    // over the plain font colour.
    if (highlighted) {
        colour = option->highlight;
    } else if (sentence != nullptr && sentence->passCount != 0) {
        colour = option->selectedColor;
    }
    NewLine(option);
    world_.Balloons().NextLine(balloon);
    SetColour(colour);
    // A colour reset escape reads the node's fontColor, so the row's colour is put there while its
    // text is revealed. It must be put back, or the next redraw would take it for the plain
    // colour.
    const TalkColor saved = option->fontColor;
    option->fontColor = colour;
    textLength = static_cast<int32_t>(text.size());
    revealPos = 0;
    RevealWhole(option, textLength);
    option->fontColor = saved;
}

void DialogueHost::End() {
    TalkDocument::End();
    // Closes the balloon but keeps its id; DestroyBalloon releases it later.
    world_.Balloons().Close(balloon);
    // Changes the game state from 2 to 1 and leaves any other value as it is.
    if (world_.GameState() == 2) world_.SetGameState(1);
}
