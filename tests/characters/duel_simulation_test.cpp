// A seeded level-1 fighter with a sword duels the bandit to the end, the way
// the game server resolves it: each round the player strikes (a three-stage
// combo carrying the first stage's damage), the bandit answers with its
// skill, timed modifiers and regeneration run for a second. Every round is
// checked against what the stat rules and the fixture's tables give (worked
// out below); the random rolls only choose within those bounds, and the same
// seed must give the same fight on any thread.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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

// What the fixture's tables give, worked out by hand:
// - the player, kind 1 at level 1: health 100 + 10 = 110, attack 20 + 2 = 22
//   plus the sword's bonus 5 = 27, defence 5 + 1 = 6; the bandit: health 150,
//   attack 38, defence 6, experience 40, money 25;
// - a full sword stroke draws -20 - rand % 10 from its damage row (-20..-30):
//   27 + 20..29 - 6 = 41..50 unless evaded or missed (0);
// - a combo follow-up (stage 1 or 2 after a first stage of 2 or more) is
//   trunc((stage x 0.1 + 1) x the first stage's damage), with no rolls;
// - the bandit's slash draws -8 - rand % 6 (-8..-14): 38 + 8..13 - 6 = 40..45
//   unless evaded or missed;
// - the sword's poison row (kind 4, 5 against the bandit's resistance 3)
//   takes 2 % of the bandit's health (truncated) on a tick; a level-1 player
//   loses trunc(1 / 3) = 0 to poison and regenerates at most 2 a second;
// - one attacker with the whole damage earns trunc(40 x 1) = 40 experience
//   and 25 money, short of the 100 that level 2 needs.
struct Duel {
    std::string transcript;
    std::vector<std::string> faults;
};

