/*
 * Keeps a chat line of typed text and the input-method panel next to it, both drawn as 2-D images.
 * Window messages enter at HandleWindowMessage: while the line is open, characters are filtered,
 * paired and appended, and other messages go to the panel. The panel asks the input devices for
 * their current texts, redraws its boxes and hands finished text back through its owner pointer.
 * The two share the line's measured width, which places the composition box behind the typed text.
 * Devices, layer and face are set first, then Init lays out the line before the panel, because the
 * line image is the panel's parent.
 */
#include "ui/ime_text_input.h"

#include <platform/ime.h>

#include <cstring>

#include "engine/image2d/image2d_facade.h"
#include "engine/input/input_devices_handle.h"

namespace {

constexpr int kDepthTop = 0x7FFFFFFF;
constexpr char kNoImeName[] = "English";

Image2DHandle Image(uint32_t h) {
    Image2DHandle image;
    image.Set(h);
    return image;
}

Layer2DHandle Layer(uint32_t h) {
    Layer2DHandle layer;
    layer.Set(h);
    return layer;
}

InputDevicesHandle Devices(uint32_t h) {
    InputDevicesHandle devices;
    devices.Set(h);
    return devices;
}

// A blank one-frame image in `layer` under `parent` (0 for the top).
uint32_t BlankImage(uint32_t layer, uint32_t parent, int width, int height) {
    const uint32_t h = Layer(layer).CreateImage(parent);
    // A failed creation is passed on as 0, which the clean-up code reads as no image to destroy.
    if (h != 0) Image(h).Load(nullptr, 1, width, height, 0);
    return h;
}

// The buffer is zeroed first and at most size - 1 bytes are copied, so the result is terminated
// even for a long name: a 64-byte face takes 63 bytes. A null source leaves an empty string.
void CopyFace(char* dst, size_t size, const char* src) {
    std::memset(dst, 0, size);
    if (src != nullptr) std::strncpy(dst, src, size - 1);
}

}  // namespace

// ---------------------------------------------------------------- panel

ImePanel::~ImePanel() {
    Release();
}

void ImePanel::Release() {
    Layer2DHandle l = Layer(layer);
    // The candidate image goes first because it is a child of the composition image. Each handle
    // is zeroed afterwards, so a second Release, such as the destructor's after Shutdown, destroys
    // nothing twice.
    for (uint32_t* image : {&candidateImage, &compositionImage, &nameImage}) {
        if (*image != 0) l.DestroyImage(*image);
        *image = 0;
    }
    laidOut = 0;
}

int ImePanel::Layout(uint32_t parent, int width, int height) {
    if (layer == 0 || inputDevices == 0) return 0;
    if (laidOut) {
        if (width == screenWidth && height == screenHeight) return 1;
        Release();
    }
    screenWidth = width;
    screenHeight = height;
    parentImage = parent;
    int parentWidth = 0, parentHeight = 0;
    Image(parent).GetSize(&parentWidth, &parentHeight);

    nameX = parentWidth;
    nameY = 0;
    nameImage = BlankImage(layer, parent, nameWidth, nameHeight);
    Image2DHandle name = Image(nameImage);
    name.SetPosition(nameX, nameY);
    name.SetOpacity(0.5f);
    name.SetVisible(0);
    name.SetDrawOrder(0, 1, kDepthTop);

    compositionX = compositionY = 0;
    compositionImage = BlankImage(layer, parent, compositionWidth, compositionHeight);
    Image2DHandle comp = Image(compositionImage);
    comp.FillFrame(0, 0, 0, 255);
    comp.SetPosition(compositionX, compositionY);
    comp.SetOpacity(0.5f);
    comp.SetVisible(0);
    comp.SetDrawOrder(0, 2, kDepthTop);

    candidateHeight = glyphHeight * 11;
    // The negative y places the list directly above the composition box, its parent: 16 * 11 gives
    // a height of 176, so y is -176 and the bottom of the list meets the top of the box.
    candidateY = -candidateHeight;
    candidateImage = BlankImage(layer, compositionImage, candidateWidth, candidateHeight);
    Image2DHandle cand = Image(candidateImage);
    cand.FillFrame(0, 0, 0, 255);
    cand.SetPosition(candidateX, candidateY);
    cand.SetOpacity(0.5f);
    cand.SetVisible(0);
    cand.SetDrawOrder(0, 2, kDepthTop);

    Layer(layer).SetFont(face);
    laidOut = 1;
    return 1;
}

