// Text balloons: the speech boxes of the 3-D world. A balloon is a name bar
// (the speaker) over a body panel of up to three lines of Big5 text, with a
// triangular tail pointing at the speaker. It opens by growing from nothing
// over 5 frames, stays for its display time (forever when held) and closes by
// shrinking. Characters' chat lines and the dialogue host of the talk
// scripts use them; callers name a balloon by its index in the one manager.
// Balloons draw straight through clones of the level's two balloon images.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum BalloonState : int32_t {
    kBalloonHidden = 0,
    kBalloonOpening = 1,
    kBalloonClosing = 3,
    kBalloonShown = 4,
};

enum BalloonPart : int {
    kBalloonTitleBar = 1,
    kBalloonBodyPanel = 2,
    kBalloonTail = 4,
    kBalloonTitleSurface = 8,
    kBalloonBodySurface = 16,
    kBalloonAllParts = 31,
};

// The level's two balloon images, the same at every display size (the
// balloon scales its body to the text), keyed out on white; and the tail's
// texture.
struct BalloonImageRow {
    const char* title;
    int titleWidth, titleHeight;
    const char* body;
    int bodyWidth, bodyHeight;
};
constexpr BalloonImageRow kBalloonImages = {"dialog02", 88, 34, "dialog01", 220, 90};
constexpr uint8_t kBalloonKey[3] = {255, 255, 255};
constexpr char kBalloonTailTexture[] = "Dialog03";

class TextBalloon {
  public:
    static constexpr int kTextCapacity = 512;
    static constexpr int kTitleCapacity = 32;
    static constexpr int kLineBytes = 20;
    static constexpr int kLastLine = 2;
    static constexpr float kGrowPerFrame = 0.2f;
    static constexpr int kFramesPerSecond = 30;

    struct SetupArgs {
        uint32_t titleImage = 0, titleBlank = 0, bodyImage = 0, bodyBlank = 0;
        // The manager's shared tail node; 0 draws no tail.
        uint32_t tailNode = 0;
        const char* face = nullptr;
        int glyphWidth = 16, glyphHeight = 16;
        float seconds = 60.0f;
    };

    TextBalloon() = default;
    ~TextBalloon();
    TextBalloon(const TextBalloon&) = delete;
    TextBalloon& operator=(const TextBalloon&) = delete;

    int Setup(const SetupArgs& args);
    int SetTitle(const char* title);
    int AppendText(const char* text);
    void Clear();
    int NewLine();
    int NewPage();
    void Close() { SetState(kBalloonClosing); }
    void SetState(int32_t requested);
    void Update(int frames);
    void Relayout();
    void UpdateTail();
    // Places the balloon for an anchor already on screen; `tailWanted` when
    // the anchor came from a successful projection of an anchored balloon.
    void Place(int anchorX, int anchorY, bool tailWanted, int areaLeft, int areaTop, int areaRight,
               int areaBottom);
    // -1 outside or on the edge of the body panel, 0 in its middle third,
    // 1 in its lower third.
    int HitTestChoice(int x, int y) const;
    void SetParts(int mask, int on);
    // The body panel's screen rectangle at its current scale.
    void BodyRect(float* left, float* top, float* width, float* height) const;

    int32_t state = kBalloonHidden;
    float scaleX = 1.0f, scaleY = 1.0f;
    int32_t displayFrames = 600, shownFrames = 0;
    float penX = 0, penY = 0;
    int32_t lineBytes = 0, lineWidth = 0, mostBytes = 0, widestLine = 0;
    int32_t lineIndex = 0;
    int32_t spacing = 1, leftMargin = 6, topMargin = 8;
    int32_t hasTitle = 0, titleDrawn = 0, titleLength = 0;
    int32_t textLength = 0, readPos = 0;
    char text[kTextCapacity + 1] = {};
    char title[kTitleCapacity + 1] = {};
    char face[24] = {};
    int32_t lineBreaks = 0, pages = 0;
    int32_t glyphWidth = 16, glyphHeight = 16;
    int32_t titleImageWidth = 0, titleImageHeight = 0, bodyImageWidth = 0, bodyImageHeight = 0;
    uint8_t red = 8, green = 8, blue = 8;
    float titleScaleX = 1.0f, titleScaleY = 1.0f, bodyScaleX = 0.4f, bodyScaleY = 1.0f;
    int32_t isSetUp = 0, laidOut = 0, tailShown = 0, tailEnabled = 0, active = 0;
    int32_t partVisible[5] = {};
    int32_t typing = 0, hold = 0;
    float progress = 0.0f;
    uint32_t layer = 0, titleSurface = 0, bodySurface = 0, titleBar = 0, bodyPanel = 0;
    uint32_t tailNode = 0;
    int32_t row = 0;
    // The tail triangle on screen: two base points and the tip.
    float tail[3][2] = {};
    int32_t tailVisible = 0;

