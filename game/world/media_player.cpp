#include "game/world/media_player.h"

#include "game/world/game_world.h"

int MediaPlayer::PlayMovie(const char* /*file*/, int /*mode*/) {
    // No movie can play yet: the world enters its movie state and the next
    // movie frame finds it over.
    if (g_world != nullptr) g_world->state = kStateMovie;
    moviePlaying = 0;
    return 1;
}
