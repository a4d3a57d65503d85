/*
 * Keeps the pool of item icon records behind the bag, the equipment pages and the exchange window,
 * and builds the description text each record carries. CreateItemIcon claims a free record, looks
 * up the item's row, has screens_ place the image and then writes the description; the later calls
 * find the record again by its icon number. The records, the player's item slots in ActorStats and
 * the icons held by screens_ are three separate stores linked only by that number, so a change to
 * one has to be matched in the others. A record is free when its icon is -1, and resetting it to a
 * default ItemIconRecord is what releases it.
 */
#include "screens/item_icons.h"

#include <platform/sys.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "characters/actor_stats.h"
#include "characters/shop_money.h"
#include "gamedata/actor_action.h"

namespace {

// Item row cells.
constexpr int kCellName = 3, kCellPrefix = 4, kCellImage = 5, kCellPrice = 6, kCellClass = 7,
              kCellVanish = 10, kCellJobMask = 11, kCellMinLevel = 12, kCellMinAttack = 13,
              kCellMinDefence = 14, kCellMinHit = 15, kCellExtra = 16, kCellEffectKind = 22,
              kCellEffects = 23, kCellWidth = 114, kCellHeight = 115;

// Drops a lead byte left alone at the end of a cut text, so a two-byte
// character is never shown half.
void TrimBrokenPair(char* text) {
    // The scan has to start at the front: the second byte of a pair can also be 0x80 or above, so
    // the last byte alone does not tell whether it is a lead. For 41 B0 A1 B0 the index goes 0, 1,
    // 3, and the B0 at 3 has no partner, so the text is cut to three bytes.
    size_t n = std::strlen(text);
    size_t i = 0;
    while (i < n) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            if (i + 1 >= n) {
                text[i] = 0;
                return;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

// Appends lines to a description, never more than its 18 and never past a
// line's 60 bytes.
class DescriptionWriter {
  public:
    // All lines are cleared first, so those never written read as empty strings and nothing is
    // left over from an earlier description.
    explicit DescriptionWriter(ItemDescription* out) : out_(out) {
        for (auto& line : *out_) line.fill(0);
    }
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // Once full, further lines are only noted in dropped_; n_ stays at the limit, so Count()
        // never exceeds the array.
        if (n_ >= kItemDescriptionLines) {
            dropped_ = true;
            return;
        }
        char* line = (*out_)[static_cast<size_t>(n_)].data();
        va_list args;
        va_start(args, format);
        // vsnprintf cuts at the line size and still terminates, but it cuts by bytes, so the trim
        // must come after it.
        std::vsnprintf(line, kItemDescriptionLineSize, format, args);
        va_end(args);
        TrimBrokenPair(line);
        ++n_;
    }
    // A blank line takes up one of the available lines and is counted like any other.
    void Empty() { Line("%s", ""); }
    int Count() const { return n_; }
    bool Dropped() const { return dropped_; }

  private:
    ItemDescription* out_;
    int n_ = 0;
    bool dropped_ = false;
};

}  // namespace

// Turns a null database or a missing string into "", so callers can hand the result straight to a
// %s.
const char* GameText(const GameDatabase* db, int n) {
    const char* s = db != nullptr ? db->GetString(n) : nullptr;
    return s != nullptr ? s : "";
}

// The mask is read as four decimal digits, job 1 in the thousands and job 4 in the units, and only
// the digit 1 allows. With 1010, job 1 gives 1010 / 1000 = 1 and job 3 gives 101 % 10 = 1, both
// allowed; job 2 gives 10 % 10 = 0 and is refused. A mask of 0 allows no job, so callers for whom
// 0 means "no restriction" must test for it first.
bool JobMaskAllows(int32_t mask, int job) {
    if (job < 1 || job > 4 || mask < 0 || mask > 9999) return false;
    static constexpr int kPlace[] = {1000, 100, 10, 1};
    return (mask / kPlace[job - 1]) % 10 == 1;
}

// Mask 1111 has a text of its own; otherwise the names of the allowed jobs, texts 4 to 7, are
// joined with dots. A mask that allows nobody leaves out empty.
void FormatJobMaskText(const GameDatabase* db, int32_t mask, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    if (mask == 1111) {
        std::snprintf(out, size, "%s", GameText(db, 62));
        return;
    }
    size_t used = 0;
    for (int job = 1; job <= 4; ++job) {
        if (!JobMaskAllows(mask, job)) continue;
        int written =
            std::snprintf(out + used, size - used, "%s%s", used > 0 ? "." : "", GameText(db, 3 + job));
        if (written < 0) break;
        // snprintf returns the length it wanted, not what fitted, so used can pass size. The check
        // below has to end the loop then, or size - used would wrap round to a huge value on the
        // next turn.
        used += static_cast<size_t>(written);
        if (used >= size - 1) break;
    }
    TrimBrokenPair(out);
}

// Writes the lines in display order: name, extra value, requirements, effects, price. The returned
// count includes the blank separators and is what the record keeps as lineCount.
int BuildItemDescription(const GameDatabase* db, const ItemRecord& row, ItemDescription* out) {
    DescriptionWriter w(out);
    const char* prefix = row.Text(kCellPrefix);
    // A prefix shorter than three bytes counts as none.
    if (std::strlen(prefix) < 3) {
        w.Line(" %s", row.Text(kCellName));
    } else {
        w.Line(" %s %s", prefix, row.Text(kCellName));
    }
    w.Empty();
    if (row.Num(kCellExtra) > 0) w.Line("%s %d", GameText(db, 63), row.Num(kCellExtra));

    const int32_t mask = row.Num(kCellJobMask);
    // Mask 0 means the item has no requirements, so the whole block is left out; CanEquipIcon
    // treats 0 the same way.
    if (mask != 0) {
        char jobs[64];
        FormatJobMaskText(db, mask, jobs, sizeof jobs);
        w.Line("%s %s", GameText(db, 9), jobs);
        if (row.Num(kCellMinLevel) > 0) w.Line("%s %d", GameText(db, 10), row.Num(kCellMinLevel));
        if (row.Num(kCellMinAttack) > 0) w.Line("%s %d", GameText(db, 11), row.Num(kCellMinAttack));
        if (row.Num(kCellMinDefence) != 0) w.Line("%s %d", GameText(db, 12), row.Num(kCellMinDefence));
        if (row.Num(kCellMinHit) != 0) w.Line("%s %d", GameText(db, 13), row.Num(kCellMinHit));
        w.Empty();
    }

    const int type = row.Num(1);
    const int effectKind = row.Num(kCellEffectKind);
    int lastTextId = 0;
    // Eight effect groups of ten cells each, starting at cell 23. Group 2, for example, has its
    // base at 43, with the code in 43, the flag in 44, t in 45 and the two values in 47 and 49.
    for (int k = 0; k < 8; ++k) {
        const int base = kCellEffects + 10 * k;
        const int code = row.Num(base), flag = row.Num(base + 1), t = row.Num(base + 2);
        const int a = row.Num(base + 4), b = row.Num(base + 6);
        const char* suffix = "";
        if (flag == 1 && effectKind == 2) suffix = GameText(db, 118);
        if (flag == 1 && effectKind == 4) suffix = GameText(db, 119);
        // The t ranges are tested before the code, so these effects get a line even when their
        // code is 0. Here t = 4 to 15 picks texts 106 to 117.
        if (t >= 4 && t <= 15) {
            w.Line("%s%s", GameText(db, 102 + t), suffix);
            continue;
        }
        // The same twelve texts as above with text 104 in front: t = 104 gives 2 + 104 = 106, just
        // as t = 4 does.
        if (t >= 104 && t <= 115) {
            w.Line("%s%s%s", GameText(db, 104), GameText(db, 2 + t), suffix);
            continue;
        }
        if (code < 1) continue;
        const char* word = (t == 1 || t == 101) ? GameText(db, 105) : "";
        // Applies only to the first group of types below 12. Values of -5 and -9 print as "5 - 9";
        // they are widened before negating because the lowest 32-bit value has no positive
        // counterpart.
        if (type < 12 && k == 0) {
            // Weapon damage is stored negative.
            w.Line("%s %lld - %lld%s", GameText(db, 15), -static_cast<long long>(a),
                   -static_cast<long long>(b), suffix);
        } else if (code > 300) {
            // The last two digits of the code choose the column whose title names the effect, so
            // 311 uses column 11.
            const char* name = db != nullptr ? db->ColumnTitleText(code % 100) : "";
            const bool percent = code == 311 || code == 314 || code == 321;
            // Only positive values need a written plus sign; a negative number brings its own
            // minus through %d.
            if (a > 0) {
                w.Line(percent ? "%s%s +%d%%%s" : "%s%s +%d%s", word, name, a, suffix);
            } else {
                w.Line("%s%s %d%s", word, name, a, suffix);
            }
        } else if (code >= 201) {
            switch (code) {
                case 201:
                    lastTextId = 144;
                    break;
                case 202:
                    lastTextId = 145;
                    break;
                case 203:
                    lastTextId = 146;
                    break;
                case 211:
                    lastTextId = 147;
                    break;
                case 213:
                    lastTextId = 148;
                    break;
                case 215:
                    lastTextId = 149;
                    break;
                case 217:
                    lastTextId = 150;
                    break;
                case 219:
                    lastTextId = 151;
                    break;
                default:
                    break;
            }
            w.Line(a > 0 ? "%s%s +%d%s" : "%s%s %d%s", word, GameText(db, lastTextId), a, suffix);
        }
    }

    const int32_t price = row.Num(kCellPrice);
    w.Empty();
    // A price of -1 stands for "no price" and is replaced by a text, 141 for types 23 to 25 and
    // 127 for the rest.
    if (price != -1) {
        w.Line("%s %d %s", GameText(db, 14), price, GameText(db, 28));
    } else {
        w.Line("%s", GameText(db, (type >= 23 && type <= 25) ? 141 : 127));
    }
    if (w.Dropped()) {
        plat::DebugPrintf("ItemIcons: the description of item %d/%d is cut at %d lines\n", type, row.Num(2),
                          kItemDescriptionLines);
    }
    return w.Count();
}

// Maps an equipment set and position to its control id, or 0 when either is out of range. Position
// 2 in set 1 is 20011 + 1 = 20012. The base ids do not rise with the position, so the table order
// must be kept.
int EquipmentSlotControl(int set, int position) {
    static constexpr int kSet0[] = {20029, 20032, 20011, 20008, 20017, 20014, 20020, 20023, 20026};
    if (set < 0 || set > 2 || position < 0 || position > 8) return 0;
    // Each position's three controls (sets 0, 1, 2) are consecutive.
    return kSet0[position] + set;
}

// Gives the equip bit of an item class. Classes 5, 6 and 7 share bit 4; classes 0 and 1 and
// anything out of range give 0, which means no equipment place.
int EquipMaskForClass(int itemClass) {
    static constexpr int kMasks[] = {0, 0, 1, 8, 16, 4, 4, 4, 2, 32, 64};
    if (itemClass < 0 || itemClass > 10) return 0;
    return kMasks[itemClass];
}

// Only the first character of the prefix is kept. Both settings are read when an image is made, so
// icons already created keep their old name and size.
void ItemIconTable::SetDisplay(int cellSize, const char* prefix) {
    cellSize_ = cellSize;
    prefix_[0] = (prefix != nullptr && prefix[0] != 0) ? prefix[0] : 0;
    prefix_[1] = 0;
}

// Resets the records only; screens_ is not told, so icons already placed are not taken down by
// this call.
void ItemIconTable::FreeAll() {
    for (ItemIconRecord& r : records_) r = ItemIconRecord{};
}

// Returns an empty row when there is no database or no such item; callers test the row before
// reading its cells.
ItemRecord ItemIconTable::Item(int type, int id) const {
    if (db_ == nullptr) return ItemRecord();
    const int row = db_->FindItem(type, id);
    return row < 0 ? ItemRecord() : db_->Items().Row(row);
}

// Fails when the row names no image. Pixel sizes are cells times cellSize_, so an image 2 cells
// wide at a cell size of 32 is 64 pixels wide.
bool ItemIconTable::MakeImage(const ItemRecord& row, int icon, ItemIconImage* image) const {
    const char* name = row.Text(kCellImage);
    if (name[0] == 0) return false;
    std::snprintf(image->name, sizeof image->name, "%s%s", prefix_, name);
    image->widthCells = row.Num(kCellWidth);
    image->heightCells = row.Num(kCellHeight);
    image->widthPx = image->widthCells * cellSize_;
    image->heightPx = image->heightCells * cellSize_;
    image->icon = icon;
    return true;
}

// Returns the new icon number, or -1 when no icon was made. The flags are tested in the order
// exchange, descriptionOnly, placeAnywhere. In those modes row and column are outputs, while in
// the plain mode they are inputs naming the bag cell; either pointer may be null.
int ItemIconTable::CreateItemIcon(int type, int id, bool descriptionOnly, int* row, int* column,
                                  bool exchange, bool placeAnywhere) {
    int n = 0;
    while (n < kItemIconRecords && records_[static_cast<size_t>(n)].icon != -1) ++n;
    if (n == kItemIconRecords) {
        plat::DebugPrintf("ItemIcons: all %d icons in use, item %d/%d shows none\n", kItemIconRecords, type,
                          id);
        return -1;
    }
    ItemIconRecord& r = records_[static_cast<size_t>(n)];
    // The number comes from the record's index, so two records in use can never share one.
    const int icon = kFirstItemIcon + n;
    // The record is claimed before the image and the placement are known to succeed, so every
    // failing path below has to reset it or the record would stay in use.
    r = ItemIconRecord{};
    r.icon = icon;
    r.type = type;
    r.id = id;

    const ItemRecord item = Item(type, id);
    ItemIconImage image;
    if (!item || !MakeImage(item, icon, &image)) {
        r = ItemIconRecord{};
        return -1;
    }
    if (exchange) {
        int er = 0, ec = 0;
        if (!screens_->AddExchangeIcon(image, &er, &ec)) {
            r = ItemIconRecord{};
            return -1;
        }
        if (row != nullptr) *row = er;
        if (column != nullptr) *column = ec;
        // This mark is what lets RemoveExchangeIcons find the icon later.
        r.exchange = 1;
    } else if (descriptionOnly) {
        if (row != nullptr) *row = 0;
        if (column != nullptr) *column = 0;
    } else if (placeAnywhere) {
        int ir = 0, ic = 0;
        if (!screens_->AddInventoryIconAnywhere(image, &ir, &ic)) {
            // With no room in the bag the item goes to the ground at the player and a notice is
            // shown; the caller gets -1.
            screens_->DropItemAtPlayer(type, id);
            screens_->ShowNotice(GameText(db_, 74));
            r = ItemIconRecord{};
            return -1;
        }
        if (row != nullptr) *row = ir;
        if (column != nullptr) *column = ic;
    } else {
        screens_->AddInventoryIconAt(image, row != nullptr ? *row : 0, column != nullptr ? *column : 0);
    }
    r.lineCount = BuildItemDescription(db_, item, &r.description);
    return icon;
}

// Makes icons for the filled bag slots at the cells stored in them. With check set, slots whose
// item has the vanish cell at 1 are emptied and unknown items are passed over.
void ItemIconTable::CreateInventoryIcons(ActorStats& stats, bool check) {
    for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
        ItemSlot slot = stats.Inventory(s);
        if (slot.type <= 0) continue;
        if (check) {
            const ItemRecord item = Item(slot.type, slot.id);
            if (!item) continue;
            if (item.Num(kCellVanish) == 1) {
                slot.type = slot.id = slot.icon = 0;
                stats.SetInventory(s, slot);
                continue;
            }
        }
        int row = slot.ix, column = slot.iy;
        // On failure -1 is stored. AddIconToInventory takes only slots whose icon is 0, so such a
        // slot is not handed to another item.
        slot.icon = CreateItemIcon(slot.type, slot.id, false, &row, &column, false, false);
        stats.SetInventory(s, slot);
    }
}

