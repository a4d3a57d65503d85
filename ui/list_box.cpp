/*
 * Shows a table of rows through a fixed set of label widgets, with top as the index of the first
 * row on view. Messages change the rows and columns, Refresh writes the visible part into the
 * labels, and ApplyLook switches one label's frame from its row's flags. Labels, column headers
 * and the slider report back as notifications, which become highlighting, selection, sorting and
 * scrolling. The row methods and the highlight and select messages take a position in the window,
 * so the row meant is top plus that position; the messages that edit or read rows take the index
 * in the whole list.
 */
#include "ui/list_box.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/ui_input.h"

namespace {

// One line for each key layout, in the order up, down, page up, page down, select. OnKeyDown picks
// by position, so the order matters.
const int kKeys[2][5] = {{vk::kUp, vk::kDown, vk::kPageUp, vk::kPageDown, vk::kReturn},
                         {vk::kNumpad8, vk::kNumpad2, vk::kPageUp, vk::kPageDown, vk::kNumpad5}};

// The sort column, its flags and direction, read by the comparator.
struct SortKey {
    int column = 0;
    uint32_t flags = 0;
    int direction = 0;
};

const std::string& Cell(const ListRow& r, int c) {
    // A missing cell reads as empty text. The function returns a reference, so the empty string
    // has to outlive the call.
    static const std::string kEmpty;
    return c >= 0 && c < static_cast<int>(r.cells.size()) ? r.cells[static_cast<size_t>(c)] : kEmpty;
}

bool RowBefore(const SortKey& key, const ListRow& a, const ListRow& b) {
    const std::string& ta = Cell(a, key.column);
    const std::string& tb = Cell(b, key.column);
    if (key.flags & kColumnText) {
        // Equal cells must answer false in both directions, as std::sort requires of its
        // comparison.
        if (ta == tb) return false;
        // One byte more than the shorter text is compared, which takes in its terminator: for "ab"
        // and "abc" the third byte is 0 against 'c', so "ab" comes first.
        const int c = std::memcmp(ta.c_str(), tb.c_str(), std::min(ta.size(), tb.size()) + 1);
        return key.direction == 0 ? c < 0 : c > 0;
    }
    // Columns without the text flag sort by the number their cells begin with: "9" comes before
    // "10", and a cell with no number counts as 0.
    const double va = std::strtod(ta.c_str(), nullptr), vb = std::strtod(tb.c_str(), nullptr);
    if (va == vb) return false;
    return key.direction == 0 ? va < vb : va > vb;
}

}  // namespace

UiHandle ListBox::Create(const char* name, int px, int py, int w, int h, int st, int id, Widget* parentWidget,
                         ScreenHandler handlerFn, const void* styleRecord) {
    if (!styleRecord) return 0;
    // Works on a copy, because the slider's style pointer in it is replaced further down.
    ListBoxShape shape = *static_cast<const ListBoxShape*>(styleRecord);
    if (shape.style) {
        // The style is copied into the list so that the pointer given to the slider refers to
        // memory the list itself owns.
        ownStyle = *shape.style;
        hasOwnStyle = true;
    }
    if (!Widget::Create(name, px, py, w, h, st, id, parentWidget, handlerFn, shape.style)) {
        Destroy();
        return 0;
    }
    headerHeight = shape.headerHeight;
    rowHeight = shape.rowHeight;
    // Counts whole rows: a height of 200 with a header of 20 and rows of 16 gives 180 / 16 = 11. A
    // row height of 0 or a header that fills the list gives no rows instead of a division by zero.
    visibleRows = rowHeight > 0 && h > headerHeight ? (h - headerHeight) / rowHeight : 0;
    for (int i = 0; i < visibleRows; ++i) {
        // The ids from 2000 upwards tell OnWidgetMessage which position a row label has. Style 1
        // gives each label the text item that Refresh writes into.
        const UiHandle lh =
            ui->CreateWidget(UiTypeLabel, nullptr, 0, headerHeight + i * rowHeight, w - shape.scrollWidth,
                             rowHeight, 1, 2000 + i, handle, nullptr, shape.rowLook);
        labels.push_back(static_cast<Label*>(ui->LookupWidget(lh)));
    }
    shape.scroll.style = hasOwnStyle ? &ownStyle : nullptr;
    auto* bar = new Slider();
    const char* barName = shape.scrollImage && *shape.scrollImage ? shape.scrollImage : nullptr;
    // The id 65535 marks notifications from the slider.
    if (!bar->Create(barName, shape.scrollX, shape.scrollY, shape.scrollWidth, shape.scrollHeight,
                     shape.scrollStyle, 65535, this, nullptr, &shape.scroll)) {
        bar->Destroy();
        delete bar;
        Destroy();
        return 0;
    }
    scrollBar = bar;
    // The list starts with the manager's current font and keeps its own copy, which the font
    // messages can change later.
    const UiFont* f = ui->font.get();
    if (f) {
        font.face = f->face;
        font.fontHeight = f->fontHeight;
        font.fontWidth = f->fontWidth;
        font.colour = f->colour;
    }
    Refresh();
    return handle;
}

