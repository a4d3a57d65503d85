/*
 * Runs a versus match as a chain of phases. Start readies the players, rules and images and enters
 * kWaiting; StartCountIn then leads through kReady, kGo and kPlaying to kGameSet and kResultBoard,
 * which goes back to kWaiting or leaves for the menu. EnterPhase does the one-time work of a
 * phase, while Update, driven by Step, does its work per frame and decides when to move on.
 * Players are reached through Slot, and race variables and script globals carry options, choices
 * and the round count through the world object. Nothing advances unless Start has set running_ and
 * a world is present.
 */
#include "game/script/game_mode.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "engine/core/engine_handle.h"
#include "engine/image2d/image2d_facade.h"
#include "game/script/game_mode_memory.h"
#include "game/script/game_mode_world.h"
#include "game/script/script_executor.h"
#include "gamedata/versus_rules.h"
#include "scene/scene_facade.h"
#include "screens/ingame/team_result_board.h"

namespace {

constexpr int kRunSpeedAttr = 352;
constexpr int kMoneyAttr = 327;
// The step is a distance per UpdateGoals call, not per second. From 0, 58 steps of 3.5 reach 203,
// the first height at or above 200, and 58 steps down bring it back to exactly 0.
constexpr float kGoalStep = 3.5f, kGoalTop = 200.0f;
constexpr float kGoalSwitchSeconds = 15.0f;
const char* const kGoalObjects[3] = {"NOB_GOAL01_020", "NOB_GOAL02_024", "NOB_GOAL03_028"};

// Accepts null, so callers can pass Slot(i) for an empty slot without testing it first.
bool HoldsItem(const ActorStats* s, int type) {
    return s != nullptr && s->CountItem(type, 2) > 0;
}

// Node 0 means no node and is refused before a handle is made. Use `out` only when this returns
// true.
bool NodePosition(uint32_t node, float out[3]) {
    return node != 0 && SceneNodeHandle(node).GetWorldPose(out, nullptr, nullptr) == 1;
}

// Reads the whole pose and writes it back with only the third coordinate changed, so the other two
// vectors stay as they were. A node whose pose can't be read is left alone.
void Lift(uint32_t node, float dz) {
    float p[3], f[3], u[3];
    SceneNodeHandle n(node);
    if (n.GetWorldPose(p, f, u) != 1) return;
    p[2] += dz;
    n.SetWorldPose(p, f, u);
}

void SetImageVisible(uint32_t image, int on) {
    Image2DHandle h;
    h.Set(image);
    h.SetVisible(on);
}

void SetImageOpacity(uint32_t image, float opacity) {
    Image2DHandle h;
    h.Set(image);
    h.SetOpacity(opacity);
}

}  // namespace

GameMode::GameMode(GameModeWorld* w) : world_(w) {}

// End destroys the board and the images too, so both Destroy methods must bear being called a
// second time with nothing left to destroy.
GameMode::~GameMode() {
    DestroyResultBoard();
    DestroyImages();
}

// ---------------------------------------------------------------- slots

ActorStats* GameMode::Slot(int slot) const {
    // Slot 0 is the local player and slot n is party record n - 1, so slot 3 reads party record 2.
    // Only party records are tested for an owner. Null stands for an empty slot, a slot out of
    // range or a missing world, and callers have to expect it.
    if (world_ == nullptr || slot < 0 || slot >= kSlots) return nullptr;
    if (slot == 0) return world_->LocalStats();
    ActorStats* rec = world_->PartyRecord(slot - 1);
    // A record without a player counts for nothing.
    return rec != nullptr && rec->Word(stats_id::kOwnerId) != -1 ? rec : nullptr;
}

int GameMode::FilledSlots() const {
    int n = 0;
    for (int i = 0; i < kSlots; ++i) n += Slot(i) != nullptr;
    return n;
}

Actor* GameMode::SlotActor(int slot) const {
    const ActorStats* rec = Slot(slot);
    return rec != nullptr ? world_->ActorOf(rec) : nullptr;
}

// Without a world each race variable reads as 0, and SetRaceVar drops the write.
int GameMode::RaceVar(int n) const {
    return world_ != nullptr ? world_->RaceVar(n) : 0;
}

void GameMode::SetRaceVar(int n, int value) {
    if (world_ != nullptr) world_->SetRaceVar(n, value);
}

// ---------------------------------------------------------------- match start

