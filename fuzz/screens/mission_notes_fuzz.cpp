// A notes file as a broken or hostile pack could hold it: the book reads at
// most 100 notes, every note it keeps has a condition inside the stats
// table, the shown list stays within the book, and each text wraps into
// lines of at most 14 bytes that never end on half a two-byte character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "characters/actor_stats.h"
#include "fuzz/fuzz_quiet_debug.h"
#include "screens/mission_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietDebugOutput();
    MissionNotes notes;
    if (notes.Load(data, size, "fuzz.txt") > kMissionNoteCount) std::abort();
    ActorStats stats;
    stats.SetTableEntry(1, 2, 3, 7);
    notes.Refresh(&stats, [](int32_t n) { return n % 3; });
    if (notes.ShownCount() < 0 || notes.ShownCount() > kMissionNoteCount) std::abort();
    for (int n = 0; n < kMissionNoteCount; ++n) {
        const MissionNote* note = notes.Note(n);
        if (note == nullptr) continue;
        for (const MissionNote::Condition& c : note->conditions) {
            if (c.a == -1 && c.b == -1 && c.c == -1) continue;
            if (c.a < 0 || c.a > 2 || c.b < 0 || c.b > 5 || c.c < 0 || c.c > 4) std::abort();
        }
        for (float fraction : {0.0f, 0.5f, 1.0f}) {
            for (const std::string& line : WrapNoteTextFrom(notes.Text(n), fraction)) {
                if (line.size() > static_cast<size_t>(kNoteLineBytes)) std::abort();
                size_t i = 0;
                while (i < line.size()) i += static_cast<unsigned char>(line[i]) >= 0x80 ? 2 : 1;
                if (i != line.size() && i != line.size() + 1) std::abort();
            }
        }
    }
    for (int position = -1; position <= notes.ShownCount(); ++position) notes.ShowNote(position);
    notes.ScrollNote(0.7f);
    return 0;
}
