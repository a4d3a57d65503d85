/*
 * Turns the text of a trigger file into block records, and records back into text. A reader built
 * for one call walks the lines: the outer loop looks for block heads, and the block step consumes
 * lines through ENDTRIGGER. Both pull from the same line source, so each goes on exactly where the
 * other stopped. A finished block is appended to the caller's list at once, which is why a later
 * failure still leaves the earlier ones there. The writer relies on the reader's defaults and
 * leaves out values that equal them.
 */
#include "game/stage/trigger_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/stage/text_lines.h"
#include "platform/sys.h"

namespace {

using textlines::Words;

struct TypeWord {
    const char* word;
    TriggerType type;
};
// Serves both directions, reading and writing, so a type must appear once to survive a round trip.
// kNone has no entry.
constexpr TypeWord kTypeWords[] = {
    {"TRIGGER", TriggerType::kTrigger},      {"LADDERT", TriggerType::kLadderTop},
    {"LADDERB", TriggerType::kLadderBottom}, {"PUSHPULL", TriggerType::kPushPull},
    {"TREASURE", TriggerType::kTreasure},    {"NPC", TriggerType::kNpc},
    {"SOUND", TriggerType::kSound},
};

bool Is(std::string_view word, const char* key) {
    return plat::EqualsIgnoringCase(word, key);
}

bool StartsWith(std::string_view word, const char* prefix) {
    size_t n = std::strlen(prefix);
    return word.size() >= n && plat::EqualsIgnoringCase(word.substr(0, n), prefix);
}

// Splits at ' ' alone, as the head of a block is cut.
void SplitBlanks(std::string_view line, Words* out) {
    out->count = 0;
    size_t i = 0;
    while (i < line.size() && out->count < textlines::kMaxWords) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out->word[out->count++] = line.substr(start, i - start);
    }
}

class TriggerReader {
  public:
    TriggerReader(std::string_view fileName, const uint8_t* data, size_t size, TriggerFileData* out)
        : name_(fileName), lines_(data, size), out_(out) {}

    bool Run() {
        out_->blocks.clear();
        std::string_view line;
        if (!lines_.NextRaw(&line)) return Fail("empty file without ENDOFFILE");
        Words w;
        textlines::Split(line, &w);
        // Lines outside a block that match neither keyword are skipped, which is what lets a
        // comment line stand there.
        while (true) {
            if (w.count > 0 && Is(w[0], "ENDOFFILE")) return true;
            if (w.count > 0 && Is(w[0], "BEGINTRIGGER")) {
                if (!ReadBlock(line)) return false;
            }
            if (!lines_.NextRaw(&line)) return Fail("ends without ENDOFFILE");
            textlines::Split(line, &w);
        }
    }

  private:
    // Needs no limiter: the first failure ends the run, so a file logs at most one.
    bool Fail(const char* why) {
        plat::DebugPrintf("trigger file %s: line %d: %s\n", plat::EscapeLogText(name_).c_str(),
                          lines_.LineNumber(), why);
        return false;
    }
    void Warn(const TriggerBlockRecord& b, const char* why) {
        // Static, so all readers share one limit and a run of bad files cannot flood the log.
        static plat::LogLimiter limiter;
        limiter.Printf("trigger file %s: line %d: block %s: %s\n", plat::EscapeLogText(name_).c_str(),
                       lines_.LineNumber(), plat::EscapeLogText(b.name).c_str(), why);
    }

