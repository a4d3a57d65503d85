/*
 * Keeps one fixed table of picture names, sizes and cell counts and answers lookups by picture
 * number and display mode. NetworkPick goes through NetworkPictureEntry, and each replaces an
 * argument out of range by a default, so a caller gets an existing entry instead of a failure.
 */
#include "screens/frontend/network_pictures.h"

namespace {

// Takes a width and height pair for each of the three display modes. Cells and shared default to a
// single, unshared picture.
NetworkPictureRow Row(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1,
                      bool shared = false) {
    return NetworkPictureRow{MakeNameRow(name, w1, h1, w2, h2, w3, h3), cells, shared};
}

const NetworkPictureRow* Table() {
    // The NetworkPicture value is the index, so rows and enum must change together:
    // kPicOpenRefresh is 9 and finds "open0500" with 4 cells. The table is static, so references
    // into it stay valid after the call.
    static const NetworkPictureRow rows[kPicNetworkCount] = {
        Row("checkuser01bg", 430, 250, 336, 195, 268, 156),
        Row("checkuser01", 430, 250, 336, 195, 268, 156),
        Row("checkuser02", 255, 143, 227, 117, 139, 75),
        Row("openbg01", 650, 428, 508, 334, 406, 268),
        Row("open0100", 652, 428, 510, 334, 408, 268),
        Row("openbg02", 650, 284, 508, 222, 406, 178),
        Row("open0104", 652, 284, 510, 222, 408, 178),
        Row("openbg03", 148, 50, 116, 40, 92, 32),
        Row("openy01", 150, 50, 118, 40, 94, 32),
        Row("open0500", 152, 50, 120, 40, 96, 32, 4),
        Row("open0700", 152, 50, 120, 40, 96, 32, 4),
        Row("open0600", 152, 50, 120, 40, 96, 32, 4),
        Row("open0800", 152, 50, 120, 40, 96, 32, 4),
        Row("open0900", 152, 50, 120, 40, 96, 32, 4),
        Row("open1200", 152, 50, 120, 40, 96, 32, 4),
        Row("open0105", 106, 46, 82, 35, 68, 29, 4),
        Row("open0106", 70, 46, 54, 35, 44, 29, 4),
        Row("open0107", 116, 46, 88, 35, 74, 29, 4),
        Row("open0108", 70, 46, 54, 35, 44, 29, 4),
        Row("open0109", 68, 46, 52, 35, 44, 29, 4),
        Row("open0110", 114, 46, 88, 35, 72, 29, 4),
        Row("open0111", 70, 46, 54, 35, 44, 29, 4),
        Row("open0101", 20, 20, 16, 16, 14, 14, 4),
        Row("open0103", 20, 20, 16, 16, 14, 14, 4),
        Row("lobbyaskbg", 430, 180, 336, 142, 270, 114),
        Row("lobbyask", 430, 180, 336, 142, 270, 114),
        Row("gsety11", 62, 32, 48, 24, 40, 20, 1, true),
        Row("chos0600", 62, 32, 48, 25, 38, 20, 4, true),
        Row("chos0700", 62, 32, 48, 25, 38, 20, 4),
        Row("quizy02", 98, 48, 78, 38, 62, 30, 1, true),
        Row("quiz0200", 98, 48, 78, 38, 62, 30, 4, true),
        Row("quiz0300", 98, 48, 78, 38, 62, 30, 4, true),
        Row("open0102", 20, 20, 16, 16, 14, 14, 4, true),
        Row("load0300", 26, 310, 20, 238, 16, 192, 1, true),
    };
    return rows;
}

}  // namespace

const NetworkPictureRow& NetworkPictureEntry(int picture) {
    // A negative number, or kPicNetworkCount itself, falls back to the first row.
    if (picture < 0 || picture >= kPicNetworkCount) picture = 0;
    return Table()[picture];
}

const NameRowEntry& NetworkPick(int picture, int mode) {
    // Modes count from 1, so 0 and 4 both become 1 and entry[0] is not read here.
    if (mode < 1 || mode > 3) mode = 1;
    return NetworkPictureEntry(picture).row.entry[mode];
}
