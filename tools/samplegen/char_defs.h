// The sample's characters as the definition archive knows them: the player
// (m011 .. m042, one per job and body type), the bandit (E101), the villager (N201) and the money box
// (N600), their character files and "ropose.dat" built from the same
// character and motion texts the text mode reads. Light enough for the
// server's tests to build the archive themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "characters/actor_model_file.h"

namespace samplegen {

// The player's character files: "m0" then the job (1..4) and the body type (1..2).
inline constexpr const char* kSamplePlayers[] = {"m011", "m012", "m021", "m022",
                                                 "m031", "m032", "m041", "m042"};

struct SampleCharacter {
    const char* name;  // the character file name, as the game asks for it
    int number;        // character number
    bool player;       // players have one definition per weapon number (1..3)
    ActorModelFile model;
};

std::vector<SampleCharacter> SampleCharacters();
// The character file (".cha"); those on the player's skeleton name its motion.
std::string SampleCharacterFile(const SampleCharacter& c);
// The weapon numbers a character has definitions for.
std::vector<int> SampleWeapons(const SampleCharacter& c);
// "ropose.dat" of every sample character over the player's motion text.
std::vector<uint8_t> SampleCharDefArchive();

}  // namespace samplegen