Duel RunDuel(const GameDatabase& db, uint32_t seed) {
    Duel duel;
    auto fault = [&duel, seed](int round, const std::string& what) {
        duel.faults.push_back(Format("seed %u round %d: %s", seed, round, what.c_str()));
    };
    plat::SRand(seed);
    ActorStats player;
    player.SetRules(&db);
    player.Init("m011");
    player.SetIdentity("Lin", "m011", 1, 2);
    player.ApplyLevel(1, 1);
    player.ChangeItemCount(1, 5, 1, 1);
    player.EquipItem(1, 5, 1, 0);
    NpcStats bandit;
    bandit.LoadFromNpcTable(FindNpcRecord(&db, 7));
    const int skill = FindKongFuIndex(&db, 700);

    std::string& out = duel.transcript;
    out = Format("seed %u: %.*s level %d health %d attack %d defence %d vs bandit health %d\n", seed,
                 static_cast<int>(player.Name().size()), player.Name().data(), player.Word(stats_id::kLevel),
                 player.Word(stats_id::kHealth), player.Word(stats_id::kAttack),
                 player.Word(stats_id::kDefence), bandit.Word(npc_word::kHealth));
    if (player.Word(stats_id::kLevel) != 1 || player.Word(stats_id::kHealth) != 110 ||
        player.Word(stats_id::kAttack) != 27 || player.Word(stats_id::kDefence) != 6 ||
        bandit.Word(npc_word::kHealth) != 150) {
        fault(0, "the fighters do not start as the tables give");
    }
    int stored = 0;  // the combo damage of the first stage, as the server keeps it
    for (int round = 1; round <= 60; ++round) {
        int combo = (round - 1) % 3;
        const int banditBefore = bandit.Word(npc_word::kHealth);
        AttackResult hit = player.ResolveAttackOnNpc(bandit, 0, 1, 5, combo, 0, stored, 0);
        if (combo != 0 && stored >= 2) {
            // Single precision, as the rule's factors are held: 1.2f x 45 is 54.
            const int want =
                static_cast<int>((static_cast<float>(combo) * 0.1f + 1.0f) * static_cast<float>(stored));
            if (hit.damage != want || hit.evaded || hit.missed)
                fault(round, "a combo follow-up is not its multiple");
        } else if (hit.evaded || hit.missed) {
            if (hit.damage != 0) fault(round, "an evaded or missed stroke deals damage");
        } else if (hit.damage < 41 || hit.damage > 50) {
            fault(round, Format("a sword stroke deals %d, not 41..50", hit.damage));
        }
        if (bandit.Word(npc_word::kHealth) != std::max(banditBefore - hit.damage, 0))
            fault(round, "the bandit does not lose the damage");
        if (combo == 0) stored = hit.damage;
        if (combo == 2) stored = 0;
        out += Format("%2d player stage %d deals %d%s; bandit %d\n", round, combo, hit.damage,
                      Flags(hit).c_str(), bandit.Word(npc_word::kHealth));
        if (bandit.Word(npc_word::kHealth) <= 0) {
            const int experience = player.Word(stats_id::kExperience), money = player.GetMoney();
            int levels = player.AddExperience(bandit.ExperienceReward(1, 1.0f));
            player.ChangeMoney(1, bandit.MoneyReward(1, 1.0f));
            out +=
                Format("bandit down; player gains %d level(s): level %d experience %d money %d\n", levels,
                       player.Word(stats_id::kLevel), player.Word(stats_id::kExperience), player.GetMoney());
            if (levels != 0 || player.Word(stats_id::kExperience) != experience + 40 ||
                player.GetMoney() != money + 25) {
                fault(round, "the reward is not 40 experience and 25 money");
            }
            return duel;
        }
        const int playerBefore = player.Word(stats_id::kHealth);
        AttackResult answer = player.ResolveSkill(bandit, skill);
        if (answer.evaded || answer.missed) {
            if (answer.damage != 0) fault(round, "an evaded or missed slash deals damage");
        } else if (answer.damage < 40 || answer.damage > 45) {
            fault(round, Format("the slash deals %d, not 40..45", answer.damage));
        }
        if (answer.critical) fault(round, "a skill has no critical");
        if (player.Word(stats_id::kHealth) != std::max(playerBefore - answer.damage, 0))
            fault(round, "the player does not lose the damage");
        out +=
            Format("%2d bandit skill deals %d%s; player %d%s\n", round, answer.damage, Flags(answer).c_str(),
                   player.Word(stats_id::kHealth), player.Modifier(0).kind == 4 ? " (poisoned)" : "");
        if (player.Word(stats_id::kHealth) <= 0) {
            out += "player down\n";
            return duel;
        }
        const int banditHealth = bandit.Word(npc_word::kHealth),
                  playerHealth = player.Word(stats_id::kHealth);
        player.UpdateTimedModifiers(30);
        bandit.UpdateTimedModifiers(30);
        player.RegenerateEnergy(30);
        player.ApplyChanges(30);
        const int b = bandit.Word(npc_word::kHealth), h = player.Word(stats_id::kHealth);
        if (b != banditHealth && std::fabs(b - banditHealth * 0.98) >= 1.0)
            fault(round, "the bandit's health changes other than by a poison tick");
        if (h < playerHealth || h > std::min(playerHealth + 2, 110))
            fault(round, "the player's health changes other than by its regeneration");
    }
    fault(60, "nobody falls in 60 rounds");
    return duel;
}

TEST(DuelSimulation, EveryRoundFollowsTheStatRules) {
    const GameDatabase* db = fixture::Shared();
    std::string transcript;
    int bandits = 0, players = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const Duel duel = RunDuel(*db, seed);
        for (const std::string& f : duel.faults) ADD_FAILURE() << f << "\n" << duel.transcript;
        bandits += duel.transcript.find("bandit down") != std::string::npos;
        players += duel.transcript.find("player down") != std::string::npos;
        if (seed <= 3) transcript += duel.transcript;
    }
    EXPECT_EQ(bandits + players, 8) << "every duel ends with one down";
    // The same seed gives the same fight, also when two threads (the main
    // and the server thread) fight at once: each has its own generator.
    std::string a, b;
    std::thread first([&] { a = RunDuel(*db, 1).transcript; });
    std::thread second([&] { b = RunDuel(*db, 3).transcript; });
    first.join();
    second.join();
    EXPECT_EQ(a + RunDuel(*db, 2).transcript + b, transcript);
}

}  // namespace
