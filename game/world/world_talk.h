// The world's side of the talk system: the game state, the UI text size, the
// local player the dialogue balloon is placed over, the talk partner, the
// script executor as the talk's "sys" handler and the packs its include files
// come from.
#pragma once

class GameWorld;

// Installs the world as the talk system's world (null removes it).
void InstallWorldTalk(GameWorld* world);
