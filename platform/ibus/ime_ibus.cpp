// The input bus's client: one input context for the game's window that
// declares it draws the composition and the candidate list itself, so the
// input method sends its lookup table here instead of to its own window.
// Each key waits for the input method's answer, for a short while at most;
// what the bus sends back (composition, result, lookup table) is dispatched
// from the GLib main context while waiting and when Pump runs.
#include <ibus.h>
#include <platform/ime.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/ime_bus.h"
#include "platform/ibus/ime_module.h"

namespace plat::detail {
namespace {

// Composition-message flags (composition string, cursor, result) and the
// notify commands the engine reads.
constexpr LParam kCompositionString = 0x8, kCursorPos = 0x80, kResultString = 0x800;
constexpr WParam kChangeCandidate = 3, kCloseCandidate = 4, kOpenCandidate = 5;
// A daemon that does not answer a key in this time lets the game have it and
// is asked no more: a hung input method must not stall the frames.
constexpr gint kKeyAnswerMs = 300;

// Virtual-key numbers of the keys an input method acts on that type no
// printable character, and the bus's key symbols for them.
struct KeySymbol {
    uint32_t virtualKey;
    guint keyval;
};
constexpr KeySymbol kKeySymbols[] = {
    {0x08, IBUS_KEY_BackSpace}, {0x09, IBUS_KEY_Tab},    {0x0D, IBUS_KEY_Return},
    {0x1B, IBUS_KEY_Escape},    {0x20, IBUS_KEY_space},  {0x21, IBUS_KEY_Page_Up},
    {0x22, IBUS_KEY_Page_Down}, {0x23, IBUS_KEY_End},    {0x24, IBUS_KEY_Home},
    {0x25, IBUS_KEY_Left},      {0x26, IBUS_KEY_Up},     {0x27, IBUS_KEY_Right},
    {0x28, IBUS_KEY_Down},      {0x2E, IBUS_KEY_Delete}, {0x10, IBUS_KEY_Shift_L},
    {0x11, IBUS_KEY_Control_L}, {0x12, IBUS_KEY_Alt_L},
};

guint KeyvalOf(const ImeKey& key) {
    if (key.character >= 0x20 && key.character < 0x7F) return key.character;
    for (const KeySymbol& k : kKeySymbols)
        if (k.virtualKey == key.virtualKey) return k.keyval;
    return 0;
}

class IbusImeBus final : public ImeBus {
  public:
    IbusImeBus(const ImeModuleHost& host, IBusBus* bus, IBusInputContext* context)
        : host_(host), bus_(bus), context_(context) {
        g_signal_connect(context_, "commit-text", G_CALLBACK(OnCommit), this);
        g_signal_connect(context_, "update-preedit-text", G_CALLBACK(OnPreedit), this);
        g_signal_connect(context_, "hide-preedit-text", G_CALLBACK(OnHidePreedit), this);
        g_signal_connect(context_, "update-lookup-table", G_CALLBACK(OnLookupTable), this);
        g_signal_connect(context_, "hide-lookup-table", G_CALLBACK(OnHideLookupTable), this);
        ibus_input_context_set_capabilities(context_,
                                            IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS);
    }

    ~IbusImeBus() override {
        g_signal_handlers_disconnect_by_data(context_, this);
        ibus_proxy_destroy(IBUS_PROXY(context_));
        g_object_unref(context_);
        g_object_unref(bus_);
    }

    void Attach(WindowHandle window) override {
        window_ = window;
        Focus(true);
    }

    void Focus(bool in) override {
        if (in) {
            ibus_input_context_focus_in(context_);
        } else {
            ibus_input_context_focus_out(context_);
        }
    }

    bool OfferKey(const ImeKey& key) override {
        if (window_ == nullptr || silent_) return false;
        const guint keyval = KeyvalOf(key);
        if (keyval == 0) return false;
        guint state = 0;
        if (key.shift) state |= IBUS_SHIFT_MASK;
        if (key.control) state |= IBUS_CONTROL_MASK;
        if (key.alt) state |= IBUS_MOD1_MASK;
        if (!key.down) state |= IBUS_RELEASE_MASK;
        // The hardware key code is not known here; input methods go by the symbol.
        KeyAnswer answer;
        ibus_input_context_process_key_event_async(context_, keyval, 0, state, kKeyAnswerMs, nullptr,
                                                   OnKeyAnswer, &answer);
        while (!answer.done) g_main_context_iteration(nullptr, TRUE);
        if (answer.failed) {
            silent_ = true;
            Log(("input bus: key not answered: " + answer.error).c_str());
            Log("input bus: the input method stopped answering; keys go to the game alone");
        }
        Pump();
        return answer.taken;
    }

    void Pump() override {
        for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }

  private:
    struct KeyAnswer {
        bool done = false, taken = false, failed = false;
        std::string error;
    };

    void Log(const char* line) const {
        if (host_.log != nullptr) host_.log(line);
    }

