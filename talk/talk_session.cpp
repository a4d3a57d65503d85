/*
 * Runs one talk for the game: Start creates the host and loads the file, Update then advances it
 * until it reports kTalkFinished, and each finish starts the next queued label. Update also passes
 * the talk on to the world by placing the balloon and changing the game state. Without a host,
 * before Start or after Stop, Update and RunAutoCheck do nothing.
 */
#include "talk/talk_session.h"

#include <platform/sys.h>

#include "engine/app/interval_timer.h"
#include "talk/talk_world.h"
#include "ui/text_balloon_manager.h"

TalkSession::~TalkSession() {
    Stop();
}

int TalkSession::Start(uint32_t engineRoot, const char* talkFile, int screenWidth, int screenHeight) {
    host = std::make_unique<DialogueHost>(engineRoot, world_);
    host->displayEnabled = 1;
    host->SetPackSource(world_.Packs());
    // Nothing is echoed while loading; the errors are taken from host->errors below and logged
    // through the limiter.
    host->SetErrorEcho(false);
    // What parsed is used even when the load reported errors.
    const int loaded = host->Load(talkFile);
    const char* name = talkFile != nullptr ? talkFile : "(none)";
    if (loaded == 0)
        plat::DebugPrintf("Warning: TalkSession::Start(): the talk file %s did not load cleanly\n",
                          plat::EscapeLogText(name).c_str());
    // A broken talk file can hold any number of errors.
    static plat::LogLimiter limiter;
    // The limiter is static, so its limit is shared by all sessions.
    for (const std::string& line : host->errors)
        limiter.Printf("Warning: talk file %s: %s\n", plat::EscapeLogText(name).c_str(),
                       plat::EscapeLogText(line).c_str());
    host->SetScreenSize(screenWidth, screenHeight);
    running = 1;
    return 1;
}

void TalkSession::Stop() {
    running = 0;
    host.reset();
    queued.clear();
    anchored = 0;
    delayRunning_ = 0;
}

void TalkSession::StartDelay(float seconds) {
    delayRunning_ = 1;
    delayStart_ = GetEngineTime();
    delaySeconds_ = seconds;
}

void TalkSession::Update(float /*elapsed*/) {
    if (!host) return;
    if (delayRunning_) {
        // While the delay runs the host is not advanced; the first call past it goes straight on
        // to Update.
        if (GetEngineTime() - delayStart_ <= static_cast<double>(delaySeconds_)) return;
        delayRunning_ = 0;
    }
    lastState = host->Update();
    if (world_.HasTalkPartner()) {
        // The first update with a partner takes the else branch and sets anchored; the next one
        // that still finds a partner clears it, even if the talk goes on.
        if (lastState == kTalkFinished || anchored) {
            world_.ClearTalkPartner();
            anchored = 0;
        } else {
            TextBalloonManager& m = world_.Balloons();
            float at[3];
            if (world_.LocalPlayerPosition(at)) {
                at[2] += 40.0f;
                m.Show(host->balloon, at, 0);
            }
            m.SetTag(host->balloon, 0);
            m.SetVisible(host->balloon, 0);
            world_.MarkPartnerTalking();
            world_.SetGameState(2);
            world_.SetLocalPlayerStanding();
            anchored = 1;
        }
    }
    if (lastState == kTalkFinished) RunNextLabel();
}

int TalkSession::RunAutoCheck() {
    if (!host) return 0;
    host->RunTalk("AUTOCHECK");
    return host->Update();
}

void TalkSession::QueueLabel(const char* label) {
    queued.emplace_back(label != nullptr ? label : "");
}

int TalkSession::RunNextLabel() {
    if (queued.empty()) return 0;
    // Moved out before the pop, so the text stays valid during RunTalk even if the queue changes.
    const std::string label = std::move(queued.front());
    queued.pop_front();
    // Without a host the label is still used up and 1 returned.
    if (host) host->RunTalk(label.c_str());
    return 1;
}
