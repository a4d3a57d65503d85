/*
 * Builds the saved-game attribute table once, on first use, and hands out pointers into it. The
 * order of the add calls defines the attribute indices, so it must agree with the constants in
 * namespace savegame: 3 + 3 + 10 + 53 + 192 + 144 entries make up the 405. The names live beside
 * the entries in the same static object, which keeps the name pointers valid.
 */
#include "middleware/lobby/savegame_schema.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr const char* kSchema = "savegame";

struct Built {
    std::vector<std::string> names;
    std::vector<GDsSchemaEntry> entries;
};

Built& Build() {
    static Built b = [] {
        Built out;
        auto add = [&out](const std::string& name, int32_t type) {
            out.names.push_back(name);
            // The id is the entry's position; the name stays null until the table is complete.
            out.entries.push_back({static_cast<int32_t>(out.entries.size()), kSchema, nullptr, type, 0, 0});
        };
        add("name", GDS_ATTR_STRING);
        add("nickname", GDS_ATTR_STRING);
        add("filename", GDS_ATTR_STRING);
        add("headid", GDS_ATTR_INT);
        add("bodyid", GDS_ATTR_INT);
        add("accountid", GDS_ATTR_INT);
        for (int k = 0; k < 10; ++k) add("flag" + std::to_string(k), GDS_ATTR_STRING);
        for (int n = 0; n <= 52; ++n) add("attr" + std::to_string(n), GDS_ATTR_INT);
        static const char* const kSuffix[4] = {"t", "id", "ix", "iy"};
        char buf[16];
        for (int k = 0; k < 48; ++k) {
            for (int j = 0; j < 4; ++j) {
                std::snprintf(buf, sizeof buf, "i%02d%s", k, kSuffix[j]);
                add(buf, GDS_ATTR_INT);
            }
        }
        for (int s = 0; s < 3; ++s) {
            for (int n = 0; n < 12; ++n) {
                for (int j = 0; j < 4; ++j) {
                    std::snprintf(buf, sizeof buf, "e%d%02d%s", s, n, kSuffix[j]);
                    add(buf, GDS_ATTR_INT);
                }
            }
        }
        // Name pointers are taken only now, because each push_back into names may reallocate and
        // move the strings.
        for (size_t i = 0; i < out.entries.size(); ++i) out.entries[i].name = out.names[i].c_str();
        // The end marker comes after the name loop, since it has no matching element in names.
        out.entries.push_back({-1, nullptr, nullptr, GDS_ATTR_END, 0, 0});
        return out;
    }();
    return b;
}

const GDsSchemaInfo kInfos[] = {{kSchema, "oid"}, {nullptr, nullptr}};

}  // namespace

GDsSchemaEntry* SaveGameSchema::Table() {
    return Build().entries.data();
}

const GDsSchemaInfo* SaveGameSchema::Infos() {
    return kInfos;
}

GUtString SaveGameNameText(const SaveGameTuple& t) {
    GUtString s("Name:");
    s.Append(t.GetString(savegame::kName));
    return s;
}
