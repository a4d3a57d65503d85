// Chapter 1 as the sample builder writes it, opened the way the client hands
// it to its server: the game database, the level packs, "gsn.dat" and the
// character definitions of "ropose.dat" in the program's shared store.
#pragma once

#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/char_def_store.h"
#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "gamedata/game_database.h"
#include "tools/samplegen/char_defs.h"
#include "tools/samplegen/sample.h"

namespace botrig {

struct SampleWorld {
    DataPack dat, slv, stg;
    GameDatabase db;
    DataPackEntrySource packs;
    CharDefStore defs;
    std::vector<uint8_t> gsn;
    bool ok = false;
    std::string dir;

    // `more` writes further content (another level) beside the chapter's.
    explicit SampleWorld(const std::string& name, void (*more)(samplegen::SampleContext&) = nullptr) {
        dir = (std::filesystem::temp_directory_path() / ("vh_" + name + "_" + std::to_string(::getpid())))
                  .string();
        if (!plat::MakeDirectories(dir + "/Data/Database")) return;
        samplegen::SampleContext ctx(dir);
        samplegen::WriteDatabaseContent(ctx);
        samplegen::WriteServerContent(ctx);
        if (more != nullptr) more(ctx);
        const std::vector<uint8_t> archive = samplegen::SampleCharDefArchive();
        ctx.WriteFile("Data/Database/ropose.dat", archive.data(), archive.size());
        if (!ctx.WritePacks() || ctx.Errors() != 0) return;
        defs.SetSource(1, dir + "/Data/Database/ropose.dat");
        if (dat.Open((dir + "/Data/dat001.dfo").c_str()) != 1 ||
            slv.Open((dir + "/Data/slv001.dfo").c_str()) != 1 ||
            stg.Open((dir + "/Data/stg001.dfo").c_str()) != 1) {
            return;
        }
        PackDatabaseSource source(&dat);
        db.Load(source);
        packs.SetPack(kPackSlv, &slv);
        packs.SetPack(kPackStg, &stg);
        std::ifstream f(dir + "/Data/Database/gsn.dat", std::ios::binary);
        gsn.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        ok = !gsn.empty();
    }
    ~SampleWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // The sample player's bare-handed weapon: the definitions and hit-frame
    // rows are those of "m011w01".
    static constexpr int kBareHanded = 1;

    // A fighter of the sample's first kind at `level`, model m011, whose
    // rules are the sample's.
    ActorStats Fighter(int level) const {
        ActorStats s;
        s.SetRules(&db);
        s.Init("m011");
        s.SetFilename("m011");
        s.ApplyLevel(1, level);
        return s;
    }
};

}  // namespace botrig