void ItemIconTable::CreateAllIcons(ActorStats& stats) {
    for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
        ItemSlot slot = stats.Inventory(s);
        if (slot.type <= 0) continue;
        const ItemRecord item = Item(slot.type, slot.id);
        if (!item) continue;
        if (item.Num(kCellVanish) == 1) {
            slot.type = slot.id = slot.icon = 0;
            stats.SetInventory(s, slot);
            continue;
        }
        int row = slot.ix, column = slot.iy;
        // A stored row outside 0 to 7 is no bag row, so the icon is placed wherever there is room
        // and the cell found is written back to the slot.
        const bool onGrid = row >= 0 && row <= 7;
        slot.icon = CreateItemIcon(slot.type, slot.id, false, &row, &column, false, !onGrid);
        slot.ix = row;
        slot.iy = column;
        stats.SetInventory(s, slot);
    }
    for (int set = 0; set < ActorStats::kEquipmentSets; ++set) {
        // Each pass makes its set the current one and the last set stays current on return, so a
        // caller that wants another must select it afterwards.
        stats.Set(stats_id::kEquipSet, set);
        for (int p = 0; p < ActorStats::kEquipmentSlots; ++p) {
            ItemSlot slot = stats.Equipment(set, p);
            const ItemRecord item = Item(slot.type, slot.id);
            if (!item) continue;
            if (item.Num(kCellVanish) == 1) {
                slot.type = slot.id = slot.icon = 0;
                stats.SetEquipment(set, p, slot);
                continue;
            }
            int row = 0, column = 0;
            // Asks for the record and description only; the image goes on the equipment control
            // further down, not in the bag.
            const int icon = CreateItemIcon(slot.type, slot.id, true, &row, &column, false, false);
            slot.icon = icon;
            stats.SetEquipment(set, p, slot);
            const int control = EquipmentSlotControl(set, p);
            if (icon < 0 || control == 0) continue;
            ItemIconImage image;
            if (MakeImage(item, icon, &image)) {
                screens_->AddEquipIcon(image, set + 1, control);
                // Find cannot return null here, as the icon was created just above and its record
                // is still in use.
                Find(icon)->equipSlot = control;
                Find(icon)->equipSet = set;
            }
        }
    }
}

