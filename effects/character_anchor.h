// Where a character is for the game's effects (hit flashes, markers,
// projectiles).
#pragma once

class AttackSector;

// The centre and size of the character's body (part 0) or of its body part
// n, read from its reach (its body and parts); false for a null reach.
bool CharacterAnchor(const AttackSector* reach, int part, float centre[3], float* size);
