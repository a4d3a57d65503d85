/*
 * Turns the text of a character file into an ActorModelFile and back, and cuts asset, skin and
 * weapon names out of short words. ReadActorModelFile goes line by line, Words splits the line,
 * and the first word picks the record. WriteActorModelFile emits records for that reader, so the
 * two must keep the same word order. The name functions stand apart from both and keep no state.
 */
#include "characters/actor_model_file.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/files/file_lookup.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool LeadByte(char c) {
    return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE;
}

// Words of one line: tabs count as blanks, blanks at both ends go.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Copies the word because strtof needs a terminating zero, which a view into the middle of a line
// lacks. A word that is no number reads as 0.
float Real(std::string_view w) {
    const std::string s(w);
    return std::strtof(s.c_str(), nullptr);
}
int Int(std::string_view w) {
    const std::string s(w);
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// Compares whole words, so NPC does not catch NPC2, and ignores case, which is why the lower-case
// collid written below is accepted.
bool Is(std::string_view word, const char* keyword) {
    const std::string w(word);
    return StrEqual(w.c_str(), keyword, 1) != 0;
}

}  // namespace

void ReadActorModelFile(const char* text, size_t size, bool attachmentsOnly, const char* where,
                        ActorModelFile* out) {
    *out = ActorModelFile();
    // The result has been reset by now, so null text gives an empty model rather than the previous
    // one.
    if (text == nullptr) return;
    const std::string_view all(text, size);
    size_t pos = 0;
    int lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line being read. The limiter is
    // static and shared by calls for different files.
    auto tooShort = [&](const char* record) {
        static plat::LogLimiter limiter;
        limiter.Printf("%s: line %d: \"%s\" record has too few words, skipped\n",
                       plat::EscapeLogText(where ? where : "character file").c_str(), lineNumber,
                       plat::EscapeLogText(record).c_str());
    };
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        // A last line without a newline still counts: end becomes the size, pos then passes it and
        // the loop stops.
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        // Unlike the record keywords this one must match in exact case; whatever follows it is
        // ignored.
        if (w[0] == "Endoffile") {
            out->ended = true;
            break;
        }
        if (Is(w[0], "NPC")) {
            // Tested before the word count, so a skipped record logs nothing even when it is
            // short.
            if (attachmentsOnly) continue;
            if (w.size() < 4) {
                tooShort("NPC");
                continue;
            }
            out->hasNpc = true;
            out->skeleton = w[1];
            out->skin = w[2];
            out->mesh = w[3];
        } else if (Is(w[0], "NPC2")) {
            if (attachmentsOnly) continue;
            if (w.size() < 2) {
                tooShort("NPC2");
                continue;
            }
            out->character = w[1];
        } else if (Is(w[0], "HEADSKIN")) {
            if (w.size() < 2) {
                tooShort("HEADSKIN");
                continue;
            }
            out->headMesh = w[1];
        } else if (Is(w[0], "TOP")) {
            if (w.size() < 5) {
                tooShort("TOP");
                continue;
            }
            out->hasTop = true;
            out->topBone = w[1];
            out->topA = Real(w[2]);
            out->topB = Real(w[3]);
            out->topHeight = Real(w[4]);
        } else if (Is(w[0], "COLLID")) {
            if (w.size() < 10) {
                tooShort("COLLID");
                continue;
            }
            // The ten words are keyword, index, bone, offsets at 3 to 5, sizes at 6 to 8 and the
            // flag at 9. Only two slots exist, so another index is dropped without a log line.
            const int index = Int(w[1]);
            if (index < 0 || index > 1) continue;
            ModelCollisionDef& c = out->collision[index];
            c.present = true;
            c.bone = w[2];
            for (int k = 0; k < 3; ++k) {
                c.offset[k] = Real(w[3 + k]);
                c.size[k] = Real(w[6 + k]);
            }
            c.flag = Int(w[9]);
            // Takes the highest index plus one instead of counting lines, so a file that repeats
            // index 0 overwrites that part and the count stays 1.
            if (out->collisionCount < index + 1) out->collisionCount = index + 1;
        } else if (Is(w[0], "WEAPON")) {
            if (w.size() < 9) {
                tooShort("WEAPON");
                continue;
            }
            const int index = Int(w[1]);
            if (index < 0 || index > 1) continue;
            ModelWeaponDef& d = out->weapons[index];
            d.present = true;
            d.mesh = w[2];
            for (int k = 0; k < 3; ++k) {
                d.offset[k] = Real(w[3 + k]);
                d.rotation[k] = Real(w[6 + k]);
            }
            if (out->weaponCount < index + 1) out->weaponCount = index + 1;
        }
    }
}

