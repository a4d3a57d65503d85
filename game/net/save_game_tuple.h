// The mapping between the lobby's "savegame" tuple and the character
// statistics record: the game's side of the lobby's schema, so the lobby
// middleware knows no character record.
#pragma once

#include "middleware/lobby/savegame_schema.h"

class ActorStats;

// Fills the mapped attributes from the record; the key and the unmapped
// attributes stay as they are. Flag words outside 0..254 cannot be carried
// by the flag texts: trailing -1 flags are left off the text (they read
// back as -1); any other is clamped with a log line.
void WriteSaveGameTuple(const ActorStats& stats, SaveGameTuple& tuple);
// The reverse, then the level-dependent attributes from the level table of
// the record's own database (`ActorStats::Rules`), and the equipment's
// weapon costs from its item table.
void ReadSaveGameTuple(const SaveGameTuple& tuple, ActorStats& stats);
