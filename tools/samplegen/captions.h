// What the sample's screen pictures say: a newcomer reads on each button what
// it does and on each panel what it is for, never the picture's file name.
// Keyed by the 1024-wide name; the 800 and 640 pictures ("M"/"m" and "L"/"l"
// in front) say the same, fitted to their size.
#pragma once

#include <cstring>

namespace samplegen {

enum class CaptionPlace {
    kName,    // no caption yet: the picture's own name, small (a placeholder)
    kPlain,   // nothing written: backdrops, highlights, rules, frames
    kCentre,  // a button: the caption as large as the cell allows, centred
    kTop,     // a panel: a title across its top
    kLabels,  // a panel with fields: labels at given places (see CaptionLabels)
    kWindow,  // a panel the preview character shows through (see CaptionWindow)
    kField,   // a title across its top and a framed field below it (see kNameField)
};

// The framed field of a kField picture at 1024 wide: where the character
// creation's name box lies on its plate.
inline constexpr int kNameField[4] = {12, 40, 230, 44};  // x, y, width, height

struct Caption {
    const char* picture;  // the 1024-wide name
    CaptionPlace place;
    const char* text;
};

// A label at (x, y) of the 1024-wide picture, scaled with the picture.
struct CaptionLabel {
    const char* text;
    int x, y;
};

inline const Caption* CaptionTable(size_t* count) {
    using P = CaptionPlace;
    static const Caption kTable[] = {
        // Main menu.
        {"logo01", P::kCentre, "VARNHOLT"},
        {"logo02", P::kPlain, ""},
        {"logo03", P::kCentre, "MAIN MENU"},
        {"mainbg", P::kPlain, ""},
        {"mainy01", P::kPlain, ""},
        {"main0100", P::kCentre, "SINGLE PLAYER"},
        {"main0500", P::kCentre, "LAN GAME"},
        {"main0600", P::kCentre, "ONLINE"},
        {"main0300", P::kCentre, "SETTINGS"},
        {"main0400", P::kCentre, "QUIT"},
        // Chapter screen.
        {"chapter01bg", P::kPlain, ""},
        {"chapter01", P::kTop, "CHOOSE A CHAPTER"},
        {"ch3d0900", P::kPlain, ""},
        {"chapter02bg", P::kPlain, ""},
        {"ch3dy02", P::kPlain, ""},
        {"ch3d1200", P::kCentre, "BACK"},
        // Load game screen.
        {"loadbg0100", P::kTop, "CHOOSE A CHARACTER"},
        {"load0100", P::kWindow, ""},
        {"loady0200", P::kPlain, ""},
        {"load0200", P::kPlain, ""},
        {"load0500", P::kPlain, ""},
        {"load0300", P::kPlain, ""},
        {"backy01", P::kPlain, ""},
        {"back0100", P::kCentre, "MAIN MENU"},
        {"loady06", P::kPlain, ""},
        {"load0600", P::kCentre, "DELETE"},
        {"load0700", P::kCentre, "NEW CHARACTER"},
        {"load0800", P::kCentre, "START"},
        // Character creation: the rows' captions keep to the top, the choice's
        // name goes below them.
        {"ch3dbg0100", P::kPlain, ""},
        {"ch3d0100", P::kCentre, "CREATE A CHARACTER"},
        {"ch3d0200", P::kTop, "JOB"},
        {"ch3d0300", P::kTop, "BODY TYPE"},
        {"ch3d0400", P::kTop, "FACE"},
        {"ch3d0500", P::kTop, "BODY"},
        {"ch3d0800", P::kField, "NAME"},
        {"ch3d1000", P::kWindow, ""},
        {"ch3d0600", P::kCentre, "PREV"},
        {"ch3d0700", P::kCentre, "NEXT"},
        {"ch3dy01", P::kPlain, ""},
        {"ch3d1100", P::kCentre, "MAIN MENU"},
        {"ch3dy03", P::kPlain, ""},
        {"ch3d1300", P::kCentre, "CREATE"},
        // Yes/no question, account check, password prompt.
        {"quizbg0100", P::kPlain, ""},
        {"quiz0100", P::kTop, "ARE YOU SURE?"},
        {"quizy02", P::kPlain, ""},
        {"quiz0200", P::kCentre, "NO"},
        {"quiz0300", P::kCentre, "YES"},
        {"checkuser01bg", P::kPlain, ""},
        {"checkuser01", P::kLabels, ""},
        {"checkuser02", P::kPlain, ""},
        {"lobbyaskbg", P::kPlain, ""},
        {"lobbyask", P::kLabels, ""},
        {"gsety11", P::kPlain, ""},
        {"chos0600", P::kCentre, "CLOSE"},
        {"chos0700", P::kCentre, "OK"},
        // Lobby.
        {"openbg01", P::kPlain, ""},
        {"open0100", P::kPlain, ""},
        {"openbg02", P::kPlain, ""},
        {"open0104", P::kPlain, ""},
        {"openbg03", P::kPlain, ""},
        {"openy01", P::kPlain, ""},
        {"open0500", P::kCentre, "REFRESH"},
        {"open0700", P::kCentre, "JOIN"},
        {"open0600", P::kCentre, "PLAYERS"},
        {"open0800", P::kCentre, "HOST"},
        {"open0900", P::kCentre, "NEWS"},
        {"open1200", P::kCentre, "BACK"},
        // The game list's column titles, in the order of its cells.
        {"open0105", P::kCentre, "GAME"},
        {"open0106", P::kCentre, "LEVEL"},
        {"open0107", P::kCentre, "PLAYERS"},
        {"open0108", P::kCentre, "VERSION"},
        {"open0109", P::kCentre, "MODE"},
        {"open0110", P::kCentre, "PING"},
        {"open0111", P::kCentre, "LOCK"},
        {"open0101", P::kCentre, "UP"},
        {"open0103", P::kCentre, "DOWN"},
        // The lists' and sliders' thumbs are dragged, not read: a name cut to
        // a few letters on them reads as a caption that means nothing.
        {"open0102", P::kPlain, ""},
        {"gset0700", P::kPlain, ""},
        // Menu settings.
        {"gsetbg01", P::kPlain, ""},
        {"gset0100", P::kCentre, "SETTINGS"},
        {"gset0400", P::kLabels, ""},
        {"gsety09", P::kPlain, ""},
        {"gset1000", P::kCentre, "DEFAULTS"},
        {"gset1100", P::kCentre, "APPLY"},
        {"gsetbg02", P::kPlain, ""},
        {"gset0900", P::kCentre, "BACK"},
        // Head-up display: the four menu buttons, their labels, the system menu.
        {"game0700", P::kCentre, "BAG"},
        {"game0600", P::kCentre, "STATE"},
        {"game0800", P::kCentre, "NOTES"},
        {"game0900", P::kCentre, "MENU"},
        {"bg", P::kPlain, ""},
        {"pack", P::kCentre, "BAG"},
        {"state", P::kCentre, "STATE"},
        {"mission", P::kCentre, "NOTES"},
        {"system", P::kCentre, "MENU"},
        // The player's panel and its bars: the numbers and the level are
        // drawn over them, so they carry no lettering.
        {"game0100bg", P::kPlain, ""},
        {"game0100", P::kPlain, ""},
        {"game0101", P::kPlain, ""},
        {"game0102", P::kPlain, ""},
        {"game0103", P::kPlain, ""},
        {"game0200bg", P::kPlain, ""},
        {"game0201", P::kPlain, ""},
        {"game0202", P::kPlain, ""},
        {"game0203", P::kPlain, ""},
        {"game0204", P::kPlain, ""},
        // The party's portrait frames lie over the portraits: no lettering.
        {"game0200", P::kPlain, ""},
        {"gamer200", P::kPlain, ""},
        {"gameg200", P::kPlain, ""},
        {"gameb200", P::kPlain, ""},
        {"gamey200", P::kPlain, ""},
        {"sysmbg0100", P::kPlain, ""},
        {"sysm0100", P::kTop, "SYSTEM"},
        {"save01", P::kCentre, "SAVE GAME"},
        {"savey01", P::kPlain, ""},
        {"sysm0200", P::kCentre, "SETTINGS"},
        {"sysm0400", P::kCentre, "QUIT GAME"},
        {"quiz0101", P::kTop, "SAVE THE GAME?"},
        // Character state tabs, notes.
        {"base0100", P::kCentre, "BASICS"},
        {"base0101", P::kCentre, "BASICS"},
        {"weap0100", P::kCentre, "WEAPONS"},
        {"weap0101", P::kCentre, "WEAPONS"},
        {"note0200", P::kPlain, ""},
        {"note0300", P::kPlain, ""},
        // Bag and equipment window.
        {"pack0600", P::kPlain, ""},
        {"pack0701", P::kCentre, "SWAP"},
        {"pack0702", P::kCentre, "USE"},
        {"pack0400", P::kCentre, "EQUIP"},
        {"pack0100", P::kCentre, "SET 1"},
        {"pack0101", P::kCentre, "SET 1"},
        {"pack0200", P::kCentre, "SET 2"},
        {"pack0201", P::kCentre, "SET 2"},
        {"pack0300", P::kCentre, "SET 3"},
        {"pack0301", P::kCentre, "SET 3"},
        {"pack0800", P::kCentre, "X"},
        {"pack0500", P::kPlain, ""},
        {"pack0501", P::kPlain, ""},
        {"pack0502", P::kPlain, ""},
        // The purse: a click takes money out of it.
        {"ii260002", P::kCentre, "GOLD"},
    };
    *count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

// The caption of a picture by its 1024-wide name; kName for one not listed.
inline Caption CaptionOf(const char* picture) {
    size_t n = 0;
    const Caption* table = CaptionTable(&n);
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(table[i].picture, picture) == 0) return table[i];
    return Caption{picture, CaptionPlace::kName, picture};
}

// The labels of the kLabels pictures, at the places of the fields they name
// (1024-wide coordinates; an empty text ends the list).
inline const CaptionLabel* CaptionLabels(const char* picture) {
    // The account dialog's boxes lie at (190, 65) and (190, 120).
    static const CaptionLabel kAccount[] = {{"ACCOUNT", 40, 68}, {"PASSWORD", 40, 123}, {"", 0, 0}};
    // The lobby's password box lies at (186, 50).
    static const CaptionLabel kLobbyAsk[] = {{"PASSWORD", 40, 55}, {"", 0, 0}};
    // The frame sits 50 below the panel's top; the sliders at panel y 108,
    // 203 and 302 from x 275.
    static const CaptionLabel kSettings[] = {
        {"BRIGHTNESS", 40, 60}, {"MUSIC", 40, 155}, {"SOUND", 40, 254}, {"", 0, 0}};
    static const CaptionLabel kNone[] = {{"", 0, 0}};
    if (std::strcmp(picture, "checkuser01") == 0) return kAccount;
    if (std::strcmp(picture, "lobbyask") == 0) return kLobbyAsk;
    if (std::strcmp(picture, "gset0400") == 0) return kSettings;
    return kNone;
}

// The see-through part (the colour key) of a kWindow picture as x, y, width,
// height in 1024-wide coordinates of the picture: the preview character's view
// is drawn before the screens, so it shows only where the panel lets it
// through. The load view (62, 73, 435 x 555) lies over the panel at (56, 67),
// the creation view (345, 160, 363 x 469) over the info panel at (339, 154).
struct CaptionRect {
    int x, y, width, height;
};
inline CaptionRect CaptionWindow(const char* picture) {
    if (std::strcmp(picture, "load0100") == 0) return {6, 6, 435, 555};
    return {6, 6, 363, 469};
}

}  // namespace samplegen
