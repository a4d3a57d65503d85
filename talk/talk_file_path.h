// Where a level's talk file may come from. The name is read from the level
// file, so it is kept inside the data folder: an absolute name or one that
// climbs out with ".." is refused.
#pragma once

#include <string>
#include <string_view>

// Joins `scriptName` (as written in the level file, for example
// "..\Data\Talk\chapter1.txt" or "Talk\chapter1.txt") under `dataFolder`
// and resolves it; a leading "..\Data\" is taken as the data folder itself.
// False when the name would leave the folder.
bool ResolveTalkFilePath(std::string_view dataFolder, std::string_view scriptName, std::string* out);