void ListBox::Destroy() {
    // The child pointers are forgotten first, so nothing that runs during the base Destroy can
    // reach a label or the slider through them.
    scrollBar = nullptr;
    labels.clear();
    headers.clear();
    Widget::Destroy();
}

Label* ListBox::RowLabel(int i) const {
    return i >= 0 && i < static_cast<int>(labels.size()) ? labels[static_cast<size_t>(i)] : nullptr;
}

void ListBox::ApplyLook(int i) {
    Label* l = RowLabel(i);
    const size_t r = static_cast<size_t>(top + i);
    if (!l || r >= rows.size()) return;
    const uint32_t fl = rows[r].flags;
    // The first flag that matches wins: a row both selected and highlighted shows frame 2, and
    // kRowFrame3 goes before both.
    const uint32_t msg = (fl & kRowFrame3)        ? UiMsgShowFrame3
                         : (fl & kRowSelected)    ? UiMsgShowFrame2
                         : (fl & kRowHighlighted) ? UiMsgShowFrame1
                                                  : UiMsgShowFrame0;
    l->WndProc(msg, 0, 0);
}

void ListBox::Refresh() {
    UiManager& m = *ui;
    // SetItemText is given no font, so the list's own font is put into the manager's before the
    // rows are written.
    if (m.font) {
        m.font->face = font.face;
        m.font->fontWidth = font.fontWidth;
        m.font->fontHeight = font.fontHeight;
        m.font->colour = font.colour;
    }
    for (int i = 0; i < visibleRows; ++i) {
        Label* l = RowLabel(i);
        if (!l) continue;
        const size_t r = static_cast<size_t>(top + i);
        // Positions past the last row are emptied and hidden: with 3 rows and 11 labels, positions
        // 3 to 10 disappear.
        if (r >= rows.size()) {
            l->ClearItem(0);
            l->SetVisible(false);
            continue;
        }
        ApplyLook(i);
        // A label hidden earlier comes back when it has a row again, but not while the list itself
        // is hidden.
        if (!l->Visible() && Visible()) l->SetVisible(true);
        if (style & 1) {
            // With style bit 0 the cells are not drawn here; the receiver of the notification
            // draws the row. The record lives on the stack and is valid just for the length of the
            // call.
            ListDrawRow d{l->handle, rows[r].value, static_cast<int32_t>(r), l->width, l->height};
            Notify(UiMsgListDrawRow, reinterpret_cast<UiParam>(&d), 0);
            continue;
        }
        // Every column writes into the same text item, so it is cleared once before the loop and
        // not between columns.
        l->ClearItem(0);
        int offset = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            const ListColumn& col = columns[c];
            if (c < rows[r].cells.size()) {
                const std::string& text = rows[r].cells[c];
                int tx = 0;
                if (col.flags & kColumnIndent) {
                    tx = offset + 2;
                } else if (col.flags & (kColumnCentre | kColumnRight)) {
                    // A column 100 wide at offset 50 with a text of 40 starts it at 80 when
                    // centred and at 110 when right-aligned. A text wider than its column starts
                    // at the column's left edge.
                    const int tw = font.MeasureText(text.c_str());
                    tx = offset;
                    if (tw < col.width)
                        tx += (col.flags & kColumnCentre) ? (col.width - tw) / 2 : col.width - tw;
                }
                l->SetItemText(0, text.c_str(), tx, font.fontHeight);
            }
            offset += col.width;
        }
    }
}

