// The effect manager's part of the program-wide managers' life cycle, in a
// unit of its own: the manager's header and the game effects' headers are
// not included together.
#pragma once

// Stops every playing effect, when the manager exists.
void StopAllEffects();
void DestroyEffectManager();
