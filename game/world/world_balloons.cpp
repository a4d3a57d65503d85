/*
 * Fills, shows and closes text balloons by passing each call to the world's balloon manager. Chat
 * goes into a balloon whose number came from Create, and that number is later given to Destroy;
 * talk text goes into the dialogue host's own balloon. No numbers are stored here, so the caller
 * has to keep them.
 */
#include "game/world/world_balloons.h"

#include "game/world/game_world.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "ui/text_balloon_manager.h"

namespace {

// A chat line stays this long before its balloon closes by itself.
constexpr float kChatSeconds = 15.0f;

}  // namespace

int WorldBalloons::Create(int slot) {
    return world_.Balloons().CreateBalloonAt(slot);
}

void WorldBalloons::Destroy(int balloon) {
    TextBalloonManager& m = world_.Balloons();
    m.Close(balloon);
    m.DestroyBalloon(balloon);
}

void WorldBalloons::ShowChat(int balloon, const char* title, const char* text, const float* at3) {
    TextBalloonManager& m = world_.Balloons();
    // A number with no balloon behind it stops here, before any text is touched.
    if (m.Get(balloon) == nullptr) return;
    m.ClearText(balloon);
    m.HideMarker(balloon, 2);
    m.HideMarker(balloon, 1);
    m.SetText(balloon, title);
    m.AppendText(balloon, text);
    // The tail points at the speaker.
    m.SetTag(balloon, 1);
    m.SetDuration(balloon, kChatSeconds);
    m.Show(balloon, at3, 1);
}

int WorldBalloons::Step(int balloon, float steps, const float* at3) {
    TextBalloonManager& m = world_.Balloons();
    // The cast cuts toward zero, so 2.9 steps become mode 2. A zero answer leaves the balloon
    // unshown.
    if (m.SetMode(balloon, static_cast<int>(steps)) == 0) return 0;
    m.Show(balloon, at3, 1);
    return 1;
}

void WorldBalloons::SetRow(int balloon, int row) {
    world_.Balloons().SetRow(balloon, row);
}

void WorldBalloons::ShowTalkText(const char* text) {
    const TalkSession* talk = world_.Focus().Talk();
    if (talk == nullptr || !talk->host) return;
    TextBalloonManager& m = world_.Balloons();
    m.SetText(talk->host->balloon, text);
    m.SetTag(talk->host->balloon, 1);
}
