/*
 * Holds the working rules of one character's record: a flat array of words addressed by attribute
 * id, with levels, money, items, equipment and scores all kept in it. Changes are written straight
 * into the words, and many methods then mark the record dirty; ApplyChanges later limits the
 * vitals, refreshes the display and clears the mark. Item changes by count end in GiveItems, which
 * fills or empties slots. Bonuses of the worn equipment are added into the attribute words
 * themselves, so they must be taken off before a worn slot changes and put back afterwards. The
 * links to rules, owner and events may each be null, and the steps that need them are then
 * skipped.
 */
#include "characters/actor_stats.h"

#include <platform/sys.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "characters/actor_identity.h"
#include "characters/actor_stats_events.h"
#include "characters/stats_owner.h"

// Text and SetText move raw bytes in and out of the words, so the number a word holds depends on
// byte order: "AB" followed by zeros is the word 0x4241 here.
static_assert(std::endian::native == std::endian::little, "the record's texts are stored little-endian");

namespace {

// Offset of the marker inside an eight-word slot. EmptySlotAt leaves this word alone, so Init
// writes it separately.
constexpr int kSlotMarkerWord = 5;

// The effect rows of an item record begin at cell 23, ten cells each.
constexpr int kItemRowBase = 23;
// Row k starts at cell 23 + 10 * k, so the eight rows read below start at cells 23, 33, up to 93.
// Within a row, cell 0 is the attribute id and cell 4 the amount.
constexpr int kRowStride = 10;
// Value of a row's cell 2 that makes ApplyEquipmentSet count the row as a bonus of worn equipment.
constexpr int kEffectBonus = 200;

// Reads "a_b_c" (count numbers separated by '_'); false on anything else.
bool ParseUnderscored(const char* text, int count, int* out) {
    if (text == nullptr) return false;
    const char* p = text;
    // On failure the numbers read so far are already in out, so callers must not use it unless the
    // result is true.
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // An unmoved end pointer means no number was found, as between the two separators of
        // "3__4". The range test matters where long is wider than int.
        if (end == p || v < INT32_MIN || v > INT32_MAX) return false;
        out[i] = static_cast<int>(v);
        p = end;
        if (i + 1 < count) {
            if (*p != '_') return false;
            ++p;
        }
    }
    return true;
}

}  // namespace

ActorStats::ActorStats() = default;

// ---------------------------------------------------------------- words

float ActorStats::WordFloat(int id) const {
    // The bits are reinterpreted, not converted: the float 1.0 is held as the integer 1065353216.
    return std::bit_cast<float>(Word(id));
}

void ActorStats::SetWordFloat(int id, float v) {
    Set(id, std::bit_cast<int32_t>(v));
}

std::string_view ActorStats::Text(int id) const {
    // The view points into the record itself, so it changes with the next SetText on the same id
    // and must not outlive the record. The id is not range-checked here, unlike in Word.
    const char* p = reinterpret_cast<const char*>(&words_[static_cast<size_t>(id - stats_id::kFirst)]);
    return std::string_view(p, strnlen(p, 31));
}

void ActorStats::SetText(int id, std::string_view s) {
    // The text is built in a separate buffer because s may be a view of the very words being
    // written, as in AssignWords. The zero fill ends the text and wipes what a longer earlier text
    // left behind.
    char buffer[32] = {};
    size_t n = std::min<size_t>(s.size(), 31);
    for (size_t i = 0; i < n && s[i] != '\0'; ++i) buffer[i] = s[i];
    std::memcpy(&words_[static_cast<size_t>(id - stats_id::kFirst)], buffer, sizeof buffer);
}

void ActorStats::AssignWords(const int32_t* words, size_t count) {
    if (words == nullptr) return;
    count = std::min<size_t>(count, kWordCount);
    for (size_t i = 0; i < count; ++i) words_[i] = words[i];
    // Written directly because Set ignores the owner id.
    words_[stats_id::kOwner - stats_id::kFirst] = 0;
    // Passing each text through itself forces a zero into its last byte and clears whatever
    // followed the first terminator.
    for (int id : {stats_id::kName, stats_id::kNickname, stats_id::kFilename}) SetText(id, Text(id));
}

