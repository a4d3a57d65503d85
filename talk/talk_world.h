// What the dialogue host and the talk session need of the game world: the
// game state, the talk partner, the local player's position and the pointer.
// The world implements it and hands it to each talk session it makes, which
// hands it to its dialogue host; the tests pass their own. Main thread only.
#pragma once

#include "talk/talk_sys.h"

class PackEntrySource;
class TextBalloonManager;

class TalkWorld {
  public:
    virtual ~TalkWorld() = default;
    // The local player's scene-node position; false when there is none.
    virtual bool LocalPlayerPosition(float out[3]) = 0;
    // While the world holds an anchor object, the host does not place its
    // balloon itself.
    virtual bool HoldsAnchorObject() = 0;
    virtual int GameState() = 0;
    virtual void SetGameState(int state) = 0;
    // The character the player is talking with, if any.
    virtual bool HasTalkPartner() = 0;
    virtual void ClearTalkPartner() = 0;
    virtual void MarkPartnerTalking() = 0;
    // The local player stands (action 0) while a talk begins.
    virtual void SetLocalPlayerStanding() = 0;
    // Shows the world's pointer again when it was hidden.
    virtual void ShowPointerIfHidden() = 0;
    // The UI text size for the screen width (18, 16 or 14).
    virtual void SetTalkTextSize(int size) = 0;
    // Where the talk's "sys" calls and node events go (the game's script
    // commands); null answers every command with 0.
    virtual TalkSys* ScriptSys() = 0;
    // Where the talk file's include files come from.
    virtual PackEntrySource* Packs() = 0;
    // The game's UI font (text 8 of the game database), the default font of
    // every talk; null or empty keeps the built-in face.
    virtual const char* TalkFont() = 0;
    // The world's balloons, which the host shows its text in.
    virtual TextBalloonManager& Balloons() = 0;
};