void GameMode::Start(int mode) {
    // The plain state is reset before the world test, so a mode without a world still starts from
    // known values; Step then reports it as finished at once.
    phase_ = kWaiting;
    waitForChoices_ = choiceWindowOpen_ = 0;
    running_ = 1;
    rules_.teamGame = 0;
    goalReached_ = 0;
    raceStartTime_ = 0.0f;
    placedRed_ = placedBlue_ = placedNeutral_ = 0;
    rules_.number = mode;
    waitingChecked_ = 0;
    lastMoney_ = -1;
    goalRising_ = goalSinking_ = openGoal_ = 0;
    goalHeight_ = 0.0f;
    if (world_ == nullptr) return;
    // Positions and sizes are laid out for 1024 x 768. At 800 x 600 both factors are 0.78125.
    scaleX_ = static_cast<float>(world_->ScreenWidth()) / 1024.0f;
    scaleY_ = static_cast<float>(world_->ScreenHeight()) / 768.0f;
    // SizeClass indexes this table and the centre tables in Update, so it has to stay within 0 to
    // 2.
    static constexpr int kLineWidths[3] = {54, 52, 40};
    lineWidth_ = kLineWidths[SizeClass()];

    // Needs rules_.number, set above. Party records are handled here, before the mode's options
    // are written; the local record is reset in ApplyModeOptions, after them.
    CollectPlayers();
    ApplyModeOptions();
    PlayEffectAtMarker(
        2, mode == versus::kCaptureTheFlag || mode == versus::kFindItem || mode == versus::kGoldMatch ? 8 : 9,
        "countdown");
    MoveToStart();
    goalSwitchClock_.Start(kGoalSwitchSeconds);
    CreateImages();
    if (mode == versus::kCaptureTheFlag) {
        PlayEffectAtMarker(5, 36, "red");
        PlayEffectAtMarker(6, 36, "blue");
    }
    // Comes last because entering kWaiting reads rules_.teamGame to decide on the team choice, and
    // that is known only once ApplyModeOptions has filled rules_.
    EnterPhase(kWaiting);
}

// Kind and level are read from the record itself, so the player keeps both while inventory and
// equipment are emptied.
void GameMode::ResetRecord(ActorStats& record) {
    record.ClearInventory(false);
    record.ClearEquipment(false);
    record.ApplyLevel(record.Word(stats_id::kKind), record.Word(stats_id::kLevel));
}

void GameMode::CollectPlayers() {
    // Starts at 1 because the local player's points and scores are zeroed later, by ResetRound,
    // when Start enters kWaiting.
    for (int i = 1; i < kSlots; ++i) {
        ActorStats* rec = Slot(i);
        if (rec == nullptr) continue;
        rec->SetPoints(0);
        rec->SetScoreA(0);
        rec->SetScoreB(0);
        rec->SetScoreC(0);
        if (RaceVar(7) != 1) ResetRecord(*rec);
    }
    // The local player begins without a team, and UpdateScores adds such a player to neither
    // total.
    if (ActorStats* local = Slot(0)) local->Set(kTeamWord, kNoTeam);
}

void GameMode::ApplyModeOptions() {
    // Writes the values a mode insists on into the race variables first, so that reading them back
    // below gives one set of options. Mode 17, for example, forces variables 4 and 5 to 5 and 2
    // and leaves the rest as chosen; a mode not listed keeps them all.
    switch (rules_.number) {
        case 11:
            SetRaceVar(1, 1), SetRaceVar(5, 2);
            break;
        case 12:
            SetRaceVar(1, 1), SetRaceVar(5, 1);
            break;
        case 13:
        case 14:
            SetRaceVar(1, 1), SetRaceVar(5, 1), SetRaceVar(7, 2);
            break;
        case 16:
            SetRaceVar(4, 2), SetRaceVar(5, 2), SetRaceVar(1, 2);
            break;
        case 17:
            SetRaceVar(4, 5), SetRaceVar(5, 2);
            break;
        case 18:
            SetRaceVar(4, 5), SetRaceVar(5, 1);
            break;
        case 19:
            SetRaceVar(1, 1), SetRaceVar(4, 5), SetRaceVar(5, 2);
            break;
        default:
            break;
    }
    int options[7];
    for (int n = 0; n < 7; ++n) options[n] = RaceVar(n);
    // Replaces the whole of rules_, including the number passed in. The later tests of
    // rules_.number rely on the result carrying the same mode number.
    rules_ = MatchRulesFromOptions(rules_.number, options);
    // Variable 7 is read again here because modes 13 and 14 have just set it to 2, which makes the
    // local record be reset.
    if (RaceVar(7) != 1) {
        if (ActorStats* local = Slot(0)) ResetRecord(*local);
    }
}

