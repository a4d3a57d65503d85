// Input-method contexts, one per window, and the UTF-8 to Big5 conversion of
// typed and composed text. The window backend feeds a context from its
// text-editing events; the engine reads it back when the composition and
// notify messages arrive.
#include <iconv.h>
#include <platform/ime.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace plat {
namespace {

// Keeps the input-method state of each window in one map keyed by handle. Setters that receive
// UTF-8 convert it to Big5 on the way in and create the window's record on first use; the getters
// only look a record up, so a window nothing has been set for reads as inactive. The map and the
// single shared converter have no lock, so calls must not overlap. A record lasts until ImeForget
// erases it.
struct ImeContext {
    bool active = false;
    std::string name;
    uint32_t conversion = 0, sentence = 0;
    std::string composition, reading, result;
    int cursor = 0;
    ImeCandidates candidates;
    bool haveCandidates = false;
    // The default agrees with what ImeCandidatesFromOne answers for a window without a record.
    bool fromOne = true;
};

std::map<WindowHandle, ImeContext>& Contexts() {
    static std::map<WindowHandle, ImeContext> contexts;
    return contexts;
}

// Looks up without inserting, so a query leaves no record behind. The pointer holds until
// ImeForget erases that window; adding others to the map does not move it.
ImeContext* Find(WindowHandle window) {
    auto it = Contexts().find(window);
    return it == Contexts().end() ? nullptr : &it->second;
}

ImeContext& Get(WindowHandle window) {
    return Contexts()[window];
}

class Big5Converter {
  public:
    Big5Converter() : cd_(iconv_open("BIG5", "UTF-8")) {}
    ~Big5Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    std::string Convert(const std::string& utf8) {
        std::string out;
        // Without a converter only ASCII gets through, since those bytes need no conversion; the
        // rest is dropped.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            for (char c : utf8)
                if (static_cast<unsigned char>(c) < 0x80) out += c;
            return out;
        }
        // One character at a time, so a character Big5 lacks drops alone.
        size_t i = 0;
        while (i < utf8.size()) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            // The lead byte gives the sequence length: 0xE4 means 3. A stray continuation byte
            // such as 0x80 counts as 1, so the loop still advances and iconv rejects that byte
            // alone.
            size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            // A sequence cut off by the end of the string is shortened, which keeps the copy
            // inside it; iconv then reports it incomplete and it is dropped.
            len = std::min(len, utf8.size() - i);
            char in[4];
            std::memcpy(in, utf8.data() + i, len);
            char buf[8];
            char* ip = in;
            char* op = buf;
            size_t inLeft = len, outLeft = sizeof buf;
            // Returns the descriptor to its initial state, so a failed character cannot affect the
            // next.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd_, &ip, &inLeft, &op, &outLeft) != static_cast<size_t>(-1)) out.append(buf, op);
            i += len;
        }
        return out;
    }

  private:
    iconv_t cd_;
};