    static void OnKeyAnswer(GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<KeyAnswer*>(data);
        GError* error = nullptr;
        answer->taken = ibus_input_context_process_key_event_async_finish(IBUS_INPUT_CONTEXT(source), result,
                                                                          &error) != FALSE;
        if (error != nullptr) {
            answer->error = error->message ? error->message : "";
            g_error_free(error);
            answer->taken = false;
            answer->failed = true;
        }
        answer->done = true;
    }

    // The bus names its input method; the window's context shows it as the
    // active one from its first composition on.
    void MarkActive() {
        if (host_.isActive(window_)) return;
        IBusEngineDesc* engine = ibus_input_context_get_engine(context_);
        const gchar* name = engine != nullptr ? ibus_engine_desc_get_longname(engine) : nullptr;
        host_.setActive(window_, true, name != nullptr ? name : "ibus");
    }

    static void OnCommit(IBusInputContext*, IBusText* text, gpointer self) {
        auto* b = static_cast<IbusImeBus*>(self);
        if (b->window_ == nullptr || text == nullptr) return;
        b->MarkActive();
        b->host_.setResult(b->window_, ibus_text_get_text(text));
        b->host_.post(b->window_, kMsgImeComposition, 0, kCompositionString | kCursorPos | kResultString);
    }

    static void OnPreedit(IBusInputContext*, IBusText* text, guint cursor, gboolean visible, gpointer self) {
        auto* b = static_cast<IbusImeBus*>(self);
        if (b->window_ == nullptr) return;
        const char* utf8 = visible && text != nullptr ? ibus_text_get_text(text) : "";
        if (utf8 != nullptr && utf8[0] != '\0') b->MarkActive();
        b->host_.setComposition(b->window_, utf8 != nullptr ? utf8 : "", "", static_cast<int>(cursor));
        b->host_.post(b->window_, kMsgImeComposition, 0, kCompositionString | kCursorPos);
    }

    static void OnHidePreedit(IBusInputContext*, gpointer self) {
        auto* b = static_cast<IbusImeBus*>(self);
        if (b->window_ == nullptr) return;
        b->host_.setComposition(b->window_, "", "", 0);
        b->host_.post(b->window_, kMsgImeComposition, 0, kCompositionString | kCursorPos);
    }

    static void OnLookupTable(IBusInputContext*, IBusLookupTable* table, gboolean visible, gpointer self) {
        auto* b = static_cast<IbusImeBus*>(self);
        if (b->window_ == nullptr) return;
        ImeLookupTable plain;
        if (visible && table != nullptr) {
            plain.pageSize = static_cast<int>(ibus_lookup_table_get_page_size(table));
            plain.cursor = static_cast<int>(ibus_lookup_table_get_cursor_pos(table));
            const guint count = ibus_lookup_table_get_number_of_candidates(table);
            plain.candidates.reserve(count);
            for (guint i = 0; i < count; ++i) {
                IBusText* t = ibus_lookup_table_get_candidate(table, i);
                const gchar* s = t != nullptr ? ibus_text_get_text(t) : nullptr;
                plain.candidates.emplace_back(s != nullptr ? s : "");
            }
        }
        b->ShowCandidates(plain);
    }

    static void OnHideLookupTable(IBusInputContext*, gpointer self) {
        static_cast<IbusImeBus*>(self)->ShowCandidates(ImeLookupTable{});
    }

    void ShowCandidates(const ImeLookupTable& table) {
        if (window_ == nullptr) return;
        // A table with candidates always gives a page with entries.
        const bool shown = !table.candidates.empty();
        if (shown) MarkActive();
        host_.setLookupTable(window_, table);
        if (shown || listShown_)
            host_.post(window_, kMsgImeNotify,
                       !shown       ? kCloseCandidate
                       : listShown_ ? kChangeCandidate
                                    : kOpenCandidate,
                       0);
        listShown_ = shown;
    }

    const ImeModuleHost& host_;
    IBusBus* bus_;
    IBusInputContext* context_;
    WindowHandle window_ = nullptr;
    bool listShown_ = false;
    bool silent_ = false;
};

}  // namespace

}  // namespace plat::detail

extern "C" __attribute__((visibility("default"))) plat::detail::ImeBus* vh_ime_bus_connect(
    const plat::detail::ImeModuleHost& host) {
    using namespace plat::detail;
    if (host.version != kImeModuleVersion) return nullptr;
    ibus_init();
    // No address: no daemon runs for this desktop (or its recorded one died).
    if (ibus_get_address() == nullptr) return nullptr;
    IBusBus* bus = ibus_bus_new();
    if (bus == nullptr) return nullptr;
    if (!ibus_bus_is_connected(bus)) {
        g_object_unref(bus);
        return nullptr;
    }
    IBusInputContext* context = ibus_bus_create_input_context(bus, "varnholt");
    if (context == nullptr) {
        if (host.log != nullptr) host.log("input bus: no input context");
        g_object_unref(bus);
        return nullptr;
    }
    if (host.log != nullptr)
        host.log("input bus: connected; the chat line shows the input method's candidates");
    return new IbusImeBus(host, bus, context);
}
