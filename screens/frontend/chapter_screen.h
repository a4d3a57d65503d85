// The chapter screen: a single-player save chooses the story chapter to play
// from a list of the first four levels, or goes back to the load screen.
#pragma once

#include <cstdint>

#include "ui/ui_types.h"

class FrontEndScreenContext;

// A row of the level lists: the chapter list here and the game options' list.
struct LevelRowRecord {
    char text[32] = {};
    int32_t key = 0;
    int32_t flag = 0;  // 1 when the level offers game options
};
constexpr int kLevelRowCount = 20;
// The table of these rows (FrontEndScreenContext::LevelRows) is indexed by
// key; keys outside 0..19 are not recorded.

class ChapterScreen {
  public:
    enum Control : int {
        kPanel = 12000,
        kList = 12001,
        kImage = 12002,
        kLine = 12003,
        kBack = 12004,
        kBackHighlight = 12005,
        kBackPlate = 12006,
    };
    static constexpr int kChapterRows = 4;

    // The whole screen, hidden.
    static void Create(FrontEndScreenContext* fe, int displayMode);
    // Only the screen's root, hidden, in its place among the menu's screens:
    // the menu's first frame shows none of its controls, which Show builds
    // when the screen is first opened (BuildControls), as Create would have.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(FrontEndScreenContext* fe);
    static void Hide(FrontEndScreenContext* fe);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
    static void AddChapterRow(FrontEndScreenContext* fe, const char* text, int key, int flag);
};