// Places an image on an equipment control with the sizes the caller gives. No record is claimed,
// so the icon number must come from elsewhere.
void ItemIconTable::CreateIconWidget(const char* imageName, int widthPx, int heightPx, int page, int icon,
                                     int slotControl, int widthCells, int heightCells) {
    ItemIconImage image;
    std::snprintf(image.name, sizeof image.name, "%s%s", prefix_, imageName != nullptr ? imageName : "");
    image.widthPx = widthPx;
    image.heightPx = heightPx;
    image.widthCells = widthCells;
    image.heightCells = heightCells;
    image.icon = icon;
    screens_->AddEquipIcon(image, page, slotControl);
}

void ItemIconTable::FreeRecord(int icon) {
    ItemIconRecord* r = Find(icon);
    if (r != nullptr) *r = ItemIconRecord{};
}

// Takes the icon off the bag and releases its record; the return value is the one from screens_.
// The player's slot is not touched, which is the job of RemoveInventorySlotIcon.
int ItemIconTable::RemoveItemIcon(int icon) {
    const int result = screens_->RemoveInventoryIcon(icon);
    FreeRecord(icon);
    return result;
}

void ItemIconTable::ClearEquipmentSlot(int set, int position) {
    const int control = EquipmentSlotControl(set, position);
    if (control == 0) return;
    const int icon = screens_->FindSlotIcon(control);
    if (icon <= 0) return;
    screens_->RemoveEquipIcon(icon, control);
    FreeRecord(icon);
}

