// The lobby: the games found on the local network or listed by the lobby
// server, an information area with the chosen game's players or the news,
// refresh, join, players, host, news and back, a password prompt for
// protected games and a short-lived message popup. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/ui_types.h"

class FrontEndScreenContext;

class LobbyScreen {
  public:
    enum Control : int {
        kList = 40001,
        kInfoFrame = 40002,
        kInfoText = 40003,  // text item of kInfo
        kPrompt = 40004,
        kPromptPicture = 40005,
        kPassword = 40006,
        kPopup = 40007,
        kPopupPicture = 40008,
        kPopupText = 40009,  // text item of kPopupPicture
        kPromptCancel = 40010,
        kPromptOk = 40011,
        kPromptCancelHighlight = 40012,
        kPromptOkHighlight = 40013,
        kListBackdrop = 40014,
        kInfo = 40015,
        kInfoBar = 40016,
        kRefresh = 40017,
        kJoin = 40018,
        kPlayers = 40019,
        kHost = 40020,
        kNews = 40021,
        kBack = 40022,
        kBackdrop = 40023,   // + k, behind button kRefresh + k
        kHighlight = 40029,  // + k, over button kRefresh + k
    };
    // The longest password the prompt takes and sends.
    static constexpr int kPasswordLength = 16;
    // Names from a host are cut to this many bytes before they are shown.
    static constexpr size_t kHostNameBytes = 31;

    // The root and its controls at once.
    static void Create(FrontEndScreenContext* fe, int displayMode);
    // The hidden root alone, in its place among the menu's screens; its
    // controls wait for BuildControls, which the first Show (or the first
    // row, line or message put in them) calls. Once per menu.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(FrontEndScreenContext* fe);
    static void Hide(FrontEndScreenContext* fe);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
    // The parent in which control `id` lies, for pointing at it.
    static UiHandle FocusParent(FrontEndScreenContext* fe, int controlId);

    // The game list: a row per found game, keyed by the found game's key
    // (which names it while it stays found, wherever it moves in the list).
    static void SetGameRow(FrontEndScreenContext* fe, int key, const char* t0, const char* t1, int players,
                           int maximum, const char* t3, const char* t4, int number, const char* t6);
    // Removes the rows whose keys are not in `keys`; when the chosen game's
    // row goes, join is disabled until another row is chosen.
    static void KeepGameRows(FrontEndScreenContext* fe, const std::vector<int>& keys);
    // Empties the list; the chosen game goes with it and join is disabled
    // until a row of the new list is chosen.
    static void ClearGameList(FrontEndScreenContext* fe);
    static void RefreshGameList(FrontEndScreenContext* fe);
    static void ShowGamePlayers(FrontEndScreenContext* fe);
    static void ShowNews(FrontEndScreenContext* fe);
    static void SetInfoLine(FrontEndScreenContext* fe, int line, const char* text);
    static void ClearInfo(FrontEndScreenContext* fe);
    static void OpenPasswordPrompt(FrontEndScreenContext* fe);
    static void ShowMessage(FrontEndScreenContext* fe, const char* text);
    // Joins the chosen game: the world's network mode for LAN or online, the
    // host's rules into the race variables, then the game link's join.
    static bool JoinSelectedGame(FrontEndScreenContext* fe, const char* password);
    // The root's timer while the screen shows: moves the scrolling status
    // text on by five pixels a UI tick (the panel caps each step).
    static int NewsTickerTimer(UiManager& ui, UiHandle widget, int tick);
};

// A text from a host for showing: at most `maxBytes` bytes, Big5 pairs kept
// whole, control bytes and broken pairs replaced by '?'.
std::string CleanHostText(const std::string& text, size_t maxBytes);
// Race variable values of the eight choice codes of a game-creation record
// (0 where a code is not one of its group's); the host's record gives the
// joiner the same game-mode rules.
void RaceVarsFromChoices(const int32_t choices[8], int32_t out[8]);
