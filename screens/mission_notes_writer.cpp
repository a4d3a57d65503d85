/*
 * Builds the whole text in memory, its fields in the order of the header row. Titles and texts go
 * in as they are, without escaping.
 */
#include "screens/mission_notes_writer.h"

std::string FormatMissionNotesFile(const std::vector<MissionNoteSource>& notes) {
    std::string out =
        "Cond1\tValue1\tCond2\tValue2\tCond3\tValue3\tGlobal1\tValue1\tGlobal2\tValue2\tGlobal3\tValue3"
        "\tTitle\tText\r\n";
    for (const MissionNoteSource& n : notes) {
        for (const MissionNote::Condition& c : n.note.conditions) {
            // Parts 1, 2 and 3 give 123; three parts of -1 are written as -1, where the sum would
            // give -111.
            const bool none = c.a == -1 && c.b == -1 && c.c == -1;
            out += std::to_string(none ? -1 : c.a * 100 + c.b * 10 + c.c) + "\t" +
                   std::to_string(c.expected) + "\t";
        }
        for (const MissionNote::GlobalTest& g : n.note.globals)
            out += std::to_string(g.number) + "\t" + std::to_string(g.expected) + "\t";
        out += n.title + "\t" + n.text + "\r\n";
    }
    return out + "Endoffile\r\n";
}