bool ActorStats::IsPlainAttrId(int id) {
    // The owner word, the clocks and the texts (120..147) are not numbers;
    // neither are the float clocks of the modifier tables.
    if (id >= stats_id::kFirst && id <= 119) return true;
    if (id < stats_id::kHeadId || id > stats_id::kLast) return false;
    if (id >= stats_id::kModifierTables) {
        // The four tables lie back to back with seven words per entry, so one remainder gives the
        // field in all of them: id 1078 is field 5 (elapsed) and is refused, id 1080 is field 0 of
        // the next entry and is accepted.
        int field = (id - stats_id::kModifierTables) % 7;
        if (field == 5 || field == 6) return false;
    }
    return true;
}

ItemSlot ActorStats::SlotAt(int id) const {
    // The word order here must match the one in SetSlotAt, since slots are stored as eight
    // consecutive words.
    ItemSlot s;
    s.type = Word(id);
    s.id = Word(id + 1);
    s.ix = Word(id + 2);
    s.iy = Word(id + 3);
    s.icon = Word(id + 4);
    s.marker = Word(id + 5);
    s.manaCost = Word(id + 6);
    s.energyCost = Word(id + 7);
    return s;
}

void ActorStats::SetSlotAt(int id, const ItemSlot& s) {
    const int32_t v[8] = {s.type, s.id, s.ix, s.iy, s.icon, s.marker, s.manaCost, s.energyCost};
    for (int i = 0; i < 8; ++i) Set(id + i, v[i]);
}

// Clears type, id and icon only. Position, marker and costs stay, so code that empties an
// equipment slot also zeroes words 6 and 7.
void ActorStats::EmptySlotAt(int id) {
    Set(id, 0);
    Set(id + 1, 0);
    Set(id + 4, 0);
}

ItemSlot ActorStats::Inventory(int slot) const {
    if (slot < 0 || slot >= kInventorySlots) return ItemSlot();
    return SlotAt(InventoryId(slot));
}

ItemSlot ActorStats::Equipment(int set, int slot) const {
    if (set < 0 || set >= kEquipmentSets || slot < 0 || slot >= kEquipmentSlots) return ItemSlot();
    // Sets follow each other, twelve slots of eight words each: set 1, slot 2 starts at 784 + 8 *
    // 14 = 896.
    return SlotAt(EquipmentId(set, slot));
}

void ActorStats::SetInventory(int slot, const ItemSlot& s) {
    if (slot >= 0 && slot < kInventorySlots) SetSlotAt(InventoryId(slot), s);
}

void ActorStats::SetEquipment(int set, int slot, const ItemSlot& s) {
    if (set >= 0 && set < kEquipmentSets && slot >= 0 && slot < kEquipmentSlots)
        SetSlotAt(EquipmentId(set, slot), s);
}

TimedModifier ActorStats::ModifierIn(int table, int i) const {
    // A table takes 30 * 7 = 210 words, so table 3, entry 2 starts at 1073 + 630 + 14 = 1717.
    // Neither index is checked; an entry number of 30 or more in tables 0 to 2 would land in the
    // following table.
    int id = stats_id::kModifierTables + 210 * table + 7 * i;
    TimedModifier m;
    m.duration = Word(id);
    m.interval = Word(id + 1);
    m.attr = Word(id + 2);
    m.kind = Word(id + 3);
    m.amount = Word(id + 4);
    m.elapsed = WordFloat(id + 5);
    m.tick = WordFloat(id + 6);
    return m;
}

void ActorStats::SetModifierIn(int table, int i, const TimedModifier& m) {
    int id = stats_id::kModifierTables + 210 * table + 7 * i;
    Set(id, m.duration);
    Set(id + 1, m.interval);
    Set(id + 2, m.attr);
    Set(id + 3, m.kind);
    Set(id + 4, m.amount);
    SetWordFloat(id + 5, m.elapsed);
    SetWordFloat(id + 6, m.tick);
}

