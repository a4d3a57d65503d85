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

// A framed plate in one colour with `word` lettered on it, wrapped onto as
// many rows as the picture holds.
void AddPicture(SampleContext& ctx, const std::string& name, const std::string& word, int width, int height,
                uint8_t r, uint8_t g, uint8_t b) {
    RgbaImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            img.Set(x, y, rim ? 20 : r, rim ? 20 : g, rim ? 20 : b);
        }
    const size_t perRow = width > 4 ? static_cast<size_t>((width - 4) / 6) : 0;
    for (size_t at = 0, row = 0;
         perRow > 0 && at < word.size() && 2 + static_cast<int>(row) * 9 + 7 <= height; at += perRow, ++row)
        LetterText(img, 2, 2 + static_cast<int>(row) * 9, word.substr(at, perRow), 255, 255, 255);
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    if (!ctx.AddPackEntry("img001", name + ".bmp", bytes.data(), bytes.size()))
        ctx.Fail("img001\\" + name + ".bmp");
}

MissionNote::Condition Word(int a, int b, int c, int expected) {
    return MissionNote::Condition{a, b, c, expected};
}

void WriteNotes(SampleContext& ctx) {
    std::vector<MissionNoteSource> notes(4);
    notes[0].title = "The village";
    notes[0].text = "Bandits took the road to the north.\\nAsk the villager what he saw.";
    // Table word 196 (a 1, b 3, c 1): the talk with the villager decided.
    notes[1].note.conditions[0] = Word(1, 3, 1, 1);
    notes[1].title = "The villager";
    notes[1].text = "He saw them by the old chest. Open it and take back what is ours.";
    // Table word 156 (a 0, b 1, c 1): the first stage of the chapter done.
    notes[2].note.conditions[0] = Word(0, 1, 1, 2);
    notes[2].title = "Stage one";
    notes[2].text = "The road is clear.\\nReturn to the village.";
    // Script global 1 set by the chapter's talk.
    notes[3].note.globals[0] = MissionNote::GlobalTest{1, 1};
    notes[3].title = "A favour";
    notes[3].text = "The villager asked for three potions.";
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
