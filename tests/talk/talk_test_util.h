// Helpers shared by the talk tests.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/files/pack_entry_source.h"
#include "talk/talk_document.h"

// Include files held in memory, found by name in pack 4 only.
class MemoryPackSource : public PackEntrySource {
  public:
    std::map<std::string, std::string> entries;
    int opens = 0;
    int closes = 0;

    bool OpenPackEntry(const char* name, int packIndex) override {
        // A refused open leaves the counter and the entry being read as they were.
        if (packIndex != kPackPtk) return false;
        auto it = entries.find(name);
        if (it == entries.end()) return false;
        ++opens;
        // One entry is open at a time: a second open replaces the text and starts again at 0.
        current_ = it->second;
        position_ = 0;
        return true;
    }
    size_t ReadPackEntry(int, void* buffer, size_t count) override {
        // position_ never passes the size, so the subtraction cannot wrap. With 10 bytes held and
        // 8 read, a request for 4 returns 2, and the next one returns 0.
        const size_t n = std::min(count, current_.size() - position_);
        std::memcpy(buffer, current_.data() + position_, n);
        position_ += n;
        return n;
    }
    int ClosePackEntry(int) override {
        // Counted even when nothing is open, so a test can compare it with opens.
        ++closes;
        current_.clear();
        position_ = 0;
        return 1;
    }

  private:
    std::string current_;
    size_t position_ = 0;
};

inline int LoadString(TalkDocument* doc, const std::string& text, const char* name = "t.tlk") {
    return doc->LoadText(name, text.data(), text.size());
}

// The message part of each recorded error line ("file(line): error :msg").
inline std::vector<std::string> Messages(const TalkDocument& doc) {
    std::vector<std::string> out;
    for (const std::string& line : doc.errors) {
        const size_t at = line.find("error :");
        // The marker is 7 characters long, so "t.tlk(3): error :bad" gives "bad"; a line without
        // it is kept whole.
        out.push_back(at == std::string::npos ? line : line.substr(at + 7));
    }
    return out;
}

inline TalkSentence* AsSentence(TalkNode* node) {
    return node != nullptr && node->kind == kTalkSentenceKind ? static_cast<TalkSentence*>(node) : nullptr;
}