// Does nothing when the marker or its pose can't be found, so a stage may lack it. `key` is the
// handle for stopping the effect later: End stops keys 5 and 6, UpdateGoals stops key 1.
void GameMode::PlayEffectAtMarker(int key, int effect, const char* marker) {
    uint32_t node = 0;
    float p[3];
    if (!world_->FindMarker(marker, &node) || !NodePosition(node, p)) return;
    world_->PlayEffectAt(key, effect, p);
}

void GameMode::PlaceAt(const char* marker) {
    world_->PlacePlayerAt(marker);
}

void GameMode::MoveToStart() {
    const ActorStats* local = Slot(0);
    char marker[16];
    // Seats count from 0 and markers from 1, so seat 0 goes to "start01" and seat 9 to "start10".
    // Without a local record the player goes to "start01".
    std::snprintf(marker, sizeof marker, "start%02d", (local != nullptr ? local->Word(kSeatWord) : 0) + 1);
    PlaceAt(marker);
}

void GameMode::End() {
    // Stops the two effects that Start played at the red and blue markers under the same keys.
    if (rules_.number == versus::kCaptureTheFlag) {
        if (world_ != nullptr) {
            world_->StopEffectAt(5);
            world_->StopEffectAt(6);
        }
    }
    if (choiceWindowOpen_) ShowTeamChoice(0);
    DestroyResultBoard();
    DestroyImages();
    // From here on Update and EnterPhase return at once and Step reports the end to its caller.
    running_ = 0;
}

// ---------------------------------------------------------------- phases

void GameMode::ResetPoints() {
    // Clearing variable 8 also drops the points that ResetRound would hand back to the local
    // player, so this is a full reset where ResetRound is not.
    SetRaceVar(8, 0);
    for (int i = 0; i < kSlots; ++i) {
        if (ActorStats* s = Slot(i)) {
            s->SetPoints(0);
            s->SetScoreA(0);
            s->SetScoreB(0);
            s->SetScoreC(0);
        }
    }
}

// Sets phase_ before the entry work and restarts the clock the phase runs on. It is not just a
// setter: entering kPlaying again, for example, would give the match its full time back.
void GameMode::EnterPhase(int p) {
    if (!running_ || world_ == nullptr) return;
    phase_ = p;
    switch (p) {
        case kWaiting: {
            DestroyResultBoard();
            // Takes the count from the script global, since only the round keeper's program raises
            // roundsPlayed_ itself at the end of a round.
            roundsPlayed_ = world_->ScriptGlobal(1);
            ResetRound();
            if (rules_.teamGame) {
                ShowTeamChoice(1);
                // The old team is cleared here and the others are told, so each round asks anew.
                // waitForChoices_ then makes kPlaying redraw the scores once no filled slot is
                // without a team.
                if (ActorStats* local = Slot(0)) local->Set(kTeamWord, kNoTeam);
                world_->SendModeChoice(kNoTeam);
                waitForChoices_ = 1;
            }
            break;
        }
        case kReady:
            // The start time is negative while the start lies ahead: -5 gives a count-in of 5
            // seconds.
            phaseClock_.Start(-raceStartTime_);
            world_->SetMarkerEnable("getlost", 0);
            world_->SetBlock("getlostblock", 0);
            ResetPoints();
            readyOpacity_ = 0.0f;
            SetImageOpacity(readyImage_, 0.0f);
            SetImageVisible(readyImage_, 1);
            break;
        case kGo:
            phaseClock_.Start(1.1f);
            goOpacity_ = 0.0f;
            goScale_ = 1.0f;
            SetImageOpacity(goImage_, 0.0f);
            SetImageVisible(goImage_, 1);
            break;
        case kPlaying:
            secondSum_ = 0.0f;
            countedSeconds_ = 0;
            // The limit is in minutes, so 10 starts a clock of 600 seconds.
            phaseClock_.Start(static_cast<float>(rules_.timeLimit) * 60.0f);
            DrawScoreDisplay(1);
            break;
        case kGameSet:
            ShowResultText();
            phaseClock_.Start(3.0f);
            world_->EndRace(0);
            break;
        case kResultBoard:
            SetImageVisible(textImage_, 0);
            SetImageVisible(timeImage_, 0);
            SetImageVisible(scoreImage_, 0);
            phaseClock_.Start(5.0f);
            if (rules_.teamGame)
                BuildTeamBoard();
            else
                BuildFreeForAllBoard();
            // Variables 9 and 10 count how often each option was picked in Choose; they go back to
            // 0 for the next round's choice.
            SetRaceVar(9, 0);
            SetRaceVar(10, 0);
            break;
        case kGoalScored:
            ShowGoalText();
            // Uses a clock of its own, because phaseClock_ holds the remaining match time and
            // keeps running while the goal text is up.
            goalDisplayClock_.Start(3.0f);
            pulseScale_ = 1.0f;
            pulseRising_ = 1;
            break;
        default:
            break;
    }
}

