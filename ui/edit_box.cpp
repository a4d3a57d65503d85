/*
 * Runs the one-line edit box: EditBox turns messages and keys into EditText calls, then redraws
 * the visible part and moves the caret. `caret` and `firstVisible` are byte offsets that step by
 * whole Big5 characters. In password mode `displayed` holds one star per byte of `hidden`, so the
 * same offsets fit both strings. Insert and MoveRight end in FitRight, DeleteBack and MoveLeft in
 * FitLeft, which scroll the view after the caret. Create must run first, as it supplies the width
 * limit and the measuring function.
 */
#include "ui/edit_box.h"

#include <algorithm>
#include <cstring>

#include "ui/drag_layer.h"
#include "ui/ui_input.h"

int Big5NextCharSize(const std::string& text, size_t i) {
    if (i >= text.size()) return 0;
    if ((static_cast<unsigned char>(text[i]) & 0x80) && i + 1 < text.size()) return 2;
    return 1;
}

int Big5PrevCharSize(const std::string& text, size_t i) {
    if (i == 0) return 0;
    i = std::min(i, text.size());
    size_t at = 0, last = 0;
    // For the bytes A4 40 41 and `i` = 2, the walk jumps from 0 to 2 and the result is 2, though
    // 40 alone would read as a one-byte character. For `i` = 3 it goes on to 3 and gives 1.
    while (at < i) {
        last = at;
        at += static_cast<size_t>(Big5NextCharSize(text, at));
    }
    // `i` inside a pair (never made by this box) steps back over the lead's start.
    return static_cast<int>(i - last);
}

// ---------------------------------------------------------------- text

int EditText::ViewWidth() const {
    // Offsets are unsigned, so a caret left of the view would make the length below wrap to a huge
    // number.
    if (!measure || caret < firstVisible) return 0;
    return measure(displayed.substr(firstVisible, caret - firstVisible));
}

int EditText::CaretX() const {
    return ViewWidth();
}

bool EditText::Insert(const std::string& t) {
    // The limit counts bytes and a negative one means none. With a limit of 5 and 4 bytes held, a
    // two-byte pair is refused whole.
    if (maxLength >= 0 && displayed.size() + t.size() > static_cast<size_t>(maxLength)) return false;
    if (password) {
        displayed.insert(caret, t.size(), '*');
        hidden.insert(caret, t);
    } else {
        displayed.insert(caret, t);
    }
    caret += t.size();
    FitRight();
    return true;
}

void EditText::DeleteBack() {
    // Measured on the real text before anything is erased, so in a password box a pair loses both
    // of its stars.
    const int n = PrevCharSize(caret);
    if (n == 0) return;
    const size_t from = caret - static_cast<size_t>(n);
    if (password) hidden.erase(from, static_cast<size_t>(n));
    displayed.erase(from, static_cast<size_t>(n));
    caret = from;
    if (firstVisible > caret) firstVisible = caret;
    FitLeft();
}

void EditText::Delete() {
    if (caret >= displayed.size()) return;
    // Steps over the next character and deletes it backwards: with a pair ahead, a caret at 2 goes
    // to 4 and comes back to 2.
    caret += static_cast<size_t>(NextCharSize(caret));
    DeleteBack();
}

bool EditText::MoveLeft() {
    const int n = PrevCharSize(caret);
    if (n == 0) return false;
    const size_t before = firstVisible;
    caret -= static_cast<size_t>(n);
    if (firstVisible > caret) firstVisible = caret;
    FitLeft();
    return firstVisible != before;
}

bool EditText::MoveRight() {
    const int n = NextCharSize(caret);
    if (n == 0) return false;
    const size_t before = firstVisible;
    caret += static_cast<size_t>(n);
    FitRight();
    return firstVisible != before;
}

bool EditText::Home() {
    const bool moved = firstVisible > 0;
    firstVisible = caret = 0;
    return moved;
}

