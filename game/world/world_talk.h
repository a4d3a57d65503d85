// The world's side of the talk system: the game state, the UI text size and
// the pointer as the dialogue host and the talk session see them. The stage
// and its characters are not loaded yet, so there is no local player to
// place the balloon over and no talk partner.
#pragma once

class GameWorld;

// Installs the world as the talk system's world (null removes it).
void InstallWorldTalk(GameWorld* world);