bool ActorStats::IsLocalPlayerRecord() const {
    // A record without an owner never counts as the local player's.
    return owner_ != nullptr && owner_->kind() == ActorIdentity::kLocalPlayer;
}

// ---------------------------------------------------------------- bookkeeping

void ActorStats::Init(const char* filename) {
    // Covers the mission table and the attribute words up to the start of the inventory at 400.
    for (int id = 150; id <= 399; ++id) Set(id, 0);
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        int id = InventoryId(slot);
        EmptySlotAt(id);
        Set(id + 6, 0);
        Set(id + 7, 0);
        Set(id + kSlotMarkerWord, -1);
    }
    for (int set = 0; set < kEquipmentSets; ++set) {
        for (int slot = 0; slot < kEquipmentSlots; ++slot) {
            int id = EquipmentId(set, slot);
            EmptySlotAt(id);
            Set(id + 6, 0);
            Set(id + 7, 0);
            Set(id + kSlotMarkerWord, -1);
        }
    }
    // Stays in force until FindLevelRow finds a matching row.
    Set(stats_id::kLevelRow, 1);
    Set(stats_id::kEquipSet, 0);
    for (int id : {stats_id::kPoints, 112, stats_id::kScoreA, 118, stats_id::kHudSlot}) Set(id, 0);
    SetName("");
    SetNickname("");
    if (filename != nullptr) SetFilename(filename);
    Set(stats_id::kHeadId, 0);
    Set(stats_id::kBodyId, 0);
    for (int table = 0; table < 4; ++table) {
        for (int i = 0; i < kModifiers; ++i) {
            // Read, changed and written back so that only kind and elapsed are reset; kind 0 is
            // what marks the entry free.
            TimedModifier m = ModifierIn(table, i);
            m.kind = 0;
            m.elapsed = 0;
            SetModifierIn(table, i, m);
        }
    }
    MarkDirty();
}

void ActorStats::ClampVitals() {
    using namespace stats_id;
    // The upper limit comes first and the floor of zero last, so a negative maximum still ends at
    // 0: health 50 with maximum -5 becomes -5, then 0. Money has only the floor.
    Set(kHealth, std::min(Word(kHealth), Word(kMaxHealth)));
    Set(kMana, std::min(Word(kMana), Word(kMaxMana)));
    Set(kEnergy, std::min(Word(kEnergy), Word(kMaxEnergy)));
    for (int id : {kHealth, kMana, kEnergy, kMoney}) Set(id, std::max(Word(id), 0));
}

void ActorStats::ApplyChanges(float /*steps*/) {
    if (!Dirty()) return;
    // Limiting comes before the display update so that the bars show the corrected values. The
    // mark is cleared last, so one set during the update is cleared with it.
    ClampVitals();
    UpdateHud();
    Set(stats_id::kDirty, 0);
}

void ActorStats::UpdateHud() {
    if (events_ == nullptr) return;
    using namespace stats_id;
    ActorStatsEvents& events = *events_;
    if (IsLocalPlayerRecord()) events.RefreshPlayerStatus();
    auto fraction = [this](int value, int max) {
        // A maximum of zero gives an empty bar instead of a division by zero.
        return Word(max) == 0 ? 0.0f : static_cast<float>(Word(value)) / static_cast<float>(Word(max));
    };
    // Panel 0 is the local player's: another player's record shows only on
    // the party panel it was given (none yet: nowhere).
    const int panel = Word(kHudSlot);
    // A record whose owner id is -1 passes this test whatever its panel number is.
    if (Word(kOwnerId) != -1 && !IsLocalPlayerRecord() && (panel < 1 || panel > 3)) return;
    char name[32] = {};
    std::string_view n = Name();
    // A name has at most 31 characters, so the zero-filled buffer always keeps its terminator.
    std::memcpy(name, n.data(), n.size());
    events.UpdatePartyMember(panel, name, Word(kLevel), fraction(kHealth, kMaxHealth),
                             fraction(kMana, kMaxMana), fraction(kEnergy, kMaxEnergy));
}