std::string WriteActorModelFile(const std::string& motionFile, const ActorModelFile& f) {
    std::string s;
    char line[512];
    // The reader has no CHA record and passes this line over; the dash fills the second word when
    // there is no motion file.
    s += "CHA " + (motionFile.empty() ? std::string("-") : motionFile) + "\r\n";
    if (f.hasNpc) s += "NPC " + f.skeleton + " " + f.skin + " " + f.mesh + "\r\n";
    if (!f.character.empty()) s += "NPC2 " + f.character + "\r\n";
    if (!f.headMesh.empty()) s += "HEADSKIN " + f.headMesh + "\r\n";
    if (f.hasTop) {
        std::snprintf(line, sizeof line, "TOP %s %g %g %g\r\n", f.topBone.c_str(),
                      static_cast<double>(f.topA), static_cast<double>(f.topB),
                      static_cast<double>(f.topHeight));
        s += line;
    }
    for (int i = 0; i < 2; ++i) {
        const ModelCollisionDef& c = f.collision[i];
        // Absent parts are left out but i is still written, so a lone part 1 returns to slot 1 and
        // the reader derives the count 2 again.
        if (!c.present) continue;
        std::snprintf(line, sizeof line, "collid %d %s %g %g %g %g %g %g %d\r\n", i, c.bone.c_str(),
                      static_cast<double>(c.offset[0]), static_cast<double>(c.offset[1]),
                      static_cast<double>(c.offset[2]), static_cast<double>(c.size[0]),
                      static_cast<double>(c.size[1]), static_cast<double>(c.size[2]), c.flag);
        s += line;
    }
    for (int i = 0; i < 2; ++i) {
        const ModelWeaponDef& w = f.weapons[i];
        if (!w.present) continue;
        std::snprintf(line, sizeof line, "WEAPON %d %s %g %g %g %g %g %g\r\n", i, w.mesh.c_str(),
                      static_cast<double>(w.offset[0]), static_cast<double>(w.offset[1]),
                      static_cast<double>(w.offset[2]), static_cast<double>(w.rotation[0]),
                      static_cast<double>(w.rotation[1]), static_cast<double>(w.rotation[2]));
        s += line;
    }
    s += "Endoffile\r\n";
    return s;
}

std::string ModelAssetName(std::string_view word, std::string_view extension) {
    // The base name starts after the last folder separator that is not the
    // second byte of a Big5 pair, and ends at the last '.' after that.
    size_t base = 0;
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < word.size(); ++i) {
        if (LeadByte(word[i]) && i + 1 < word.size()) {
            ++i;
            continue;
        }
        if (word[i] == '\\' || word[i] == '/') {
            // A new folder part forgets earlier dots, so dot never lies before base. In
            // "a.b/C01.x" base becomes 4 and dot 7, and with ".lb3" the result is "c01.lb3".
            base = i + 1;
            dot = std::string_view::npos;
        } else if (word[i] == '.') {
            dot = i;
        }
    }
    const size_t stop = dot == std::string_view::npos ? word.size() : dot;
    std::string out(word.substr(base, stop - base));
    out += extension;
    // Pairs are stepped over here too: a second byte between A and Z is half a character, and
    // lowering it would name another file.
    for (size_t i = 0; i < out.size(); ++i) {
        if (LeadByte(out[i]) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        out[i] = Lower(out[i]);
    }
    return out;
}

int HasChaExtension(std::string_view fileName) {
    // A plain byte search is enough, since a Big5 second byte is never below 0x40 and '.' is 0x2E.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string ext(fileName.substr(dot + 1));
    return StrEqual(ext.c_str(), "CHA", 1);
}

std::string BareHandedSkin(std::string_view modelName) {
    if (modelName.size() < 4) return std::string();
    std::string out(modelName.substr(0, 4));
    out += "w01.lss";
    return out;
}

int WeaponNumberOfSkin(std::string_view skinName) {
    // Seven characters reach index 6, the second digit; the character at index 4 is not checked.
    // In "m001w12.lss" the digits give 1 * 10 + 2 = 12, and "00" gives 0, distinct from the -1 of
    // failure.
    if (skinName.size() < 7) return -1;
    const char a = skinName[5], b = skinName[6];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

std::string WeaponCode(std::string_view modelName, int weaponNumber) {
    // The range keeps %02d at two digits, so "m001" and 3 give "m001w03": seven characters and the
    // terminator fit buf, and WeaponNumberOfSkin reads 3 back.
    if (modelName.size() < 4 || weaponNumber < 0 || weaponNumber > 99) return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4sw%02d", std::string(modelName.substr(0, 4)).c_str(), weaponNumber);
    return buf;
}

bool IsValidModelName(std::string_view name) {
    if (name.size() == 8) {
        // Eight is four name characters plus ".cha". Once that is cut, "m001.cha" and "m001" take
        // the same test, while lengths 5 to 7 fail below.
        const std::string ext(name.substr(4));
        if (StrEqual(ext.c_str(), ".CHA", 1) == 0) return false;
        name = name.substr(0, 4);
    }
    if (name.size() != 4) return false;
    const char c = name[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    for (size_t i = 1; i < 4; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}
