// uigallery [GAME_DIR [MODE [FRAMES [SCREENSHOT.bmp]]]]: shows every widget
// kind of the toolkit at display mode MODE (1 = 1024 x 768, 2 = 800 x 600,
// 3 = 640 x 480, default 2) with the sample UI images and sounds, driven by
// the mouse and keyboard; every event a widget raises is printed. With
// FRAMES it ends after that many frames, and with a screenshot name it first
// writes the last frame as a BMP. With VH_GALLERY_SCRIPT=1 it also plays a
// short scripted session (hover, click, type, list keys) before the frames.
// GAME_DIR holds Data/ and bin/ (default "..", as for the programs in bin/).
#include <platform/sys.h>
#include <platform/window.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_pages.h"
#include "tools/viewer_common/viewer_common.h"
#include "ui/drag_layer.h"
#include "ui/gallery_rows.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/slider.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// The gallery's own UI manager and what its handlers and window read: the
// screen root's context and the window's user data.
struct Gallery {
    UiManager ui;
    bool quit = false;
    // These stay 0 until BuildGallery stores the created widgets; ShowValue, Screen and Script
    // rely on them afterwards.
    UiHandle valueLabel = 0, slider = 0, edit = 0, password = 0;
};

// Widgets and shape records receive this by address. At file scope it stays valid after
// BuildGallery has returned.
const StyleRecord kBlueKey{1, 0xff0000};

// The three radio ids must stay consecutive, because BuildGallery computes them as kIdRadio1 + i.
// Every id must fit in 16 bits, since Screen takes the sender from the low half of wparam.
enum Ids {
    kIdButton = 1,
    kIdDisabled,
    kIdCheck,
    kIdRadio1,
    kIdRadio2,
    kIdRadio3,
    kIdLabel,
    kIdSlider,
    kIdList,
    kIdEdit,
    kIdPassword
};

// Replaces item 0 of the value label, so the label must already exist. Text beyond 63 characters
// is cut by snprintf.
void ShowValue(Gallery& g, const char* what, int value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", what, value);
    g.ui.ClearItem(g.valueLabel, 0);
    g.ui.SetItemText(g.valueLabel, 0, text, 4, g.ui.GetFontHeight());
}

// Receives what the child widgets report. The high half of wparam holds the event and the low half
// the sender's id: 0x12340008 is event 0x1234 from widget 8, the slider. Other messages, and
// notifications that arrive before SetContext has attached the gallery, are ignored.
int Screen(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam) {
    auto* found = static_cast<Gallery*>(ui.ContextOf(widget));
    if (message != UiMsgNotify || found == nullptr) return 0;
    Gallery& g = *found;
    const uint32_t event = static_cast<uint32_t>(wparam >> 16);
    const unsigned id = static_cast<unsigned>(wparam & 0xFFFF);
    std::printf("event %04x from %u value %ld\n", event, id, static_cast<long>(static_cast<int32_t>(lparam)));
    if (event == UiMsgLButtonDown) ui.PlaySound(15000, 1);
    if (event == UiMsgMouseEnter) ui.PlaySound(15001, 1);
    if (id == kIdSlider && (event == UiMsgSliderDrag || event == UiMsgSliderStep)) {
        // A drag has already moved the thumb, so its position is only read. A step is carried out
        // here: from 40, a nonzero lparam asks for 45 and zero asks for 35.
        int32_t pos = 0;
        ui.SendMessage(g.slider, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&pos), 0);
        if (event == UiMsgSliderStep) {
            pos += lparam ? 5 : -5;
            ui.SendMessage(g.slider, UiMsgSetSliderPos, static_cast<UiParam>(pos), 0);
            // Read again after the set, so the label shows the position the slider really holds
            // and not merely the sum computed above.
            ui.SendMessage(g.slider, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&pos), 0);
        }
        ShowValue(g, "slider", pos);
    }
    if (id == kIdList && event == UiMsgListGetSelection) ShowValue(g, "row", static_cast<int>(lparam));
    // Character 13 is Enter. It makes the handler fetch the text of whichever of the two boxes
    // sent it, with the buffer size in wparam and the buffer in lparam.
    if ((id == kIdEdit || id == kIdPassword) && event == UiMsgChar && static_cast<int>(lparam) == 13) {
        char text[64] = {};
        ui.SendMessage(id == kIdEdit ? g.edit : g.password, UiMsgGetText, sizeof text,
                       reinterpret_cast<UiParam>(text));
        std::printf("entered \"%s\"\n", text);
    }
    return 0;
}