void GameMode::ResetRound() {
    for (int i = 0; i < kSlots; ++i) {
        if (ActorStats* s = Slot(i)) {
            s->SetPoints(0);
            s->SetScoreA(0);
            s->SetScoreB(0);
            s->SetScoreC(0);
        }
        scores_[i] = 0;
    }
    teamTotals_[0] = teamTotals_[1] = 0;
    // The local player gets back the points kept in race variable 8, which is why this follows the
    // loop that zeroes every slot.
    if (ActorStats* local = Slot(0)) local->SetPoints(RaceVar(8));
    if (rules_.number == versus::kCaptureTheFlag) {
        for (int i = 0; i < kSlots; ++i) {
            if (Actor* a = SlotActor(i)) {
                a->StopEffect(34);
                a->StopEffect(35);
                // The attribute holds tenths: 45 gives a speed of 4.5. This undoes the fixed speed
                // that UpdateScores gives a flag carrier.
                a->Motion().RunAt(static_cast<float>(Slot(i)->GetAttr(kRunSpeedAttr)) * 0.1f);
            }
            // A flag that someone carries is no longer at its place, so its mark is cleared and
            // PlaceFlags will put it out again. The holders are looked up before the ChangeItem
            // calls on the flags below.
            if (HoldsItem(Slot(i), versus::kRedFlagItem)) placedRed_ = 0;
            if (HoldsItem(Slot(i), versus::kBlueFlagItem)) placedBlue_ = 0;
        }
        world_->ChangeItem("24_2", 0, 0, 0);
        world_->ChangeItem("25_2", 0, 0, 0);
    } else if (rules_.number == versus::kGoalMatch) {
        for (const char* name : kGoalObjects) world_->RestartStageObject(name);
        for (int i = 0; i < kSlots; ++i) {
            if (Actor* a = SlotActor(i)) {
                a->StopEffect(5);
                a->Motion().RunAt(static_cast<float>(Slot(i)->GetAttr(kRunSpeedAttr)) * 0.1f);
            }
            if (HoldsItem(Slot(i), versus::kNeutralFlagItem)) placedNeutral_ = 0;
        }
        world_->ChangeItem("23_2", 0, 0, 0);
        world_->SetCameraResetSpeed(20.0f);
    } else if (rules_.number == versus::kFindItem) {
        for (int i = 0; i < kSlots; ++i) {
            if (ActorStats* s = Slot(i)) s->ChangeItemCount(versus::kHuntedItem, 2, 0, 0);
        }
    }
}

// Returns 1 when the match is over or can't go on. The test follows Update, so an end during this
// frame is reported in the same frame.
int GameMode::Step(float dt) {
    Update(dt);
    return !running_ || world_ == nullptr || !world_->HasStage() ? 1 : 0;
}

