// A game link that records what the world sends and answers its queries from
// tables the caller fills, for tests and tools until the protocol client
// carries these messages. Each call becomes one line ("startrace -3",
// "release 4", ...) in `sent`. Main thread only.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/world/world_link.h"

// Calls that are recorded go through Put, which formats the arguments at once and appends the text
// to `sent`, so the lines stand in call order. Some setters also store their value in a table, and
// the matching query reads it back, so a script that sets and then asks sees its own change
// without a server. Other tables and the saved record change only when the caller fills them.
// Setting `linkLost` makes WaitFailed and the queries by name report failure, while sends go on
// being recorded.
class RecordingWorldLink : public WorldLink {
  public:
    std::vector<std::string> sent;
    // No method here writes this table: releasing or showing an object adds a line but leaves the
    // state as the caller set it.
    std::map<int, int> objects;     // slot -> state
    std::map<int, int> itemGroups;  // group -> value
    std::map<int, int> globals;     // the server's script globals
    // Counted apart from the "sync" lines, so it keeps its value when a test clears `sent`.
    int syncs = 0;

    void SendSetTimer(int n, float seconds, const char* label, int value) override {
        // A null label becomes empty text, which leaves two spaces in a row: timer 2, 1.5 seconds,
        // no label, value 7 gives "settimer 2 1.5  7". %g drops trailing zeros and keeps six
        // significant digits, so 30.0f is written "30".
        Put("settimer %d %g %s %d", n, static_cast<double>(seconds), label ? label : "", value);
    }
    void SendStopTimer(int n) override { Put("stoptimer %d", n); }
    void SendStartRace(float time) override { Put("startrace %g", static_cast<double>(time)); }
    void SendEndRace(int value) override { Put("endrace %d", value); }
    void SendReleaseObject(int slot) override { Put("release %d", slot); }
    int QueryObject(int slot) override {
        Put("queryobject %d", slot);
        // Looked up with find, since operator[] would add an entry for a slot that was merely
        // asked about. An unknown slot reads as 0, the same as a stored 0.
        auto it = objects.find(slot);
        return it != objects.end() ? it->second : 0;
    }
    void SendSetItemGroup(int group, int value) override {
        Put("setitemgroup %d %d", group, value);
        // Stored as well as recorded, so that after group 3 is set to 5, QueryItemGroup(3) returns
        // 5.
        itemGroups[group] = value;
    }
    int QueryItemGroup(int group) override {
        Put("queryitemgroup %d", group);
        auto it = itemGroups.find(group);
        return it != itemGroups.end() ? it->second : 0;
    }
    void SendSetGlobal(int n, int value) override {
        Put("setglobal %d %d", n, value);
        globals[n] = value;
    }
    // Leaves no line in `sent`, unlike the object, item group and monster queries; a test that
    // compares the whole list must not expect one.
    int QueryGlobal(int n) override {
        auto it = globals.find(n);
        return it != globals.end() ? it->second : 0;
    }
    void SendDropItem(int type, int id, const float* p, int amount) override {
        // A null position is written as 0 0 0, so the line can't be told from a drop at the
        // origin.
        Put("drop %d %d %g %g %g %d", type, id, p ? static_cast<double>(p[0]) : 0.0,
            p ? static_cast<double>(p[1]) : 0.0, p ? static_cast<double>(p[2]) : 0.0, amount);
    }
    void SendPickUpItem(int dropId) override { Put("pickup %d", dropId); }
    void DrawNetStatistics(int on) override {
        // Turning the statistics off adds nothing to `sent`.
        if (on) Put("netstats");
    }
    int FetchSavedRecord(std::vector<uint8_t>* bytes) override {
        // 0 means no record, and `bytes` is then left as it was. On success the record is copied,
        // so a second fetch returns the same bytes.
        if (onlineRecord.empty() || bytes == nullptr) return 0;
        *bytes = onlineRecord;
        return 1;
    }
    std::vector<uint8_t> onlineRecord;  // what the lobby would send
    void SendSetAttr(int scope, int id, int op, int value) override {
        Put("setattr %d %d %d %d", scope, id, op, value);
    }
    void SendSetItem(int scope, int type, int id, int op, int count) override {
        Put("setitem %d %d %d %d %d", scope, type, id, op, count);
    }
    void SyncWithServer() override {
        ++syncs;
        sent.emplace_back("sync");
    }
    // Set by a test to play a dead link: every wait fails.
    int linkLost = 0;
    std::map<std::string, int> monsters;  // group -> state
    std::map<std::string, int> namedItemGroups;
    int WaitFailed() override { return linkLost; }

