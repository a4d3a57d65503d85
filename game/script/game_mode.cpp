#include "game/script/game_mode.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "engine/core/engine_handle.h"
#include "engine/image2d/image2d_facade.h"
#include "game/script/game_mode_world.h"
#include "game/script/script_executor.h"
#include "gamedata/versus_rules.h"
#include "scene/scene_facade.h"
#include "screens/ingame/team_result_board.h"

int32_t GameMode::lastChoice = -1;

namespace {

constexpr int kRunSpeedAttr = 352;
constexpr int kMoneyAttr = 327;
constexpr float kGoalStep = 3.5f, kGoalTop = 200.0f;
constexpr float kGoalSwitchSeconds = 15.0f;
const char* const kGoalObjects[3] = {"NOB_GOAL01_020", "NOB_GOAL02_024", "NOB_GOAL03_028"};

bool HoldsItem(const ActorStats* s, int type) {
    return s != nullptr && s->CountItem(type, 2) > 0;
}

bool NodePosition(uint32_t node, float out[3]) {
    return node != 0 && SceneNodeHandle(node).GetWorldPose(out, nullptr, nullptr) == 1;
}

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

GameMode::GameMode(GameModeWorld* w) : world(w) {}

GameMode::~GameMode() {
    DestroyResultBoard();
    DestroyImages();
}

// ---------------------------------------------------------------- slots

ActorStats* GameMode::Slot(int slot) const {
    if (world == nullptr || slot < 0 || slot >= kSlots) return nullptr;
    if (slot == 0) return world->LocalStats();
    ActorStats* rec = world->PartyRecord(slot - 1);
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
    return rec != nullptr ? world->ActorOf(rec) : nullptr;
}

int GameMode::RaceVar(int n) const {
    return world != nullptr ? world->RaceVar(n) : 0;
}

void GameMode::SetRaceVar(int n, int value) {
    if (world != nullptr) world->SetRaceVar(n, value);
}

// ---------------------------------------------------------------- match start

void GameMode::Start(int mode) {
    phase = kWaiting;
    waitForChoices = choiceWindowOpen = 0;
    running = 1;
    teamGame = 0;
    goalReached = 0;
    raceStartTime = 0.0f;
    placedRed = placedBlue = placedNeutral = 0;
    number = mode;
    waitingChecked_ = 0;
    lastMoney_ = -1;
    goalRising = goalSinking = openGoal = 0;
    goalHeight = 0.0f;
    if (world == nullptr) return;
    scaleX = static_cast<float>(world->ScreenWidth()) / 1024.0f;
    scaleY = static_cast<float>(world->ScreenHeight()) / 768.0f;
    static constexpr int kLineWidths[3] = {54, 52, 40};
    lineWidth = kLineWidths[SizeClass()];

    CollectPlayers();
    ApplyModeOptions();
    PlayEffectAtMarker(
        2, mode == versus::kCaptureTheFlag || mode == versus::kFindItem || mode == versus::kGoldMatch ? 8 : 9,
        "countdown");
    MoveToStart();
    goalSwitchClock.Start(kGoalSwitchSeconds);
    CreateImages();
    if (mode == versus::kCaptureTheFlag) {
        PlayEffectAtMarker(5, 36, "red");
        PlayEffectAtMarker(6, 36, "blue");
    }
    EnterPhase(kWaiting);
}

void GameMode::ResetRecord(ActorStats& record) {
    record.ClearInventory(false);
    record.ClearEquipment(false);
    record.ApplyLevel(record.Word(stats_id::kKind), record.Word(stats_id::kLevel));
}

void GameMode::CollectPlayers() {
    for (int i = 1; i < kSlots; ++i) {
        ActorStats* rec = Slot(i);
        if (rec == nullptr) continue;
        rec->SetPoints(0);
        rec->SetScoreA(0);
        rec->SetScoreB(0);
        rec->SetScoreC(0);
        if (RaceVar(7) != 1) ResetRecord(*rec);
    }
    if (ActorStats* local = Slot(0)) local->Set(kTeamWord, kNoTeam);
}

void GameMode::ApplyModeOptions() {
    switch (number) {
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
    static constexpr int kPlayers[4] = {2, 3, 4, 2};
    const int v2 = RaceVar(2);
    minPlayers = v2 >= 1 && v2 <= 3 ? kPlayers[v2 - 1] : 2;
    static constexpr int kMinutes[4] = {5, 10, 20, 99999};
    const int v3 = RaceVar(3);
    timeLimit = v3 >= 2 && v3 <= 5 ? kMinutes[v3 - 2] : 3;
    // Outside 1..5 the goal and the rounds take the defaults of a plain
    // match, so it neither ends at once nor never.
    static constexpr int kGoals[5] = {5, 9, 13, 21, 9999999};
    const int v4 = RaceVar(4);
    scoreGoal = v4 >= 1 && v4 <= 5 ? kGoals[v4 - 1] : 5;
    teamGame = RaceVar(5) == 1;
    static constexpr int kRounds[5] = {3, 5, 7, 99999, 1};
    const int v6 = RaceVar(6);
    roundsLimit = v6 >= 1 && v6 <= 5 ? kRounds[v6 - 1] : 3;
    if (RaceVar(7) != 1) {
        if (ActorStats* local = Slot(0)) ResetRecord(*local);
    }
}

void GameMode::PlayEffectAtMarker(int key, int effect, const char* marker) {
    uint32_t node = 0;
    float p[3];
    if (!world->FindMarker(marker, &node) || !NodePosition(node, p)) return;
    world->PlayEffectAt(key, effect, p);
}

void GameMode::PlaceAt(const char* marker) {
    world->PlacePlayerAt(marker);
}

void GameMode::MoveToStart() {
    const ActorStats* local = Slot(0);
    char marker[16];
    std::snprintf(marker, sizeof marker, "start%02d", (local != nullptr ? local->Word(kSeatWord) : 0) + 1);
    PlaceAt(marker);
}

void GameMode::End() {
    if (number == versus::kCaptureTheFlag) {
        if (world != nullptr) {
            world->StopEffectAt(5);
            world->StopEffectAt(6);
        }
    }
    if (choiceWindowOpen) ShowTeamChoice(0);
    DestroyResultBoard();
    DestroyImages();
    running = 0;
}

// ---------------------------------------------------------------- phases

void GameMode::ResetPoints() {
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

void GameMode::EnterPhase(int p) {
    if (!running || world == nullptr) return;
    phase = p;
    switch (p) {
        case kWaiting: {
            DestroyResultBoard();
            roundsPlayed = world->ScriptGlobal(1);
            ResetRound();
            if (teamGame) {
                ShowTeamChoice(1);
                if (ActorStats* local = Slot(0)) local->Set(kTeamWord, kNoTeam);
                world->SendModeChoice(kNoTeam);
                waitForChoices = 1;
            }
            break;
        }
        case kReady:
            phaseClock.Start(-raceStartTime);
            world->SetMarkerEnable("getlost", 0);
            world->SetBlock("getlostblock", 0);
            ResetPoints();
            readyOpacity = 0.0f;
            SetImageOpacity(readyImage, 0.0f);
            SetImageVisible(readyImage, 1);
            break;
        case kGo:
            phaseClock.Start(1.1f);
            goOpacity = 0.0f;
            goScale = 1.0f;
            SetImageOpacity(goImage, 0.0f);
            SetImageVisible(goImage, 1);
            break;
        case kPlaying:
            secondSum_ = 0.0f;
            countedSeconds_ = 0;
            phaseClock.Start(static_cast<float>(timeLimit) * 60.0f);
            DrawScoreDisplay(1);
            break;
        case kGameSet:
            ShowResultText();
            phaseClock.Start(3.0f);
            world->EndRace(0);
            break;
        case kResultBoard:
            SetImageVisible(textImage, 0);
            SetImageVisible(timeImage, 0);
            SetImageVisible(scoreImage, 0);
            phaseClock.Start(5.0f);
            if (teamGame)
                BuildTeamBoard();
            else
                BuildFreeForAllBoard();
            SetRaceVar(9, 0);
            SetRaceVar(10, 0);
            break;
        case kGoalScored:
            ShowGoalText();
            goalDisplayClock.Start(3.0f);
            pulseScale = 1.0f;
            pulseRising = 1;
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
        scores[i] = 0;
    }
    teamTotals[0] = teamTotals[1] = 0;
    if (ActorStats* local = Slot(0)) local->SetPoints(RaceVar(8));
    if (number == versus::kCaptureTheFlag) {
        for (int i = 0; i < kSlots; ++i) {
            if (Actor* a = SlotActor(i)) {
                a->StopEffect(34);
                a->StopEffect(35);
                a->SetRunSpeed(static_cast<float>(Slot(i)->GetAttr(kRunSpeedAttr)) * 0.1f);
            }
            if (HoldsItem(Slot(i), versus::kRedFlagItem)) placedRed = 0;
            if (HoldsItem(Slot(i), versus::kBlueFlagItem)) placedBlue = 0;
        }
        world->ChangeItem("24_2", 0, 0, 0);
        world->ChangeItem("25_2", 0, 0, 0);
    } else if (number == versus::kGoalMatch) {
        for (const char* name : kGoalObjects) world->RestartStageObject(name);
        for (int i = 0; i < kSlots; ++i) {
            if (Actor* a = SlotActor(i)) {
                a->StopEffect(5);
                a->SetRunSpeed(static_cast<float>(Slot(i)->GetAttr(kRunSpeedAttr)) * 0.1f);
            }
            if (HoldsItem(Slot(i), 23)) placedNeutral = 0;
        }
        world->ChangeItem("23_2", 0, 0, 0);
        world->SetCameraResetSpeed(20.0f);
    } else if (number == versus::kFindItem) {
        for (int i = 0; i < kSlots; ++i) {
            if (ActorStats* s = Slot(i)) s->ChangeItemCount(19, 2, 0, 0);
        }
    }
}

int GameMode::Step(float dt) {
    Update(dt);
    return !running || world == nullptr || !world->HasStage() ? 1 : 0;
}

void GameMode::Update(float dt) {
    if (!running || world == nullptr) return;
    phaseClock.Advance(dt);
    goalDisplayClock.Advance(dt);
    goalSwitchClock.Advance(dt);
    switch (phase) {
        case kWaiting: {
            if (!waitingChecked_) {
                waitingChecked_ = 1;
                const int lock = world->ScriptGlobal(1) == 1 ? 1 : 0;
                world->SetMarkerEnable("getlost", lock);
                world->SetBlock("getlostblock", lock);
            }
            if (choiceWindowOpen) UpdateTeamChoice();
            const bool haveBlock = world->FindMarker("nostartblock", nullptr);
            if (FilledSlots() < minPlayers) {
                if (haveBlock && world->GetMarkerBlock("nostartblock") == 0)
                    world->SetBlock("nostartblock", 1);
                if (!world->HasNotice()) world->ShowNoticeString(152);
                return;
            }
            if (haveBlock && world->GetMarkerBlock("nostartblock") != 0) {
                world->ShowNoticeString(153);
                world->SetBlock("nostartblock", 0);
            }
            break;
        }
        case kReady: {
            readyOpacity += 0.07f;
            if (readyOpacity <= 1.0f) SetImageOpacity(readyImage, readyOpacity);
            if (number == versus::kGoldMatch) {
                // Sent only when it changes: once a frame would flood the
                // reliable channel for the whole count-in.
                const ActorStats* local = Slot(0);
                if (local != nullptr && world->PlayerActor() != nullptr && local->GetMoney() != 0)
                    world->ChangeAttribute(kMoneyAttr, 0, 0, 0);
            }
            if (phaseClock.Expired()) {
                SetImageVisible(readyImage, 0);
                EnterPhase(kGo);
            }
            break;
        }
        case kGo: {
            goOpacity += 0.1f;
            if (goOpacity <= 1.0f) {
                SetImageOpacity(goImage, goOpacity);
                goScale *= 1.05f;
                Image2DHandle go;
                go.Set(goImage);
                go.SetScale(goScale * scaleX, goScale * scaleY);
                static constexpr int kCentre[3][2] = {{512, 384}, {400, 300}, {320, 240}};
                const int* c = kCentre[SizeClass()];
                go.SetPosition(c[0] - static_cast<int>(81.0f * goScale * scaleX),
                               c[1] - static_cast<int>(37.0f * goScale * scaleY));
            }
            if (phaseClock.Expired()) {
                SetImageVisible(goImage, 0);
                EnterPhase(kPlaying);
            }
            break;
        }
        case kPlaying: {
            UpdateScores();
            if (phase != kPlaying && phase != kGoalScored) break;
            secondSum_ += dt;
            if (secondSum_ >= 30.0f) {
                DrawScoreDisplay(0);
                secondSum_ = 0.0f;
                if (++countedSeconds_ > 20) {
                    if (teamGame) {
                        const ActorStats* local = Slot(0);
                        if (world != nullptr)
                            world->SendModeChoice(local != nullptr ? local->Word(kTeamWord) : kNoTeam);
                    }
                    countedSeconds_ = 0;
                }
            }
            if (waitForChoices) {
                bool undecided = false;
                for (int i = 0; i < kSlots; ++i) {
                    if (const ActorStats* s = Slot(i); s != nullptr && s->Word(kTeamWord) == kNoTeam)
                        undecided = true;
                }
                if (!undecided) {
                    DrawScoreDisplay(1);
                    waitForChoices = 0;
                }
            }
            goalReached = IsGoalReached();
            if (goalReached || phaseClock.Expired()) EnterPhase(kGameSet);
            break;
        }
        case kGameSet:
            if (phaseClock.Expired()) EnterPhase(kResultBoard);
            break;
        case kResultBoard: {
            if (teamGame) SlideTeamPanels();
            if (!phaseClock.Expired()) break;
            phaseClock.running = 0;
            const ActorStats* local = Slot(0);
            if (local != nullptr && local->Word(kRoundKeeperWord) != 0) {
                ++roundsPlayed;
                world->SetScriptGlobal(1, roundsPlayed);
            }
            if (roundsLimit <= world->ScriptGlobal(1)) {
                world->ReturnToMenu();
                // The menu ends the match; a world that kept the mode still stops it.
                if (running) End();
                return;
            }
            MoveToStart();
            EnterPhase(kWaiting);
            ResetPoints();
            break;
        }
        case kGoalScored: {
            if (number == versus::kGoalMatch) UpdateGoals(dt);
            world->TurnCamera(6.0f);
            if (pulseRising) {
                pulseScale += 0.2f;
                if (pulseScale >= 2.0f) pulseRising = 0;
            } else {
                pulseScale -= 0.2f;
                if (pulseScale <= 0.2f) pulseRising = 1;
            }
            Image2DHandle text;
            text.Set(textImage);
            text.SetScale(pulseScale * scaleX, pulseScale * scaleY);
            static constexpr int kCentre[3][2] = {{512, 384}, {400, 300}, {320, 240}};
            const int* c = kCentre[SizeClass()];
            const float half = 16.0f * static_cast<float>(message.size()) * pulseScale * scaleX;
            text.SetPosition(c[0] - static_cast<int>(half),
                             c[1] - static_cast<int>(115.0f * pulseScale * scaleY));
            if (goalDisplayClock.Expired()) {
                goalDisplayClock.running = 0;
                world->ChangeItem("23_2", 0, 0, 0);
                SetImageVisible(textImage, 0);
                Respawn();
                phase = kPlaying;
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
    switch (number) {
        case 11:
        case 12:
            return s->Word(stats_id::kScoreB);
        case 13:
        case 14:
            return s->Word(stats_id::kPoints);
        case 16:
            return s->CountItem(19, 2);
        case 17:
        case 18:
            return s->Word(stats_id::kScoreA);
        case 19:
            return s->GetMoney();
        default:
            return scores[slot];
    }
}

void GameMode::UpdateScores() {
    bool changed = false;
    int totals[2] = {0, 0};
    for (int i = 0; i < kSlots; ++i) {
        const ActorStats* s = Slot(i);
        const int score = s != nullptr ? SlotScore(i) : 0;
        if (score != scores[i]) changed = true;
        scores[i] = score;
        if (s == nullptr) continue;
        const int team = s->Word(kTeamWord);
        if (team == 0 || team == 1) totals[team] += score;
        Actor* a = SlotActor(i);
        if (a == nullptr) continue;
        if (number == versus::kCaptureTheFlag) {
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
            a->SetRunSpeed(red || blue ? 3.3f : plain);
        } else if (number == versus::kGoalMatch) {
            if (HoldsItem(s, 23))
                a->StartEffect(5, 1);
            else
                a->StopEffect(5);
        }
    }
    if (teamGame) {
        const bool totalChanged = totals[0] != teamTotals[0] || totals[1] != teamTotals[1];
        teamTotals[0] = totals[0];
        teamTotals[1] = totals[1];
        if (totalChanged && (number == versus::kCaptureTheFlag || number == versus::kGoalMatch) &&
            phase == kPlaying)
            EnterPhase(kGoalScored);
    }
    if (number == versus::kGoalMatch) UpdateGoals(0.0f);
    if (changed) DrawScoreDisplay(1);
}

int GameMode::IsGoalReached() const {
    if (number == versus::kFindItem) return 0;
    if (teamGame) return teamTotals[0] >= scoreGoal || teamTotals[1] >= scoreGoal;
    for (int i = 0; i < kSlots; ++i) {
        if (Slot(i) != nullptr && scores[i] >= scoreGoal) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- goals of mode 14

void GameMode::UpdateGoals(float /*dt*/) {
    // The scene animates the goal models while they play; the mode moves them.
    auto move = [&](float dz) {
        uint32_t goal = 0;
        if (world->FindMarker("goal", &goal)) Lift(goal, dz);
        for (const char* name : kGoalObjects) {
            if (const uint32_t node = world->StageObjectNode(name)) Lift(node, dz);
        }
    };
    if (goalRising) {
        move(kGoalStep);
        goalHeight += kGoalStep;
        if (goalHeight >= kGoalTop) {
            world->StopEffectAt(1);
            goalRising = 0;
        }
    } else if (goalSinking) {
        move(-kGoalStep);
        goalHeight -= kGoalStep;
        if (goalHeight <= 0.0f) {
            world->StopEffectAt(1);
            goalSinking = 0;
        }
    }
    if (goalSwitchClock.Expired()) {
        SwitchGoal();
        goalSwitchClock.Start(kGoalSwitchSeconds);
    }
}

void GameMode::SwitchGoal() {
    openGoal = openGoal ? 0 : 1;
    if (openGoal)
        goalRising = 1;
    else
        goalSinking = 1;
    PlayEffectAtMarker(1, 19, "goal");
    world->SetMarkerEnable("goal", openGoal);
}

// ---------------------------------------------------------------- respawn and flags

void GameMode::Respawn() {
    if (world == nullptr) return;
    const ActorStats* local = Slot(0);
    char marker[16];
    if (phase == kResultBoard) {
        std::snprintf(marker, sizeof marker, "start%02d",
                      (local != nullptr ? local->Word(kSeatWord) : 0) + 1);
    } else {
        std::snprintf(marker, sizeof marker, "reborn%02d", std::rand() % 4 + 1);
    }
    PlaceAt(marker);
    Actor* player = world->PlayerActor();
    if (number == versus::kGoalMatch) {
        world->ChangeItem("23_2", 0, 0, 0);
        if (player != nullptr) player->StopEffect(5);
    } else if (number == versus::kCaptureTheFlag) {
        bool red = false, blue = false;
        for (int i = 0; i < kSlots; ++i) {
            red = red || HoldsItem(Slot(i), versus::kRedFlagItem);
            blue = blue || HoldsItem(Slot(i), versus::kBlueFlagItem);
        }
        world->ChangeItem("24_2", 0, 0, 0);
        world->ChangeItem("25_2", 0, 0, 0);
        if (player != nullptr) {
            player->StopEffect(34);
            player->StopEffect(35);
        }
        if (red) {
            RunScriptCommand(world->Script(), kScriptAction, "TIME_0_item_24_2_red", 0);
            placedRed = 1;
        }
        if (blue) {
            RunScriptCommand(world->Script(), kScriptAction, "TIME_0_item_25_2_blue", 0);
            placedBlue = 1;
        }
    }
}

void GameMode::PlaceFlags() {
    if (number == versus::kCaptureTheFlag) {
        if (!placedRed) RunScriptCommand(world->Script(), kScriptAction, "TIME_0_item_24_2_red", 0);
        if (!placedBlue) RunScriptCommand(world->Script(), kScriptAction, "TIME_0_item_25_2_blue", 0);
        placedRed = placedBlue = 1;
    } else if (number == versus::kGoalMatch) {
        if (!placedNeutral)
            RunScriptCommand(world->Script(), kScriptAction, "TIME_0_item_23_2_originalplace", 0);
        placedNeutral = 1;
    }
}

// ---------------------------------------------------------------- team choice

void GameMode::Choose(int choice) {
    SetRaceVar(choice == 0 ? 9 : 10, RaceVar(choice == 0 ? 9 : 10) + 1);
    if (ActorStats* local = Slot(0)) local->Set(kTeamWord, choice);
    if (world != nullptr) world->SendModeChoice(choice);
    lastChoice = choice;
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
    if (lastChoice == 0 || lastChoice == 1) Choose(lastChoice);
}

void GameMode::LeaveToMenu() {
    if (world != nullptr) world->ReturnToMenu();
}