// Ties an existing icon to a position of the current set and reports the item to screens_ with +1,
// the counterpart of the -1 in UnequipIcon. The slot is read only after that call, so any change
// the call makes to it is not overwritten by an older copy. Only the slot's icon field is set
// here.
void ItemIconTable::EquipIcon(ActorStats& stats, int icon, int slotControl, int position) {
    ItemIconRecord* r = Find(icon);
    if (r == nullptr || position < 0 || position >= ActorStats::kEquipmentSlots) return;
    const int set = stats.Word(stats_id::kEquipSet);
    r->equipSlot = slotControl;
    r->equipSet = set;
    screens_->EquipItem(r->type, r->id, 1, position);
    ItemSlot slot = stats.Equipment(set, position);
    slot.icon = icon;
    stats.SetEquipment(set, position, slot);
}

// The record stays in use, so the icon keeps its number and description and can be placed again.
void ItemIconTable::UnequipIcon(int icon, int position) {
    ItemIconRecord* r = Find(icon);
    if (r == nullptr) return;
    screens_->EquipItem(r->type, r->id, -1, position);
    r->equipSlot = -1;
}

// Moves the icon at position 1 of the current set to position 0, in set 0 from control 20032 to
// 20029. The icon keeps its number, and the slots in stats are not rewritten here.
void ItemIconTable::MoveOffhandIcon(const ActorStats& stats) {
    const int set = stats.Word(stats_id::kEquipSet);
    const int second = EquipmentSlotControl(set, 1), first = EquipmentSlotControl(set, 0);
    if (second == 0) return;
    for (ItemIconRecord& r : records_) {
        if (r.icon == -1 || r.equipSlot != second) continue;
        screens_->RemoveEquipIcon(r.icon, second);
        screens_->EquipItem(r.type, r.id, -1, 1);
        r.equipSlot = first;
        const ItemRecord item = Item(r.type, r.id);
        ItemIconImage image;
        if (item && MakeImage(item, r.icon, &image)) screens_->AddEquipIcon(image, set + 1, first);
        return;
    }
}