// Translates window messages into calls on the UI's input hooks. Until main stores the gallery in
// the window's user data, and again after it clears it, messages get the default handling; this
// covers those sent while the window is being created.
plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    auto* g = static_cast<Gallery*>(plat::GetWindowUserData(w));
    if (g == nullptr) return plat::DefWindowProc(w, m, wp, lp);
    UiInputHooks& in = g->ui.Input();
    // Each half is read as a signed 16-bit number, so positions left of or above the window stay
    // negative: lp 0x0014FFFB gives x = -5 and y = 20.
    const int x = static_cast<int16_t>(lp & 0xFFFF), y = static_cast<int16_t>((lp >> 16) & 0xFFFF);
    switch (m) {
        // The close message only raises the flag. The default handling is skipped, so the window
        // lasts until main leaves its loop and tears things down in order.
        case 0x10:
            g->quit = true;
            return 0;
        case plat::kMsgMouseMove:
            in.MouseMove(x, y);
            return 0;
        case plat::kMsgLButtonDown:
            in.LButtonDown(x, y);
            return 0;
        case plat::kMsgLButtonUp:
            in.LButtonUp(x, y);
            return 0;
        case plat::kMsgRButtonDown:
            in.RButtonDown(x, y);
            return 0;
        case plat::kMsgKeyDown:
            // Escape ends the program, but the key is still passed to the widgets like any other.
            if (wp == 0x1B) g->quit = true;
            in.KeyDown(static_cast<int>(wp));
            return 0;
        case plat::kMsgKeyUp:
            in.KeyUp(static_cast<int>(wp));
            return 0;
        case plat::kMsgChar:
            in.Char(static_cast<int>(wp));
            return 0;
        default:
            return plat::DefWindowProc(w, m, wp, lp);
    }
}

// Creates a widget from a gallery image row. The position is scaled for the display mode, while
// the size is taken unscaled from the picked entry, which belongs to one mode already.
UiHandle FromRow(UiManager& ui, int type, int image, int x, int y, int style, int id, UiHandle parent,
                 const void* record) {
    const UiResources& r = ui.Resources();
    const NameRowEntry& e = r.Pick(UiGalleryRow(image));
    return ui.CreateWidget(type, e.name, r.Scale(x), r.Scale(y), e.width, e.height, style, id, parent,
                           nullptr, record);
}

