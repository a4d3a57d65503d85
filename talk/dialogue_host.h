// The dialogue host: a talk document that shows its talk in one text balloon
// above the local player. It reveals a sentence's text character by
// character (two per update when the sentence has a speed, all at once when
// not), obeys the escapes inside the text (a backslash, then "r,g,bC" for a
// colour, "rC" for the node's colour again, "N" for a new line, "P" to wait
// for the confirm input), turns full pages and shows the options of a choice
// with the highlighted one in its own colour. The confirm input, the arrow
// keys and the mouse drive Continue and Choose. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "talk/talk_document.h"

class TalkWorld;

enum DialogueKey : int {
    kDialogueKeyEnter = 13,
    kDialogueKeyUp = 38,
    kDialogueKeyDown = 40,
};

// Update's result while the host is paused.
constexpr int kTalkHostPaused = 10;

class DialogueHost : public TalkDocument {
  public:
    // `world` outlives the host; the host's system calls go to its ScriptSys.
    DialogueHost(uint32_t engineRoot, TalkWorld& world);
    ~DialogueHost() override;

    void ShowChoices(int highlighted) override;
    void ShowSentence() override;
    void SentenceFinished() override;
    void End() override;
    int Update() override;
    void Advance(int x, int y) override;
    void SetScreenSize(int width, int height) override;
    // Highlights the option under the mouse.
    virtual void HoverChoice(int x, int y);
    virtual void OnKey(int key);

    void CreateBalloon();
    void DestroyBalloon();
    void ClearText();
    // True while a talk runs and shows its text (revealing, choosing,
    // waiting for the confirm input).
    bool ShowsText() const;

    // The character size in pixels for the current screen width.
    int FontSize() const { return fontSize_; }

    int32_t displayEnabled = 0;
    uint32_t engineRoot = 0;
    uint32_t mainLayer = 0;
    int32_t balloon = -1;
    uint8_t inputTaken = 0;
    int32_t textLength = 0;
    int32_t revealPos = 0;
    float penX = 0, penY = 0;
    float revealInterval = -1.0f;
    int32_t colourR = 0, colourG = 0, colourB = 0;
    std::string text;

  private:
    TalkWorld& world_;
    int fontSize_ = 16;

    void RevealNextChar(TalkNode* node);
    void ReadEscape(TalkNode* node);
    void NewLine(TalkNode* node);
    void NextPage();
    void AddChoiceLine(TalkNode* option, bool highlighted);
    // Reveals the text from revealPos up to `end`; a pause escape met on the
    // way is undone at once (choices are shown whole).
    void RevealWhole(TalkNode* node, int32_t end);
    void Confirm();
    void SetColour(const TalkColor& c);
};
