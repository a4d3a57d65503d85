// What the game needs to draw its own input-method panel: the input method's
// name, its conversion flags, the composition, reading and result strings,
// the cursor and the current candidate list as one formatted text. The
// window's composition and notify messages are forwarded here; the texts are
// Big5 and read back every frame. Main thread only.
#pragma once

#include <platform/ime.h>
#include <platform/input.h>
#include <platform/window.h>

#include <cstdint>
#include <optional>

// Composition-message flags (lParam of the composition message).
enum : uint32_t {
    kImeReadingString = 0x1,
    kImeCompositionString = 0x8,
    kImeCursorPos = 0x80,
    kImeResultString = 0x800,
};

// Notify-message commands.
enum : uint32_t {
    kImeChangeCandidate = 3,
    kImeCloseCandidate = 4,
    kImeOpenCandidate = 5,
    kImeSetConversionMode = 6,
};

class ImeState {
  public:
    static constexpr int kTextSize = 256;
    static constexpr int kReadingTail = 8;

    explicit ImeState(plat::WindowHandle window);
    ~ImeState();
    ImeState(const ImeState&) = delete;
    ImeState& operator=(const ImeState&) = delete;

    void SetEnabled(int flag);
    int IsEnabled() const { return enabled_; }
    // The input method's name, or null when there is none.
    const char* GetName() const { return name_[0] ? name_ : nullptr; }
    void GetTexts(const char** candidates, const char** composition, const char** reading,
                  const char** result, int* cursor) const;
    void RefreshStatus();
    int OnComposition(uintptr_t wParam, intptr_t lParam);
    int OnNotify(uint32_t command, intptr_t lParam);

    int FullShape() const { return fullShape_; }
    int Sentence() const { return sentence_; }
    int NumberingFromOne() const { return numberingFromOne_; }

    // Formats a candidate page the way the panel shows it: "1.A\t2.B\t3.C".
    static void FormatCandidates(const plat::ImeCandidates& list, int numberingFromOne, char out[kTextSize]);

  private:
    void ReadConversion();
    void ClearTexts();

    plat::WindowHandle window_;
    char name_[64] = {};
    int fullShape_ = 0;
    int sentence_ = 0;
    int enabled_ = 0;
    int numberingFromOne_ = 1;
    std::optional<plat::ImeCandidates> candidateList_;
    char candidateText_[kTextSize] = {};
    char composition_[kTextSize] = {};
    char reading_[kTextSize] = {};
    char result_[kTextSize] = {};
    int cursor_ = 0;
};
