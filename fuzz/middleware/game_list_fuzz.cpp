// Arbitrary record streams applied to a client's copy of the game list:
// unknown keys, missing end records, cut bodies. The copy persists across
// inputs, as it does across a session's messages.
#include <set>
#include <vector>

#include "fuzz_quiet.h"
#include "middleware/ds/gsy_game_list.h"

namespace {
CGameListUpdaterSys* g_list = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMiddlewareLog();
    g_list = new CGameListUpdaterSys(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    GUtMemoryStream s;
    s.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::set<int32_t> keys;
    g_list->UpdateFromServer(g_list->ItemsList(), keys, s);
    s.Detach();
    if (g_list->ItemsList().size() > GSyListUpdateSysT::kMaxItems ||
        keys.size() > GSyListUpdateSysT::kMaxKeys)
        __builtin_trap();
    return 0;
}
