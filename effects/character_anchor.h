// Where a character is for the game's effects (hit flashes, markers,
// projectiles).
#pragma once

class Actor;

// The centre and size of the character's body (part 0) or of its body part
// n; false for a null character.
bool CharacterAnchor(const Actor* character, int part, float centre[3], float* size);
