// The game world's side of the chat line's developer commands: installs the
// calls through which they reach the shadows, the slide show, the trade
// screen, the HUD, the talk, the database and the scene view.
#pragma once

// Installs the world's chat hooks (idempotent); `RemoveWorldChatHooks`
// restores the do-nothing defaults.
void InstallWorldChatHooks();
void RemoveWorldChatHooks();