    void SendSetFlag(int scope, int a, int b, int c, int value) override {
        Put("setflag %d %d %d %d %d", scope, a, b, c, value);
    }
    void SendSetMoney(int scope, int op, int value) override { Put("setmoney %d %d %d", scope, op, value); }
    void SendSetEquip(int scope, int slot, int type, int id, int count) override {
        Put("setequip %d %d %d %d %d", scope, slot, type, id, count);
    }
    void SendSetRaceVar(int points) override { Put("setracevar %d", points); }
    void SendModeChoice(int choice) override { Put("modechoice %d", choice); }
    void SendSetMonster(const char* group, int state) override {
        Put("setmonster %s %d", Text(group), state);
        // The key is a std::string, which must not be built from a null pointer, hence Text; a
        // null group and "" share one entry.
        monsters[Text(group)] = state;
    }
    int QueryMonster(const char* group) override {
        Put("querymonster %s", Text(group));
        // Tested after the line is recorded, so a query on a dead link still shows in `sent`. The
        // -1 comes before the lookup and hides a stored state, which lets a caller tell failure
        // from the 0 of an unknown group.
        if (linkLost) return -1;
        auto it = monsters.find(Text(group));
        return it != monsters.end() ? it->second : 0;
    }
    void SendSetItemGroupByName(const char* group, int state) override {
        // Uses the same word as the setter by number but a table of its own: number 5 and name "5"
        // give the same line, yet setting one doesn't change what the other query returns.
        Put("setitemgroup %s %d", Text(group), state);
        namedItemGroups[Text(group)] = state;
    }
    int QueryItemGroupByName(const char* group) override {
        Put("queryitemgroup %s", Text(group));
        if (linkLost) return -1;
        auto it = namedItemGroups.find(Text(group));
        return it != namedItemGroups.end() ? it->second : 0;
    }
    void SendTimeItem(int delay, int type, int id, const char* place, int amount) override {
        Put("timeitem %d %d %d %s %d", delay, type, id, Text(place), amount);
    }
    void SendShowNpc(const char* name, int shown, int region) override {
        Put("shownpc %s %d %d", Text(name), shown, region);
    }
    void SendShowNpcWeapon(const char* name, int shown, int region) override {
        Put("shownpcweapon %s %d %d", Text(name), shown, region);
    }
    void SendSetNpcPosition(const char* text) override { Put("setnpcposition %s", Text(text)); }
    void SendShowObject(const char* text, int state, int region) override {
        Put("showobject %s %d %d", Text(text), state, region);
    }
    void SendObjectPose(const char* text, int pose, int region) override {
        Put("objectpose %s %d %d", Text(text), pose, region);
    }
    void SendTrap(const char* name, int region) override { Put("trap %s %d", Text(name), region); }
    void SendSetBlock(const char* name, int blocked, int region) override {
        Put("setblock %s %d %d", Text(name), blocked, region);
    }
    void SendTeleportAll(const char* marker, const float* p) override {
        Put("teleportall %s %g %g %g", Text(marker), p ? static_cast<double>(p[0]) : 0.0,
            p ? static_cast<double>(p[1]) : 0.0, p ? static_cast<double>(p[2]) : 0.0);
    }
    void SendTeleportTeam(const char* marker, const float* p, int team) override {
        Put("teleportteam %s %g %g %g %d", Text(marker), p ? static_cast<double>(p[0]) : 0.0,
            p ? static_cast<double>(p[1]) : 0.0, p ? static_cast<double>(p[2]) : 0.0, team);
    }
    void SendSetAuto(int n) override { Put("setauto %d", n); }
    void SendChat(const char* text) override { Put("chat %s", Text(text)); }

    // Not recorded: no test reads them yet. The lobby answers as a lobby
    // without the player's save, trades are refused.
    void ShutdownLocalServer() override {}
    int SaveGameToLobby(const ActorStats& /*record*/) override { return 0; }
    int LoadSaveGameFromSlot(ActorStats* /*record*/) override { return 0; }
    void PushItemUse(int /*type*/, int /*id*/) override {}
    void SendChangeEquipSet(int /*set*/) override {}
    void SendTradeRequest(int /*partner*/) override {}
    void SendTradeAccept(int /*partner*/) override {}
    void SendTradeDecline(int /*partner*/) override {}
    void SendTradeReady(int /*partner*/) override {}
    void SendTradeCancel(int /*partner*/) override {}
    void SendTradeClose(int /*partner*/) override {}
    int SendTradeAddItem(int /*partner*/, int /*type*/, int /*id*/, int /*count*/) override { return 0; }
    int SendTradeRemoveItem(int /*partner*/, int /*type*/, int /*id*/, int /*count*/) override { return 0; }

  private:
    // The result may point into the caller's string; it is used before the call returns and not
    // kept.
    static const char* Text(const char* s) { return s != nullptr ? s : ""; }
    template <class... A>
    void Put(const char* format, A... args) {
        // Without arguments the text is stored as it stands, so it isn't read as a format and a
        // percent sign in it would stay as written.
        if constexpr (sizeof...(A) == 0) {
            sent.emplace_back(format);
        } else {
            // snprintf cuts a longer line to 159 characters and the closing zero, so long chat or
            // object text loses its end, along with any numbers that follow it.
            char line[160];
            std::snprintf(line, sizeof line, format, args...);
            sent.emplace_back(line);
        }
    }
};
