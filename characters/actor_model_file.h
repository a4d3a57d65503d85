// The model section of a character file (".cha"): the skinned character, its
// body and head meshes, the bone balloons sit above, up to two collision parts
// and up to two weapon meshes. Reading the text is kept apart from building
// engine objects (actor_model_set.h), so the server and the tools can read it
// without a scene.
//
// Also the small name rules of character files the actor uses: asset names
// made from record words, weapon skin names and numbers, model names that
// come from a peer, and the trail style of a weapon's effect fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Record keywords compare with the engine's StrEqual.
#include "engine/files/file_lookup.h"

struct ModelCollisionDef {
    bool present = false;
    std::string bone;  // "base": the character's root node
    float offset[3] = {};
    float size[3] = {};  // w, d, h
    int32_t flag = 0;
};

struct ModelWeaponDef {
    bool present = false;
    std::string mesh;
    float offset[3] = {};
    float rotation[3] = {};
};

struct ActorModelFile {
    // "NPC": skeleton, skin and body mesh.
    bool hasNpc = false;
    std::string skeleton, skin, mesh;
    // "NPC2": a character file.
    std::string character;
    // "HEADSKIN".
    std::string headMesh;
    // "TOP": the bone, the two offsets and the height.
    bool hasTop = false;
    std::string topBone;
    float topA = 0, topB = 0, topHeight = 0;
    // "COLLID" and "WEAPON": index 0 and 1; the counts reach past the highest
    // index given, so a lone index 1 makes two with part 0 absent.
    int32_t collisionCount = 0;
    ModelCollisionDef collision[2];
    int32_t weaponCount = 0;
    ModelWeaponDef weapons[2];
    // "Endoffile" was seen (the section may also end with the text).
    bool ended = false;
};

// Reads the model records of a character file's text. With attachmentsOnly
// the "NPC" and "NPC2" records are passed over (a prop sharing another's
// model). Unknown records are the other readers' and are skipped; records
// with too few words are skipped with a log line naming `where` and the line.
void ReadActorModelFile(const char* text, size_t size, bool attachmentsOnly, const char* where,
                        ActorModelFile* out);

// The text of a character file (sample content and tests): the first line
// naming the motion file, the model records, then "Endoffile". Collision
// lines are written as "collid", which both this reader and the character
// definitions' reader take.
std::string WriteActorModelFile(const std::string& motionFile, const ActorModelFile& model);

// A record word turned into the asset name the engine loads: the base name
// (no folder, no extension) with `extension` appended (".lsk", ".lss", ".lb3",
// ".lbc"), in lower case. Big5 pairs are stepped over whole: their second
// byte may be '\\' or a capital letter.
std::string ModelAssetName(std::string_view word, std::string_view extension);

// 1 when the name's extension is "cha" in any case.
int HasChaExtension(std::string_view fileName);

// The skin of a character without weapons: its first four characters, "w",
// then 01 (m001 -> "m001w01.lss"). Empty for a name shorter than four.
std::string BareHandedSkin(std::string_view modelName);
// The weapon number of a weapon skin name: the two digits at its sixth and
// seventh characters ("m001w03.lss" -> 3); -1 when they are not digits.
int WeaponNumberOfSkin(std::string_view skinName);
// The weapon code the hit-frame table and the definitions are keyed by:
// "%c%c%c%cw%02d" of the model name and the weapon number. Empty for a name
// shorter than four or a number outside 0..99.
std::string WeaponCode(std::string_view modelName, int weaponNumber);

// A player model name as it comes from a peer's profile: a letter and three
// digits, optionally followed by ".cha". Anything else is refused, since the
// name is cut into folder-free file names.
bool IsValidModelName(std::string_view name);