bool EditText::End() {
    const size_t before = firstVisible;
    caret = firstVisible = displayed.size();
    // Steps back from the end until the text reaches the limit, then gives up one character so
    // that it fits. With ten 10-pixel characters and a limit of 35, `firstVisible` goes back to 6
    // (40 pixels) and settles on 7 (30 pixels).
    if (widthLimit > 0) {
        do {
            if (firstVisible < 1) break;
            firstVisible -= static_cast<size_t>(PrevCharSize(firstVisible));
        } while (ViewWidth() < widthLimit);
        if (firstVisible > 0) firstVisible += static_cast<size_t>(NextCharSize(firstVisible));
    }
    return firstVisible != before;
}

bool EditText::FitRight() {
    const size_t before = firstVisible;
    // Drops characters on the left until the text up to the caret is narrower than the limit; a
    // width equal to the limit still scrolls.
    while (widthLimit > 0 && firstVisible < caret && ViewWidth() >= widthLimit)
        firstVisible += static_cast<size_t>(NextCharSize(firstVisible));
    return firstVisible != before;
}

bool EditText::FitLeft() {
    const size_t before = firstVisible;
    const int half = widthLimit / 2;
    // Acts only when the caret sits on the left edge with text hidden before it. It then brings
    // back about half a box, so the user sees what comes next: a limit of 100 with 10-pixel
    // characters scrolls back five.
    if (caret == firstVisible && firstVisible >= 1 && half >= 1) {
        do {
            if (firstVisible < 1) break;
            firstVisible -= static_cast<size_t>(PrevCharSize(firstVisible));
        } while (measure && measure(displayed.substr(firstVisible, caret - firstVisible)) < half);
    }
    return firstVisible != before;
}

void EditText::SetText(const std::string& t) {
    if (password) {
        displayed.assign(t.size(), '*');
        hidden = t;
    } else {
        displayed = t;
    }
    caret = firstVisible = 0;
}

std::string EditText::VisibleText() const {
    std::string out;
    size_t i = firstVisible, last = 0;
    while (i < displayed.size() && (!measure || measure(out) < widthLimit)) {
        last = static_cast<size_t>(NextCharSize(i));
        out.append(displayed, i, last);
        i += last;
    }
    // The loop stops after the character that reaches the limit, so that one is taken off again;
    // `last` holds its byte size, which removes a pair whole.
    if (measure && widthLimit > 0 && measure(out) >= widthLimit && !out.empty()) out.erase(out.size() - last);
    return out;
}

// ---------------------------------------------------------------- box

UiHandle EditBox::Create(const char* name, int px, int py, int w, int h, int st, int id, Widget* parentWidget,
                         ScreenHandler handlerFn, const void* styleRecord) {
    if (!Widget::Create(name, px, py, w, h, st, id, parentWidget, handlerFn, styleRecord)) return 0;
    ui->AddTextItem(handle, 0, w, h, 0, 0, 0);
    text.widthLimit = w;
    // The style argument is the password switch: any nonzero value shows stars.
    text.password = st;
    if (const UiFont* f = ui->font.get()) {
        font.face = f->face;
        font.fontHeight = f->fontHeight;
        font.fontWidth = f->fontWidth;
        font.colour = f->colour;
    }
    // Looks the manager's font up on each call, so a font replaced later is used; with no font
    // every text measures 0. The manager must outlive this function.
    text.measure = [m = ui](const std::string& s) {
        const UiFont* f = m->font.get();
        return f ? f->MeasureText(s.c_str()) : 0;
    };
    return handle;
}

void EditBox::Destroy() {
    // Done before the base class tears the box down, so the shared caret is no longer its child by
    // then.
    if (ui) ui->DetachCaret(handle);
    Widget::Destroy();
}

void EditBox::Redraw() {
    UiManager& m = *ui;
    if (m.font) {
        // The manager's font is shared by all boxes, so this box's settings go in before
        // VisibleText measures with it.
        m.font->face = font.face;
        m.font->fontWidth = font.fontWidth;
        m.font->fontHeight = font.fontHeight;
        m.font->colour = font.colour;
    }
    ClearItem(0);
    SetItemText(0, text.VisibleText().c_str(), 1, font.fontHeight);
}