    bool ReadBlock(std::string_view head) {
        TriggerBlockRecord b;
        // Taken before the body is read, because LineNumber moves on with each line pulled.
        bool firstFileLine = lines_.LineNumber() == 1;
        // The name and type follow BEGINTRIGGER, cut at blanks alone; a type
        // word that ends the line is taken with its line end and matches
        // nothing, so the block is dropped.
        size_t pos = head.find_first_not_of(" \t");
        pos = head.find_first_of(" ", pos == std::string_view::npos ? head.size() : pos);
        auto word = [&]() {
            if (pos == std::string_view::npos) pos = head.size();
            while (pos < head.size() && head[pos] == ' ') ++pos;
            size_t start = pos;
            while (pos < head.size() && head[pos] != ' ') ++pos;
            return head.substr(start, pos - start);
        };
        std::string_view name = word();
        std::string_view type = word();
        // In "BEGINTRIGGER box NPC \r\n" the scan stops at the blank after NPC, so the type
        // counts. Without that blank it runs to the end of the line.
        bool typeAtLineEnd = pos >= head.size();
        if (firstFileLine) {
            textlines::CopyBounded(b.name, sizeof(b.name), textlines::Upper(name));
        } else {
            textlines::CopyBounded(b.name, sizeof(b.name), name);
        }
        if (!typeAtLineEnd) {
            for (const TypeWord& t : kTypeWords) {
                if (Is(type, t.word)) b.type = t.type;
            }
        }
        if (typeAtLineEnd && !type.empty())
            Warn(b, "type word ends the line and matches no type: block dropped");

        // The block head, up to SCRIPT or ENDTRIGGER.
        std::string_view line;
        Words w;
        bool first = true;
        bool ended = false;
        while (!ended) {
            if (!lines_.NextRaw(&line)) return Fail("ends inside a block");
            if (first) {
                SplitBlanks(line, &w);
            } else {
                textlines::Split(line, &w);
            }
            // The line right after the head is stricter than the rest: it is cut at blanks alone
            // and its keyword must match in exact case. There "endtrigger" is passed over, while
            // on a later line it ends the block.
            auto key = [&](const char* k) { return w.count > 0 && (first ? w[0] == k : Is(w[0], k)); };
            if (key("ENDTRIGGER")) {
                ended = true;
                break;
            }
            if (key("SCRIPT")) {
                // The rest of the SCRIPT line is the first attribute.
                Words rest;
                rest.count = 0;
                for (int i = 1; i < w.count; ++i) rest.word[rest.count++] = w.word[i];
                // A bare SCRIPT, or SCRIPT ENDTRIGGER on one line, closes the block with no
                // attributes.
                if (rest.count == 0 || Is(rest[0], "ENDTRIGGER")) {
                    ended = true;
                    break;
                }
                Attribute(rest, &b);
                // From here to ENDTRIGGER each line is an attribute, so an M line has to come
                // before SCRIPT to be seen. ENDOFFILE is not recognised inside a block either; the
                // reader runs on until the lines give out and fails.
                while (true) {
                    if (!lines_.NextRaw(&line)) return Fail("ends inside a block");
                    textlines::Split(line, &w);
                    if (w.count == 0) continue;
                    if (Is(w[0], "ENDTRIGGER")) break;
                    Attribute(w, &b);
                }
                ended = true;
                break;
            }
            if (key("M")) {
                // Thirteen words are the keyword and its twelve numbers. A shorter line leaves the
                // identity matrix whole rather than partly overwritten.
                if (w.count < 13) {
                    Warn(b, "M line with fewer than twelve numbers");
                } else {
                    for (int i = 0; i < 12; ++i) b.matrix[i] = textlines::ToFloat(w[1 + i]);
                    b.hasMatrix = true;
                }
            }
            first = false;
        }
        // Tested only after the body, since a PUSHPULL attribute can still set the type. A block
        // without a type is no error: its lines are consumed and reading continues.
        if (b.type == TriggerType::kNone) return true;
        if (!b.hasMatrix) Warn(b, "no M line: placed at the origin");
        out_->blocks.push_back(b);
        return true;
    }

