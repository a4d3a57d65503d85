// Character model files (".qvc" text, "DBC " binary): rigid characters whose
// segments carry their own meshes and key frames.
#include "scene/character_model.h"

#include <cstddef>
#include <cstdint>

int ReadCharacterFile(CharacterModel* ch, const uint8_t* data, size_t size, int kind) {
    (void)ch;
    (void)data;
    (void)size;
    (void)kind;
    return 0;
}
