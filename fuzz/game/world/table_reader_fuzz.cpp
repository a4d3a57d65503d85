// Feeds arbitrary bytes to the game database's text readers. The first byte
// picks the reader and layout; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_quiet_debug.h"
#include "gamedata/game_database.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 6;
    ++data;
    --size;
    switch (mode) {
        case 4: {
            std::vector<std::string> names(GameDatabase::kSoundCount, "01.wav");
            ReadSoundText(data, size, "Sound.txt", names);
            break;
        }
        case 5: {
            std::vector<std::string> strings(GameDatabase::kStringCount);
            std::vector<uint8_t> present(GameDatabase::kStringCount, 0);
            ReadStringText(data, size, "String.txt", strings, present);
            break;
        }
        default: {
            static const TableFileFormat kFormats[] = {
                {"Plain.txt", 4, 1, 11, TableLayout::kPlain},
                {"Player_LV.txt", 4, 1, 6, TableLayout::kPlayerLevel},
                {"Skill_LV.txt", 5, 1, 4, TableLayout::kSkillLevel},
                {"NPC.txt", 4, 1, 8, TableLayout::kNpc},
            };
            const TableFileFormat& format = kFormats[mode];
            DatabaseTable table;
            // Player-level and skill-level layouts need their full row counts
            // to reach their block and group skips.
            int rows = format.layout == TableLayout::kSkillLevel    ? GameDatabase::kSkillLevelRows
                       : format.layout == TableLayout::kPlayerLevel ? 420
                                                                    : 16;
            table.Setup(rows, format.lastColumn + 2, {2, 4});
            std::vector<ColumnTitle> titles(static_cast<size_t>(format.lastColumn + 2));
            ReadTableText(data, size, format, table, &titles);
            break;
        }
    }
    return 0;
}
