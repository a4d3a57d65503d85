// Arbitrary bytes as a talk file (and as an include file of itself): the
// scanner, the three parsers and a short walk of every talk must neither
// crash, hang nor leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/files/pack_entry_source.h"
#include "talk/talk_document.h"

namespace {

// Serves pack entries from memory, so an include in the fuzzed text resolves without files. There
// is one read position for the whole pack: opening an entry replaces the bytes of the one before
// and starts at 0.
class FuzzPack : public PackEntrySource {
  public:
    std::map<std::string, std::string> entries;
    bool OpenPackEntry(const char* name, int packIndex) override {
        auto it = entries.find(name);
        if (packIndex != kPackPtk || it == entries.end()) return false;
        data_ = it->second;
        pos_ = 0;
        return true;
    }
    size_t ReadPackEntry(int, void* buffer, size_t count) override {
        // pos_ never passes the size, so the subtraction cannot wrap: with 10 bytes held and 8
        // read, a request for 4 gives 2, and the next gives 0.
        const size_t n = count < data_.size() - pos_ ? count : data_.size() - pos_;
        std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    int ClosePackEntry(int) override { return 1; }

  private:
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPack pack;
    pack.entries["a.inc"] = std::string(reinterpret_cast<const char*>(data), size);
    pack.entries["b.inc"] = "<string s>included</string><TALK aname=INC><LI>in</LI></TALK>";
    TalkDocument doc;
    doc.SetErrorEcho(false);
    doc.SetPackSource(&pack);
    doc.LoadText("fuzz.tlk", data, size);
    // Both limits bound the work: at most 8 talks of 32 updates, 256 in all, so a talk that jumps
    // in circles still ends.
    for (int talk = 0; talk < doc.childCount && talk < 8; ++talk) {
        doc.BeginTalk(talk);
        for (int update = 0; update < 32; ++update) {
            const int state = doc.Update();
            if (state == kTalkShowing)
                doc.Continue();
            else if (state == kTalkChoosing)
                doc.Choose(update % 2);
            else if (state != kTalkStepping)
                break;
        }
    }
    return 0;
}