// Builds the whole widget tree under one panel image. The mode, the resources and the font must be
// set up first, because positions, image entries and the label's line height are taken from them.
void BuildGallery(Gallery& g) {
    UiManager& ui = g.ui;
    const UiResources& r = ui.Resources();
    const NameRowEntry& panel = r.Pick(UiGalleryRow(kGalPanel));
    const UiHandle screen = ui.CreateWidget(UiTypeImage, panel.name, r.Scale(20), r.Scale(20), panel.width,
                                            panel.height, 0, 0, 0, Screen, &kBlueKey);
    // Attached before any child exists, so that Screen finds the gallery when the children begin
    // to report.
    ui.SetContext(screen, &g);
    FromRow(ui, UiTypePushButton, kGalButton, 20, 20, 0, kIdButton, screen, &kBlueKey);
    const UiHandle off =
        FromRow(ui, UiTypePushButton, kGalButton, 160, 20, 0, kIdDisabled, screen, &kBlueKey);
    // A zero wparam turns the button off; it otherwise differs from the first button only in place
    // and id.
    ui.SendMessage(off, UiMsgEnable, 0, 0);
    FromRow(ui, UiTypeCheckButton, kGalCheck, 300, 24, 0, kIdCheck, screen, &kBlueKey);
    for (int i = 0; i < 3; ++i) {
        FromRow(ui, UiTypeRadioButton, kGalRadio, 360 + 40 * i, 24, 0, kIdRadio1 + i, screen, &kBlueKey);
        // All three ids join group 1 through the parent. The buttons stand at x = 360, 400 and 440
        // before scaling.
        ui.SendMessage(screen, UiMsgAddToGroup, 1, static_cast<UiParam>(kIdRadio1 + i));
    }
    const uint32_t look[6] = {0, 0x303030, 0x505050, 0x707070, 0x202020, 0};
    g.valueLabel = ui.CreateWidget(UiTypeLabel, nullptr, r.Scale(500), r.Scale(20), r.Scale(180), r.Scale(28),
                                   1, kIdLabel, screen, nullptr, look);
    // Must follow the creation of the label, whose handle ShowValue uses.
    ShowValue(g, "slider", 0);

    const NameRowEntry& arrow = r.Pick(UiGalleryRow(kGalArrowLeft));
    const NameRowEntry& thumb = r.Pick(UiGalleryRow(kGalThumb));
    // Sizes come from the image entries, so the slider follows the display mode. Only the name of
    // the right arrow's image is taken: it has to be the same size as the left one.
    SliderShape s;
    s.flags = 3;
    s.arrowWidth = arrow.width;
    s.arrowHeight = arrow.height;
    s.thumbWidth = thumb.width;
    s.thumbHeight = thumb.height;
    s.firstArrow = arrow.name;
    s.secondArrow = r.Pick(UiGalleryRow(kGalArrowRight)).name;
    s.thumb = thumb.name;
    s.style = &kBlueKey;
    g.slider = ui.CreateWidget(UiTypeSlider, nullptr, r.Scale(20), r.Scale(80), r.Scale(300), arrow.height, 1,
                               kIdSlider, screen, nullptr, &s);

    const NameRowEntry& header = r.Pick(UiGalleryRow(kGalHeader));
    const NameRowEntry& up = r.Pick(UiGalleryRow(kGalArrowUp));
    ListBoxShape l;
    l.headerHeight = header.height;
    l.rowHeight = r.Scale(24);
    const uint32_t rowLook[6] = {1, 0x402020, 0x806040, 0x40a0c0, 0x303030, 0};
    for (int i = 0; i < 6; ++i) l.rowLook[i] = rowLook[i];
    l.scrollStyle = 2;
    l.scrollWidth = up.width;
    // The bar starts where the two header-wide columns end; the list's width below adds up.width
    // to make room for it.
    l.scrollX = 2 * header.width;
    l.scrollY = header.height;
    // This comes to eight row heights, 192 for rows of 24. Starting below the header, the bar
    // therefore ends at the bottom edge of the list, whose height is the header plus eight rows.
    l.scrollHeight = header.height + l.rowHeight * 8 - header.height;
    l.scroll.flags = 3;
    l.scroll.arrowWidth = up.width;
    l.scroll.arrowHeight = up.height;
    l.scroll.thumbWidth = thumb.width;
    l.scroll.thumbHeight = thumb.height;
    l.scroll.firstArrow = up.name;
    l.scroll.secondArrow = r.Pick(UiGalleryRow(kGalArrowDown)).name;
    l.scroll.thumb = thumb.name;
    l.style = &kBlueKey;
    const UiHandle list =
        ui.CreateWidget(UiTypeListBox, nullptr, r.Scale(20), r.Scale(140), 2 * header.width + up.width,
                        header.height + l.rowHeight * 8, 0, kIdList, screen, nullptr, &l);
    ListColumnShape name{0, header.width, kColumnText | kColumnIndent, header.name, &kBlueKey};
    ListColumnShape score{0, header.width, kColumnRight, header.name, &kBlueKey};
    ui.SendMessage(list, UiMsgListAddColumn, reinterpret_cast<UiParam>(&name), 0);
    ui.SendMessage(list, UiMsgListAddColumn, reinterpret_cast<UiParam>(&score), 0);
    // Twenty rows against room for eight give the scroll bar something to do. As 7 and 20 share no
    // factor, each name from player0 to player19 occurs once, but out of order: 0, 7, 14, 1. The
    // scores run 0, 37, 74, 11.
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> cells = {"player" + std::to_string((i * 7) % 20),
                                          std::to_string((i * 37) % 100)};
        ui.SendMessage(list, UiMsgListInsertRow, static_cast<UiParam>(-1), reinterpret_cast<UiParam>(&cells));
    }

    g.edit = FromRow(ui, UiTypeEditBox, kGalEdit, 320, 160, 0, kIdEdit, screen, &kBlueKey);
    g.password = FromRow(ui, UiTypeEditBox, kGalEdit, 320, 210, 1, kIdPassword, screen, &kBlueKey);
    ui.SendMessage(g.edit, UiMsgSetMaxLength, 20, 0);
    // Two bytes above 0x7F and then plain letters, seven bytes in all against the limit of 20 set
    // just before. The space also ends the second hex escape, which would otherwise take in any
    // hex digits that followed.
    ui.SendMessage(g.edit, UiMsgSetText, reinterpret_cast<UiParam>("\xA4\xA4 name"), 0);
}

