// The small commands through which the front-end screens start play, quit and
// step the preview character. Free functions without state of their own: each
// works on the front end and the world of the context it is handed.
#pragma once

class FrontEndContext;

// Network mode 0 and a game hosted in the process for the chapter; the
// result of hosting.
bool HostChapterGame(FrontEndContext& c, int level);
// Asks the world to end the program.
void RequestQuitFromMenu(FrontEndContext& c);
// Network mode 2, lobby login and its game server; false on failure (the
// mode and the half-built clients are reset then).
bool StartOnlineLogin(FrontEndContext& c, const char* account, const char* password);
// Network mode 1 and a game search on the local network.
bool StartLanLobby(FrontEndContext& c);
// The job steps show the new job's text on `c`'s creation screen.
void PrevPreviewJob(FrontEndContext& c);
void NextPreviewJob(FrontEndContext& c);
void TogglePreviewBodyType(FrontEndContext& c);
int PreviewFacePrev(FrontEndContext& c);
int PreviewFaceNext(FrontEndContext& c);
int PreviewBodyPrev(FrontEndContext& c);
int PreviewBodyNext(FrontEndContext& c);
// The creation screen's name box, cut after its tenth byte, becomes the player name.
void CopyNameToProfile(FrontEndContext& c);
