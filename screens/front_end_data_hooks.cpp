/*
 * Forwards the character records' icon and notes calls to an icon table or notes book, doing
 * nothing where that is null.
 */
#include "screens/front_end_data_hooks.h"

#include "screens/item_icons.h"
#include "screens/mission_notes.h"

int FrontEndDataHooks::CreateItemIcon(int type, int id, int* ix, int* iy) {
    // Without a table this is -1, failure, unlike the base class's 0.
    return icons_ != nullptr ? icons_->CreateItemIcon(type, id, false, ix, iy, false, true) : -1;
}

void FrontEndDataHooks::RemoveItemIcon(int icon) {
    if (icons_ != nullptr) icons_->RemoveItemIcon(icon);
}

void FrontEndDataHooks::ClearEquipmentSlot(int set, int slot) {
    if (icons_ != nullptr) icons_->ClearEquipmentSlot(set, slot);
}

void FrontEndDataHooks::RefreshMissionNotes() {
    if (notes_ != nullptr) notes_->Refresh(stats_ ? stats_() : nullptr, globals_);
}
