/*
 * Looks the movie up again from the handle's value on each call, so no pointer outlives the call.
 */
#include "engine/video/movie_handle.h"

#include "engine/video/movie.h"

// Expands to two statements and may return from the calling method.
#define MOVIE_OR(stale)                \
    Movie* movie = LookupMovie(Get()); \
    if (!movie) return stale
int MovieHandle::Play(int mode) {
    MOVIE_OR(0);
    return movie->Play(mode);
}
int MovieHandle::Stop() {
    MOVIE_OR(0);
    return movie->Stop();
}
int MovieHandle::Update() {
    MOVIE_OR(0);
    return movie->Update();
}
int MovieHandle::GetState() {
    MOVIE_OR(0);
    return movie->GetState();
}
int MovieHandle::SetVolume(float volume) {
    MOVIE_OR(0);
    movie->SetVolume(volume);
    return 1;
}
