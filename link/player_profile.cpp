/*
 * Packs a character's statistics into a bit record of fixed field widths and unpacks them again.
 * Writing goes straight from the statistics to the packet, while reading fills a scratch Profile
 * first and applies it only at the end. The direct copy cuts each value to its width in the packet
 * and shares that apply step, so both routes end in the same statistics. The record carries no
 * field tags: writer and reader must keep the same order and widths, and the scratch copy the same
 * widths.
 */
#include "link/player_profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "characters/actor_stats.h"

namespace gamelink {
namespace {

constexpr int kSlotTypeBits = 5;
constexpr int kSlotIdBits = 13;
// All five type bits set mark an empty slot, so real types must stay within 0 to 30.
constexpr uint32_t kEmptyTypeOnWire = 31;
// Slots are numbered in one run: the inventory first, then each equipment set after the other.
constexpr int kSlots = ActorStats::kInventorySlots + ActorStats::kEquipmentSets * ActorStats::kEquipmentSlots;

// Values as they stand in the packet, unsigned and already cut to their widths; ApplyProfile turns
// them back into signed words.
struct Profile {
    uint32_t points = 0, levelRow = 0, equipSet = 0, mode = 0;
    char name[32] = {}, filename[32] = {}, nickname[32] = {};
    uint32_t head = 0, body = 0;
    uint32_t small[150] = {};  // attributes 150..299
    uint32_t large[100] = {};  // attributes 300..399
    uint32_t slotType[kSlots] = {}, slotId[kSlots] = {};
    uint32_t word1072 = 0;
};

// Splits the flat index: the first index after the inventory is slot 0 of set 0, and one full set
// further on is slot 0 of set 1.
ItemSlot SlotOf(const ActorStats& s, int i) {
    return i < ActorStats::kInventorySlots
               ? s.Inventory(i)
               : s.Equipment((i - ActorStats::kInventorySlots) / ActorStats::kEquipmentSlots,
                             (i - ActorStats::kInventorySlots) % ActorStats::kEquipmentSlots);
}

// Must split the index exactly as SlotOf does, or items would change places between reading and
// applying.
void SetSlotOf(ActorStats& s, int i, const ItemSlot& slot) {
    if (i < ActorStats::kInventorySlots) {
        s.SetInventory(i, slot);
    } else {
        s.SetEquipment((i - ActorStats::kInventorySlots) / ActorStats::kEquipmentSlots,
                       (i - ActorStats::kInventorySlots) % ActorStats::kEquipmentSlots, slot);
    }
}

uint32_t U(int32_t v) {
    return static_cast<uint32_t>(v);
}

}  // namespace

// Single writes are not checked; a refused one leaves the packet bad, which the last line reports.
bool WritePlayerProfile(BitPacket& p, const ActorStats& s) {
    using namespace stats_id;
    p.WriteBits(U(s.Word(kPoints)), 20);
    p.WriteBits(U(s.Word(kLevelRow)), 11);
    p.WriteBits(U(s.Word(kEquipSet)), 2);
    p.WriteBits(U(s.Word(kModeChoice)), 4);
    p.WriteString(std::string(s.Name()).c_str(), 5);
    p.WriteString(std::string(s.Filename()).c_str(), 5);
    p.WriteString(std::string(s.Nickname()).c_str(), 5);
    p.WriteBits(U(s.Word(kHeadId)), 5);
    p.WriteBits(U(s.Word(kBodyId)), 5);
    // Ids 150 to 399 go without their numbers, by position alone: 150 * 2 + 100 * 20 = 2300 bits.
    for (int id = 150; id < 300; ++id) p.WriteBits(U(s.Word(id)), 2);
    for (int id = 300; id < 400; ++id) p.WriteBits(U(s.Word(id)), 20);
    for (int i = 0; i < kSlots; ++i) {
        const ItemSlot slot = SlotOf(s, i);
        p.WriteBits(U(slot.type), kSlotTypeBits);  // -1 travels as its low bits, 31
        p.WriteBits(U(slot.id), kSlotIdBits);
    }
    p.WriteBits(U(s.Word(kWord1072)), 20);
    return !p.IsBad() && p.BitLength() >= 0;
}

namespace {

// Keeps the low n bits, as the packet does: -1 in 5 bits is 31, and 1048576 in 20 bits is 0. n
// must stay below 32 for the shift to be defined.
uint32_t Bits(int32_t v, int n) {
    return static_cast<uint32_t>(v) & ((1u << n) - 1u);
}

// Cuts the text to 31 characters at most, so the terminator fits.
void CopyText(char (&to)[32], std::string_view from, size_t maxLen) {
    const size_t n = std::min({from.size(), maxLen, sizeof to - 1});
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// What reading the written profile of `s` gives.
Profile ProfileOf(const ActorStats& s) {
    using namespace stats_id;
    Profile r;
    r.points = Bits(s.Word(kPoints), 20);
    r.levelRow = Bits(s.Word(kLevelRow), 11);
    r.equipSet = Bits(s.Word(kEquipSet), 2);
    r.mode = Bits(s.Word(kModeChoice), 4);
    // Going through c_str ends the text at its first zero byte, as in the writer; 31 is the
    // largest length that 5 bits can count.
    CopyText(r.name, std::string(s.Name()).c_str(), 31);
    CopyText(r.filename, std::string(s.Filename()).c_str(), 31);
    CopyText(r.nickname, std::string(s.Nickname()).c_str(), 31);
    r.head = Bits(s.Word(kHeadId), 5);
    r.body = Bits(s.Word(kBodyId), 5);
    for (int i = 0; i < 150; ++i) r.small[i] = Bits(s.Word(150 + i), 2);
    for (int i = 0; i < 100; ++i) r.large[i] = Bits(s.Word(300 + i), 20);
    for (int i = 0; i < kSlots; ++i) {
        const ItemSlot slot = SlotOf(s, i);
        r.slotType[i] = Bits(slot.type, kSlotTypeBits);
        r.slotId[i] = Bits(slot.id, kSlotIdBits);
    }
    r.word1072 = Bits(s.Word(kWord1072), 20);
    return r;
}

void ApplyProfile(const Profile& r, ActorStats* stats) {
    using namespace stats_id;
    ActorStats& s = *stats;
    s.Set(kPoints, static_cast<int32_t>(r.points));
    s.Set(kLevelRow, static_cast<int32_t>(r.levelRow));
    s.Set(kEquipSet, static_cast<int32_t>(r.equipSet));
    s.Set(kModeChoice, static_cast<int32_t>(r.mode));
    s.SetName(r.name);
    s.SetFilename(r.filename);
    s.SetNickname(r.nickname);
    s.Set(kHeadId, static_cast<int32_t>(r.head));
    s.Set(kBodyId, static_cast<int32_t>(r.body));
    for (int i = 0; i < 150; ++i) s.Set(150 + i, static_cast<int32_t>(r.small[i]));
    for (int i = 0; i < 100; ++i) s.Set(300 + i, static_cast<int32_t>(r.large[i]));
    for (int i = 0; i < kSlots; ++i) {
        // Starts from the slot's present content, so anything in it besides type and id is kept.
        ItemSlot slot = SlotOf(s, i);
        // Only the empty type gets its sign back. A word of -1 cut to 20 bits comes back as
        // 1048575.
        slot.type = r.slotType[i] == kEmptyTypeOnWire ? -1 : static_cast<int32_t>(r.slotType[i]);
        slot.id = static_cast<int32_t>(r.slotId[i]);
        SetSlotOf(s, i, slot);
    }
    s.Set(kWord1072, static_cast<int32_t>(r.word1072));
}

}  // namespace

bool ReadPlayerProfile(BitPacket& p, ActorStats* stats) {
    if (!stats) return false;
    Profile r;
    p.ReadBits(&r.points, 20);
    p.ReadBits(&r.levelRow, 11);
    p.ReadBits(&r.equipSet, 2);
    p.ReadBits(&r.mode, 4);
    p.ReadString(r.name, sizeof r.name, 5);
    p.ReadString(r.filename, sizeof r.filename, 5);
    p.ReadString(r.nickname, sizeof r.nickname, 5);
    p.ReadBits(&r.head, 5);
    p.ReadBits(&r.body, 5);
    for (uint32_t& v : r.small) p.ReadBits(&v, 2);
    for (uint32_t& v : r.large) p.ReadBits(&v, 20);
    for (int i = 0; i < kSlots; ++i) {
        p.ReadBits(&r.slotType[i], kSlotTypeBits);
        p.ReadBits(&r.slotId[i], kSlotIdBits);
    }
    p.ReadBits(&r.word1072, 20);
    // This one test stands for all the reads above; until it passes, only the scratch record has
    // been filled.
    if (p.IsBad()) return false;
    ApplyProfile(r, stats);
    return true;
}

void CopyPlayerProfile(const ActorStats& from, ActorStats* to) {
    // The profile is complete before the first field is set, so `from` and `to` may be the same
    // record.
    if (to) ApplyProfile(ProfileOf(from), to);
}

}  // namespace gamelink
