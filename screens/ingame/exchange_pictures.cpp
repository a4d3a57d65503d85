/*
 * Maps the picture numbers of the exchange and trade windows to names, sizes and cell counts
 * through a static table. The enum value is the row index, so the table and the enum must be
 * changed together. Bad picture numbers and modes are replaced by the first valid one, so both
 * lookups return a usable reference.
 */
#include "screens/ingame/exchange_pictures.h"

namespace {

ExchangePictureRow Row(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1,
                       bool shared = false) {
    return ExchangePictureRow{MakeNameRow(name, w1, h1, w2, h2, w3, h3), cells, shared};
}

// Rows must stand in enum order. The array has a fixed size: a surplus row fails to compile, but a
// forgotten one compiles and leaves an empty row at the end, with later pictures shifted by one.
const ExchangePictureRow* Table() {
    static const ExchangePictureRow rows[kPicExchangeCount] = {
        Row("sellbg0100", 398, 324, 312, 254, 250, 204),  Row("sell0100", 398, 324, 312, 254, 250, 204),
        Row("selly01", 118, 36, 92, 28, 74, 22),          Row("sell0201", 120, 38, 94, 30, 76, 24, 4),
        Row("sell0202", 120, 38, 94, 30, 76, 24, 4),      Row("sell0200", 130, 224, 102, 176, 82, 136),
        Row("open0102", 20, 20, 16, 16, 14, 14, 4, true), Row("tra0101bg", 260, 182, 204, 142, 164, 114),
        Row("tra0101", 260, 182, 204, 142, 164, 114),     Row("agrey01", 70, 32, 56, 26, 44, 20),
        Row("disag01", 70, 32, 56, 25, 44, 20, 4),        Row("agre01", 70, 32, 56, 25, 44, 20, 4),
        Row("fnamebg", 114, 114, 92, 92, 76, 76),         Row("tra0102bg", 260, 88, 204, 68, 164, 56),
        Row("tra0102", 260, 88, 204, 68, 164, 56),        Row("tra0103", 260, 88, 204, 68, 164, 56),
        Row("tra0104", 260, 88, 204, 68, 164, 56),        Row("tra0200bg", 268, 124, 210, 98, 168, 78),
        Row("tra0200", 268, 124, 210, 98, 168, 78),       Row("open0101", 20, 20, 16, 16, 14, 14, 4, true),
        Row("open0103", 20, 20, 16, 16, 14, 14, 4, true), Row("gsety11", 62, 32, 48, 24, 40, 20, 1, true),
        Row("chos0600", 62, 32, 48, 25, 38, 20, 4, true), Row("chos0700", 62, 32, 48, 25, 38, 20, 4, true),
    };
    return rows;
}

}  // namespace

const ExchangePictureRow& ExchangePictureEntry(int picture) {
    if (picture < 0 || picture >= kPicExchangeCount) picture = 0;
    return Table()[picture];
}

// ExchangePick(kPicShopOk, 2) reads row 3, "sell0201", and returns its 94x30 entry. A mode outside
// 1..3 counts as 1.
const NameRowEntry& ExchangePick(int picture, int mode) {
    if (mode < 1 || mode > 3) mode = 1;
    return ExchangePictureEntry(picture).row.entry[mode];
}