// Where a widget sits on the screen, for the scripted session.
UiPoint Centre(UiManager& ui, UiHandle h) {
    // Both start at zero, so a message that fills nothing in leaves zeros and not random
    // coordinates.
    UiPoint p{};
    UiSize s{};
    ui.SendMessage(h, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    ui.SendMessage(h, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    // A widget at (100, 60) of size 41 x 20 gives (120, 70); the half is rounded down, which keeps
    // the point inside.
    return UiPoint{p.x + s.width / 2, p.y + s.height / 2};
}

// Plays the session through the same input hooks that Proc uses, so the widgets report to Screen
// as they do for real input. It runs once, before the first frame, and needs the finished gallery
// to look up its targets.
void Script(Gallery& g, UiHandle screen) {
    UiManager& ui = g.ui;
    UiInputHooks& in = ui.Input();
    const UiPoint b = Centre(ui, ui.FindChild(screen, kIdButton));
    // The pointer moves onto the button before the press, so hovering is exercised as well as
    // clicking.
    in.MouseMove(b.x, b.y);
    in.LButtonDown(b.x, b.y);
    in.LButtonUp(b.x, b.y);
    const UiPoint c = Centre(ui, ui.FindChild(screen, kIdCheck));
    in.LButtonDown(c.x, c.y);
    const UiPoint r = Centre(ui, ui.FindChild(screen, kIdRadio2));
    in.LButtonDown(r.x, r.y);
    const UiPoint e = Centre(ui, g.password);
    in.LButtonDown(e.x, e.y);
    // The press above comes first because Char names no target widget. The cast matters where char
    // is signed: 0xA4 would otherwise arrive as -92 instead of 164.
    for (const char* t = "pw\xA4\xA4"; *t; ++t) in.Char(static_cast<unsigned char>(*t));
    in.Char(13);
    const UiPoint l = Centre(ui, ui.FindChild(screen, kIdList));
    in.MouseMove(l.x, l.y);
    in.LButtonDown(l.x, l.y);
    // Virtual key 0x28 is the down arrow and 0x0D is Enter, sent after the press on the list.
    in.KeyDown(0x28);
    in.KeyDown(0x0D);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : "..";
    const int mode = argc > 2 ? std::atoi(argv[2]) : 2;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 100000000;
    const std::string shot = argc > 4 ? argv[4] : "";
    // Modes count from 1, so row 0 merely repeats mode 1 to keep the index direct.
    const int sizes[4][2] = {{1024, 768}, {1024, 768}, {800, 600}, {640, 480}};
    Gallery gallery;
    UiManager& ui = gallery.ui;
    ui.Resources().SetMode(mode);
    // The mode is read back from the resources instead of using the argument, so the window size
    // agrees with the mode the widgets are built for.
    const int w = sizes[ui.Resources().Mode()][0], h = sizes[ui.Resources().Mode()][1];
    // The UI sounds are named relative to bin/, like the client's.
    if (chdir((game + "/bin").c_str()) != 0)
        std::fprintf(stderr, "uigallery: no %s/bin; sounds stay silent\n", game.c_str());
    // Relative to bin/, which is now the working directory if the change succeeded. A relative
    // screenshot name is resolved from there too.
    const std::string data = "../Data";

    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    ViewerWindow viewer;
    if (!OpenViewer("uigallery", w, h, Proc, hooks, &viewer)) return 1;
    plat::SetWindowUserData(viewer.window, &gallery);
    EngineRoot* root = viewer.root;
    const uint32_t rootHandle = viewer.rootHandle;
    // A missing pack is not fatal here: the gallery still runs and the widgets can be operated.
    if (!root->OpenPack((data + "/img001.dfo").c_str(), 3))
        std::fprintf(stderr, "uigallery: %s/img001.dfo is missing; widgets show blank images\n",
                     data.c_str());
    ui.Resources().Init(root->GetMainLayer(), rootHandle);
    ui.SetFont("Arial", 16, 16);
    // These two ids are the ones Screen plays, 15000 on a press and 15001 when the pointer enters
    // a widget.
    ui.LoadSound("push_button", 15000);
    ui.LoadSound("button_move", 15001);
    BuildGallery(gallery);
    // Only the first character is tested, so "1" and "10" both start the script, while an unset or
    // empty variable does not.
    if (const char* s = std::getenv("VH_GALLERY_SCRIPT"); s && *s == '1')
        Script(gallery, ui.roots.back()->handle);
    // Output to a pipe or file is buffered; flushing here and in each frame lets a reader follow
    // the events as they happen.
    std::fflush(stdout);

    RenderView* view = LookupRenderView(root->GetMainView());
    Layer2D* layer = LookupLayer2D(root->GetMainLayer());
    // Taken after the setup, so the first tick does not include the loading time.
    uint32_t last = plat::Milliseconds();
    for (int frame = 0; frame < frames && !gallery.quit; ++frame) {
        PumpViewerMessages();
        const uint32_t now = plat::Milliseconds();
        // The unsigned difference survives the counter's wrap: from 0xFFFFFFF0 to 0x10 it is 32
        // ms.
        ui.Tick(static_cast<int>(now - last));
        last = now;
        view->SetClearColor(0.1f, 0.12f, 0.16f);
        DrawLayerIntoView(view, layer, 1);
        EndViewerFrame(viewer, frame, frames, shot);
        std::fflush(stdout);
        // The pause caps the loop at about 100 frames a second.
        plat::SleepMs(10);
    }
    // Sounds and resources go before CloseViewer, which destroys the root whose layer and handle
    // the resources were given.
    for (int id : {15000, 15001}) ui.UnloadSound(id);
    ui.Resources().Shutdown();
    plat::SetWindowUserData(viewer.window, nullptr);
    CloseViewer(viewer);
    return 0;
}
