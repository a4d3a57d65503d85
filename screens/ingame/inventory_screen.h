// The bag and the equipment window as the head-up display opens and closes
// them. Until the inventory screens are built this only keeps the open flags
// and shows or hides whatever windows exist.
#pragma once

namespace InventoryScreen {
void Open();
void Close();
// Shows the equipment window with set page 1..3.
void ShowSetPage(int page);
}  // namespace InventoryScreen
