// A networked world without a stage that writes every operation the
// protocol client calls on it as one line, for the client's tests. In place
// of the stage's cast it keeps a report for each player it made (one with a
// free record, as the stage would) and each server character, until removed.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "game/net/net_game_world.h"

// The world a recorder stands beside, made before the recorder's network side.
struct RecordedWorld {
    GameWorld ownWorld;
};

// The order of the bases matters: C++ builds them left to right, so ownWorld is complete before
// NetGameWorld's constructor receives it, and it is destroyed after NetGameWorld. With the bases
// swapped, the network side would be handed a world not yet constructed.
class RecordingNetWorld : private RecordedWorld, public NetGameWorld {
  public:
    // Lines stand in call order and pile up until a test clears them. SetJoined and SetActive
    // write no line, so tests read joined and active instead.
    std::vector<std::string> calls;
    std::string regionName = "region_s001";  // hex from the eleventh character: scene 1
    ActorStats local;
    ActorStats party[3];
    int joined = 0;
    int active = 1;
    // Handed out by LocalPlayerState once hasLocal is set; until then its contents don't matter.
    gamelink::PlayerUpdateHead head;
    bool hasLocal = false;
    // Keyed by id. A std::map keeps its elements in place, so a pointer from Find stays good while
    // other ids come and go, until its own entry is erased.
    std::map<uint32_t, ReportedStatus> playerReports, npcReports;

    RecordingNetWorld() : NetGameWorld(ownWorld) {
        // An owner id of -1 marks a free record, and CreateRemotePlayer searches for that value.
        // Without this step its search would depend on whatever a new ActorStats holds.
        for (ActorStats& s : party) s.Set(stats_id::kOwnerId, -1);
        World().SetLocalStats(&local);
    }