void ActorStats::SetIdentity(const char* name, const char* filename, int head, int body) {
    if (name != nullptr) SetName(name);
    if (filename != nullptr) SetFilename(filename);
    // A number outside 1 to 3 keeps the present head, just as a null text keeps the present name;
    // the body follows the same rule.
    if (head >= 1 && head <= 3) Set(stats_id::kHeadId, head);
    if (body >= 1 && body <= 3) Set(stats_id::kBodyId, body);
}

void ActorStats::FindLevelRow() {
    if (rules_ != nullptr) {
        const DatabaseTable& t = rules_->PlayerLevels();
        int rows = std::min(t.Rows(), GameDatabase::kPlayerLevelRows);
        for (int r = 0; r < rows; ++r) {
            // Cell 3 of a level row is the kind and cell 8 the level. The first match wins, and
            // without a match the previous row number stays.
            if (t.Num(r, 3) == Word(stats_id::kKind) && t.Num(r, 8) == Word(stats_id::kLevel)) {
                Set(stats_id::kLevelRow, r);
                break;
            }
        }
    }
    MarkDirty();
}

void ActorStats::ApplyLevel(int kind, int level) {
    using namespace stats_id;
    // Kind and level must be in place before FindLevelRow, which searches by these two words.
    Set(kKind, kind);
    Set(kLevel, level);
    FindLevelRow();
    DbRecord row = rules_ ? rules_->PlayerLevels().Row(Word(kLevelRow)) : DbRecord();
    if (row) {
        // Cell c goes to attribute 300 + c, so cell 8 fills the level (308) and cell 62 the
        // maximum health (362).
        for (int c = 1; c <= 82; ++c) Set(300 + c, row.NumOrZero(c));
        SetNickname(row.Text(4));
    }
    // Must follow the row copy, whose cell 10 writes this same word.
    Set(kExperience, 0);
    std::string_view file = Filename();
    // The flag is 1 when the fourth character is '1', as in "abc1"; shorter names give 0.
    Set(kFilenameFlag, file.size() > 3 && file[3] == '1' ? 1 : 0);
}

int ActorStats::AddExperience(int amount) {
    using namespace stats_id;
    // At the top level the experience is dropped, not stored.
    if (Word(kLevel) >= kMaxLevel) return 0;
    Add(kExperience, amount);
    int gained = 0;
    const GameDatabase* db = rules_;
    // One large amount can climb several levels, because each pass also moves the threshold and
    // the level through the row differences. Without a database the experience is added but no
    // level is gained.
    while (db != nullptr && Word(kExperience) >= Word(kNextExperience) && Word(kLevel) < kMaxLevel) {
        DbRecord current = db->PlayerLevels().Row(Word(kLevelRow));
        DbRecord next = db->PlayerLevels().Row(Word(kLevelRow) + 1);
        // The next row must be the same kind's next level; a gap in the table
        // ends the climb instead of applying an unrelated row.
        if (!current || !next || next.Num(3) != current.Num(3) || next.Num(8) != current.Num(8) + 1) break;
        // Adding the difference between rows, instead of copying the new row, keeps equipment
        // bonuses. With a maximum health of 100 in the old row, 110 in the new one and a bonus of
        // 20, the word goes from 120 to 130.
        for (int c = 1; c <= 82; ++c) Add(300 + c, next.NumOrZero(c) - current.NumOrZero(c));
        SetNickname(next.Text(4));
        // Refilling comes after the differences so that it uses the new maxima.
        Set(kHealth, Word(kMaxHealth));
        Set(kMana, Word(kMaxMana));
        Set(kEnergy, Word(kMaxEnergy));
        // Advanced last, so that the next pass takes the row just applied as its current one.
        Add(kLevelRow, 1);
        ++gained;
    }
    MarkDirty();
    return gained;
}

