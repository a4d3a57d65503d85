// Item lookups: the 30-entry cache against the scan of 3000 rows that it
// saves. A recently used item is found in the cache; cycling through more
// distinct items than the cache holds forces the scan every time.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "gamedata/game_database.h"

namespace {

class MapSource : public DatabaseFileSource {
  public:
    std::map<std::string, std::string> files;
    bool ReadFile(const char* path, std::vector<uint8_t>* out) override {
        std::string p(path);
        auto it = files.find(p.substr(p.find_last_of('\\') + 1));
        if (it == files.end()) return false;
        out->assign(it->second.begin(), it->second.end());
        return true;
    }
};

// 3000 items of type 5; the looked-up ones sit at the end of the table.
const GameDatabase& Database() {
    static GameDatabase* db = [] {
        MapSource src;
        std::string items = "#\r\n#\r\n#\r\n#\r\n#\r\n";
        for (int i = 0; i < GameDatabase::kItemRows; ++i) {
            items += "5\t" + std::to_string(10000 - i) + "\tname\r\n";
        }
        src.files["Item_Attr.txt"] = items + "Endoffile ";
        auto* d = new GameDatabase;
        d->Load(src);
        return d;
    }();
    return *db;
}

void BM_FindItemCached(benchmark::State& state) {
    const GameDatabase& db = Database();
    const int id = 10000 - (GameDatabase::kItemRows - 1);
    for (auto _ : state) benchmark::DoNotOptimize(db.FindItem(5, id));
}
BENCHMARK(BM_FindItemCached);

void BM_FindItemScan(benchmark::State& state) {
    const GameDatabase& db = Database();
    int n = 0;
    for (auto _ : state) {
        // 40 distinct items in turn: more than the cache holds.
        int id = 10000 - (GameDatabase::kItemRows - 1) + (n++ % 40);
        benchmark::DoNotOptimize(db.FindItem(5, id));
    }
}
BENCHMARK(BM_FindItemScan);

}  // namespace

BENCHMARK_MAIN();
