// A seeded level-1 fighter with a sword duels the bandit to the end, the way
// the game server resolves it: each round the player strikes (a three-stage
// combo carrying the first stage's damage), the bandit answers with its
// skill, timed modifiers and regeneration run for a second. The transcript
// must match the golden file; set VH_UPDATE_GOLDEN=1 to rewrite it.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "characters/actor_stats.h"
#include "characters/npc_stats.h"
#include "tests/characters/stats_fixture.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Flags(const AttackResult& r) {
    std::string s;
    if (r.evaded) s += " evaded";
    if (r.missed) s += " missed";
    if (r.critical) s += " critical";
    return s;
}

std::string RunDuel(const GameDatabase& db, uint32_t seed) {
    plat::SRand(seed);
    ActorStats player;
    player.Init("m011");
    player.SetIdentity("Lin", "m011", 1, 2);
    player.ApplyLevel(1, 1);
    player.ChangeItemCount(1, 5, 1, 1);
    player.EquipItem(1, 5, 1, 0);
    NpcStats bandit;
    bandit.LoadFromNpcTable(FindNpcRecord(&db, 7));
    const int skill = FindKongFuIndex(&db, 700);

    std::string out =
        Format("seed %u: %.*s level %d health %d attack %d defence %d vs bandit health %d\n", seed,
               static_cast<int>(player.Name().size()), player.Name().data(), player.Word(stats_id::kLevel),
               player.Word(stats_id::kHealth), player.Word(stats_id::kAttack),
               player.Word(stats_id::kDefence), bandit.Word(npc_word::kHealth));
    int stored = 0;  // the combo damage of the first stage, as the server keeps it
    for (int round = 1; round <= 60; ++round) {
        int combo = (round - 1) % 3;
        AttackResult hit = player.ResolveAttackOnNpc(bandit, 0, 1, 5, combo, 0, stored, 0);
        if (combo == 0) stored = hit.damage;
        if (combo == 2) stored = 0;
        out += Format("%2d player stage %d deals %d%s; bandit %d\n", round, combo, hit.damage,
                      Flags(hit).c_str(), bandit.Word(npc_word::kHealth));
        if (bandit.Word(npc_word::kHealth) <= 0) {
            int levels = player.AddExperience(bandit.ExperienceReward(1, 1.0f));
            player.ChangeMoney(1, bandit.MoneyReward(1, 1.0f));
            out +=
                Format("bandit down; player gains %d level(s): level %d experience %d money %d\n", levels,
                       player.Word(stats_id::kLevel), player.Word(stats_id::kExperience), player.GetMoney());
            return out;
        }
        AttackResult answer = player.ResolveSkill(bandit, skill);
        out +=
            Format("%2d bandit skill deals %d%s; player %d%s\n", round, answer.damage, Flags(answer).c_str(),
                   player.Word(stats_id::kHealth), player.Modifier(0).kind == 4 ? " (poisoned)" : "");
        if (player.Word(stats_id::kHealth) <= 0) {
            out += "player down\n";
            return out;
        }
        player.UpdateTimedModifiers(30);
        bandit.UpdateTimedModifiers(30);
        player.RegenerateEnergy(30);
        player.ApplyChanges(30);
    }
    return out + "no winner\n";
}

TEST(DuelSimulation, MatchesTheGoldenTranscript) {
    const GameDatabase* db = fixture::Shared();
    SetRulesDatabase(db);
    std::string transcript;
    for (uint32_t seed : {1u, 2u, 3u}) transcript += RunDuel(*db, seed);
    // The same seed gives the same fight, also when two threads (the main
    // and the server thread) fight at once: each has its own generator.
    std::string a, b;
    std::thread first([&] { a = RunDuel(*db, 1); });
    std::thread second([&] { b = RunDuel(*db, 3); });
    first.join();
    second.join();
    EXPECT_EQ(a + RunDuel(*db, 2) + b, transcript);
    SetRulesDatabase(nullptr);

    const std::string path = std::string(VH_FIXTURE_DIR) + "/characters/duel_transcript.txt";
    if (std::getenv("VH_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(plat::WriteFileAtomic(path, transcript.data(), transcript.size()));
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(plat::ReadWholeFile(path, &golden)) << path;
    EXPECT_EQ(transcript, std::string(golden.begin(), golden.end()));
}

}  // namespace
