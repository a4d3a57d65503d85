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
    kArrow,   // a small arrow button: a triangle pointing as the text says ("UP" or "DOWN")
};

// The framed field of a kField picture at 1024 wide: where the character
// creation's name box lies on its plate.
inline constexpr int kNameField[4] = {12, 40, 230, 44};  // x, y, width, height

struct Caption {
    const char* picture;  // the 1024-wide name
    CaptionPlace place;
    const char* text;
};

// A label at (x, y) of the 1024-wide picture, scaled with the picture;
// `small` keeps it to the font's own size where figures stand close by.
struct CaptionLabel {
    const char* text;
    int x, y;
    bool small = false;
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
        {"open0101", P::kArrow, "UP"},
        {"open0103", P::kArrow, "DOWN"},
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
        // Character state: the frames carry the labels of the figures written
        // over them; the pages' backdrops nothing.
        {"basebg", P::kPlain, ""},
        {"weapbg", P::kPlain, ""},
        {"base0102", P::kLabels, ""},
        {"weap0102", P::kLabels, ""},
        // Character state tabs, notes.
        {"base0100", P::kCentre, "BASICS"},
        {"base0101", P::kCentre, "BASICS"},
        {"weap0100", P::kCentre, "WEAPONS"},
        {"weap0101", P::kCentre, "WEAPONS"},
        {"notebg0100", P::kPlain, ""},
        {"note0100", P::kPlain, ""},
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
        {"packbg01", P::kPlain, ""},
        {"packbg02", P::kPlain, ""},
        // The status icons beside a portrait: what holds the character.
        {"slo01", P::kCentre, "SLOW"},
        {"berserk01", P::kCentre, "RAGE"},
        {"mabi", P::kCentre, "NUMB"},
        {"blind01", P::kCentre, "BLIND"},
        {"posi01", P::kCentre, "VENOM"},
        // Game options (hosting a game): the panel's labels name its boxes; each
        // option row's caption says what it sets, its buttons the choices.
        {"chosbg", P::kPlain, ""},
        {"chos0100", P::kLabels, ""},
        {"chos0104", P::kCentre, "PASSWORD"},
        {"chos0200", P::kArrow, "DOWN"},
        {"chos0400bg", P::kPlain, ""},
        {"chos0400", P::kPlain, ""},
        {"chos0101", P::kCentre, "PASSWORD"},
        {"chos0102", P::kCentre, "ON"},
        {"chos0103", P::kCentre, "OFF"},
        {"chos0105", P::kCentre, "MODE"},
        {"chos0106", P::kCentre, "PLAYERS"},
        {"chos0107", P::kCentre, "2"},
        {"chos0108", P::kCentre, "3"},
        {"chos0109", P::kCentre, "4"},
        {"chos0110", P::kCentre, "TIME"},
        {"chos0111", P::kCentre, "3 MIN"},
        {"chos0112", P::kCentre, "5 MIN"},
        {"chos0113", P::kCentre, "10 MIN"},
        {"chos0114", P::kCentre, "20 MIN"},
        {"chos0115", P::kCentre, "NONE"},
        {"chos0116", P::kCentre, "SCORE"},
        {"chos0117", P::kCentre, "5"},
        {"chos0118", P::kCentre, "9"},
        {"chos0119", P::kCentre, "13"},
        {"chos0120", P::kCentre, "21"},
        {"chos0122", P::kCentre, "SIDES"},
        {"chos0123", P::kCentre, "TEAMS"},
        {"chos0124", P::kCentre, "SOLO"},
        {"chos0125", P::kCentre, "ROUNDS"},
        {"chos0126", P::kCentre, "3"},
        {"chos0127", P::kCentre, "5"},
        {"chos0128", P::kCentre, "7"},
        {"chos0129", P::kCentre, "NONE"},
        {"chos0133", P::kCentre, "1"},
        {"chos0130", P::kCentre, "RECORD"},
        {"chos0131", P::kCentre, "KEEP"},
        {"chos0132", P::kCentre, "RESET"},
        // Shop and trade.
        {"sellbg0100", P::kPlain, ""},
        {"sell0100", P::kPlain, ""},
        {"selly01", P::kPlain, ""},
        {"sell0201", P::kCentre, "OK"},
        {"sell0202", P::kCentre, "CANCEL"},
        {"sell0200", P::kPlain, ""},
        {"tra0101bg", P::kPlain, ""},
        {"tra0101", P::kTop, "TRADE?"},
        {"agrey01", P::kPlain, ""},
        {"agre01", P::kCentre, "ACCEPT"},
        {"disag01", P::kCentre, "DECLINE"},
        {"fnamebg", P::kPlain, ""},
        {"tra0102bg", P::kPlain, ""},
        {"tra0102", P::kPlain, ""},
        {"tra0103", P::kPlain, ""},
        {"tra0104", P::kPlain, ""},
        {"tra0200bg", P::kPlain, ""},
        {"tra0200", P::kLabels, ""},
        // The result board of a versus game.
        {"ch_team0100bg", P::kPlain, ""},
        {"ch_team0100", P::kPlain, ""},
        {"ch_team0101", P::kCentre, "TEAM A"},
        {"ch_team0102", P::kCentre, "TEAM B"},
        {"ch_teamy0101", P::kPlain, ""},
        {"ch_team0103", P::kCentre, "SAME AS LAST"},
        {"ch_teamy0103", P::kPlain, ""},
        {"ch_team0104", P::kCentre, "LEAVE"},
        {"ch_teamy0104", P::kPlain, ""},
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
    // The character state's figures lie at frame y 12, 30, 58, 76, 108, 126,
    // 144, 170, 188 and 216, from x 64 to 103 (the money from 184); each label
    // ends before its figure.
    static const CaptionLabel kBasics[] = {
        {"NAME", 6, 16, true},    {"LEVEL", 6, 34, true},    {"EXP", 6, 62, true},
        {"NEXT", 6, 80, true},    {"HEALTH", 6, 112, true},  {"MANA", 6, 130, true},
        {"ENERGY", 6, 148, true}, {"ATTACK", 6, 174, true},  {"DEFENCE", 6, 192, true},
        {"HIT", 160, 192, true},  {"MONEY", 140, 220, true}, {"", 0, 0}};
    // The weapon page's two columns of figures start at frame y 17: skills
    // from x 82, resistances from x 227.
    static const CaptionLabel kWeapons[] = {
        {"SKILLS", 82, 5, true}, {"RESIST", 227, 5, true}, {"MONEY", 140, 220, true}, {"", 0, 0}};
    // The host's panel: the name box at (200, 72), the level's name at (530,
    // 72) with its list button at (641, 65), the password box at (530, 150).
    static const CaptionLabel kHost[] = {
        {"HOST A GAME", 260, 20}, {"NAME", 40, 78}, {"LEVEL", 420, 78}, {"", 0, 0}};
    // The amount box lies at (100, 26).
    static const CaptionLabel kAmount[] = {{"AMOUNT", 16, 34, true}, {"", 0, 0}};
    static const CaptionLabel kNone[] = {{"", 0, 0}};
    if (std::strcmp(picture, "base0102") == 0) return kBasics;
    if (std::strcmp(picture, "weap0102") == 0) return kWeapons;
    if (std::strcmp(picture, "chos0100") == 0) return kHost;
    if (std::strcmp(picture, "tra0200") == 0) return kAmount;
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