// The parameter names are commented out, so text and caret in the body are the panel's own
// members. A call without clear changes nothing.
void ImePanel::SetCompositionText(const char* /*text*/, int clear, int /*caret*/) {
    if (!clear) return;
    std::memset(text, 0, sizeof text);
    textLength = 0;
    caret = 0;
}

// The parent line is switched along with the panel. The composition and candidate boxes are hidden
// in both cases and come back when a redraw finds text for them.
void ImePanel::SetVisible(int on) {
    Image(parentImage).SetVisible(on);
    Image(nameImage).SetVisible(on);
    Image(compositionImage).SetVisible(0);
    Image(candidateImage).SetVisible(0);
    if (on) {
        // Redraw returns at once unless this flag is set, so each caller raises it first.
        redrawPending = 1;
        Redraw(kImeRedrawName);
    }
}

void ImePanel::MakeTransparent() {
    // A fill with 0 as its last value wipes the boxes, where the normal background uses 255. The
    // images stay in place, and the next Redraw that has text fills its box again.
    for (uint32_t image : {nameImage, compositionImage, candidateImage}) Image(image).FillFrame(0, 0, 0, 0);
}

intptr_t ImePanel::HandleImeMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    InputDevicesHandle devices = Devices(inputDevices);
    switch (message) {
        case kImeMsgComposition:
            if (!devices.OnImeComposition(wParam, lParam)) return kImeDefault;
            redrawPending = 1;
            // Redraw appends whatever result the devices report each time the result bit is in the
            // mask, so that bit is added just for messages that carry 0x800 in lParam.
            Redraw((lParam & 0x800) ? kImeRedrawComposition | kImeRedrawCandidates | kImeRedrawResult
                                    : kImeRedrawComposition | kImeRedrawCandidates);
            return 0;
        case kImeMsgNotify:
            if (!devices.OnImeNotify(static_cast<uint32_t>(wParam), lParam)) return kImeDefault;
            redrawPending = 1;
            Redraw(kImeRedrawComposition | kImeRedrawCandidates);
            return 0;
        case kImeMsgSetContext:
        case kImeMsgStartComposition:
        case kImeMsgEndComposition:
            // Answering 0 instead of kImeDefault keeps these messages from the default handling;
            // the panel has nothing to draw for them.
            return 0;
        case kImeMsgInputLangRequest:
            devices.IsImeEnabled();
            return kImeDefault;
        case kImeMsgInputLangChange:
            // The status is refreshed before the redraw, which then asks the devices for the name.
            devices.RefreshImeStatus();
            caret = textLength;
            redrawPending = 1;
            Redraw(kImeRedrawName);
            return kImeDefault;
        default:
            return kImeDefault;
    }
}

// Each pass copies one field and steps over its tab. "a\t\tb" gives the rows "a", "" and "b",
// while a tab at the very end adds no row.
int ImePanel::SplitCandidates(const char* list, char rows[kMaxCandidateRows][kCandidateRowBytes + 1]) {
    int count = 0;
    if (list == nullptr || list[0] == '\0') return 0;
    const char* p = list;
    while (*p != '\0' && count < kMaxCandidateRows) {
        int n = 0;
        bool cut = false;
        while (p[n] != '\0' && p[n] != '\t') {
            // Reached when a 25th byte exists that is neither a tab nor the end, so a field of
            // exactly 24 bytes is kept whole and the list goes on.
            if (n == kCandidateRowBytes) {
                cut = true;
                break;
            }
            ++n;
        }
        // A cut row never ends on half of a two-byte character.
        const int keep = cut ? ImeTextInput::CutAtCharacter(p, n + 1, n) : n;
        // The cut was measured over n + 1 bytes so that a lead byte in the last place is seen with
        // its partner. With 23 one-byte characters and then a two-byte one, keep is 23; measured
        // over 24 bytes, the lone lead would have counted as a character and stayed.
        std::memcpy(rows[count], p, static_cast<size_t>(keep));
        rows[count][keep] = '\0';
        ++count;
        if (cut) break;
        p += n;
        if (*p == '\t') ++p;
    }
    return count;
}