void GameMode::Update(float dt) {
    if (!running_ || world_ == nullptr) return;
    // The clocks advance before the phase is handled, so a clock started during this frame isn't
    // charged with this frame's time.
    phaseClock_.Advance(dt);
    goalDisplayClock_.Advance(dt);
    goalSwitchClock_.Advance(dt);
    switch (phase_) {
        case kWaiting: {
            // Done once per match, since only Start clears the flag. The "getlost" marker and
            // block are switched on only when the script global reads 1, and entering kReady
            // switches both off.
            if (!waitingChecked_) {
                waitingChecked_ = 1;
                const int lock = world_->ScriptGlobal(1) == 1 ? 1 : 0;
                world_->SetMarkerEnable("getlost", lock);
                world_->SetBlock("getlostblock", lock);
            }
            if (choiceWindowOpen_) UpdateTeamChoice();
            const bool haveBlock = world_->FindMarker("nostartblock", nullptr);
            // With too few players the start stays blocked and a notice is kept up. With enough,
            // the block is only lifted: the count-in itself begins when StartCountIn is called.
            if (FilledSlots() < rules_.minPlayers) {
                if (haveBlock && world_->GetMarkerBlock("nostartblock") == 0)
                    world_->SetBlock("nostartblock", 1);
                if (!world_->HasNotice()) world_->ShowNoticeString(152);
                return;
            }
            // Once the block reads 0 this test fails, so the notice appears only when the block is
            // lifted and not in each frame.
            if (haveBlock && world_->GetMarkerBlock("nostartblock") != 0) {
                world_->ShowNoticeString(153);
                world_->SetBlock("nostartblock", 0);
            }
            break;
        }
        case kReady: {
            // Fades in by frames: 14 steps reach 0.98, and the next would pass 1 and is not
            // applied. The phase itself ends by the clock.
            readyOpacity_ += 0.07f;
            if (readyOpacity_ <= 1.0f) SetImageOpacity(readyImage_, readyOpacity_);
            if (rules_.number == versus::kGoldMatch) {
                // Sent only when it changes: once a frame would flood the
                // reliable channel for the whole count-in.
                const ActorStats* local = Slot(0);
                if (local != nullptr && world_->PlayerActor() != nullptr && local->GetMoney() != 0)
                    world_->ChangeAttribute(kMoneyAttr, 0, 0, 0);
            }
            if (phaseClock_.Expired()) {
                SetImageVisible(readyImage_, 0);
                EnterPhase(kGo);
            }
            break;
        }
        case kGo: {
            goOpacity_ += 0.1f;
            if (goOpacity_ <= 1.0f) {
                SetImageOpacity(goImage_, goOpacity_);
                goScale_ *= 1.05f;
                Image2DHandle go;
                go.Set(goImage_);
                go.SetScale(goScale_ * scaleX_, goScale_ * scaleY_);
                static constexpr int kCentre[3][2] = {{512, 384}, {400, 300}, {320, 240}};
                const int* c = kCentre[SizeClass()];
                // Half the image's size is taken off the centre and grows with the scale, so the
                // image swells around the middle of the screen. At 1024 x 768 and scale 1 the
                // corner lies at 512 - 81 = 431 and 384 - 37 = 347.
                go.SetPosition(c[0] - static_cast<int>(81.0f * goScale_ * scaleX_),
                               c[1] - static_cast<int>(37.0f * goScale_ * scaleY_));
            }
            if (phaseClock_.Expired()) {
                SetImageVisible(goImage_, 0);
                EnterPhase(kPlaying);
            }
            break;
        }
        case kPlaying: {
            UpdateScores();
            // UpdateScores may just have entered kGoalScored. The rest still runs then, so a goal
            // that also reaches the score goal ends the match in this frame instead of showing the
            // goal text first.
            if (phase_ != kPlaying && phase_ != kGoalScored) break;
            secondSum_ += dt;
            if (secondSum_ >= 30.0f) {
                DrawScoreDisplay(0);
                secondSum_ = 0.0f;
                // Counts steps of 30 seconds, not seconds. The 21st step, after about 630 seconds
                // of play, sends the local player's team again and starts the count over.
                if (++countedSeconds_ > 20) {
                    if (rules_.teamGame) {
                        const ActorStats* local = Slot(0);
                        if (world_ != nullptr)
                            world_->SendModeChoice(local != nullptr ? local->Word(kTeamWord) : kNoTeam);
                    }
                    countedSeconds_ = 0;
                }
            }
            if (waitForChoices_) {
                bool undecided = false;
                for (int i = 0; i < kSlots; ++i) {
                    if (const ActorStats* s = Slot(i); s != nullptr && s->Word(kTeamWord) == kNoTeam)
                        undecided = true;
                }
                if (!undecided) {
                    DrawScoreDisplay(1);
                    waitForChoices_ = 0;
                }
            }
            goalReached_ = IsGoalReached();
            if (goalReached_ || phaseClock_.Expired()) EnterPhase(kGameSet);
            break;
        }
        case kGameSet:
            if (phaseClock_.Expired()) EnterPhase(kResultBoard);
            break;
        case kResultBoard: {
            if (rules_.teamGame) SlideTeamPanels();
            if (!phaseClock_.Expired()) break;
            phaseClock_.running = 0;
            const ActorStats* local = Slot(0);
            // Only the player whose record has this word set raises the round count, so one round
            // isn't counted once per player.
            if (local != nullptr && local->Word(kRoundKeeperWord) != 0) {
                ++roundsPlayed_;
                world_->SetScriptGlobal(1, roundsPlayed_);
            }
            // Tests the script global and not roundsPlayed_, which other players don't raise. With
            // a limit of 3 and 2 rounds done, the keeper writes 3 and the match goes to the menu.
            if (rules_.roundsLimit <= world_->ScriptGlobal(1)) {
                world_->ReturnToMenu();
                // The menu ends the match; a world that kept the mode still stops it.
                if (running_) End();
                return;
            }
            MoveToStart();
            EnterPhase(kWaiting);
            // Follows EnterPhase because ResetRound has just given the local player the points of
            // variable 8; this clears both for the new round.
            ResetPoints();
            break;
        }
        case kGoalScored: {
            // UpdateScores doesn't run in this phase, so the goals are moved from here to keep
            // rising or sinking behind the text.
            if (rules_.number == versus::kGoalMatch) UpdateGoals(dt);
            world_->TurnCamera(6.0f);
            // The text swings between scales of about 0.2 and 2.0, by 0.2 a frame, until the goal
            // clock runs out.
            if (pulseRising_) {
                pulseScale_ += 0.2f;
                if (pulseScale_ >= 2.0f) pulseRising_ = 0;
            } else {
                pulseScale_ -= 0.2f;
                if (pulseScale_ <= 0.2f) pulseRising_ = 1;
            }
            Image2DHandle text;
            text.Set(textImage_);
            text.SetScale(pulseScale_ * scaleX_, pulseScale_ * scaleY_);
            static constexpr int kCentre[3][2] = {{512, 384}, {400, 300}, {320, 240}};
            const int* c = kCentre[SizeClass()];
            // Counts 16 pixels per character as half the width: ten characters at scale 1 on a
            // 1024 wide screen start at 512 - 160 = 352.
            const float half = 16.0f * static_cast<float>(message_.size()) * pulseScale_ * scaleX_;
            text.SetPosition(c[0] - static_cast<int>(half),
                             c[1] - static_cast<int>(115.0f * pulseScale_ * scaleY_));
            if (goalDisplayClock_.Expired()) {
                goalDisplayClock_.running = 0;
                world_->ChangeItem("23_2", 0, 0, 0);
                SetImageVisible(textImage_, 0);
                Respawn();
                // Set directly, not through EnterPhase, which would restart the match clock and
                // the counters of kPlaying.
                phase_ = kPlaying;
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- scores

int GameMode::SlotScore(int slot) const {
    const ActorStats* s = Slot(slot);
    if (s == nullptr) return 0;
    // Each mode keeps its score in a different place: a score word, the number of hunted items or
    // the money. A mode not listed gets back the last stored value, so its score never changes
    // here.
    switch (rules_.number) {
        case 11:
        case 12:
            return s->Word(stats_id::kScoreB);
        case 13:
        case 14:
            return s->Word(stats_id::kPoints);
        case 16:
            return s->CountItem(versus::kHuntedItem, 2);
        case 17:
        case 18:
            return s->Word(stats_id::kScoreA);
        case 19:
            return s->GetMoney();
        default:
            return scores_[slot];
    }
}

void GameMode::UpdateScores() {
    bool changed = false;
    int totals[2] = {0, 0};
    for (int i = 0; i < kSlots; ++i) {
        const ActorStats* s = Slot(i);
        const int score = s != nullptr ? SlotScore(i) : 0;
        // An empty slot scores 0, so a player with points who leaves also counts as a change and
        // has the display redrawn.
        if (score != scores_[i]) changed = true;
        scores_[i] = score;
        if (s == nullptr) continue;
        const int team = s->Word(kTeamWord);
        // Other values, such as kNoTeam, add to neither side and must not be used as an index.
        if (team == 0 || team == 1) totals[team] += score;
        Actor* a = SlotActor(i);
        if (a == nullptr) continue;
        if (rules_.number == versus::kCaptureTheFlag) {
            const float plain = static_cast<float>(s->GetAttr(kRunSpeedAttr)) * 0.1f;
            const bool red = HoldsItem(s, versus::kRedFlagItem), blue = HoldsItem(s, versus::kBlueFlagItem);
            if (red)
                a->StartEffect(34, 1);
            else
                a->StopEffect(34);
            if (blue)
                a->StartEffect(35, 1);
            else
                a->StopEffect(35);
            // Set in each frame, so a carrier drops to 3.3 at once and gets the speed from the
            // attribute back as soon as the flag is gone.
            a->Motion().RunAt(red || blue ? 3.3f : plain);
        } else if (rules_.number == versus::kGoalMatch) {
            if (HoldsItem(s, versus::kNeutralFlagItem))
                a->StartEffect(5, 1);
            else
                a->StopEffect(5);
        }
    }
    if (rules_.teamGame) {
        // Compared before the new totals are stored. In the two flag modes any change of a total
        // during kPlaying is taken as a goal, which is why RefreshTeams stores totals without
        // passing through here.
        const bool totalChanged = totals[0] != teamTotals_[0] || totals[1] != teamTotals_[1];
        teamTotals_[0] = totals[0];
        teamTotals_[1] = totals[1];
        if (totalChanged &&
            (rules_.number == versus::kCaptureTheFlag || rules_.number == versus::kGoalMatch) &&
            phase_ == kPlaying)
            EnterPhase(kGoalScored);
    }
    if (rules_.number == versus::kGoalMatch) UpdateGoals(0.0f);
    if (changed) DrawScoreDisplay(1);
}

// Brings the stored scores and totals in line with the players' present teams. A player with 3
// points moving from one side to the other shifts both totals without starting the goal phase.
void GameMode::RefreshTeams() {
    if (!running_ || world_ == nullptr) return;
    int totals[2] = {0, 0};
    for (int i = 0; i < kSlots; ++i) {
        const ActorStats* s = Slot(i);
        scores_[i] = s != nullptr ? SlotScore(i) : 0;
        if (s == nullptr) continue;
        const int team = s->Word(kTeamWord);
        if (team == 0 || team == 1) totals[team] += scores_[i];
    }
    // Taken as they are now, so the next frame sees no change of a total
    // and counts no goal for it.
    teamTotals_[0] = totals[0];
    teamTotals_[1] = totals[1];
    // The display is up from the play's start until the result board.
    if (phase_ == kPlaying || phase_ == kGameSet || phase_ == kGoalScored) DrawScoreDisplay(1);
}

int GameMode::IsGoalReached() const {
    // This mode has no winning score, so its play ends only when the clock runs out.
    if (rules_.number == versus::kFindItem) return 0;
    // Works on the stored totals and scores, so UpdateScores has to run first in the frame, as it
    // does in kPlaying.
    if (rules_.teamGame) return teamTotals_[0] >= rules_.scoreGoal || teamTotals_[1] >= rules_.scoreGoal;
    for (int i = 0; i < kSlots; ++i) {
        if (Slot(i) != nullptr && scores_[i] >= rules_.scoreGoal) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- goals of mode 14

void GameMode::UpdateGoals(float /*dt*/) {
    // The scene animates the goal models while they play; the mode moves them.
    auto move = [&](float dz) {
        uint32_t goal = 0;
        if (world_->FindMarker("goal", &goal)) Lift(goal, dz);
        for (const char* name : kGoalObjects) {
            if (const uint32_t node = world_->StageObjectNode(name)) Lift(node, dz);
        }
    };
    // Rising and sinking go on over many calls, and goalHeight_ tracks the distance travelled
    // because the nodes' own heights aren't consulted. The effect started by SwitchGoal stops when
    // the travel is done.
    if (goalRising_) {
        move(kGoalStep);
        goalHeight_ += kGoalStep;
        if (goalHeight_ >= kGoalTop) {
            world_->StopEffectAt(1);
            goalRising_ = 0;
        }
    } else if (goalSinking_) {
        move(-kGoalStep);
        goalHeight_ -= kGoalStep;
        if (goalHeight_ <= 0.0f) {
            world_->StopEffectAt(1);
            goalSinking_ = 0;
        }
    }
    if (goalSwitchClock_.Expired()) {
        SwitchGoal();
        goalSwitchClock_.Start(kGoalSwitchSeconds);
    }
}

void GameMode::SwitchGoal() {
    // Start leaves openGoal_ at 0, so the first switch opens the goal and raises it; the next one
    // closes and sinks it.
    openGoal_ = openGoal_ ? 0 : 1;
    if (openGoal_)
        goalRising_ = 1;
    else
        goalSinking_ = 1;
    PlayEffectAtMarker(1, 19, "goal");
    world_->SetMarkerEnable("goal", openGoal_);
}

// ---------------------------------------------------------------- respawn and flags

void GameMode::StartCountIn(float raceStartTime) {
    raceStartTime_ = raceStartTime;
    EnterPhase(kReady);
}

void GameMode::Respawn() {
    if (world_ == nullptr) return;
    const ActorStats* local = Slot(0);
    char marker[16];
    // After the result board the player returns to the start marker of their seat. Otherwise
    // rand() % 4 + 1 picks one of "reborn01" to "reborn04".
    if (phase_ == kResultBoard) {
        std::snprintf(marker, sizeof marker, "start%02d",
                      (local != nullptr ? local->Word(kSeatWord) : 0) + 1);
    } else {
        std::snprintf(marker, sizeof marker, "reborn%02d", std::rand() % 4 + 1);
    }
    PlaceAt(marker);
    Actor* player = world_->PlayerActor();
    if (rules_.number == versus::kGoalMatch) {
        world_->ChangeItem("23_2", 0, 0, 0);
        if (player != nullptr) player->StopEffect(5);
    } else if (rules_.number == versus::kCaptureTheFlag) {
        // Notes which flags are carried, by any slot, before ChangeItem is called on them. Only a
        // carried flag is put back at its place below; one still standing there isn't placed a
        // second time.
        bool red = false, blue = false;
        for (int i = 0; i < kSlots; ++i) {
            red = red || HoldsItem(Slot(i), versus::kRedFlagItem);
            blue = blue || HoldsItem(Slot(i), versus::kBlueFlagItem);
        }
        world_->ChangeItem("24_2", 0, 0, 0);
        world_->ChangeItem("25_2", 0, 0, 0);
        if (player != nullptr) {
            player->StopEffect(34);
            player->StopEffect(35);
        }
        if (red) {
            RunScriptCommand(world_->Script(), kScriptAction, "TIME_0_item_24_2_red", 0);
            placedRed_ = 1;
        }
        if (blue) {
            RunScriptCommand(world_->Script(), kScriptAction, "TIME_0_item_25_2_blue", 0);
            placedBlue_ = 1;
        }
    }
}

// The placed marks make repeated calls harmless: a flag is put out only when its mark is clear,
// which is so after Start or when ResetRound found it being carried.
void GameMode::PlaceFlags() {
    if (rules_.number == versus::kCaptureTheFlag) {
        if (!placedRed_) RunScriptCommand(world_->Script(), kScriptAction, "TIME_0_item_24_2_red", 0);
        if (!placedBlue_) RunScriptCommand(world_->Script(), kScriptAction, "TIME_0_item_25_2_blue", 0);
        placedRed_ = placedBlue_ = 1;
    } else if (rules_.number == versus::kGoalMatch) {
        if (!placedNeutral_)
            RunScriptCommand(world_->Script(), kScriptAction, "TIME_0_item_23_2_originalplace", 0);
        placedNeutral_ = 1;
    }
}

// ---------------------------------------------------------------- team choice

void GameMode::Choose(int choice) {
    // Option 0 is counted in race variable 9 and any other in 10, until the result board clears
    // both.
    SetRaceVar(choice == 0 ? 9 : 10, RaceVar(choice == 0 ? 9 : 10) + 1);
    if (ActorStats* local = Slot(0)) local->Set(kTeamWord, choice);
    if (world_ != nullptr) world_->SendModeChoice(choice);
    // Kept in the world's memory and not in this object, so RepeatLastOption can use it in a later
    // match.
    if (world_ != nullptr) world_->Memory().RememberChoice(choice);
    ShowTeamChoice(0);
}

void GameMode::ChooseFirstOption() {
    Choose(0);
}
void GameMode::ChooseSecondOption() {
    Choose(1);
}

void GameMode::RepeatLastOption() {
    // Nothing was chosen yet in this program: there is nothing to repeat.
    const int last = world_ != nullptr ? world_->Memory().LastChoice() : -1;
    // Choose stores its argument as the team, so only 0 and 1 are let through; -1 does nothing and
    // leaves the choice window as it is.
    if (last == 0 || last == 1) Choose(last);
}

void GameMode::LeaveToMenu() {
    if (world_ != nullptr) world_->ReturnToMenu();
}
