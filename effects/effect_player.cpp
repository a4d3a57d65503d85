/*
 * Keeps one process-wide player pointer, null until installed and never deleted here.
 */
#include "effects/effect_player.h"

namespace {

EffectPlayer* g_player = nullptr;

}  // namespace

EffectPlayer* InstalledEffectPlayer() {
    return g_player;
}

void InstallEffectPlayer(EffectPlayer* player) {
    g_player = player;
}
