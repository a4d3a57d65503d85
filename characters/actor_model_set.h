// Builds a character's engine objects from the model section of its
// character file: the skinned character, body and head meshes, the top bone,
// collision parts and weapon meshes, under a carrier node at the top level of
// the scene. The actor keeps the handles; every engine call on an empty
// handle does nothing, so a character whose files are missing stays inert.
#pragma once

#include <cstdint>

#include "characters/actor_model_file.h"

class PackEntrySource;

struct ActorCollisionPart {
    uint32_t node = 0;  // hidden box node; 0 when the part is absent
    int32_t flag = 0;
};

struct ActorWeaponMount {
    uint32_t node = 0;  // 0 when the mesh did not load
    float offset[3] = {};
    float rotation[3] = {};
};

struct ActorModelParts {
    uint32_t character = 0;  // character model handle
    uint32_t bodyMesh = 0;
    uint32_t headMesh = 0;
    uint32_t topBone = 0;
    float topA = 0, topB = 0, topHeight = 0;
    int32_t collisionCount = 0;
    ActorCollisionPart collision[2];
    int32_t weaponCount = 0;
    ActorWeaponMount weapons[2];
    uint32_t weaponBones[2] = {};
    uint32_t node = 0;  // the carrier node
};

// The character file's text from the character pack; false when the entry
// cannot be opened.
bool ReadCharacterFileText(PackEntrySource* packs, const char* fileName, std::string* out);

// LoadModelSet: for a ".cha" name, reads the file and builds everything it
// names; another extension builds on the character already in `parts`. Then
// the top bone ("b_Head" without a "TOP" record), the weapon bones and the
// carrier node. 1 loaded, 0 when the file cannot be opened (parts untouched).
int LoadActorModelSet(uint32_t graph, PackEntrySource* packs, const char* fileName, ActorModelParts* parts);

// LoadAttachments: a prop sharing a prototype's model. The character is a
// clone of the prototype's, shown, its first attached node the body; under a
// new carrier node; then the head, top, collision and weapon records of the
// prototype's file ("<prototypeName>.cha"). 1 when the character was cloned.
int LoadActorAttachments(uint32_t graph, PackEntrySource* packs, uint32_t prototypeCharacter,
                         const char* prototypeName, ActorModelParts* parts);
