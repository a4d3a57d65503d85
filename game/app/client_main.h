// The client program's body, shared by the `varnholt` entry and by drivers
// that run the very same program with an application of their own (the
// end-to-end test subclasses GameApp to watch each frame).
#pragma once

#include "game/app/game_app.h"

// Installs the engine's drawing hooks, reads "vhconfig.ini" from the working
// folder into the app's display settings, creates the window and the world
// and runs the message loop until the program ends. The exit code; 1 (with a
// line on standard error) when the client cannot start.
int RunClient(GameApp& app);