    // Takes one attribute line, keyword first. Unknown keywords are ignored, and a repeated one
    // overwrites the earlier value. The flags match by prefix, so BL and BLOCK both set `blocks`.
    void Attribute(const Words& w, TriggerBlockRecord* b) {
        std::string_view k = w[0];
        if (Is(k, "NPCFILE")) {
            textlines::CopyBounded(b->npcFile, sizeof(b->npcFile), w[1]);
        } else if (Is(k, "MODEL")) {
            textlines::CopyBounded(b->model, sizeof(b->model), w[1]);
            b->hasModel = true;
        } else if (Is(k, "PUSHPULL")) {
            b->type = TriggerType::kPushPull;
        } else if (Is(k, "SOUNDID")) {
            b->soundId = textlines::ToInt(w[1]);
        } else if (Is(k, "SOUNDRANGE")) {
            b->soundRange = textlines::ToInt(w[1]);
        } else if (Is(k, "TREASUREID")) {
            b->itemType = textlines::ToInt(w[1]);
            b->itemId = textlines::ToInt(w[2]);
        } else if (StartsWith(k, "BL")) {
            b->blocks = true;
        } else if (StartsWith(k, "HI")) {
            b->hidden = true;
        } else if (StartsWith(k, "ENA")) {
            b->enabled = true;
        }
    }

    std::string_view name_;
    textlines::LineReader lines_;
    TriggerFileData* out_;
};

}  // namespace

bool ReadTriggerFile(std::string_view fileName, const uint8_t* data, size_t size, TriggerFileData* out) {
    if (out == nullptr) return false;
    // Null data counts as zero bytes, whatever `size` says.
    TriggerReader reader(fileName, data, data != nullptr ? size : 0, out);
    return reader.Run();
}

void LadderPartnerName(const char* name, bool top, char out[kTriggerNameSize]) {
    textlines::CopyBounded(out, kTriggerNameSize, name != nullptr ? name : "");
    size_t n = std::strlen(out);
    // Works on the bounded copy, so "gate_t" with `top` set gives "gate_b". An empty name stays
    // empty, as there is no last character to replace.
    if (n > 0) out[n - 1] = top ? 'b' : 't';
}

namespace {

const char* TypeWordOf(TriggerType type) {
    for (const TypeWord& t : kTypeWords) {
        if (t.type == type) return t.word;
    }
    // No table entry carries this word, so such a block is dropped again when the text is read.
    return "NONE";
}

}  // namespace

std::string WriteTriggerFile(const TriggerFileData& data) {
    // The first line of a file is upper-cased on reading: a comment there
    // keeps the first block's name as written.
    std::string t = "; trigger file \r\n";
    char num[32];
    for (const TriggerBlockRecord& b : data.blocks) {
        t += std::string("BEGINTRIGGER ") + b.name + " " + TypeWordOf(b.type) + " \r\n";
        // Written straight after the head, where the reader wants the capital M and the blank
        // before the line end.
        if (b.hasMatrix) {
            t += "M";
            for (float v : b.matrix) {
                std::snprintf(num, sizeof(num), " %g", static_cast<double>(v));
                t += num;
            }
            t += " \r\n";
        }
        std::vector<std::string> attrs;
        if (b.npcFile[0] != '\0') attrs.push_back(std::string("NPCFILE ") + b.npcFile);
        if (b.hasModel) attrs.push_back(std::string("MODEL ") + b.model);
        if (b.soundId != 0) attrs.push_back("SOUNDID " + std::to_string(b.soundId));
        // Compared with the default, not with zero: a range of 0 must be written or it would read
        // back as 500.
        if (b.soundRange != kTriggerDefaultSoundRange)
            attrs.push_back("SOUNDRANGE " + std::to_string(b.soundRange));
        if (b.itemType != 0 || b.itemId != 0)
            attrs.push_back("TREASUREID " + std::to_string(b.itemType) + " " + std::to_string(b.itemId));
        if (b.blocks) attrs.push_back("BLOCK");
        if (b.hidden) attrs.push_back("HIDE");
        if (b.enabled) attrs.push_back("ENABLE");
        // Only the first attribute shares the SCRIPT line: a model and the hidden flag give
        // "SCRIPT MODEL x", then "HIDE". With no attributes there is no SCRIPT line, and
        // ENDTRIGGER closes the head directly.
        for (size_t i = 0; i < attrs.size(); ++i) t += (i == 0 ? "SCRIPT " : "") + attrs[i] + " \r\n";
        t += "ENDTRIGGER \r\n";
    }
    t += "ENDOFFILE \r\n";
    return t;
}
