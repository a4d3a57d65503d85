// The protocol client behind the world's and the other subsystems' link
// hooks: script and item paths reach the server through it. Owned next to
// the client and installed by the network glue; main thread only.
#pragma once

#include "link/link_hooks.h"
#include "link/world_link_hooks.h"

namespace gamelink {

class NetGameClient;

class NetClientLinkHooks : public WorldLinkHooks, public LinkHooks {
  public:
    explicit NetClientLinkHooks(NetGameClient* client) : client_(client) {}

    // WorldLinkHooks
    void SendSetTimer(int n, float seconds, const char* label, int value) override;
    void SendStopTimer(int n) override;
    void SendStartRace(float time) override;
    void SendEndRace(int value) override;
    void SendReleaseObject(int slot) override;
    int QueryObject(int slot) override;
    void SendSetItemGroup(int group, int value) override;
    int QueryItemGroup(int group) override;
    void SendSetGlobal(int n, int value) override;
    int QueryGlobal(int n) override;
    void SendDropItem(int type, int id, const float* position3, int amount) override;
    void SendSetAttr(int scope, int id, int op, int value) override;
    void SendSetItem(int scope, int type, int id, int op, int count) override;
    void SyncWithServer() override;

    // LinkHooks
    void PushItemUse(int type, int id) override;
    void SendChangeEquipSet(int set) override;

  private:
    NetGameClient* client_;
};

}  // namespace gamelink
