// Skin files: the text skin (".lsk") and the binary skin ("LSS "). A skin
// names a skeleton of bone segments with pivots and parents, the skinned
// model files to attach and the motion it plays. Building the character is
// the scene's business (SceneGraph::LoadCharacter).
//
// Names of models and motions inside a skin must be plain names: they are
// looked up inside the skin's own folder and the packs, so a name that could
// leave them (a folder separator, "..", a drive) is dropped with a note in
// `warnings`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SkinSegment {
    std::string name;
    std::string parent;  // "NULL": the character's root node
    float pivot[3] = {0, 0, 0};
    bool root = false;  // keys carry positions
};

struct SkinFile {
    std::vector<SkinSegment> segments;
    std::vector<std::string> meshes;  // model file names, in file order
    std::string motion;               // text skins: "name" of name.lmt; empty when none
    bool carriesMotion = false;       // binary skins: an "LMT " chunk is present
    float fps = 0.0f;
    bool fpsGiven = false;
    std::vector<std::string> warnings;
};

constexpr size_t kSkinSegmentRecordSize = 76;
constexpr size_t kSkinMeshRecordSize = 32;

bool ReadSkinText(const char* text, size_t size, SkinFile* out, std::string* error);
bool ReadSkinBinary(const uint8_t* data, size_t size, SkinFile* out, std::string* error);

// A name with no folder part: no '\' or '/' outside Big5 pairs, no ':', not
// "." or "..", not empty.
bool IsPlainAssetName(const std::string& name);

// Writers for the sample content and the tests. The binary form's extra
// chunks (a motion chunk, say) follow the skin's own.
std::string WriteSkinText(const SkinFile& skin, bool upY);
std::vector<uint8_t> WriteSkinChunks(const SkinFile& skin);
