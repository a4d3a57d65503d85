/*
 * Holds one constant table of pictures and answers lookups into it by position or by name. Each
 * lookup goes through Table, which hands out the static array and its length, so the array is the
 * single place where a picture is added or changed. References returned from here point into
 * static storage and stay valid until the program ends. A lookup that cannot be met falls back to
 * a fixed entry instead of failing.
 */
#include "screens/frontend/options_pictures.h"

#include <cstring>

namespace {

// The three size pairs are in mode order: 1024, 800, 640. They end up in entries 1 to 3 of the
// name row, so entry 0 is not a display mode.
OptionsPictureRow Row(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1) {
    return OptionsPictureRow{MakeNameRow(name, w1, h1, w2, h2, w3, h3), cells, false};
}
// A picture the in-game settings window or the other menu screens show too, at the same sizes.
OptionsPictureRow Shared(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1) {
    // Built as an ordinary row first, so that the flag is the one difference between the two
    // kinds.
    OptionsPictureRow r = Row(name, w1, h1, w2, h2, w3, h3, cells);
    r.shared = true;
    return r;
}
// A caption or radio button of the option rows: 28 high at 1024, 22 at 800, 18 at 640.
OptionsPictureRow Option(const char* name, int w1, int w2, int w3) {
    // Option("chos0101", 100, 78, 64) gives 100x28, 78x22 and 64x18, with 4 cells.
    return Row(name, w1, 28, w2, 22, w3, 18, 4);
}

// The count is taken from the array itself, so a new row needs no other edit. Row order matters to
// callers that walk the table by index, and row 0 also serves as the fallback of
// OptionsPictureEntry.
const OptionsPictureRow* Table(size_t* count) {
    static const OptionsPictureRow rows[] = {
        // The menu settings window.
        Shared("gsetbg01", 682, 472, 534, 369, 426, 296),
        Shared("gset0100", 164, 50, 128, 39, 102, 31, 4),
        Shared("gset0400", 682, 422, 534, 330, 426, 264),
        Shared("gset0700", 22, 22, 18, 17, 14, 14, 4),
        Shared("gsety09", 132, 32, 104, 24, 84, 20),
        Shared("gset1000", 132, 32, 104, 25, 84, 20, 4),
        Shared("gsety11", 62, 32, 48, 24, 40, 20),
        Shared("gset1100", 62, 32, 48, 25, 40, 20, 4),
        Shared("ch3d0900", 914, 4, 714, 4, 572, 2),
        Row("gsetbg02", 132, 32, 104, 25, 84, 20),
        Row("gset0900", 132, 32, 104, 25, 84, 20, 4),
        // The game options screen.
        Row("chosbg", 682, 600, 534, 470, 426, 376),
        Row("chos0100", 682, 600, 534, 470, 426, 375),
        Row("chos0104", 112, 28, 88, 22, 70, 18, 4),
        Row("chos0200", 38, 38, 30, 30, 24, 24, 4),
        Row("chos0400bg", 122, 202, 94, 156, 76, 126),
        Row("chos0400", 122, 202, 94, 156, 76, 126),
        Shared("chos0600", 62, 32, 48, 25, 38, 20, 4),
        Row("chos0700", 62, 32, 48, 25, 38, 20, 4),
        Shared("open0102", 20, 20, 16, 16, 14, 14, 4),
        Option("chos0101", 100, 78, 64),
        Option("chos0105", 100, 78, 64),
        Option("chos0106", 100, 78, 64),
        Option("chos0110", 100, 78, 64),
        Option("chos0116", 100, 78, 64),
        Option("chos0122", 100, 78, 64),
        Option("chos0125", 100, 78, 64),
        Option("chos0130", 100, 78, 64),
        Option("chos0102", 52, 42, 34),
        Option("chos0103", 52, 42, 34),
        Option("chos0107", 52, 42, 34),
        Option("chos0108", 52, 42, 34),
        Option("chos0109", 52, 42, 34),
        Option("chos0111", 76, 60, 48),
        Option("chos0112", 72, 56, 46),
        Option("chos0113", 72, 56, 46),
        Option("chos0114", 72, 56, 46),
        Option("chos0115", 52, 42, 34),
        Option("chos0117", 52, 42, 34),
        Option("chos0118", 52, 42, 34),
        Option("chos0119", 64, 50, 40),
        Option("chos0120", 64, 50, 40),
        Option("chos0123", 76, 60, 48),
        Option("chos0124", 96, 76, 60),
        Option("chos0126", 52, 42, 34),
        Option("chos0127", 52, 42, 34),
        Option("chos0128", 52, 42, 34),
        Option("chos0129", 96, 74, 60),
        Option("chos0133", 80, 62, 50),
        Option("chos0131", 116, 92, 74),
        Option("chos0132", 140, 110, 88),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

}  // namespace

size_t OptionsPictureCount() {
    size_t n = 0;
    Table(&n);
    return n;
}

// An index at or past the count yields row 0, so the reference is bound to a real row for every
// input.
const OptionsPictureRow& OptionsPictureEntry(size_t index) {
    size_t n = 0;
    const OptionsPictureRow* rows = Table(&n);
    return rows[index < n ? index : 0];
}

const NameRowEntry& OptionsPicture(const char* name, int mode) {
    // Static because the function returns a reference, which must outlive the call.
    static const NameRowEntry kNone{};
    if (mode < 1 || mode > 3) mode = 1;
    size_t n = 0;
    const OptionsPictureRow* rows = Table(&n);
    for (size_t i = 0; i < n; ++i)
        if (name && std::strcmp(rows[i].row.entry[1].name, name) == 0) return rows[i].row.entry[mode];
    return kNone;
}