// Moves the window by n rows, stopping at both ends, and answers false if it could not move. The
// slider works in percent: 30 rows with 10 visible give a last top of 20, so top 5 becomes
// position 25.
bool ListBox::Scroll(int n) {
    const int count = static_cast<int>(rows.size());
    const int lastTop = std::max(0, count - visibleRows);
    const int newTop = std::clamp(top + n, 0, lastTop);
    if (newTop == top) return false;
    if (scrollBar) scrollBar->SetSliderPosition(lastTop ? newTop * 100 / lastTop : 0);
    top = newTop;
    Refresh();
    return true;
}

// Gives the position in the window, or -1 if no row on view is highlighted; a highlighted row that
// has scrolled out does not count.
int ListBox::HighlightPosition() const {
    for (int i = 0; i < visibleRows; ++i) {
        const size_t r = static_cast<size_t>(top + i);
        if (r < rows.size() && (rows[r].flags & kRowHighlighted)) return i;
    }
    return -1;
}

// Removes the highlight on view and sets the one asked for. A position outside the window or past
// the last row, such as -1, just removes it.
void ListBox::SetHighlight(int v) {
    const int h = HighlightPosition();
    if (h >= 0) {
        rows[static_cast<size_t>(top + h)].flags &= ~kRowHighlighted;
        ApplyLook(h);
    }
    if (v >= 0 && v < visibleRows && static_cast<size_t>(top + v) < rows.size()) {
        rows[static_cast<size_t>(top + v)].flags |= kRowHighlighted;
        ApplyLook(v);
    }
}

void ListBox::RowEntered(int i) {
    // Positions without a row are ignored here and in RowLeft, so OnKeyDown can pass -1 or a
    // position past the end without testing it.
    if (i < 0 || i >= visibleRows || static_cast<size_t>(top + i) >= rows.size()) return;
    SetHighlight(i);
}

void ListBox::RowLeft(int i) {
    if (i < 0 || i >= visibleRows || static_cast<size_t>(top + i) >= rows.size()) return;
    rows[static_cast<size_t>(top + i)].flags &= ~kRowHighlighted;
    ApplyLook(i);
}

void ListBox::RowClicked(int i) {
    if (i < 0 || i >= visibleRows || static_cast<size_t>(top + i) >= rows.size()) return;
    const size_t r = static_cast<size_t>(top + i);
    // A row must be highlighted before a click selects it, and clicking the selected row again
    // sends no second notification.
    if (!(rows[r].flags & kRowHighlighted) || (rows[r].flags & kRowSelected)) return;
    // One row is selected at a time. The whole list is searched, because the old selection may
    // have scrolled out of view; its label is updated just when it is visible.
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k == r || !(rows[k].flags & kRowSelected)) continue;
        rows[k].flags &= ~kRowSelected;
        const int v = static_cast<int>(k) - top;
        if (v >= 0 && v < visibleRows) ApplyLook(v);
    }
    rows[r].flags |= kRowSelected;
    if (Label* l = RowLabel(i)) l->WndProc(UiMsgShowFrame2, 0, 0);
    // Reports the index in the whole list, not the position in the window.
    Notify(UiMsgListGetSelection, r, 0);
}

void ListBox::Sort(int c) {
    ListColumn& col = columns[static_cast<size_t>(c)];
    // The key takes the direction before it is flipped, so this sort uses the old one and the next
    // click on the header reverses it. The first click sorts upwards.
    const SortKey key{c, col.flags, col.direction};
    col.direction = col.direction ? 0 : 1;
    // Flags are part of the row, so selection and highlight move with it. Rows with equal cells
    // may change places, since std::sort does not keep their order.
    std::sort(rows.begin(), rows.end(),
              [&key](const ListRow& a, const ListRow& b) { return RowBefore(key, a, b); });
    top = 0;
    if (scrollBar) scrollBar->SetSliderPosition(0);
    Refresh();
}