int ActorStats::ChangeAttr(int id, int op, int value) {
    if (!IsPlainAttrId(id)) {
        plat::DebugPrintf("ActorStats: attribute id %d refused\n", id);
        return 0;
    }
    if (op == 0) {
        Set(id, value);
    } else if (op == 1) {
        Add(id, value);
    } else if (op == 2) {
        // Widened before the negation, since the lowest 32-bit value has no positive counterpart.
        Add(id, -static_cast<int64_t>(value));
    }
    MarkDirty();
    return 1;
}

int ActorStats::GetAttr(int id) const {
    return IsPlainAttrId(id) ? Word(id) : 0;
}

void ActorStats::ChangeMoney(int op, int value) {
    ChangeAttr(stats_id::kMoney, op, value);
}

int ActorStats::SetTableEntry(int a, int b, int c, int value) {
    if (a < 0 || a > 2 || b < 0 || b > 5 || c < 0 || c > 4) {
        plat::DebugPrintf("ActorStats: table entry %d_%d_%d refused\n", a, b, c);
        return 0;
    }
    // The table is 3 by 6 by 5 words: entry 1, 2, 3 is word 150 + 5 * 8 + 3 = 193, and the last
    // entry is 239.
    Set(stats_id::kMissionTable + 5 * (6 * a + b) + c, value);
    if (events_ != nullptr && IsLocalPlayerRecord()) events_->RefreshMissionNotes();
    return 1;
}

int ActorStats::GetTableEntry(int a, int b, int c) const {
    // An entry outside the table reads as 0, which callers cannot tell from a stored zero.
    if (a < 0 || a > 2 || b < 0 || b > 5 || c < 0 || c > 4) return 0;
    return Word(stats_id::kMissionTable + 5 * (6 * a + b) + c);
}

int ActorStats::GetTableEntryByName(const char* text) const {
    int v[3];
    if (!ParseUnderscored(text, 3, v)) return 0;
    return GetTableEntry(v[0], v[1], v[2]);
}

void ActorStats::SetPoints(int v) {
    Set(stats_id::kPoints, v);
    MarkDirty();
}

void ActorStats::SetScoreA(int v) {
    // Points move by the change in score A, so this must run before the old score is overwritten.
    // With 50 points and a score of 10, setting 25 gives 65 points.
    Add(stats_id::kPoints, v - Word(stats_id::kScoreA));
    Set(stats_id::kScoreA, v);
}

int ActorStats::TallyAttrForType(int t) {
    // Neighbouring types may share a tally. The result 0 means no tally, and CountEvent then adds
    // nothing.
    switch (t) {
        case 1:
        case 2:
            return 328;
        case 3:
        case 4:
            return 330;
        case 5:
            return 332;
        case 6:
            return 334;
        case 7:
        case 8:
            return 336;
        case 9:
            return 338;
        case 10:
        case 11:
            return 340;
        default:
            return 0;
    }
}

void ActorStats::CountEvent(int kind) {
    int id = TallyAttrForType(kind);
    if (id != 0) Add(id, 1);
    MarkDirty();
}

// ---------------------------------------------------------------- items

int ActorStats::CountItem(int type, int id) const {
    // A slot holds one item, so counting slots counts items. Equipment counts too, in all three
    // sets and not just the worn one.
    int n = 0;
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        int w = InventoryId(slot);
        if (Word(w) == type && Word(w + 1) == id) ++n;
    }
    for (int set = 0; set < kEquipmentSets; ++set) {
        for (int slot = 0; slot < kEquipmentSlots; ++slot) {
            int w = EquipmentId(set, slot);
            if (Word(w) == type && Word(w + 1) == id) ++n;
        }
    }
    return n;
}

int ActorStats::CountItemByName(const char* text) const {
    int v[2];
    if (!ParseUnderscored(text, 2, v)) return 0;
    return CountItem(v[0], v[1]);
}