// Enters the icon in the first bag slot whose icon is 0. When none is free, or the icon is
// unknown, nothing changes and the caller is not told.
void ItemIconTable::AddIconToInventory(ActorStats& stats, int icon, int row, int column) {
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr) return;
    for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
        ItemSlot slot = stats.Inventory(s);
        if (slot.icon != 0) continue;
        slot.type = r->type;
        slot.id = r->id;
        slot.ix = row;
        slot.iy = column;
        slot.icon = icon;
        stats.SetInventory(s, slot);
        return;
    }
}

void ItemIconTable::RemoveInventorySlotIcon(ActorStats& stats, int icon) {
    // Icon 0 marks a free slot, so without this test the search would match the first empty one.
    if (icon == 0) return;
    for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
        ItemSlot slot = stats.Inventory(s);
        if (slot.icon != icon) continue;
        slot.icon = slot.type = slot.id = 0;
        stats.SetInventory(s, slot);
        return;
    }
}

// The range test also keeps -1 out, which would otherwise match the first free record.
const ItemIconRecord* ItemIconTable::Find(int icon) const {
    if (icon < kFirstItemIcon || icon >= kFirstItemIcon + kItemIconRecords) return nullptr;
    for (const ItemIconRecord& r : records_) {
        if (r.icon == icon) return &r;
    }
    return nullptr;
}