bool ListBox::InsertRow(int index, ListRow row) {
    const int count = static_cast<int>(rows.size());
    // An index equal to the count is accepted and appends, the same as -1.
    if (index < -1 || index > count) return false;
    if (index == -1) index = count;
    row.flags = 1;
    rows.insert(rows.begin() + index, std::move(row));
    if (index >= top && index < top + visibleRows) Refresh();
    return true;
}

void ListBox::OnInput(uint32_t message, UiParam wparam, UiParam lparam) {
    Widget::OnInput(message, wparam, lparam);
    focusChild = nullptr;  // keys stay with the list
}

void ListBox::OnKeyDown(int key) {
    UiManager& manager = *ui;
    const uint32_t now = manager.Now();
    // Holds repeated keys to one per interval; a key that comes too early is dropped.
    if (!manager.TakeListKey(now, kKeyRepeatMs)) return;
    const int* keys = kKeys[manager.ListKeyLayout()];
    const int k = key & 0xFF;
    const int h = HighlightPosition();
    if (k == keys[1]) {
        // At the bottom edge the list scrolls instead. With 10 rows visible and h at 9, the
        // highlighted row moves up to 8 after the scroll, so the highlight is taken from 8 and
        // given to 9.
        if (h == visibleRows - 1) {
            if (!Scroll(1)) return;
            RowLeft(h - 1);
            RowEntered(h);
        } else {
            // With nothing highlighted h is -1: RowLeft ignores it and RowEntered(0) highlights
            // the first row on view.
            RowLeft(h);
            RowEntered(h + 1);
        }
    } else if (k == keys[0]) {
        if (h == 0) {
            if (!Scroll(-1)) return;
            // After scrolling up by one, the row that was at position 0 is at position 1.
            RowLeft(1);
            RowEntered(0);
        } else {
            RowLeft(h);
            RowEntered(h - 1);
        }
    } else if (k == keys[2]) {
        // The highlight is removed before the scroll, while h still means the same row, and set
        // again at the same position afterwards. If the list could not scroll, the same row gets
        // it back.
        RowLeft(h);
        Scroll(-visibleRows);
        RowEntered(h);
    } else if (k == keys[3]) {
        RowLeft(h);
        Scroll(visibleRows);
        RowEntered(h);
    } else if (k == keys[4]) {
        if (h != -1) RowClicked(h);
    }
}

// Gives a row as many cells as there are columns: missing ones become empty and surplus ones are
// dropped. The cells come in by value, so the caller's vector is not changed.
static std::vector<std::string> FitCells(std::vector<std::string> cells, size_t count) {
    cells.resize(count);
    return cells;
}