    void SetJoined(int j) override { joined = j; }
    int IsJoined() const override { return joined; }
    void SetOwnPlayerId(int32_t id) override { Put("ownid %d", id); }
    void SetActive(int a) override { active = a; }
    int IsActive() const override { return active; }
    void SetGameSettings(const std::array<uint32_t, 8>& w) override {
        Put("settings %u %u %u %u %u %u %u %u", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    }
    void SetGameTime(int32_t s) override { Put("gametime %d", s); }
    const char* CurrentRegionName() const override { return regionName.c_str(); }
    ActorStats* LocalStats() override { return &local; }
    // Slots 0 to 2 give a record; any other number, negative ones included, gives null.
    ActorStats* PartyStats(int slot) override { return slot >= 0 && slot < 3 ? &party[slot] : nullptr; }
    PlayerRecord* TradeRecord() override { return nullptr; }
    // Returning false leaves both outputs untouched. On success the camera sits at the player's
    // own position and faces along +x; its other fields stay as the caller set them.
    bool LocalPlayerState(gamelink::PlayerUpdateHead* h, gamelink::CameraRecord* c) override {
        if (!hasLocal) return false;
        *h = head;
        c->pos = head.pos;
        c->front = {1, 0, 0};
        return true;
    }

    // Recorded, then the world's own (which finds no local actor here).
    void SetLocalActionSerial(uint8_t serial) override {
        Put("actionserial %d", serial);
        NetGameWorld::SetLocalActionSerial(serial);
    }

    // The line is written before a record is sought, so a player beyond the third is still
    // recorded but gets neither record nor report. With ids 7, 8 and 9 seated, creating 10 adds
    // its "createplayer" line, while PlayerReport(10) and FindPlayerStats(10) return null. The
    // result is null even on success, as no actor is made here.
    Actor* CreateRemotePlayer(uint32_t id, int seat, int character, const float* p, float, bool in) override {
        Put("createplayer %u seat %d char %d at %.0f %.0f in %d", id, seat, character, p[0], p[1],
            in ? 1 : 0);
        for (ActorStats& s : party) {
            if (s.Word(stats_id::kOwnerId) == -1) {
                s.Set(stats_id::kOwnerId, static_cast<int32_t>(id));
                playerReports[id] = ReportedStatus{};
                break;
            }
        }
        return nullptr;
    }
    // Drops the report alone. The party record keeps its owner id here, so FindPlayerStats goes on
    // finding it until that id is changed.
    void RemoveRemotePlayer(uint32_t id) override {
        Put("removeplayer %u", id);
        playerReports.erase(id);
    }
    void ShowRemotePlayer(uint32_t id, const float* p, float, const uint8_t*) override {
        Put("showplayer %u at %.0f %.0f", id, p[0], p[1]);
    }
    void HideRemotePlayer(uint32_t id) override { Put("hideplayer %u", id); }
    void ShowChat(uint32_t id, const char* t) override { Put("chat %u %s", id, t); }
    // Compares through the same signed cast that CreateRemotePlayer stored the id with, and gives
    // null when no record matches.
    ActorStats* FindPlayerStats(uint32_t id) override {
        for (ActorStats& s : party) {
            if (s.Word(stats_id::kOwnerId) == static_cast<int32_t>(id)) return &s;
        }
        return nullptr;
    }
    // This and the other snapshot overrides differ in the leading word alone, which tells a test
    // where the client sent the record.
    void ApplyPlayerState(const gamelink::SnapshotRecord& r) override { Rec("playerstate", r); }
    void QueuePlayerHits(const gamelink::SnapshotRecord& r) override { Rec("playerhits", r); }
    void QueueLocalHits(const gamelink::SnapshotRecord& r) override { Rec("localhits", r); }
    void ApplyNpcState(const gamelink::SnapshotRecord& r) override { Rec("npcstate", r); }
    void QueueNpcHits(const gamelink::SnapshotRecord& r) override { Rec("npchits", r); }
    void ApplySceneObjectState(const gamelink::SnapshotRecord& r) override { Rec("objectstate", r); }
    // Unlike players, characters need no free record, so their number has no limit here. Creating
    // an id again resets its report to a default one.
    Actor* CreateRemoteCharacter(uint32_t id, int c, const float* p, float, ActorAction a) override {
        Put("createnpc %u char %d at %.0f %.0f action %d", id, c, p[0], p[1], static_cast<int>(a));
        npcReports[id] = ReportedStatus{};
        return nullptr;
    }
    void RemoveNpc(uint32_t id) override {
        Put("removenpc %u", id);
        npcReports.erase(id);
    }
    ReportedStatus* PlayerReport(uint32_t id) override { return Find(playerReports, id); }
    ReportedStatus* NpcReport(uint32_t id) override { return Find(npcReports, id); }
    // Visits in ascending id order, whatever order the players came in. The visitor may change a
    // report but must not remove the player being visited, since that would invalidate the loop's
    // iterator.
    void ForEachPlayerReport(const ReportVisitor& visit) override {
        for (auto& [id, report] : playerReports) visit(id, report);
    }
    void ForEachNpcReport(const ReportVisitor& visit) override {
        for (auto& [id, report] : npcReports) visit(id, report);
    }
    void PlaceSceneObject(int slot, uint32_t, int shown, int keep, const float*) override {
        Put("placeobject %d shown %d keep %d", slot, shown, keep);
    }
    // Indices 0 and 1 report success and 2 upwards failure, so a test can drive both outcomes; the
    // line is written either way.
    bool PlaceMovable(int i, const float*) override {
        Put("placemovable %d", i);
        return i < 2;
    }
    void EnterLevel(int level) override { Put("enterlevel %d", level); }
    void TakeSeat(int seat) override { Put("seat %d", seat); }
    // Recorded as "gamemode", not under the method's name; tests must match the word in the line.
    void StartVersusGame(int level) override { Put("gamemode %d", level); }
    void ResetNpcsAndEquipmentSet() override { calls.emplace_back("resetnpcs"); }
    void SetStatusFlag(int i, int on) override { Put("statusflag %d %d", i, on); }
    void ShowHudStatusIcon(int panel, int icon) override {
        // The base runs first here, so any line its work causes comes before this one;
        // SetLocalActionSerial uses the opposite order.
        NetGameWorld::ShowHudStatusIcon(panel, icon);
        Put("hudicon %d %d", panel, icon);
    }
    void ApplyStartTimer(int n, float s, const char* l, int v) override {
        // %g drops trailing zeros: 30.0f is written as "30" and 2.5f as "2.5".
        Put("starttimer %d %g %s %d", n, s, l, v);
    }
    void ApplyStopTimer(int n) override { Put("stoptimer %d", n); }
    void ApplyStartRace(float t) override { Put("startrace %g", t); }
    void ApplyEndRace(int r) override { Put("endrace %d", r); }
    void RunAuto(int n) override { Put("auto %d", n); }
    void SpawnMarkerEffect(const char* n, int c) override { Put("markereffect %s %d", n, c); }
    void QueueTalkLabel(const char* l) override { Put("talklabel %s", l); }
    void RefreshMissionNotes() override { calls.emplace_back("missionnotes"); }
    void RunAutoCheck() override {
        NetGameWorld::RunAutoCheck();
        calls.emplace_back("autocheck");
    }
    void PickUpDroppedItem(int picker, int ground) override { Put("pickup %d %d", picker, ground); }
    void AddDroppedItem(int t, int i, const float*, int g, int a) override {
        Put("dropped %d %d ground %d x%d", t, i, g, a);
    }
    void RemoveDroppedItem(int g) override { Put("undropped %d", g); }
    void SetNpcVisible(const char* n, int s) override { Put("npcvisible %s %d", n, s); }
    void SetNpcWeaponVisible(const char* n, int s) override { Put("npcweapon %s %d", n, s); }
    void ApplyObjectState(const char* n, int s) override { Put("objectshown %s %d", n, s); }
    void ApplyObjectPose(const char* n, int s) override { Put("objectpose %s %d", n, s); }
    void ApplyTrap(const char* n) override { Put("trap %s", n); }
    void SetBlock(const char* n, int b) override { Put("block %s %d", n, b); }
    void TeleportAllPlayers(const float* p, const char* m) override { Put("teleport %s %.0f", m, p[0]); }
    // The last number tells whether a position was given: 0 for a null pointer, 1 otherwise. The
    // coordinates are not recorded.
    void SetNpcPosition(const char* n, const float* p) override { Put("npcposition %s %d", n, p ? 1 : 0); }

  private:
    // Uses find rather than operator[], which would add an empty report for an unknown id and make
    // a removed player seem present.
    static ReportedStatus* Find(std::map<uint32_t, ReportedStatus>& reports, uint32_t id) {
        auto it = reports.find(id);
        return it != reports.end() ? &it->second : nullptr;
    }
    // The arguments must fit the format exactly, because a mismatch is undefined behaviour. Small
    // integers arrive as int and floats as double; text must be a non-null C string, not a
    // std::string.
    template <class... A>
    void Put(const char* format, A... args) {
        // snprintf cuts a longer line to 199 characters plus the terminator, so an overlong name
        // shortens the record instead of overrunning the buffer.
        char line[200];
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
    }
    void Rec(const char* what, const gamelink::SnapshotRecord& r) {
        // Of the position, the first two coordinates are written, rounded to whole numbers: 12.4
        // appears as "12". Hits and targets appear as counts, without their contents.
        Put("%s %u action %d serial %u hits %d targets %d at %.0f %.0f", what, r.id, r.action, r.serial,
            r.hitCount, r.targetCount, r.position[0], r.position[1]);
    }
};