int ActorStats::IsItemEquipped(const char* text) const {
    int v[2];
    if (!ParseUnderscored(text, 2, v)) return 0;
    // Looks through every set, so an item in a set that is not worn also gives 1.
    for (int set = 0; set < kEquipmentSets; ++set) {
        for (int slot = 0; slot < kEquipmentSlots; ++slot) {
            int w = EquipmentId(set, slot);
            if (Word(w) == v[0] && Word(w + 1) == v[1]) return 1;
        }
    }
    return 0;
}

int ActorStats::ChangeItemCountWith(int type, int id, int op, int n, bool withUi) {
    int delta;
    if (op == 0) {
        // Setting a count becomes a difference: with 3 held and 5 wanted it gives 2, with 1 wanted
        // it takes 2.
        delta = n - CountItem(type, id);
    } else if (op == 1) {
        delta = n;
    } else if (op == 2) {
        delta = -n;
    } else {
        MarkDirty();
        return 0;
    }
    return GiveItems(type, id, delta, withUi);
}

int ActorStats::ChangeItemCount(int type, int id, int op, int n) {
    return ChangeItemCountWith(type, id, op, n, events_ != nullptr && IsLocalPlayerRecord());
}

int ActorStats::ChangeItemCountQuiet(int type, int id, int op, int n) {
    // Leaves out the local-player test, so a record with events uses them here whoever owns it.
    return ChangeItemCountWith(type, id, op, n, events_ != nullptr);
}

int ActorStats::GiveItems(int type, int id, int delta, bool withUi) {
    // Only a client-side record has an interface to show or drop items through.
    ActorStatsEvents* events = withUi ? events_ : nullptr;
    withUi = events != nullptr;
    if (id == 0) {
        // Item id 0 marks an empty slot; there is no such item to give or take.
        MarkDirty();
        return delta < 0 ? -delta : delta;
    }
    if (delta > 0 && withUi && rules_ != nullptr && !GetItemRecord(rules_, type, id)) {
        // Content naming an item the database lacks: it could not be shown,
        // used or sold, and each slot's failed icon would end in a false
        // "bag full" and a drop the server refuses.
        static plat::LogLimiter limiter;
        limiter.Printf("ActorStats: item %d/%d has no item record; not given\n", type, id);
        return delta;
    }
    if (delta > 0) {
        for (int slot = 0; slot < kInventorySlots && delta > 0; ++slot) {
            int w = InventoryId(slot);
            // Only the id word decides whether a slot is free.
            if (Word(w + 1) != 0) continue;
            Set(w, type);
            Set(w + 1, id);
            if (withUi) {
                int ix = 0, iy = 0;
                int icon = events->CreateItemIcon(type, id, &ix, &iy);
                // The slot is filled before the icon is asked for, so a refusal has to empty it
                // again. The count is not lowered, and the next free slot is tried for the same
                // item.
                if (icon < 0) {
                    EmptySlotAt(w);
                    continue;
                }
                Set(w + 2, ix);
                Set(w + 3, iy);
                Set(w + 4, icon);
            }
            --delta;
        }
        // What did not fit is dropped at the player and counts as given. With two free slots and
        // five items, three are dropped and the result is 0; without the interface the result is
        // 3.
        if (delta > 0 && withUi) {
            const char* notice = rules_ ? rules_->GetString(74) : nullptr;
            events->ShowNotice(notice ? notice : "");
            for (; delta > 0; --delta) events->DropItemAtPlayer(type, id);
        }
    } else if (delta < 0) {
        // Items are taken from the inventory first and from the equipment sets only if more are
        // still owed.
        for (int slot = 0; slot < kInventorySlots && delta < 0; ++slot) {
            int w = InventoryId(slot);
            if (Word(w) != type || Word(w + 1) != id) continue;
            // The icon number must be read before EmptySlotAt clears it.
            if (withUi) events->RemoveItemIcon(Word(w + 4));
            EmptySlotAt(w);
            ++delta;
        }
        for (int set = 0; set < kEquipmentSets && delta < 0; ++set) {
            for (int slot = 0; slot < kEquipmentSlots && delta < 0; ++slot) {
                int w = EquipmentId(set, slot);
                if (Word(w) != type || Word(w + 1) != id) continue;
                if (withUi) events->ClearEquipmentSlot(set, slot);
                // Take the worn set's bonuses off before the item goes, so the
                // item's own bonus leaves with it.
                bool worn = set == Word(stats_id::kEquipSet);
                if (worn) ApplyEquipmentSet(set, -1);
                EmptySlotAt(w);
                Set(w + 6, 0);
                Set(w + 7, 0);
                if (worn) ApplyEquipmentSet(-1, set);
                // Selecting the set already in use cancels out in the bonuses, but it makes the
                // character show its equipment again and, for the local player, sends the set
                // change.
                SelectEquipmentSet(Word(stats_id::kEquipSet));
                ++delta;
            }
        }
    }
    MarkDirty();
    // The rest is returned as a positive count: taking 5 when 2 are held returns 3.
    return delta < 0 ? -delta : delta;
}

