// The versus arena's names that its client and server files share. The scene
// file's name gives the region its number (the two hex digits before
// ".rsd"): 0x11, apart from chapter 1's regions 1 and 2, so the arena has a
// navigation mesh section of its own.
#pragma once

namespace samplegen {

// The level list's files of the versus levels 11 to 19.
inline constexpr const char* kVersusLevels[] = {
    "CH_Mode_DeadMatch.lvl", "CH_Mode_DeadMatch_Group.lvl", "CH_Mode_GetFlag.lvl", "CH_Mode_Goal.lvl",
    "CH_Mode_Bomb.lvl",      "CH_Mode_FindItem.lvl",        "CH_Mode_Berserk.lvl", "CH_Mode_NoOneCanDie.lvl",
    "CH_Mode_Gold.lvl",
};

// The arena's region: scene "arena_11.rsd", triggers "arena_11.trg", spawn
// definitions "arena_11.def".
inline constexpr const char* kArenaRegion = "arena_11";
inline constexpr int kArenaSceneNumber = 0x11;
// The square floor: (0, 0) to (kArenaSide, kArenaSide), walls outside it.
inline constexpr float kArenaSide = 1000.0f;

// The flag bases and the ball's place (the client's markers "red", "blue"
// stand at the same points).
inline constexpr float kArenaRedBase[2] = {200.0f, 500.0f};
inline constexpr float kArenaBlueBase[2] = {800.0f, 500.0f};
inline constexpr float kArenaBallPlace[2] = {500.0f, 500.0f};
// The goal marker and the three goal posts around it.
inline constexpr float kArenaGoal[2] = {500.0f, 700.0f};

// The start pad: a trigger volume south of the centre, clear of the
// "countdown" marker, the goal and the start points. Its talk, in the arena's
// talk file, starts the race once the game mode has released "nostartblock".
inline constexpr const char* kArenaStartPad = "startpad";
inline constexpr float kArenaStartPadAt[2] = {500.0f, 600.0f};
// The arena's talk file as its level file's SCRIPT line names it, and where
// the builder writes it in the game folder.
inline constexpr const char* kArenaTalkScript = "..\\Data\\Talk\\arena.txt";
inline constexpr const char* kArenaTalkFile = "Data/Talk/arena.txt";

}  // namespace samplegen