// Draws the parts named in the mask from the devices' current texts. A composition or candidate
// box whose bit is missing is hidden, not left as it was, so a redraw of the name alone also
// closes both.
void ImePanel::Redraw(int mask) {
    if (!redrawPending || owner == nullptr) return;
    const char* candidates = nullptr;
    const char* composition = nullptr;
    const char* reading = nullptr;
    const char* result = nullptr;
    int cursor = 0;
    InputDevicesHandle devices = Devices(inputDevices);
    devices.GetImeTexts(&candidates, &composition, &reading, &result, &cursor);
    // Missing texts become empty strings, so the tests of the first byte below need no null
    // checks.
    if (!candidates) candidates = "";
    if (!composition) composition = "";
    if (!reading) reading = "";
    if (!result) result = "";

    if (mask & kImeRedrawName) {
        const char* name = devices.GetImeName();
        if (name == nullptr || name[0] == '\0') name = kNoImeName;
        CopyFace(shownName, sizeof shownName, name);
        Image2DHandle box = Image(nameImage);
        box.FillFrame(0, 0, 0, 0);
        // A name wider than the box ("English" in a wide face) is drawn in
        // smaller cells rather than cut at the box's edge.
        int cellWidth = glyphWidth, cellHeight = glyphHeight;
        // Width and height shrink together to keep the shape of the letters. With the default
        // sizes the text has 64 - 1 = 63 pixels, and the loop stops at height 10 even if the name
        // is still too wide.
        while (cellHeight > 10 &&
               Layer(layer).MeasureText(name, face, cellWidth, cellHeight) > nameWidth - nameTextX) {
            --cellWidth;
            --cellHeight;
        }
        box.DrawText(0, nameTextX, nameTextY, name, 255, 255, 255, face, cellWidth, cellHeight);
    }
    // This has to come before the composition is placed: AppendText redraws the line and updates
    // textWidth, which is read below. While typing is 0 the result is not added to the line.
    if ((mask & kImeRedrawResult) && owner->typing && result[0] != '\0') owner->AppendText(result);

    Image2DHandle comp = Image(compositionImage);
    if ((mask & kImeRedrawComposition) && composition[0] != '\0') {
        char shown[512];
        std::strncpy(shown, composition, sizeof shown - 1);
        shown[sizeof shown - 1] = '\0';
        // The reading follows the composition unless both are the same, which would show the text
        // twice. It gets the room that is left: a composition of 500 bytes leaves 11 of the 511.
        if (reading[0] != '\0' && std::strcmp(reading, composition) != 0) {
            const size_t used = std::strlen(shown);
            std::strncat(shown, reading, sizeof shown - 1 - used);
        }
        // strncpy pads the rest of its buffer with zeros, so copying the whole array is well
        // defined. Both arrays must keep the same size.
        std::memcpy(shownComposition, shown, sizeof shownComposition);
        comp.FillFrame(0, 0, 0, 255);
        // Moves the box to the end of the typed text, so the composition appears where it will be
        // inserted.
        compositionX = owner->textWidth;
        comp.SetPosition(compositionX, compositionY);
        const int width = Layer(layer).MeasureText(shown, face, glyphWidth, glyphHeight);
        // Shows just the measured width of the box, so its black background does not run on past
        // the text.
        comp.SetSourceRect(0, 0, width, compositionHeight);
        comp.SetVisible(1);
        comp.DrawText(0, compositionTextX, compositionTextY, shown, 255, 255, 255, face, glyphWidth,
                      glyphHeight);
    } else {
        shownComposition[0] = '\0';
        comp.SetVisible(0);
    }

    Image2DHandle cand = Image(candidateImage);
    char rows[kMaxCandidateRows][kCandidateRowBytes + 1];
    const int count = (mask & kImeRedrawCandidates) ? SplitCandidates(candidates, rows) : 0;
    candidateRowsShown = count;
    if (count > 0) {
        cand.FillFrame(0, 0, 0, 255);
        // Row 0 is drawn at y 19 and row 1 at 38; the line step also serves as the offset of the
        // first row.
        for (int n = 0; n < count; ++n)
            cand.DrawText(0, candidateTextX, candidateLineStep * (n + 1), rows[n], 255, 255, 255, face,
                          glyphWidth, glyphHeight);
        cand.SetVisible(1);
    } else {
        cand.SetVisible(0);
    }
    redrawPending = 0;
}

// ---------------------------------------------------------------- console

ImeTextInput::ImeTextInput() {
    // The panel reaches typing, textWidth and AppendText through this pointer, one reason why the
    // console can't be copied.
    panel.owner = this;
}

ImeTextInput::~ImeTextInput() {
    // After Shutdown the handle is 0 and there is nothing to destroy here.
    if (lineImage != 0) Layer(layer).DestroyImage(lineImage);
}

void ImeTextInput::SetInputDevices(uint32_t devices) {
    // The panel keeps its own copy of the handle, so both have to change together.
    inputDevices = devices;
    panel.inputDevices = devices;
}

void ImeTextInput::SetLayer(uint32_t mainLayer) {
    layer = mainLayer;
    panel.layer = mainLayer;
}