void ActorStats::ClearInventory(bool withIcons) {
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        int w = InventoryId(slot);
        if (withIcons && events_ != nullptr && Word(w + 1) != 0) events_->RemoveItemIcon(Word(w + 4));
        EmptySlotAt(w);
    }
}

void ActorStats::ClearEquipment(bool withIcons) {
    // Must run before the slots are emptied, because the bonuses to remove are looked up from the
    // items still in them.
    ApplyEquipmentSet(Word(stats_id::kEquipSet), -1);
    for (int set = 0; set < kEquipmentSets; ++set) {
        for (int slot = 0; slot < kEquipmentSlots; ++slot) {
            int w = EquipmentId(set, slot);
            if (withIcons && events_ != nullptr && Word(w + 1) != 0) events_->ClearEquipmentSlot(set, slot);
            EmptySlotAt(w);
            Set(w + 6, 0);
            Set(w + 7, 0);
        }
    }
    MarkDirty();
}

void ActorStats::CopyInventory(const ActorStats& other) {
    // The end of the inventory is the start of the equipment, so this copies words 400 to 783,
    // icon numbers included.
    for (int w = InventoryId(0); w < InventoryId(kInventorySlots); ++w) Set(w, other.Word(w));
    MarkDirty();
}

void ActorStats::CopyVitals(const ActorStats& other) {
    using namespace stats_id;
    // The even ids from 328 to 340 are the tallies of TallyAttrForType.
    for (int id : {kExperience, kMoney, kHealth, kMana, kEnergy, 328, 330, 332, 334, 336, 338, 340}) {
        Set(id, other.Word(id));
    }
}

// ---------------------------------------------------------------- equipment

void GetItemWeaponCosts(const GameDatabase* db, int type, int id, bool scaled, int* manaCost,
                        int* energyCost) {
    // The outputs keep their old values on this path, so callers should set them beforehand, as
    // EquipItem does with zeros.
    if (type == 0 || id < 2) return;
    ItemRecord item = GetItemRecord(db, type, id);
    int mana = 0;
    for (int k = 0; k < 8; ++k) {
        int base = kItemRowBase + kRowStride * k;
        // Mana rows carry the cost as a negative amount: rows of -10 and -5 give a cost of 15.
        if (item.Num(base) == stats_id::kMana) mana -= item.Num(base + 4);
    }
    int energy = item.Num(16);
    // The fraction is cut off: 15 becomes 19.5 and then 19.
    if (scaled) energy = static_cast<int>(energy * 1.3);
    if (manaCost) *manaCost = mana;
    if (energyCost) *energyCost = energy;
}

