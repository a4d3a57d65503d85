// The small commands through which the front-end screens start play, quit and
// step the preview character. Free functions without state of their own.
#pragma once

class FrontEndScreenContext;

// Network mode 0 and a game hosted in the process for the chapter; the
// result of hosting.
bool HostChapterGame(int level);
// Asks the world to end the program.
void RequestQuitFromMenu();
// Network mode 2, lobby login and its game server; false on failure (the
// mode and the half-built clients are reset then).
bool StartOnlineLogin(const char* account, const char* password);
// Network mode 1 and a game search on the local network.
bool StartLanLobby();
// The job steps show the new job's text on `fe`'s creation screen.
void PrevPreviewJob(FrontEndScreenContext* fe);
void NextPreviewJob(FrontEndScreenContext* fe);
void TogglePreviewBodyType();
int PreviewFacePrev();
int PreviewFaceNext();
int PreviewBodyPrev();
int PreviewBodyNext();
// The creation screen's name box, cut after its tenth byte, becomes the player name.
void CopyNameToProfile(FrontEndScreenContext* fe);
