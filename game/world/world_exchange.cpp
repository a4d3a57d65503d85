#include "game/world/world_exchange.h"

#include "characters/actor_stats.h"
#include "game/world/game_world.h"
#include "link/world_link_hooks.h"

ActorStats* WorldExchangeServices::LocalStats() { return world_.localStats; }

void WorldExchangeServices::ChangeLocalAttribute(int id, int op, int value) {
    ActorStats* s = world_.localStats;
    if (s == nullptr) return;
    if (s->ChangeAttr(id, op, value)) GetWorldLinkHooks().SendSetAttr(0, id, op, value);
}

void WorldExchangeServices::ShowNotice(int stringIndex) { world_.ShowNoticeString(stringIndex); }

void WorldExchangeServices::SaveProgress() { world_.SaveProgress(0); }

void WorldExchangeServices::SendSetItem(int type, int id, int op, int count) {
    GetWorldLinkHooks().SendSetItem(0, type, id, op, count);
}