void ImeTextInput::SetFace(const char* faceName) {
    CopyFace(face, sizeof face, faceName);
    CopyFace(panel.face, sizeof panel.face, faceName);
}

int ImeTextInput::Init() {
    InputDevicesHandle devices = Devices(inputDevices);
    keyboardOpened = devices.OpenDevices(1) ? 1 : 0;
    mouseOpened = devices.OpenDevices(2) ? 1 : 0;
    const int controllersOpened = devices.OpenDevices(3) ? 1 : 0;
    if (controllersOpened) {
        controllerCount = devices.GetControllerCount();
        // Keeps the count between 0 and kControllerCount, whatever the devices report. If the
        // controllers did not open, the count is left as it was.
        if (controllerCount > kControllerCount) controllerCount = kControllerCount;
        if (controllerCount < 0) controllerCount = 0;
    }
    // Comes before the panel's layout, which takes lineImage as parent and its width as the
    // position of the name box.
    LayoutLine(640, 480);
    panel.owner = this;
    panel.inputDevices = inputDevices;
    panel.Layout(lineImage, 800, 600);
    devices.SetImeEnabled(1);
    glyphWidth = glyphHeight = 16;
    // Init answers 1 even when a device did not open; allOpened is what tells the difference.
    allOpened = keyboardOpened && mouseOpened && controllersOpened ? 1 : 0;
    return 1;
}

void ImeTextInput::ClearAndHide() {
    panel.SetCompositionText(nullptr, 1, 0);
    Image(lineImage).SetVisible(0);
    panel.SetVisible(0);
    // With this at 0, HandleWindowMessage stops taking characters. The typed text is left alone
    // here and is emptied at the next opening.
    imeActive = 0;
    pendingLead = 0;
}

void ImeTextInput::SetScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    // The scales are relative to the 800 x 600 base: 1024 x 768 gives 1.28 for both, which puts
    // the line at x 209 and y 691 after truncation.
    scaleX = static_cast<float>(width) / static_cast<float>(baseWidth);
    scaleY = static_cast<float>(height) / static_cast<float>(baseHeight);
    PlaceLine();
}

void ImeTextInput::LayoutLine(int /*width*/, int /*height*/) {
    // Laid out with the scales as they stand (1.0 before the first screen
    // size), so the image keeps its 340 x 40 at every size.
    lineX = static_cast<int>(164 * scaleX);
    lineY = static_cast<int>(540 * scaleY);
    lineWidth = static_cast<int>(340 * scaleX);
    lineHeight = static_cast<int>(40 * scaleY);
    textX = 1;
    textY = 19;
    // Without a layer the numbers above are still set, but no image is made or destroyed.
    if (layer == 0) return;
    if (lineImage != 0) Layer(layer).DestroyImage(lineImage);
    lineImage = BlankImage(layer, 0, lineWidth, lineHeight);
    Image2DHandle image = Image(lineImage);
    image.SetPosition(lineX, lineY);
    image.SetOpacity(0.5f);
    image.SetVisible(0);
}

void ImeTextInput::PlaceLine() {
    lineX = static_cast<int>(164 * scaleX);
    lineY = static_cast<int>(540 * scaleY);
    Image(lineImage).SetPosition(lineX, lineY);
}

intptr_t ImeTextInput::HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // While the line is closed just the change of input language is passed on, so the devices'
    // status stays current; the rest is answered with 0.
    if (!imeActive) {
        if (message == kImeMsgInputLangChange) return panel.HandleImeMessage(message, wParam, lParam);
        return 0;
    }
    if (message != kImeMsgChar) return panel.HandleImeMessage(message, wParam, lParam);
    // One message carries one byte of text, so the low byte is all that is used.
    const uint8_t code = static_cast<uint8_t>(wParam);
    if (code == '\r') return 0;
    if (code == '\b') {
        if (typing) Backspace();
        return 0;
    }
    // Escape and the other control codes are keys, not text: in the line
    // they would show as boxes and go out to the other players.
    if (code < 0x20 || code == 0x7F) {
        pendingLead = 0;
        return 1;
    }
    // The character counts as handled but is not added, since another field is receiving the
    // typing.
    if (!typing) return 1;
    // A two-byte character arrives as two character messages: the pair is
    // added whole or not at all.
    if (pendingLead != 0) {
        const char pair[3] = {static_cast<char>(pendingLead), static_cast<char>(code), '\0'};
        pendingLead = 0;
        AppendText(pair);
    } else if (code >= 0x80) {
        pendingLead = code;
    } else {
        const char one[2] = {static_cast<char>(code), '\0'};
        AppendText(one);
    }
    return 1;
}

