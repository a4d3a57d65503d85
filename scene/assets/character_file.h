// Character model files: the text character (".qvc") and the binary
// character ("DBC ", extension "lbc"). A rigid character: every segment
// carries its own mesh and key frames; the file holds the hierarchy, the
// base's movement and the clip table. Building the CharacterModel is the
// scene's business (SceneGraph::LoadCharacter).
//
// Every count, size and segment number is checked against the data present;
// a broken file yields false and an error naming the line or offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/assets/model_file.h"
#include "scene/assets/motion_file.h"

struct CharacterSegmentDef {
    std::string name;
    bool hasMesh = false;
    ModelObject mesh;
    float pivot[3] = {0, 0, 0};
    bool framesGiven = false;
    bool keysWithPosition = false;
    // Per frame: angle (degrees) and axis x y z, then position x y z (zero
    // when the keys carry none). "Left_hand" angles are already negated.
    std::vector<float> keys;
};

// Segment numbers count from 1; a parent of 0 or less is the base.
struct CharacterRelation {
    int32_t child = 0;
    int32_t parent = 0;
};

struct CharacterFile {
    bool hasBase = false;
    std::vector<CharacterSegmentDef> segments;
    std::vector<CharacterRelation> relations;
    int32_t frames = 0;
    std::vector<float> moves;          // frames x 3, base positions
    std::vector<MotionClipDef> clips;  // only indices of 0 or more
    bool probeGiven = false;
    float probe[2] = {1.0f, 45.0f};
    bool binary = false;
};

constexpr size_t kCharacterKeyFloats = 7;

bool ReadCharacterText(const char* text, size_t size, CharacterFile* out, std::string* error);
bool ReadCharacterBinary(const uint8_t* data, size_t size, CharacterFile* out, std::string* error);

// Writers for the sample content and the tests.
std::string WriteCharacterText(const CharacterFile& character);
std::vector<uint8_t> WriteCharacterBinary(const CharacterFile& character);
