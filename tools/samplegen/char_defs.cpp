/*
 * Builds the sample's character list and turns it into character files and a packed definition
 * archive. SampleCharacters is the one source: each entry's model is written as character text,
 * which is read back for its shapes and motion name. Those facts fill one definition per weapon
 * number, so the archive follows the text and not the model directly.
 */
#include "tools/samplegen/char_defs.h"

#include <memory>

#include "characters/char_def_store.h"
#include "tools/samplegen/player_motion.h"

namespace samplegen {

namespace {

// Leaves `character` empty, which SampleCharacterFile takes as the sign to name the player's
// motion; `width` serves both horizontal sides of the box.
ActorModelFile Skinned(const char* skin, const char* mesh, float width, float height) {
    ActorModelFile m;
    m.hasNpc = true;
    m.skeleton = "actor";
    m.skin = skin;
    m.mesh = mesh;
    m.hasTop = true;
    m.topBone = "head";
    m.topHeight = 30;
    m.collision[0].present = true;
    m.collision[0].bone = "base";
    m.collision[0].size[0] = width;
    m.collision[0].size[1] = width;
    m.collision[0].size[2] = height;
    m.collisionCount = 1;
    return m;
}

}  // namespace

std::vector<SampleCharacter> SampleCharacters() {
    std::vector<SampleCharacter> characters;
    // One character file for every job (1..4) and body type (1..2) creation
    // offers: a choice without its file would leave the player without a body.
    for (const char* player : kSamplePlayers) {
        // The last two digits make the number: "m011" gives 11 and "m042" gives 42.
        const int number = (player[2] - '0') * 10 + (player[3] - '0');
        SampleCharacter c{player, number, true, Skinned("", "player_body", 20, 90)};
        c.model.skin = std::string(player) + "w01";
        characters.push_back(c);
    }
    SampleCharacter bandit{"E101", 101, false, Skinned("player", "bandit_body", 22, 95)};
    bandit.model.weapons[0].present = true;
    bandit.model.weapons[0].mesh = "sword";
    bandit.model.weaponCount = 1;
    characters.push_back(bandit);
    characters.push_back({"N201", 201, false, Skinned("player", "villager_body", 20, 90)});
    SampleCharacter moneyBox{"N600", 600, false, {}};
    // A filled `character` keeps the motion name out of this file, so its definition gets no
    // motion header.
    moneyBox.model.character = "moneybox";
    moneyBox.model.collision[0] = ModelCollisionDef{true, "base", {0, 0, 0}, {25, 17, 24}, 0};
    moneyBox.model.collisionCount = 1;
    characters.push_back(moneyBox);
    return characters;
}

std::string SampleCharacterFile(const SampleCharacter& c) {
    return WriteActorModelFile(c.model.character.empty() ? "player.lmt" : "", c.model);
}

std::vector<int> SampleWeapons(const SampleCharacter& c) {
    return c.player ? std::vector<int>{1, 2, 3} : std::vector<int>{0};
}

std::vector<uint8_t> SampleCharDefArchive() {
    const std::string lmt = WriteMotionText(PlayerMotion(), PlayerMotionWidths());
    // Owns the definitions while `entries` holds bare pointers to them, so it must outlive the
    // write at the end. Growing the vector moves only the owners, and the pointers stay good.
    std::vector<std::unique_ptr<CharDefinition>> defs;
    std::vector<CharDefArchiveEntry> entries;
    for (const SampleCharacter& c : SampleCharacters()) {
        const std::string cha = SampleCharacterFile(c);
        const CharFileFacts facts = ReadCharFileFacts(cha.data(), cha.size());
        // Eight players with three weapons and three others with one give 27 entries.
        for (int w : SampleWeapons(c)) {
            auto def = std::make_unique<CharDefinition>();
            def->characterNumber = c.number;
            def->weaponNumber = w;
            for (int k = 0; k < 3; ++k) {
                def->bodyShape[k] = facts.bodyShape[k];
                def->frontShape[k] = facts.frontShape[k];
            }
            if (!facts.motionFile.empty()) ReadMotionHeader(lmt.data(), lmt.size(), def.get());
            // Takes the pointer before the move below, which leaves `def` null.
            entries.push_back(CharDefArchiveEntry{c.name, w, def.get()});
            defs.push_back(std::move(def));
        }
    }
    return WriteCharDefArchive(entries);
}

}  // namespace samplegen