int ImeTextInput::Length() const {
    // The search stops at 511 bytes, so the result stays in range even if text was filled from
    // outside without a terminator.
    return static_cast<int>(strnlen(text, sizeof text - 1));
}

int ImeTextInput::CutAtCharacter(const char* s, int length, int maxBytes) {
    int i = 0;
    while (i < length) {
        // A lead byte with nothing after it counts as one byte. For A4 40 41 a limit of 1 gives 0,
        // a limit of 2 gives 2 and a limit of 3 gives 3.
        const int step = static_cast<uint8_t>(s[i]) >= 0x80 && i + 1 < length ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return i;
}

// Returns 0 for an empty string as well as for a single character, so the caller checks the length
// first.
int ImeTextInput::LastCharacterStart(const char* s, int length) {
    int i = 0, last = 0;
    while (i < length) {
        last = i;
        i += static_cast<uint8_t>(s[i]) >= 0x80 && i + 1 < length ? 2 : 1;
    }
    return last;
}

int ImeTextInput::AppendText(const char* add) {
    if (add == nullptr || add[0] == '\0') return 0;
    const int length = Length();
    if (length >= kMaxLineBytes) return 0;
    const int addLength = static_cast<int>(std::strlen(add));
    // Keeps what fits in whole characters. With 510 bytes typed there is room for 1, so a two-byte
    // character gives 0 and the line stays unchanged.
    const int keep = CutAtCharacter(add, addLength, kMaxLineBytes - length);
    if (keep == 0) return 0;
    std::memcpy(text + length, add, static_cast<size_t>(keep));
    // length + keep is at most 511, the last index of the array, so the terminator has its place.
    text[length + keep] = '\0';
    RedrawLine();
    return 1;
}

void ImeTextInput::Backspace() {
    const int length = Length();
    if (length == 0) return;
    // Walk from the start: only that tells a trail byte from a one-byte
    // character when the trail lies in the ASCII range.
    const int start = LastCharacterStart(text, length);
    std::memset(text + start, 0, static_cast<size_t>(length - start));
    RedrawLine();
}

void ImeTextInput::RedrawLine() {
    // The panel reads this width to place the composition box, so it is renewed with each change
    // of the text.
    textWidth = Layer(layer).MeasureText(text, nullptr, glyphWidth, glyphHeight);
    Image2DHandle image = Image(lineImage);
    // The old picture is wiped first; otherwise the letters removed by Backspace would still show.
    image.FillFrame(0, 0, 0, 0);
    image.DrawText(0, textX, textY, text, 255, 255, 255, face, glyphWidth, glyphHeight);
}

void ImeTextInput::ClearText() {
    std::memset(text, 0, sizeof text);
    textWidth = 0;
    // A lead byte left from an earlier session would otherwise pair with the first character typed
    // in the next one.
    pendingLead = 0;
}

void ImeTextInput::OpenLine() {
    ClearText();
    Image(lineImage).SetVisible(1);
    imeActive = 1;
    panel.SetVisible(1);
}

void ImeTextInput::OpenForTextField() {
    OpenLine();
    // Has to follow OpenLine, because showing the panel also shows the line image.
    Image(lineImage).SetVisible(0);
}

void ImeTextInput::CloseLine(char* out, int maxBytes) {
    panel.SetCompositionText(nullptr, 1, 0);
    panel.MakeTransparent();
    Image(lineImage).SetVisible(0);
    imeActive = 0;
    panel.SetVisible(0);
    pendingLead = 0;
    // The line is already closed at this point, so a caller that does not want the text can pass
    // null.
    if (out == nullptr || maxBytes < 0) return;
    // A limit of 3 on two two-byte characters copies 2 bytes, and a limit of 0 gives an empty
    // string.
    const int keep = CutAtCharacter(text, Length(), maxBytes);
    std::memcpy(out, text, static_cast<size_t>(keep));
    out[keep] = '\0';
}

void ImeTextInput::Shutdown() {
    panel.SetCompositionText(nullptr, 1, 0);
    panel.MakeTransparent();
    Image(lineImage).SetVisible(0);
    imeActive = 0;
    panel.SetVisible(0);
    InputDevicesHandle devices = Devices(inputDevices);
    devices.SetImeEnabled(0);
    if (lineImage != 0) Layer(layer).DestroyImage(lineImage);
    lineImage = 0;
    devices.CloseDevices(1);
    devices.CloseDevices(2);
    devices.CloseDevices(3);
    panel.Release();
    // With no devices set, the panel's Layout refuses to build until SetInputDevices is called
    // again.
    inputDevices = 0;
    panel.inputDevices = 0;
}
