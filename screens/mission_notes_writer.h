// Writes a notes file in the layout MissionNotes::Load reads: a header line,
// one tab-separated line per note, "Endoffile". For the sample content and
// the tests.
#pragma once

#include <string>
#include <vector>

#include "screens/mission_notes.h"

struct MissionNoteSource {
    MissionNote note;
    std::string title;  // no tabs or line ends
    std::string text;   // "\n" (backslash, n) breaks a line in the window
};

std::string FormatMissionNotesFile(const std::vector<MissionNoteSource>& notes);