  private:
    // Puts the triangle's three screen points into the tail node.
    void WriteTailVertices() const;
    int TypeStep();
    void DrawNextChar();
    void AdvancePen(int bytes);
    void DrawTitle(int x, int y);
    void ClearSurface(uint32_t surface);
};

class TextBalloonManager {
  public:
    static constexpr int kLeftMargin = 30;
    static constexpr int kTopMargin = 20;

    // One set a world: the world that makes it hands it to its talks, its
    // stage and its chat.
    TextBalloonManager() = default;
    TextBalloonManager(const TextBalloonManager&) = delete;
    TextBalloonManager& operator=(const TextBalloonManager&) = delete;

    // Sets the level's balloons up from its two images; the tail material
    // is kept for the tail node. Shuts an earlier set-up down first.
    int Init(uint32_t sceneGraph, uint32_t renderView, uint32_t camera, uint32_t titleImage,
             uint32_t bodyImage, int tailMaterial);
    // Deletes every balloon and the blank images.
    int Shutdown();
    // The face (string table entry 8) and the talk font size new balloons get.
    void SetDefaults(const char* faceName, int fontSize);

    // Characters' chat balloons keep fixed slots below this (the remote
    // players their party index, the local player 5); other balloons, such
    // as the dialogue host's, take the first free slot from here on.
    static constexpr int kCharacterSlots = 8;

    int CreateBalloon();
    // A new balloon in slot `slot` (below kCharacterSlots), replacing the one
    // there; the slot, or -1 when the balloons are not set up.
    int CreateBalloonAt(int slot);
    int DestroyBalloon(int index);
    int SetText(int index, const char* title);
    int SetLayout(int index, const char* faceName, int glyphWidth, int glyphHeight, int r, int g, int b);
    int SetTag(int index, int flag);
    int AppendText(int index, const char* text);
    int ClearText(int index);
    int HideMarker(int index, int which);
    int NextLine(int index);
    int AdvancePage(int index);
    int Show(int index, const float* point, int anchored);
    // The placement once the point is on screen (Show projects it first).
    int PlaceAtScreen(int index, int x, int y, bool projected, int anchored);
    int SetMode(int index, int frames);
    int SetDuration(int index, float seconds);
    int SetRow(int index, int row);
    int SetHold(int index, int flag);
    int SetPersistent(int index, int flag) { return SetHold(index, flag); }
    int Close(int index);
    int SetVisible(int index, int on);
    int SetPartsVisible(int index, int on);
    int IsReady(int index) const { return Get(index) != nullptr ? 1 : 0; }
    int HitTestChoice(int index, int x, int y) const;
    int HitTestLine(int index, int x, int y) const { return HitTestChoice(index, x, y); }
    int BeginChoices(int /*index*/) { return 0; }
    int MarkChoice(int /*index*/, int /*choice*/) { return 0; }

    TextBalloon* Get(int index) const;
    int Capacity() const { return static_cast<int>(balloons_.size()); }
    // The shared tail: one screen-space triangle in the tail material.
    uint32_t TailNode() const { return tailNode_; }
    int Count() const { return count_; }
    bool Initialised() const { return initialised_ != 0; }

  private:
    void DestroyAll();
    // A set-up balloon, or null (logged) when it cannot be set up.
    std::unique_ptr<TextBalloon> MakeBalloon() const;
    void CreateTailNode();

    std::vector<std::unique_ptr<TextBalloon>> balloons_;
    int count_ = 0;
    int32_t initialised_ = 0;
    uint32_t sceneGraph_ = 0, renderView_ = 0, camera_ = 0;
    int tailMaterial_ = -1;
    uint32_t tailNode_ = 0;
    uint32_t titleImage_ = 0, bodyImage_ = 0, titleBlank_ = 0, bodyBlank_ = 0;
    char face_[64] = {};
    int fontSize_ = 16;
};
