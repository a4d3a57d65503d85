// What the screens (front end and in-game windows) and the game modes need of
// the game world, by purpose: the display and its settings, the local player
// and the party, and the flow of play. The screens own these interfaces; the
// world implements them and hands them to the front end when it creates it,
// and the front end hands them on to its screens' contexts (the menu's and
// the in-game windows'). Tests hand a fake. Main thread only, inside the
// world's frame.
#pragma once

#include <cstdint>

class Actor;
class ActorStats;
class FrontEndLinkHooks;
class GameDatabase;
class HudHooks;
class ItemIconTable;
class MissionNotes;
class PlayerRecord;

// The display, the string table and the settings the screens show and set.
class ScreenDisplayView {
  public:
    virtual ~ScreenDisplayView() = default;
    // The display size in pixels.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The Resolution setting (0 640x480, 1 800x600, 2 1024x768).
    virtual int Resolution() const = 0;
    virtual uint32_t RootHandle() const = 0;
    // The database with the string table, or null before it is read.
    virtual const GameDatabase* Database() const = 0;
    // The settings sliders (0..100 each), and applying them (also kept in the settings file).
    virtual void GammaAndVolumes(int* gamma, int* music, int* sound) const = 0;
    virtual void SetGammaAndVolumes(int gamma, int music, int sound) = 0;
    // The sound volume, 0..1.
    virtual float SoundVolume() const = 0;
    virtual void ShowNotice(int stringId) = 0;
    // A notice for which the string table has no entry.
    virtual void ShowNoticeText(const char* text) = 0;
    // Opens (1) or closes (0) the chat line typed into on the menu.
    virtual void SetMenuChatLine(int on) = 0;
};

// The local player's record, its actor and the party the screens show and change.
class ScreenPlayerView {
  public:
    static constexpr int kPartyMembers = 3;
    virtual ~ScreenPlayerView() = default;
    // The local player's statistics, null while there is none.
    virtual ActorStats* LocalStats() const = 0;
    // The player's record with its exchange state, null while there is none.
    virtual PlayerRecord* Record() const = 0;
    // The player's actor on the stage, null outside a level.
    virtual Actor* PlayerActor() const = 0;
    // Party member record 0..kPartyMembers-1, null for an empty place or outside a level.
    virtual const ActorStats* PartyRecord(int index) const = 0;
    // Changes a statistics word (id, operation, value) of the player (scope
    // as the world's attribute command takes it).
    virtual void ChangeAttribute(int id, int op, int value, int scope) = 0;
    virtual void ChangeLocalAttribute(int id, int op, int value) = 0;
    virtual void EquipItem(int type, int id, int count, int slot) = 0;
    // Drops the item held on the pointer into the level.
    virtual void DropSelectedItem() = 0;
    // Drops one item at the local player's feet (no room for it in the bag).
    virtual void DropItemAtPlayer(int type, int id) = 0;
    // An item used while the player has no actor: queued for the server's
    // next update; nothing when the world plays without a link.
    virtual void QueueItemUse(int type, int id) = 0;
    virtual void SaveProgress(int showNotice) = 0;
};

// The flow of play: levels, the play mode and its limits, quitting, and the
// game mode's choices.
class ScreenPlayView {
  public:
    static constexpr int kLimitCount = 7;
    virtual ~ScreenPlayView() = default;
    // Enters level n; false when no stage was made.
    virtual bool EnterLevel(int n) = 0;
    // True when the data holds level n's level file, so entering it can play.
    virtual bool HasLevel(int n) = 0;
    virtual void RequestQuit() = 0;
    // 0 story chapter, 1 LAN, 2 online.
    virtual int PlayMode() const = 0;
    virtual void SetPlayMode(int mode) = 0;
    // The play limits (0..kLimitCount-1): menu entries offered, saves per game kind, online slots.
    virtual int Limit(int n) const = 0;
    virtual void SetLimit(int n, int value) = 0;
    // A race variable; an index outside the world's range is ignored.
    virtual void SetRaceVariable(int n, int value) = 0;
    // The server's script global n; 0 when the world plays without a link.
    virtual int ScriptGlobal(int n) = 0;
    // Leaves the level for the menu at the end of this frame.
    virtual void ReturnToMenu() = 0;
    // The versus mode's team window; nothing outside a versus level.
    virtual void ChooseFirstOption() = 0;
    virtual void ChooseSecondOption() = 0;
    virtual void RepeatLastOption() = 0;
};

// The views one world hands to the front end it creates.
struct ScreenWorld {
    ScreenDisplayView* display = nullptr;
    ScreenPlayerView* player = nullptr;
    ScreenPlayView* play = nullptr;
    // The head-up panels' hooks for the pop-ups the screens make (null: no
    // world drawn under them).
    HudHooks* hud = nullptr;
    // The game link the front-end screens start, find, join and host games
    // through (null: they run without the link).
    FrontEndLinkHooks* link = nullptr;
};

// What the in-game windows read of the front end that shows them: the item
// icons, the level's notes book and the icon pictures' prefix. The front end
// implements it, so the windows need no front-end header.
class ScreenFrontEndData {
  public:
    virtual ~ScreenFrontEndData() = default;
    // The inventory's item icons; null when there is no table.
    virtual ItemIconTable* Icons() const = 0;
    // The level's notes book; null outside a level with notes.
    virtual MissionNotes* Notes() const = 0;
    // The picture name prefix of the icons for the display size ("", "m" or "l").
    virtual const char* IconPrefix() const = 0;
};
