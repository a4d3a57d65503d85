/*
 * Forwards item icon, equipment slot and mission notes calls to their owners, skipping a null one;
 * creating an icon then returns -1.
 */
#include "screens/front_end_record_data.h"

#include "screens/item_icons.h"
#include "screens/mission_notes.h"

int FrontEndRecordData::CreateItemIcon(int type, int id, int* ix, int* iy) {
    return icons_ != nullptr ? icons_->CreateItemIcon(type, id, false, ix, iy, false, true) : -1;
}

void FrontEndRecordData::RemoveItemIcon(int icon) {
    if (icons_ != nullptr) icons_->RemoveItemIcon(icon);
}

void FrontEndRecordData::ClearEquipmentSlot(int set, int slot) {
    if (icons_ != nullptr) icons_->ClearEquipmentSlot(set, slot);
}

void FrontEndRecordData::RefreshMissionNotes() {
    // The stats source is called at each refresh; an empty one passes null.
    if (notes_ != nullptr) notes_->Refresh(stats_ ? stats_() : nullptr, globals_);
}