void ActorStats::EquipItem(int type, int id, int count, int slot) {
    int set = Word(stats_id::kEquipSet);
    if (set < 0 || set >= kEquipmentSets) return;
    if (slot < 0 || slot >= kEquipmentSlots) {
        plat::DebugPrintf("ActorStats: equipment slot %d refused\n", slot);
        return;
    }
    // Takes the bonuses off while the old item is still in its slot; the matching call at the end
    // adds those of the new contents.
    ApplyEquipmentSet(set, -1);
    int w = EquipmentId(set, slot);
    if (count > 0) {
        Set(w, type);
        Set(w + 1, id);
        int mana = 0, energy = 0;
        if (GetItemRecord(rules_, type, id)) GetItemWeaponCosts(rules_, type, id, false, &mana, &energy);
        Set(w + 6, mana);
        Set(w + 7, energy);
    } else {
        // A count of zero or less removes the item; icon, position and marker keep their values.
        for (int i : {0, 1, 6, 7}) Set(w + i, 0);
    }
    if ((slot == 0 || slot == 1) && owner_ != nullptr && events_ != nullptr) {
        // Slots 0 and 1 are shown on the character. An owner of nonzero kind is given the whole
        // record to wear, while one of kind 0 gets just the weapon of this slot.
        if (owner_->kind() != 0) {
            owner_->wearSet(this);
        } else if (count > 0) {
            owner_->showWeapon(slot, type, id);
        } else {
            owner_->clearWeapon(slot);
        }
    }
    ApplyEquipmentSet(-1, set);
    MarkDirty();
}

void ActorStats::ApplyEquipmentSet(int from, int to) {
    const GameDatabase* db = rules_;
    auto apply = [&](int set, int sign) {
        // A set number outside the range means none, which lets callers pass -1 to only add or
        // only remove.
        if (set < 0 || set >= kEquipmentSets || db == nullptr) return;
        // Slots 9 to 11 can hold items but give no bonus.
        for (int slot = 0; slot <= 8; ++slot) {
            int w = EquipmentId(set, slot);
            if (Word(w + 1) == 0) continue;
            ItemRecord item = GetItemRecord(db, Word(w), Word(w + 1));
            if (!item) continue;
            // Mana rows are passed over because GetItemWeaponCosts reads them as a cost.
            for (int k = 0; k < 8; ++k) {
                int base = kItemRowBase + kRowStride * k;
                int attr = item.Num(base);
                // Bonuses act on the attribute words only (301..399).
                if (item.Num(base + 2) != kEffectBonus || attr < 301 || attr > 399 ||
                    attr == stats_id::kMana || item.Num(base + 1) != 0) {
                    continue;
                }
                // Removing uses the same amounts as adding, so both cancel out while the slots are
                // unchanged. Going from a set with a bonus of 20 to one with 35 raises the
                // attribute by 15.
                Add(attr, sign * item.Num(base + 4));
            }
        }
    };
    apply(from, -1);
    apply(to, 1);
    MarkDirty();
}

void ActorStats::SelectEquipmentSet(int set) {
    if (set < 0 || set >= kEquipmentSets) {
        plat::DebugPrintf("ActorStats: equipment set %d refused\n", set);
        return;
    }
    // The old set number must be read before the next line replaces it.
    ApplyEquipmentSet(Word(stats_id::kEquipSet), set);
    Set(stats_id::kEquipSet, set);
    if (events_ == nullptr) return;
    if (IsLocalPlayerRecord()) {
        // The owner cannot be null here, since IsLocalPlayerRecord has tested it.
        owner_->wearSet(this);
        events_->SendChangeEquipSet(set);
    } else if (owner_ != nullptr && owner_->kind() == ActorIdentity::kRemotePlayer) {
        // Another player's record: its character on the stage shows the set.
        owner_->wearSet(this);
    }
}

void ActorStats::CycleEquipmentSet() {
    int next = Word(stats_id::kEquipSet) + 1;
    // Goes 0, 1, 2 and back to 0; a stored number outside that range also restarts at 0.
    if (next > 2 || next < 0) next = 0;
    // The record is not changed here; the choice is handed to the events, and without them nothing
    // happens.
    if (events_ != nullptr) events_->SelectEquipmentSet(next);
}
