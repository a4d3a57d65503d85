// The world's answers to what the head-up panels (connection indicator,
// notice boxes, news ticker) and the character records (a remote player's
// equipment set) ask through their hooks.
#pragma once

class GameWorld;

// Puts the world behind those hooks, in place of any other world's.
void InstallWorldHooks(GameWorld* world);
// Puts the hooks' defaults back when they are this world's.
void RemoveWorldHooks(const GameWorld* world);