void EditBox::PlaceCaret() {
    Widget* caret = ui->caret;
    if (caret && caret->parent == this) caret->Move(UiPoint{text.CaretX(), 0});
}

void EditBox::OnChar(int c) {
    const unsigned char byte = static_cast<unsigned char>(c & 0xFF);
    if (byte == 8) {
        text.DeleteBack();
        Redraw();
        PlaceCaret();
    } else if (byte == 13) {
        // Enter changes nothing; the screen hears it.
    } else if (byte < 0x20 || byte == 0x7F) {
        // Escape, Tab and the other control codes are keys, not text: in the
        // box they would show as boxes.
        pending.clear();
    } else if ((byte & 0x80) && pending.empty()) {
        // Characters arrive a byte at a time. A lead byte such as A4 waits here until the next
        // byte completes the pair, and both are inserted together so that the length limit cannot
        // split them.
        pending.assign(1, static_cast<char>(byte));
    } else {
        pending.push_back(static_cast<char>(byte));
        const bool inserted = text.Insert(pending);
        pending.clear();
        if (inserted) {
            Redraw();
            PlaceCaret();
        }
    }
    // Sent for every byte, even one that was held back or refused by the length limit.
    Notify(UiMsgChar, UiKeyParam(byte), 0);
}

void EditBox::OnKeyDown(int key) {
    const int k = key & 0xFF;
    bool handled = true, moved = false;
    switch (k) {
        case vk::kEnd:
            moved = text.End();
            break;
        case vk::kHome:
            moved = text.Home();
            break;
        case vk::kLeft:
            moved = text.MoveLeft();
            break;
        case vk::kRight:
            moved = text.MoveRight();
            break;
        case vk::kDelete:
            text.Delete();
            // Deleting changes the text even when the view does not scroll, so a redraw is forced.
            moved = true;
            break;
        default:
            handled = false;
            break;
    }
    if (handled) {
        if (moved) Redraw();
        PlaceCaret();
    }
    Notify(UiMsgKeyDown, UiKeyParam(key), 0);
}

void EditBox::OnLButtonDown(int px, int py) {
    Widget::OnLButtonDown(px, py);
    Widget* caret = ui->caret;
    if (caret && caret->parent != this) {
        ui->AttachCaret(handle, 0, 0);
        // The caret was attached at 0, so the End key is played to put it behind the text; the
        // screen is notified of that key too.
        OnKeyDown(vk::kEnd);
    }
}

void EditBox::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    switch (message) {
        case UiMsgGetText:
            if (wparam > 0 && lparam) {
                const std::string& t = text.Real();
                // `wparam` is the buffer size including the terminator: a size of 5 copies at most
                // 4 bytes. A password box hands out its real text.
                const size_t n = std::min<size_t>(t.size(), static_cast<size_t>(wparam) - 1);
                std::memcpy(reinterpret_cast<char*>(lparam), t.data(), n);
                reinterpret_cast<char*>(lparam)[n] = '\0';
            }
            return;
        case UiMsgSetText:
            text.SetText(wparam ? reinterpret_cast<const char*>(wparam) : "");
            Redraw();
            PlaceCaret();
            return;
        case UiMsgSetMaxLength:
            text.maxLength = static_cast<int>(static_cast<int32_t>(wparam));
            return;
        case UiMsgSetFont:
            font.face = wparam ? reinterpret_cast<const char*>(wparam) : "";
            // Width and height share one parameter: 0x00080010 means 8 wide and 16 high.
            font.fontWidth = static_cast<int32_t>((lparam >> 16) & 0xFFFF);
            font.fontHeight = static_cast<int32_t>(lparam & 0xFFFF);
            return;
        case UiMsgSetTextColor:
            font.colour = static_cast<uint32_t>(wparam);
            return;
        default:
            Widget::OnWidgetMessage(message, wparam, lparam);
    }
}
