/*
 * Turns a level's region list and the spawn definition files it names into linked records, and
 * holds the state changes and refill logic those records use later. LoadLevelDefinitions reads the
 * list, ParseRegionList makes a RegionDef and a SpawnDef for each usable REGION line, and
 * SpawnDef::Parse fills both from the region's own file. Monster blocks are matched by name to
 * their Spawn rows only after all files are parsed. Item groups point at definitions without
 * owning them, so a definition dropped during parsing has to go through Discard. For refills,
 * IsDue counts the wait and SpawnItems restarts it.
 */
#include "server/spawn_defs.h"

#include <platform/sys.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/files/pack_entry_source.h"
#include "server/global_var_list.h"

namespace gameserver {

namespace {

constexpr size_t kMaxName = 31;
// A word cut with this keeps a line end that directly follows it: "ENDTRIGGER\n" does not equal
// "ENDTRIGGER", while "ENDTRIGGER \n" yields a match. Numbers are unaffected, since the
// conversions stop at the first character that is no digit.
constexpr const char* kBlank = " ";
constexpr const char* kLine = " \n\r";

// One line of a definition file, upper-cased (the trail byte of a
// double-byte character stays as it is), cut into words like the runtime's
// tokenizer: each cut names its own delimiters.
class Line {
  public:
    explicit Line(std::string text) : text_(std::move(text)) {
        for (size_t i = 0; i < text_.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text_[i]);
            // A trail byte may have the value of an ASCII letter, so changing it would turn the
            // pair into another character. Skipping it here keeps such names intact.
            if (c >= 0x81) {
                ++i;  // lead byte: leave the pair alone
            } else if (c >= 'a' && c <= 'z') {
                text_[i] = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    // The next word cut at any of `delims`; empty when none is left.
    std::string Next(const char* delims) {
        size_t start = text_.find_first_not_of(delims, pos_);
        if (start == std::string::npos) {
            pos_ = text_.size();
            return {};
        }
        size_t end = text_.find_first_of(delims, start);
        if (end == std::string::npos) end = text_.size();
        // Only the one delimiter that ended the word is consumed; further ones are skipped by the
        // next call. Rest() therefore starts right behind that delimiter.
        pos_ = end < text_.size() ? end + 1 : end;
        return text_.substr(start, end - start);
    }
    // Whatever is left of the line.
    std::string Rest() {
        std::string r = pos_ < text_.size() ? text_.substr(pos_) : std::string();
        pos_ = text_.size();
        return r;
    }

  private:
    std::string text_;
    size_t pos_ = 0;
};

// Lines of at most `maxLength` characters, the line feed kept as the
// runtime's line reader keeps it; longer lines are cut and their rest
// dropped.
class LineReader {
  public:
    LineReader(const uint8_t* data, size_t size, size_t maxLength)
        : data_(data), size_(size), max_(maxLength) {}
    bool Next(Line& out) {
        if (pos_ >= size_) return false;
        size_t end = pos_;
        while (end < size_ && data_[end] != '\n') ++end;
        size_t stop = end < size_ ? end + 1 : end;
        // The cut shortens only the copy. The position still moves to `stop`, so the tail of an
        // overlong line does not come back as a line of its own.
        size_t len = std::min(stop - pos_, max_);
        out = Line(std::string(reinterpret_cast<const char*>(data_ + pos_), len));
        pos_ = stop;
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t max_;
    size_t pos_ = 0;
};

// The runtime's decimal conversions: a word that is not a number reads as
// 0, out-of-range values are clamped rather than undefined.
int ToInt(const std::string& w) {
    errno = 0;
    long v = std::strtol(w.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

float ToFloat(const std::string& w) {
    float v = std::strtof(w.c_str(), nullptr);
    // Overflowing numbers and words such as "INF" or "NAN" also become 0, so no infinite or
    // undefined value gets into a matrix.
    return std::isfinite(v) ? v : 0.0f;
}

// Block names and the group names on ITEMGROUP lines both pass through here, so a long name is cut
// the same way on both sides and still matches in FindByName.
std::string CutName(const std::string& name) {
    return name.size() > kMaxName ? name.substr(0, kMaxName) : name;
}

void ReadMatrix(Line& line, Matrix12& m) {
    // A line with fewer than twelve numbers fills the remaining cells with 0, because an empty
    // word converts to 0; old cell values do not survive.
    for (float& v : m) v = ToFloat(line.Next(kBlank));
}

}  // namespace

TriggerDef::TriggerDef(const std::string& n, int t) : type(t), name(CutName(n)) {}

void TriggerDef::SetMatrices(const Matrix12& m, const Matrix12&) {
    position = {m[9], m[10], m[11]};
    float len = std::sqrt(m[3] * m[3] + m[4] * m[4] + m[5] * m[5]);
    // The row is divided by its length, so (0, 2, 0) becomes (0, 1, 0). The test keeps a zero row
    // from dividing by zero, and catches squares that overflow to infinity.
    if (len > 0 && std::isfinite(len)) {
        direction = {m[3] / len, m[4] / len, m[5] / len};
    } else {
        direction = {1, 0, 0};
    }
}

void MonsterSpawnDef::SetMatrices(const Matrix12& m, const Matrix12& s) {
    TriggerDef::SetMatrices(m, s);
    // Ten times the mean of the three diagonal scales: 2, 4 and 6 average 4 and give a radius of
    // 40. The squares stored below are then 1600 and, with the 500 margin, 540 * 540 = 291600.
    radius = (s[0] + s[4] + s[8]) * 0.33333334f * 10.0f;
    radius2 = radius * radius;
    farRadius2 = (radius + 500.0f) * (radius + 500.0f);
}

void MonsterSpawnDef::ApplySpawnRow(const DbRecord& row) {
    enabled = row.Num(2) != 0 ? 1 : 0;
    spawnKind = row.Num(3);
    maxTotal = row.Num(5);
    dropType = row.Num(6);
    dropId = row.Num(7);
    struct Mode {
        float interval;
        int wave, cap;
        bool keep;
    };
    static constexpr Mode kModes[] = {{1125, 2, 4, false}, {1125, 1, 4, false}, {1350, 4, 4, false},
                                      {1350, 3, 4, false}, {1350, 2, 4, false}, {1800, 4, 4, false},
                                      {1800, 3, 4, false}, {1800, 2, 4, false}, {2250, 5, 4, false},
                                      {2250, 4, 4, false}, {2250, 3, 4, false}, {2250, 2, 4, false},
                                      {30, 8, 4, true},    {30, 8, 8, true},    {30, 2, 4, true}};
    // Column 4 is an index into kModes: 4 selects {1350, 2, 4, false}, so interval 1350, waves of
    // 2, a cap of 4 and keepWave 0.
    int mode = row.Num(4);
    if (mode >= 0 && mode < static_cast<int>(std::size(kModes))) {
        interval = kModes[mode].interval;
        waveSize = kModes[mode].wave;
        playerCap = kModes[mode].cap;
        keepWave = kModes[mode].keep ? 1 : 0;
    } else {
        // Only the interval gets a fallback here. Wave size, cap and keepWave stay as they were,
        // which is 0 on a freshly parsed block.
        interval = 30;
    }
    // Restarting the count lets a row be applied again without piling up entries. Three columns
    // are read, which is exactly what the two arrays can hold, and skipped codes leave no gap
    // between entries.
    entryCount = 0;
    for (int c = 8; c <= 10; ++c) {
        const char* code = row.Text(c);
        // A code is one kind letter plus three characters for the number: "B012" gives kind 1 and
        // number 12. Text of any other length, including an empty cell, counts as no entry.
        if (std::strlen(code) != 4) continue;
        int kind;
        switch (code[0]) {
            case 'B':
            case 'b':
                kind = 1;
                break;
            case 'E':
            case 'e':
                kind = 0;
                break;
            case 'N':
            case 'n':
                kind = 2;
                break;
            // An unknown kind letter leaves the entry out rather than
            // spawning a monster of no kind.
            default:
                continue;
        }
        monsterKinds[entryCount] = kind;
        monsterNumbers[entryCount] = ToInt(code + 1);
        ++entryCount;
    }
    immediate = (maxTotal == 1 || spawnKind == 4) ? 1 : 0;
    // Takes the block out of its initial state -1, to 1 when the row enables it and 0 otherwise. A
    // block without a Spawn row stays at -1.
    state = enabled;
}

bool MonsterSpawnDef::SetState(int newState) {
    if (state == 2 || state == newState) return false;
    // `spawned` is left alone, so a block that is stopped and started again goes on counting
    // towards maxTotal from where it was.
    if (newState == 0) alive = 0;
    state = newState;
    return true;
}

// Compares the number spawned with the row's total and does not look at `alive`. State 2 is final
// as far as SetState goes, since that refuses to leave it; applying a Spawn row again does reset
// it.
bool MonsterSpawnDef::CheckCleared() {
    if (spawned != maxTotal) return false;
    state = 2;
    return true;
}

// The row index is set to -1 first, so it is valid on every path, including a null database. The
// empty record returned for no match tests false, which LinkSpawnRows relies on.
DbRecord FindSpawnRow(const GameDatabase* db, const std::string& name, int* rowIndex) {
    if (rowIndex) *rowIndex = -1;
    if (!db) return {};
    const DatabaseTable& t = db->Spawns();
    for (int r = 0; r < t.Rows(); ++r) {
        if (name == t.Text(r, 1)) {
            if (rowIndex) *rowIndex = r;
            return t.Row(r);
        }
    }
    return {};
}

ItemGroupBase::ItemGroupBase(const std::string& n, int t) : TriggerDef(n, t) {
    // The group's own position is its first pick-up point. Because the list holds the object's own
    // address, a copied group would point at the original; groups are kept behind unique_ptr and
    // stay in place.
    members.push_back(this);
}

void ItemGroupBase::SetTime(float seconds) {
    if (seconds != 0) {
        // The wait is kept in thirtieths of a second, so 5 seconds becomes 150, and the `dt` given
        // to IsDue has to use the same unit. A group that gets no TIME line keeps a wait of 0 and
        // unlimited refills.
        time = seconds * 30.0f;
        repeats = -1;
    } else {
        time = 0;
        repeats = 1;
    }
}

bool ItemGroupBase::IsDue(float dt) {
    if (!spawned.empty() || !enabled || repeats == 0) return false;
    // Time is added only while nothing of the group is lying on the ground, so the wait begins
    // when the last item is taken, not when it was placed. The first fill waits as well, because
    // `elapsed` starts at 0.
    elapsed += dt;
    return elapsed >= time;
}

// Members are chosen first, then as many items are picked, and the two lists are paired by index.
// With memberCount at its default of 0 no member is chosen, since the group itself already makes
// one. The returned reference is the group's live list, which RemoveSpawned shrinks later, and it
// would include older items if called before they are gone.
const std::vector<int>& ItemGroupBase::SpawnItems(const PlaceItem& place) {
    // A refill is used up even when nothing could be placed; the -1 that means unlimited is not
    // counted down.
    if (repeats > 0) --repeats;
    elapsed = 0;
    const int n = static_cast<int>(members.size());
    std::vector<int> chosen;
    std::vector<Pick> picks;
    if (n <= memberCount) {
        for (int i = 0; i < n; ++i) chosen.push_back(i);
        PickItems(n, picks);
    } else {
        std::vector<int> left;
        for (int i = 0; i < n; ++i) left.push_back(i);
        for (int k = 0; k < std::max(memberCount, 0); ++k) {
            int r = static_cast<int>(left.size());
            // Scales the random number to an index among the members still left. With 5 left, a
            // value of 32767 gives 5, one past the end, which the next line pulls back to 4. The
            // 64-bit product cannot overflow.
            int i = static_cast<int>(static_cast<int64_t>(plat::Rand()) * r / 32767);
            if (i == r) i = r - 1;
            chosen.push_back(left[static_cast<size_t>(i)]);
            // Removing the drawn index means one refill cannot choose the same list entry twice.
            left.erase(left.begin() + i);
        }
        PickItems(static_cast<int>(chosen.size()), picks);
    }
    // Stops at the shorter list, so a group without items places nothing. Ids below 0 are not
    // recorded; if every placement fails, the group counts as empty and its wait starts over.
    for (size_t j = 0; j < chosen.size() && j < picks.size(); ++j) {
        int id = place ? place(picks[j], members[static_cast<size_t>(chosen[j])]->position, *this) : -1;
        if (id >= 0) spawned.push_back(id);
    }
    return spawned;
}

void ItemGroupBase::RemoveSpawned(int groundItemId) {
    spawned.erase(std::remove(spawned.begin(), spawned.end(), groundItemId), spawned.end());
}

void ItemGroupBase::Unlink(const TriggerDef* member) {
    // Removes every occurrence, as a block that names the same group twice is listed twice.
    members.erase(std::remove(members.begin(), members.end(), member), members.end());
}

// Hands the items out in list order and remembers the place between refills: with items A, B, C
// and two per refill, the first gives A, B and the next C, A.
void ItemGroupDef::PickItems(int n, std::vector<Pick>& out) {
    out.clear();
    if (items.empty()) return;
    for (int i = 0; i < n; ++i) {
        if (cursor >= items.size()) cursor = 0;
        out.push_back(items[cursor]);
        cursor = cursor + 1 >= items.size() ? 0 : cursor + 1;
    }
}

void ItemGroup2Def::PickItems(int n, std::vector<Pick>& out) {
    out.clear();
    int64_t total = 0;
    // A range whose last id lies below its first counts as empty here and in the walk below; both
    // must size ranges alike, or a draw could run past the last range.
    for (const Range& r : ranges) total += std::max(0, r.last - r.first + 1);
    if (total <= 0) return;
    for (int i = 0; i < n; ++i) {
        // Draws one position across all ranges laid end to end, so a longer range is hit more
        // often. For 10 to 12 and 20 to 21 the total is 5; position 3 passes the first range,
        // leaves 0 and yields id 20. Draws are independent, so an id can repeat within a refill.
        int64_t r = static_cast<int64_t>(plat::Rand()) * (total - 1) / 32767;
        for (const Range& g : ranges) {
            int64_t size = std::max(0, g.last - g.first + 1);
            if (r >= size) {
                r -= size;
                continue;
            }
            out.push_back({g.type, static_cast<int>(g.first + r), 0});
            break;
        }
    }
}

void NpcPlacementDef::SetNpcFile(const std::string& word) {
    // The first character is a prefix and is dropped: "N012" gives 12. An empty or one-character
    // word gives 0.
    npcNumber = word.size() > 1 ? ToInt(word.substr(1)) : 0;
}

void NpcPlacementDef::SetFromMatrix(const Matrix12& m) {
    position = {m[9], m[10], m[11]};
    home = position;
    // The row is taken as it stands, without the scaling to unit length that
    // TriggerDef::SetMatrices does.
    direction = {m[3], m[4], m[5]};
}

// The comparison is exact and stored names are upper case and cut to 31 characters, so callers
// must pass the name in that form. The first match wins. The block being parsed is not found,
// because it is appended only at its end.
TriggerDef* SpawnDef::FindByName(const std::string& name) const {
    for (const auto& d : defs_) {
        if (d->name == name) return d.get();
    }
    return nullptr;
}

void SpawnDef::Discard(std::unique_ptr<TriggerDef>& def) {
    if (!def) return;
    // A block made a member of a group earlier in the same block must not
    // leave the group pointing at freed memory.
    for (const auto& d : defs_) {
        // Only the two item group types derive from ItemGroupBase, so this test is what makes the
        // cast valid.
        if (d->type == TriggerDef::kItemGroup || d->type == TriggerDef::kItemGroup2)
            static_cast<ItemGroupBase*>(d.get())->Unlink(def.get());
    }
    def.reset();
}

void SpawnDef::LinkSpawnRows(const GameDatabase* db) {
    for (const auto& d : defs_) {
        if (d->type != TriggerDef::kMonster) continue;
        DbRecord row = FindSpawnRow(db, d->name);
        if (row) static_cast<MonsterSpawnDef*>(d.get())->ApplySpawnRow(row);
    }
}

void SpawnDef::Parse(const uint8_t* data, size_t size, RegionDef& regionDef) {
    LineReader reader(data, size, 511);
    // Both matrices live outside the block loop, so a block without its own M or SM line works
    // with the values of the block before it.
    Matrix12 M = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Matrix12 S = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Numbers the push-pull objects in file order, starting again at 0 for each file.
    int pushPullIndex = 0;
    Line line("");

    while (reader.Next(line)) {
        std::string first = line.Next(kBlank);
        if (first == "ENDOFFILE") return;
        if (first != "BEGINTRIGGER") continue;

        std::string blockName = CutName(line.Next(kBlank));
        std::string kind = line.Next(kBlank);
        std::unique_ptr<TriggerDef> current;
        NpcPlacementDef* npc = nullptr;
        if (kind == "TRIGGER") {
            current = std::make_unique<TriggerDef>(blockName, TriggerDef::kTrigger);
        } else if (kind == "TREASURE") {
            current = std::make_unique<TreasureDef>(blockName);
        } else if (kind == "MONSTER") {
            current = std::make_unique<MonsterSpawnDef>(blockName);
        } else if (kind == "NPC") {
            // A character is stored in the region at once and not at block end. `npc` stays valid
            // because the list holds pointers to separate objects.
            regionDef.placements.push_back(std::make_unique<NpcPlacementDef>());
            npc = regionDef.placements.back().get();
            npc->name = blockName;
        }

        // Placement part; `attribute` is the first attribute keyword when the
        // attribute part begins.
        std::string attribute;
        bool ended = false, inAttributes = false;
        while (!ended && !inAttributes && reader.Next(line)) {
            std::string w = line.Next(kBlank);
            if (w == "ENDTRIGGER") {
                ended = true;
            } else if (w == "M") {
                ReadMatrix(line, M);
            } else if (w == "SM") {
                ReadMatrix(line, S);
                // Placement is applied on the SM line, so the block's M line has to come first.
                // For a block of unknown kind both pointers are null and its lines are merely read
                // past.
                if (current) current->SetMatrices(M, S);
                if (npc) npc->SetFromMatrix(M);
            } else if (w == "SCRIPT") {
                attribute = line.Next(kLine);
                if (attribute.empty() || attribute == "ENDTRIGGER") {
                    ended = true;
                } else {
                    inAttributes = true;
                }
            }
        }

        // Attribute part: `line` holds the rest of the keyword's line.
        while (inAttributes) {
            // Refers to `attribute`, which changes only at the foot of the loop, so the whole
            // chain tests the same keyword even though `line` moves on.
            const std::string& k = attribute;
            if (k == "NPCFILE") {
                std::string v = line.Next(kBlank);
                if (npc) npc->SetNpcFile(v);
            } else if (k == "HIDE") {
                if (npc) npc->shown = 0;
            } else if (k == "RANDOMMOVE") {
                std::string v = line.Next(kLine);
                if (npc) npc->SetRandomMove(static_cast<float>(ToInt(v)));
            } else if (k == "PUSHPULL") {
                // The block turns into a push-pull object under the same name. Whatever it had
                // gathered is lost, and its group memberships are undone; only an ITEMGROUP line
                // after this one applies to the new object. The placement lines are already read,
                // so the matrices are applied again.
                Discard(current);
                current = std::make_unique<PushPullDef>(blockName, pushPullIndex++);
                current->SetMatrices(M, S);
            } else if (k == "TREASUREID") {
                int a = ToInt(line.Next(kBlank));
                int b = ToInt(line.Next(kLine));
                if (current && current->type == TriggerDef::kTreasure)
                    static_cast<TreasureDef*>(current.get())->entries.push_back({a, b, 0});
            } else if (k == "ITEMGROUPDEF" || k == "ITEMGROUP2DEF") {
                bool ranged = k == "ITEMGROUP2DEF";
                int wantType = ranged ? TriggerDef::kItemGroup2 : TriggerDef::kItemGroup;
                ItemGroupBase* group = nullptr;
                if (current) {
                    // Copied because Discard destroys the object that owns the name.
                    std::string groupName = current->name;
                    TriggerDef* existing = FindByName(groupName);
                    Discard(current);
                    // A group of this name may already exist because an earlier block joined it.
                    // It then takes the settings below, and this block adds no definition of its
                    // own since `current` is now null. If the name belongs to another kind,
                    // `group` stays null and the lines up to ENDDEF are read without effect.
                    if (existing) {
                        if (existing->type == wantType) group = static_cast<ItemGroupBase*>(existing);
                    } else {
                        if (ranged) {
                            current = std::make_unique<ItemGroup2Def>(groupName);
                        } else {
                            current = std::make_unique<ItemGroupDef>(groupName);
                        }
                        current->SetMatrices(M, S);
                        group = static_cast<ItemGroupBase*>(current.get());
                    }
                }
                bool firstLine = true;
                bool closed = false;
                while (reader.Next(line)) {
                    // The first line is cut at blanks only and the later ones at line ends too, so
                    // a keyword directly followed by a line feed is recognised from the second
                    // line on.
                    std::string w = line.Next(firstLine ? kBlank : kLine);
                    firstLine = false;
                    if (w == "ENDDEF") {
                        closed = true;
                        break;
                    }
                    if (w == "TRIGGERNUM") {
                        int n = ToInt(line.Next(kLine));
                        if (group) group->memberCount = n;
                    } else if (w == "TIME") {
                        int n = ToInt(line.Next(kLine));
                        if (group) group->SetTime(static_cast<float>(n));
                    } else if (w == "ITEM") {
                        int type = ToInt(line.Next(kBlank));
                        if (ranged) {
                            std::string firstId = line.Next(" _\n\r");
                            std::string rest = line.Rest();
                            int a = ToInt(firstId);
                            int b = rest.empty() ? a : ToInt(rest);
                            // "10_20" gives the range 10 to 20. A lone "10" followed by nothing
                            // but blanks or a line end leaves no second number, so the range
                            // becomes 10 to 10 and not 10 to 0.
                            if (rest.find_first_not_of(kLine) == std::string::npos) b = a;
                            if (group) static_cast<ItemGroup2Def*>(group)->ranges.push_back({type, a, b});
                        } else {
                            int id = ToInt(line.Next(kLine));
                            if (group) static_cast<ItemGroupDef*>(group)->items.push_back({type, id, 0});
                        }
                    } else if (w == "DISABLE") {
                        if (group && ranged) group->enabled = 0;
                    }
                }
                // The data ended before ENDDEF, so there is no next keyword to read; the group
                // built so far is still appended below.
                if (!closed) break;
            } else if (k == "ITEMGROUP" || k == "ITEMGROUP2") {
                std::string groupName = CutName(line.Next(kLine));
                int wantType = k == "ITEMGROUP2" ? TriggerDef::kItemGroup2 : TriggerDef::kItemGroup;
                TriggerDef* found = FindByName(groupName);
                // A block may join a group that is defined further down the file. The empty group
                // made here is found by name when its definition arrives.
                if (!found) {
                    if (wantType == TriggerDef::kItemGroup2) {
                        Append(std::make_unique<ItemGroup2Def>(groupName));
                    } else {
                        Append(std::make_unique<ItemGroupDef>(groupName));
                    }
                    found = defs_.back().get();
                }
                // A name that belongs to a block of another kind makes no
                // membership.
                if (current && found->type == wantType)
                    static_cast<ItemGroupBase*>(found)->members.push_back(current.get());
            }
            // Other keywords (MAXMONSTER, MONSTERID, SPAWNINTERVAL,
            // SPAWNRANGE, MODEL, unknown words) are read past.

            // The next line: ENDTRIGGER or the next keyword.
            if (!reader.Next(line)) break;
            attribute = line.Next(kBlank);
            if (attribute == "ENDTRIGGER") break;
        }
        // Block end (a file cut short inside a block keeps what it read).
        if (current) Append(std::move(current));
    }
}

int RegionNumberFromName(const std::string& sceneFile) {
    std::string up = sceneFile;
    for (char& c : up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    size_t at = up.find(".RSD");
    if (at == std::string::npos || at < 2) return -1;
    char* end = nullptr;
    std::string digits = up.substr(at - 2, 2);
    long v = std::strtol(digits.c_str(), &end, 16);
    // Both characters must be hexadecimal digits: "MAP1A.RSD" gives 26, while "MAP1G.RSD" stops
    // after one digit and gives -1.
    if (end != digits.c_str() + 2) return -1;
    return static_cast<int>(v);
}

RegionDef* LevelDefinitions::FindRegion(int number) const {
    for (const auto& r : regions) {
        if (r->number == number) return r.get();
    }
    return nullptr;
}

SpawnDef* LevelDefinitions::FindSpawnDef(int number) const {
    for (const auto& s : spawns) {
        if (s->Region() == number) return s.get();
    }
    return nullptr;
}

// Searches regions in list order, so a name used in several regions resolves to the first.
// `region` is left untouched when nothing is found.
TriggerDef* LevelDefinitions::FindTrigger(const std::string& name, int* region) const {
    for (const auto& s : spawns) {
        if (TriggerDef* d = s->FindByName(name)) {
            if (region) *region = s->Region();
            return d;
        }
    }
    return nullptr;
}

NpcPlacementDef* LevelDefinitions::FindNpcPlacement(const std::string& name) const {
    for (const auto& r : regions) {
        for (const auto& p : r->placements) {
            if (p->name == name) return p.get();
        }
    }
    return nullptr;
}

void ParseRegionList(const uint8_t* data, size_t size, const LevelFileOpener& openSpawnFile,
                     LevelDefinitions& defs, GlobalVarList& globals) {
    LineReader reader(data, size, 255);
    Line line("");
    while (reader.Next(line)) {
        std::string first = line.Next(kBlank);
        if (first == "END") break;
        if (first == "REGION") {
            int flag = ToInt(line.Next(kBlank));
            std::string scene = line.Next(kBlank);
            std::string defFile = line.Next(kBlank);
            int number = RegionNumberFromName(scene);
            if (number < 0) {
                static plat::LogLimiter limiter;
                limiter.Printf("region list: scene file \"%s\" has no region number; line skipped\n",
                               plat::EscapeLogText(scene).c_str());
                // Skipping before either record is added keeps `regions` and `spawns` in step,
                // entry for entry.
                continue;
            }
            // If several lines carry a nonzero flag, the last one decides.
            if (flag != 0) defs.defaultRegion = number;
            defs.regions.push_back(std::make_unique<RegionDef>(number));
            defs.spawns.push_back(std::make_unique<SpawnDef>(number));
            std::vector<uint8_t> bytes;
            // A missing file leaves the region in place with an empty SpawnDef, so lookups by
            // number still succeed.
            if (openSpawnFile && openSpawnFile(defFile, bytes)) {
                defs.spawns.back()->Parse(bytes.data(), bytes.size(), *defs.regions.back());
            } else {
                plat::DebugPrintf("region list: spawn definition file \"%s\" not found\n",
                                  plat::EscapeLogText(defFile).c_str());
            }
        } else if (first == "GLOBAL") {
            // Takes every word on the line in order; one that is no number is added as 0.
            for (std::string w = line.Next(kLine); !w.empty(); w = line.Next(kLine)) globals.Add(ToInt(w));
        }
    }
}

}  // namespace gameserver

namespace gameserver {

bool ReadLevelPackFile(PackEntrySource& packs, int packIndex, const std::string& name,
                       std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!packs.OpenPackEntry(name.c_str(), packIndex)) return false;
    uint8_t chunk[4096];
    // Definition files are small; a runaway entry is cut rather than read whole.
    constexpr size_t kMaxBytes = 16u << 20;
    // The limit is tested after each read, so the chunk that arrives once it is reached is dropped
    // and the result exceeds 16 MiB by less than one chunk. Both ways out of the loop lead to the
    // close below.
    for (size_t n; (n = packs.ReadPackEntry(packIndex, chunk, sizeof chunk)) > 0 && bytes.size() < kMaxBytes;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    packs.ClosePackEntry(packIndex);
    return true;
}

bool LoadLevelDefinitions(PackEntrySource& packs, const std::string& levelFile, const GameDatabase* db,
                          LevelDefinitions& defs, GlobalVarList& globals) {
    std::vector<uint8_t> list;
    if (!ReadLevelPackFile(packs, kPackSlv, levelFile, list)) {
        plat::DebugPrintf("region list \"%s\" not found\n", plat::EscapeLogText(levelFile).c_str());
        return false;
    }
    ParseRegionList(
        list.data(), list.size(),
        [&](const std::string& name, std::vector<uint8_t>& bytes) {
            return ReadLevelPackFile(packs, kPackStg, name, bytes);
        },
        defs, globals);
    // Covers every SpawnDef in `defs`, not just the new ones, so loading into a filled `defs`
    // applies the rows again and resets the state of those monster blocks. A missing spawn file
    // does not make the load fail; only a missing region list does.
    for (const auto& s : defs.spawns) s->LinkSpawnRows(db);
    return true;
}

}  // namespace gameserver
