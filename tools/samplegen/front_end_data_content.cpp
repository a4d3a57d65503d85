// The front end's data: chapter 1's mission notes (gated by the chapter's
// stats words and a script global), the item icon pictures at the three
// display sizes and the save slots' character portraits, each picture with
// its name lettered on it.
//
// Where they go: "note01.txt" in pack "dat001"; pictures in pack "img001" as
// "<name>.bmp" (icons with the prefix "m" at 800 and "l" at 640 pixels wide).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "screens/mission_notes_writer.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

// A framed plate in one colour with `word` lettered on it: on one row where
// it fits, else a letter a row down a tall, narrow icon (a word cut in two,
// "SWOR" over "D", reads as two), else wrapped onto as many rows as fit.
void AddPicture(SampleContext& ctx, const std::string& name, const std::string& word, int width, int height,
                uint8_t r, uint8_t g, uint8_t b) {
    RgbaImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            img.Set(x, y, rim ? 20 : r, rim ? 20 : g, rim ? 20 : b);
        }
    const size_t perRow = width > 4 ? static_cast<size_t>((width - 4) / 6) : 0;
    const int stackedHeight = static_cast<int>(word.size()) * 9 + 2;
    if (word.size() > perRow && stackedHeight <= height && width >= 7) {
        for (size_t i = 0; i < word.size(); ++i)
            LetterText(img, (width - 5) / 2, (height - stackedHeight) / 2 + 2 + static_cast<int>(i) * 9,
                       word.substr(i, 1), 255, 255, 255);
    } else {
        for (size_t at = 0, row = 0;
             perRow > 0 && at < word.size() && 2 + static_cast<int>(row) * 9 + 7 <= height;
             at += perRow, ++row)
            LetterText(img, 2, 2 + static_cast<int>(row) * 9, word.substr(at, perRow), 255, 255, 255);
    }
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    if (!ctx.AddPackEntry("img001", name + ".bmp", bytes.data(), bytes.size()))
        ctx.Fail("img001\\" + name + ".bmp");
}

MissionNote::Condition Word(int a, int b, int c, int expected) {
    return MissionNote::Condition{a, b, c, expected};
}

void WriteNotes(SampleContext& ctx) {
    std::vector<MissionNoteSource> notes(4);
    // Big5 throughout, two bytes a character: the notes window cuts a line
    // every 14 bytes whatever they hold, so a one-byte character would split
    // the pairs after it. Titles of two characters fit the title list's rows.
    notes[0].title = "\xA7\xF8\xB2\xF8";  // the village
    // Bandits hold the road north. Ask the villager what he saw.
    notes[0].text =
        "\xB5\x73\xAD\xEA\xA6\xFB\xBE\xDA\xA5\x5F\xA4\xE8\xAA\xBA\xB9\x44\xB8\xF4\xA1\x43\\n"
        "\xA5\x68\xB0\xDD\xB0\xDD\xA7\xF8\xA5\xC1\xAC\xDD\xA8\xEC\xA4\x46\xA4\xB0\xBB\xF2\xA1\x43";
    // Table word 196 (a 1, b 3, c 1): the talk with the villager decided.
    notes[1].note.conditions[0] = Word(1, 3, 1, 1);
    notes[1].title = "\xA7\xF8\xA5\xC1";  // the villager
    // He saw them by the old chest. Open it and take back what is ours.
    notes[1].text =
        "\xA5\x4C\xA6\x62\xC2\xC2\xBD\x63\xA4\x6C\xAE\xC7\xAC\xDD\xA8\xA3\xB5\x73\xAD\xEA\xA1\x43\\n"
        "\xA5\xB4\xB6\x7D\xBD\x63\xA4\x6C\xA1\x41\xA8\xFA\xA6\x5E\xA7\xDA\xAD\xCC\xAA\xBA\xAA\x46\xA6\xE8"
        "\xA1\x43";
    // Table word 156 (a 0, b 1, c 1): the first stage of the chapter done.
    notes[2].note.conditions[0] = Word(0, 1, 1, 2);
    notes[2].title = "\xB2\x4D\xB8\xF4";  // the road cleared
    // The road is clear. Return to the village.
    notes[2].text =
        "\xB9\x44\xB8\xF4\xA4\x77\xB8\x67\xB2\x4D\xB0\xA3\xA1\x43\\n"
        "\xA6\x5E\xA8\xEC\xA7\xF8\xA4\x6C\xA5\x68\xA7\x61\xA1\x43";
    // Script global 1 set by the chapter's talk.
    notes[3].note.globals[0] = MissionNote::GlobalTest{1, 1};
    notes[3].title = "\xBD\xD0\xB0\x55";  // a favour
    // The villager asked for three potions.
    notes[3].text = "\xA7\xF8\xA5\xC1\xB7\x51\xAD\x6E\xA4\x54\xB2\x7E\xC3\xC4\xA1\x43";
    ctx.AddPackText("dat001", "note01.txt", FormatMissionNotesFile(notes));
}

// The sample items' icons (their names and footprints in the item table).
void WriteItemIcons(SampleContext& ctx) {
    struct Icon {
        const char* name;
        int width, height;  // in grid cells
        const char* word;   // what the icon shows: the item, not its file name
    };
    const Icon icons[] = {{"i_sword", 1, 3, "SWORD"},   {"i_staff", 1, 4, "STAFF"},
                          {"i_robe", 2, 3, "ROBE"},     {"i_shoes", 2, 2, "SHOES"},
                          {"i_potion", 1, 1, "HEAL"},   {"i_elixir", 1, 1, "MANA"},
                          {"i_antidote", 1, 1, "CURE"}, {"i_money", 1, 1, "GOLD"}};
    struct Size {
        const char* prefix;
        int cell;
    };
    const Size sizes[] = {{"", 38}, {"m", 30}, {"l", 24}};
    for (const Icon& icon : icons)
        for (const Size& s : sizes)
            AddPicture(ctx, std::string(s.prefix) + icon.name, icon.word, icon.width * s.cell,
                       icon.height * s.cell, 120, 80, 40);
}

}  // namespace

void WriteFrontEndDataContent(SampleContext& ctx) {
    WriteNotes(ctx);
    WriteItemIcons(ctx);
    // The portraits come with the front-end screens' pictures.
}

}  // namespace samplegen