void ListBox::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    const int count = static_cast<int>(rows.size());
    // The cell messages pack both numbers into one word: 0x00030001 means row 3, column 1. For
    // other messages these values have no meaning and are not used.
    const int row = static_cast<int>(static_cast<uint32_t>(wparam) >> 16),
              col = static_cast<int>(wparam & 0xFFFF);
    const bool cellOk = row < count && col < static_cast<int>(columns.size()) &&
                        (row >= 0 && !rows[static_cast<size_t>(row)].cells.empty());
    switch (message) {
        case 0x401F:
            return;
        case UiMsgListAddColumn: {
            if (!wparam) return;
            const auto& cs = *reinterpret_cast<const ListColumnShape*>(wparam);
            columns.push_back(ListColumn{cs.width, cs.flags, 0, cs.header ? cs.header : ""});
            Widget* header = nullptr;
            if (cs.header && *cs.header) {
                // The size is taken after the column was added, so the first header gets id 1000
                // and a click on it sorts column 0.
                const UiHandle hh =
                    ui->CreateWidget(UiTypePushButton, cs.header, 0, 0, cs.width, headerHeight, 0,
                                     999 + static_cast<int>(columns.size()), handle, nullptr, cs.style);
                header = ui->LookupWidget(hh);
            }
            // A column without a header text stores null, which keeps the headers and columns at
            // the same index.
            headers.push_back(header);
            int x0 = 0;
            for (size_t c = 0; c < columns.size(); ++c) {
                // The headers are placed again from the left by adding up the widths: columns of
                // 100 and 60 start at 0 and 100.
                if (headers[c]) headers[c]->Move(UiPoint{x0, 0});
                x0 += columns[c].width;
            }
            return;
        }
        case UiMsgListSetHeaderHeight:
            // Used by headers added later; the row labels keep the places they were given at
            // creation.
            headerHeight = static_cast<int32_t>(wparam);
            return;
        case UiMsgListInsertRow: {
            ListRow r;
            if (lparam)
                r.cells =
                    FitCells(*reinterpret_cast<const std::vector<std::string>*>(lparam), columns.size());
            else
                r.cells.resize(columns.size());
            // The cast to a signed 32-bit number lets -1 through, which appends the row.
            InsertRow(static_cast<int>(static_cast<int32_t>(wparam)), std::move(r));
            return;
        }
        case UiMsgListInsertText: {
            ListRow r;
            r.cells.resize(columns.size());
            if (!r.cells.empty() && lparam) r.cells[0] = reinterpret_cast<const char*>(lparam);
            InsertRow(static_cast<int>(static_cast<int32_t>(wparam)), std::move(r));
            return;
        }
        case UiMsgListInsertData: {
            ListRow r;
            // Such a row has a value but no cells, so the messages that set or read a cell pass
            // over it.
            r.value = static_cast<uint32_t>(lparam);
            InsertRow(static_cast<int>(static_cast<int32_t>(wparam)), std::move(r));
            return;
        }
        case UiMsgListDeleteRow: {
            const int index = static_cast<int>(static_cast<int32_t>(wparam));
            if (index < 0 || index >= count) return;
            rows.erase(rows.begin() + index);
            if (index >= top && index < top + visibleRows) Refresh();
            return;
        }
        case UiMsgListGetCount:
            if (wparam) *reinterpret_cast<int32_t*>(wparam) = count;
            return;
        case UiMsgListSetCell:
            if (cellOk) {
                rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)] =
                    lparam ? reinterpret_cast<const char*>(lparam) : "";
                if (row >= top && row < top + visibleRows) Refresh();
            }
            return;
        case UiMsgListSetData: {
            const int index = static_cast<int>(static_cast<int32_t>(wparam));
            if (index >= 0 && index < count && !columns.empty())
                rows[static_cast<size_t>(index)].value = static_cast<uint32_t>(lparam);
            return;
        }
        case UiMsgListGetCell:
            // The caller names its buffer's size: cells can hold names from the network.
            if (cellOk && lparam) {
                const auto& buf = *reinterpret_cast<const UiTextBuffer*>(lparam);
                if (!buf.data || buf.size == 0) return;
                const std::string& t = rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)];
                // A buffer of 16 takes up to 15 bytes and the terminator. Size 0 was turned away
                // above, so size - 1 cannot wrap round.
                const size_t n = std::min<size_t>(t.size(), buf.size - 1);
                std::memcpy(buf.data, t.data(), n);
                buf.data[n] = '\0';
            }
            return;
        case UiMsgListGetData: {
            const int index = static_cast<int>(static_cast<int32_t>(wparam));
            if (lparam && index >= 0 && index < count && !columns.empty())
                *reinterpret_cast<uint32_t*>(lparam) = rows[static_cast<size_t>(index)].value;
            return;
        }
        case UiMsgListFindData:
            if (lparam) {
                // The first row with the value wins; -1 reports that there is none.
                int32_t found = -1;
                for (int i = 0; i < count; ++i)
                    if (rows[static_cast<size_t>(i)].value == static_cast<uint32_t>(wparam)) {
                        found = i;
                        break;
                    }
                *reinterpret_cast<int32_t*>(lparam) = found;
            }
            return;
        case UiMsgListGetSelection:
        case UiMsgListGetHighlight:
            if (wparam) {
                const uint32_t bit = message == UiMsgListGetSelection ? kRowSelected : kRowHighlighted;
                // The answer is an index in the whole list, or -1, while the messages that set the
                // highlight or selection take a window position.
                int32_t found = -1;
                for (int i = 0; i < count; ++i)
                    if (rows[static_cast<size_t>(i)].flags & bit) {
                        found = i;
                        break;
                    }
                *reinterpret_cast<int32_t*>(wparam) = found;
            }
            return;
        case UiMsgListSetHighlight:
            SetHighlight(static_cast<int>(static_cast<int32_t>(wparam)));
            return;
        case UiMsgListSelect: {
            // The old selection is cleared wherever it is, so a position without a row leaves
            // nothing selected. Unlike a click, this needs no highlight and sends no notification.
            for (int i = 0; i < count; ++i) rows[static_cast<size_t>(i)].flags &= ~kRowSelected;
            const int v = static_cast<int>(static_cast<int32_t>(wparam));
            if (v >= 0 && v < visibleRows && top + v < count)
                rows[static_cast<size_t>(top + v)].flags |= kRowSelected;
            for (int i = 0; i < visibleRows; ++i) ApplyLook(i);
            return;
        }
        case UiMsgListGetHeaders:
            // The handles are added to the caller's vector, with 0 for a column without a header,
            // so they line up with the columns.
            if (wparam)
                for (Widget* hw : headers)
                    reinterpret_cast<std::vector<UiHandle>*>(wparam)->push_back(hw ? hw->handle : 0);
            return;
        case UiMsgListGetRowWidgets:
            if (wparam)
                for (Label* l : labels)
                    reinterpret_cast<std::vector<UiHandle>*>(wparam)->push_back(l ? l->handle : 0);
            return;
        case UiMsgSetFont:
            font.face = wparam ? reinterpret_cast<const char*>(wparam) : "";
            // Width is in the upper half and height in the lower: 0x00080010 means 8 wide and 16
            // high. The rows show the new font at the next Refresh.
            font.fontWidth = static_cast<int32_t>((lparam >> 16) & 0xFFFF);
            font.fontHeight = static_cast<int32_t>(lparam & 0xFFFF);
            return;
        case UiMsgSetTextColor:
            font.colour = static_cast<uint32_t>(wparam);
            return;
        case UiMsgNotify: {
            const uint32_t event = static_cast<uint32_t>(wparam >> 16);
            const int id = static_cast<int>(wparam & 0xFFFF);
            if (id == 65535) {
                if (event == UiMsgSliderStep) {
                    // A step of 1 moves down one row; other values move up one.
                    Scroll(lparam == 1 ? 1 : -1);
                } else if (event == UiMsgSliderDrag && scrollBar) {
                    // Turns the slider's percentage back into a row: position 25 with a last top
                    // of 20 gives 5. The result is rounded down, and the slider is left where the
                    // user holds it.
                    const int newTop = scrollBar->range.position * std::max(0, count - visibleRows) / 100;
                    if (newTop != top) {
                        top = newTop;
                        Refresh();
                    }
                }
            } else if (id >= 2000 && id < 2000 + visibleRows && top + (id - 2000) < count) {
                // The id gives the position in the window; labels without a row have already been
                // left out.
                const int i = id - 2000;
                if (event == UiMsgMouseEnter)
                    RowEntered(i);
                else if (event == UiMsgMouseLeave)
                    RowLeft(i);
                else if (event == UiMsgLButtonDown)
                    RowClicked(i);
            } else if (id >= 1000 && id < 1000 + static_cast<int>(columns.size()) &&
                       event == UiMsgLButtonDown && !(style & 1)) {
                // Lists whose rows are drawn by the receiver of the notification are not sorted by
                // a header click.
                Sort(id - 1000);
            }
            // Leaves the switch instead of returning, so the base class gets the notification too.
            break;
        }
        default:
            break;
    }
    Widget::OnWidgetMessage(message, wparam, lparam);
}