ItemIconRecord* ItemIconTable::Find(int icon) {
    // The cast is sound because this overload runs only on a non-const table, whose records may be
    // written.
    return const_cast<ItemIconRecord*>(static_cast<const ItemIconTable*>(this)->Find(icon));
}

// On failure the outputs keep their old values; either pointer may be null.
bool ItemIconTable::GetIconItem(int icon, int* type, int* id) const {
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr) return false;
    if (type != nullptr) *type = r->type;
    if (id != nullptr) *id = r->id;
    return true;
}

int ItemIconTable::GetIconLineCount(int icon) const {
    const ItemIconRecord* r = Find(icon);
    return r != nullptr ? r->lineCount : 0;
}

// The pointer leads into the record itself, so its text changes once the record is released or
// reused; copy it to keep it longer.
const char* ItemIconTable::GetIconLine(int line, int icon) const {
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr || line < 0 || line >= kItemDescriptionLines) return nullptr;
    return r->description[static_cast<size_t>(line)].data();
}

int ItemIconTable::GetIconEquipMask(int icon) const {
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr) return 0;
    const ItemRecord item = Item(r->type, r->id);
    return item ? EquipMaskForClass(item.Num(kCellClass)) : 0;
}

bool ItemIconTable::IsExchangeIcon(int icon) const {
    const ItemIconRecord* r = Find(icon);
    return r != nullptr && r->exchange != 0;
}