// Returns the bytes copied without the terminator: 6 bytes into a capacity of 5 copies 4 and
// returns 4. A null buffer gives 0, not the length needed.
int CopyOut(const std::string& s, char* out, int capacity) {
    if (out == nullptr || capacity <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(s.size()), capacity - 1);
    std::memcpy(out, s.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

}  // namespace

std::string Utf8ToBig5(const std::string& utf8) {
    static Big5Converter converter;
    return converter.Convert(utf8);
}

bool ImeIsActive(WindowHandle window) {
    const ImeContext* c = Find(window);
    return c != nullptr && c->active;
}

std::string ImeName(WindowHandle window) {
    const ImeContext* c = Find(window);
    return c != nullptr && c->active ? c->name : std::string();
}

bool ImeGetConversion(WindowHandle window, uint32_t* conversion, uint32_t* sentence) {
    const ImeContext* c = Find(window);
    if (c == nullptr || !c->active) return false;
    if (conversion) *conversion = c->conversion;
    if (sentence) *sentence = c->sentence;
    return true;
}

// A window without a record gives -1, an empty string 0. The active flag is not consulted.
int ImeGetString(WindowHandle window, ImeString which, char* out, int capacity) {
    const ImeContext* c = Find(window);
    if (c == nullptr) return -1;
    switch (which) {
        case ImeString::kComposition:
            return CopyOut(c->composition, out, capacity);
        case ImeString::kReading:
            return CopyOut(c->reading, out, capacity);
        case ImeString::kResult:
            return CopyOut(c->result, out, capacity);
    }
    return -1;
}

int ImeGetCursor(WindowHandle window) {
    const ImeContext* c = Find(window);
    return c != nullptr ? c->cursor : 0;
}

bool ImeGetCandidates(WindowHandle window, ImeCandidates* out) {
    const ImeContext* c = Find(window);
    if (c == nullptr || !c->haveCandidates) return false;
    if (out) *out = c->candidates;
    return true;
}

// Returns true only when this call turned the method off. The name, the result and the conversion
// modes stay.
bool ImeSwitchOff(WindowHandle window) {
    ImeContext* c = Find(window);
    if (c == nullptr || !c->active) return false;
    c->active = false;
    c->composition.clear();
    c->reading.clear();
    c->cursor = 0;
    c->haveCandidates = false;
    c->candidates = {};
    return true;
}

bool ImeCandidatesFromOne(WindowHandle window) {
    const ImeContext* c = Find(window);
    return c == nullptr || c->fromOne;
}

void ImeSetActive(WindowHandle window, bool active, const char* utf8Name) {
    ImeContext& c = Get(window);
    c.active = active;
    c.name = Utf8ToBig5(utf8Name ? utf8Name : "");
}

void ImeSetConversion(WindowHandle window, uint32_t conversion, uint32_t sentence) {
    ImeContext& c = Get(window);
    c.conversion = conversion;
    c.sentence = sentence;
}

void ImeSetComposition(WindowHandle window, const char* utf8Composition, const char* utf8Reading,
                       int cursorChars) {
    ImeContext& c = Get(window);
    const std::string comp = utf8Composition ? utf8Composition : "";
    c.composition = Utf8ToBig5(comp);
    c.reading = Utf8ToBig5(utf8Reading ? utf8Reading : "");
    // The cursor counts characters in UTF-8; the game counts Big5 bytes.
    size_t i = 0;
    int chars = 0;
    while (i < comp.size() && chars < cursorChars) {
        ++i;
        while (i < comp.size() && (static_cast<unsigned char>(comp[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    // Converting the prefix counts what really comes out, as a dropped character takes no bytes.
    // With "a中b" and cursor 2 the prefix is 4 UTF-8 bytes and the cursor becomes 3.
    c.cursor = static_cast<int>(Utf8ToBig5(comp.substr(0, i)).size());
}

// The result replaces the composition, so that is cleared with its cursor; the candidates are left
// alone.
void ImeSetResult(WindowHandle window, const char* utf8Result) {
    ImeContext& c = Get(window);
    c.result = Utf8ToBig5(utf8Result ? utf8Result : "");
    c.composition.clear();
    c.reading.clear();
    c.cursor = 0;
}

void ImeSetCandidates(WindowHandle window, int selection, int pageStart, int pageSize,
                      const std::vector<std::string>& utf8Items) {
    ImeContext& c = Get(window);
    c.candidates.selection = selection;
    c.candidates.pageStart = pageStart;
    c.candidates.pageSize = pageSize;
    c.candidates.items.clear();
    for (const std::string& item : utf8Items) c.candidates.items.push_back(Utf8ToBig5(item));
    // An empty list counts as none, and ImeGetCandidates then returns false.
    c.haveCandidates = !utf8Items.empty();
}

void ImeSetCandidatesFromOne(WindowHandle window, bool fromOne) {
    Get(window).fromOne = fromOne;
}

// The items are Big5 already, as ImeCandidatesFromLookupTable makes them, and must not be
// converted again.
void ImeSetCandidateList(WindowHandle window, const ImeCandidates& big5) {
    ImeContext& c = Get(window);
    c.candidates = big5;
    c.haveCandidates = !big5.items.empty();
}

ImeCandidates ImeCandidatesFromLookupTable(const ImeLookupTable& table) {
    ImeCandidates out;
    const int count = static_cast<int>(table.candidates.size());
    if (count == 0) return out;
    // A size below 1 makes the whole table one page and keeps the division below from dividing by
    // zero.
    const int pageSize = table.pageSize >= 1 ? table.pageSize : count;
    const int cursor = std::clamp(table.cursor, 0, count - 1);
    // Integer division finds the page start: cursor 7 with pages of 5 gives 5, and in a table of 8
    // the page ends at 8 with 3 items.
    const int first = cursor / pageSize * pageSize;
    const int end = std::min(count, first + pageSize);
    // Only the page goes over: the game shows one page from its selection
    // on, and a table may hold thousands of entries.
    for (int i = first; i < end; ++i)
        out.items.push_back(Utf8ToBig5(table.candidates[static_cast<size_t>(i)]));
    // These index the copied page, not the table, so they restart at 0.
    out.pageStart = 0;
    out.selection = 0;
    out.pageSize = end - first;
    return out;
}

void ImeForget(WindowHandle window) {
    Contexts().erase(window);
}

}  // namespace plat