void ItemIconTable::SetExchangeIcon(int icon, bool on) {
    ItemIconRecord* r = Find(icon);
    if (r != nullptr) r->exchange = on ? 1 : 0;
}

// The icon must leave the exchange window before the record is reset, because the reset loses its
// number.
void ItemIconTable::RemoveExchangeIcons() {
    for (ItemIconRecord& r : records_) {
        if (r.icon == -1 || r.exchange == 0) continue;
        screens_->RemoveExchangeIcon(r.icon);
        r = ItemIconRecord{};
    }
}

int ItemIconTable::CountUsed() const {
    int n = 0;
    for (const ItemIconRecord& r : records_) n += r.icon != -1 ? 1 : 0;
    return n;
}

// Decides whether the player may put the icon on and shows a notice for each unmet requirement. An
// item with mask 0 passes at once, without the stat or hand checks.
bool ItemIconTable::CanEquipIcon(int icon, int hand, const ActorStats& stats, int weapon0, int weapon6,
                                 int weapon7) {
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr) return false;
    const ItemRecord item = Item(r->type, r->id);
    if (!item) return false;
    const int32_t mask = item.Num(kCellJobMask);
    if (mask == 0) return true;
    const int job = stats.Word(stats_id::kKind);
    if (!JobMaskAllows(mask, job)) {
        screens_->ShowNotice(GameText(db_, 69));
        return false;
    }
    // Level, attack and defence failures are collected instead of returning at once, so one
    // attempt can show several notices.
    bool refused = false;
    if (stats.Word(stats_id::kLevel) < item.Num(kCellMinLevel)) {
        screens_->ShowNotice(GameText(db_, 68));
        refused = true;
    }
    if (stats.Word(stats_id::kAttack) < item.Num(kCellMinAttack)) {
        screens_->ShowNotice(GameText(db_, 70));
        refused = true;
    }
    if (stats.Word(stats_id::kDefence) < item.Num(kCellMinDefence)) {
        screens_->ShowNotice(GameText(db_, 71));
        refused = true;
    }
    if (stats.Word(stats_id::kHitLevel) < item.Num(kCellMinHit)) {
        screens_->ShowNotice(GameText(db_, 72));
        return false;
    }
    if (refused) return false;
    // The hand rules matter only for hands 0 and 1 and for types below 12; everything else is
    // accepted by now.
    if (hand != 0 && hand != 1) return true;
    if (r->type >= 12) return true;
    // Classes 5 and 7 go in hand 0 only, class 5 also needing weapon7 to be 0 or less, and class 8
    // goes in hand 1 only. Class 6 fits hand 0 for everyone, but hand 1 only for job 1 with
    // weapon0 set and weapon6 other than 4.
    switch (item.Num(kCellClass)) {
        case 5:
            return hand == 0 && weapon7 <= 0;
        case 6:
            return hand == 0 || (job == 1 && weapon0 != 0 && weapon6 != 4);
        case 7:
            return hand == 0;
        case 8:
            return hand == 1;
        default:
            return true;
    }
}

// Only the listed types can be used, and not while knocked down. Unlike in CanEquipIcon, a job
// mask of 0 refuses everyone here, since JobMaskAllows finds no digit 1.
bool ItemIconTable::IsItemUsableByPlayer(int icon, const ActorStats& stats, ActorAction currentAction) const {
    if (currentAction == kActKnockDown) return false;
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr) return false;
    switch (r->type) {
        case 18:
        case 20:
        case 21:
        case 28:
        case 29:
        case 30:
            break;
        default:
            return false;
    }
    const ItemRecord item = Item(r->type, r->id);
    return item && JobMaskAllows(item.Num(kCellJobMask), stats.Word(stats_id::kKind));
}

// Icons with no item row to price, money among them, always pass. For the others the sum tested is
// the result of ResalePrice, not the row's own price.
bool ItemIconTable::CanAffordIcon(int icon, const ActorStats& stats) const {
    if (icon == kMoneyIcon || icon == kPartnerMoneyIcon) return true;
    const ItemIconRecord* r = Find(icon);
    if (r == nullptr) return true;
    const ItemRecord item = Item(r->type, r->id);
    if (!item) return true;
    return CanPayMoney(stats, ResalePrice(item.Num(kCellPrice)));
}

bool ItemIconTable::HasRoomForItem(int type, int id) {
    const ItemRecord item = Item(type, id);
    if (!item) return false;
    return screens_->InventoryHasRoom(item.Num(kCellWidth), item.Num(kCellHeight));
}

// Hands the item to screens_ and then releases the record, in that order because the type and id
// are read from it. The result is 1 even for an unknown icon. A missing row gives kind -1, so both
// flags are then false.
int ItemIconTable::UseIcon(int icon) {
    ItemIconRecord* r = Find(icon);
    if (r == nullptr) return 1;
    const ItemRecord item = Item(r->type, r->id);
    const int kind = item ? item.Num(kCellEffectKind) : -1;
    screens_->UseItemOnPlayer(r->type, r->id, kind == 0 || kind == 2,
                              item && item.Num(kCellEffects + 2) == 10);
    FreeRecord(icon);
    return 1;
}

// Reports the item on the pointer and lets it drop; false means nothing was taken and the outputs
// are unchanged. Nothing is taken while the shop is open.
bool ItemIconTable::PollHeldItem(int* type, int* id) {
    if (type == nullptr || id == nullptr || screens_->ShopOpen()) return false;
    const int held = screens_->HeldIcon();
    if (held == 0) return false;
    // Money has no record, so it is reported as the fixed item 26/2 and there is nothing to
    // release.
    if (held == kMoneyIcon) {
        *type = 26;
        *id = 2;
        screens_->DropHeldIcon();
        return true;
    }
    const ItemIconRecord* r = Find(held);
    if (r == nullptr) return false;
    *type = r->type;
    *id = r->id;
    // Type and id are copied out before this point because FreeRecord resets the record r points
    // to.
    screens_->DropHeldIcon();
    FreeRecord(held);
    return true;
}
