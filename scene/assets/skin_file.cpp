/*
 * Reads and writes a skin description, meaning its segments with parents and pivots and the names
 * of its meshes, as keyword lines or binary chunks. Both readers fill a SkinFile in file order and
 * pass mesh names through one name check, which drops a bad name with a warning instead of failing
 * the read. Pivots are held Z-up; only the text form can carry Y-up ones. Motion keys are not read
 * here: the binary reader merely notes that a motion chunk is present.
 */
#include "scene/assets/skin_file.h"

#include <cstdio>

#include "engine/files/file_lookup.h"
#include "scene/assets/asset_bytes.h"

namespace {

// A refused name costs only its own entry; where tells the user the line or chunk it came from.
void AddName(std::vector<std::string>* list, std::vector<std::string>* warnings, const std::string& name,
             const std::string& where) {
    if (IsPlainAssetName(name))
        list->push_back(name);
    else
        warnings->push_back(where + ": name \"" + name + "\" is not a plain file name; skipped");
}

}  // namespace

// Accepts a name only if it has no path or drive separator and is not a directory reference. Bytes
// are examined as Big5 text, not one by one.
bool IsPlainAssetName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A Big5 lead byte takes the next byte with it, whatever it is.
        if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
            // The second byte of a Big5 character can be 0x5C, the code of a backslash; without
            // this skip, such a name would be refused as a path. A lead byte at the very end has
            // no partner and is checked alone.
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

bool ReadSkinText(const char* text, size_t size, SkinFile* out, std::string* error) {
    *out = SkinFile();
    if (text == nullptr) return FailAsset(out, error, "no data");
    bool upY = false;
    TextLines<512> lines(text, size);
    while (lines.Next()) {
        const std::string where = "line " + std::to_string(lines.number);
        Tokens t(lines.line);
        const char* key = t.Next();
        if (KeywordIs(key, "Segment") || KeywordIs(key, "Root")) {
            if (!t.More()) return FailAsset(out, error, where + ": segment without a name");
            SkinSegment s;
            s.name = t.Next();
            s.root = KeywordIs(key, "Root");
            // Stands for no parent until a Parent line replaces it.
            s.parent = "NULL";
            out->segments.push_back(s);
        } else if (KeywordIs(key, "Parent") || KeywordIs(key, "Pivot")) {
            if (out->segments.empty())
                return FailAsset(out, error, where + ": " + key + " before the first segment");
            // Parent and Pivot lines belong to the segment opened last, so their order between
            // themselves does not matter.
            SkinSegment& s = out->segments.back();
            if (KeywordIs(key, "Parent")) {
                s.parent = t.Next();
            } else {
                // Four items are the keyword and its three values.
                if (t.items.size() < 4) return FailAsset(out, error, where + ": pivot needs three values");
                const float x = t.Float(), y = t.Float(), z = t.Float();
                s.pivot[0] = x;
                // Y-up (1, 2, 3) is stored as (1, -3, 2). upY holds what was read so far, so an
                // UpDirection line affects only the pivots below it.
                s.pivot[1] = upY ? -z : y;
                s.pivot[2] = upY ? y : z;
            }
        } else if (KeywordIs(key, "UpDirection")) {
            upY = KeywordIs(t.Next(), "Y");
        } else if (KeywordIs(key, "fps")) {
            out->fps = t.Float();
            out->fpsGiven = true;
        } else if (KeywordIs(key, "UseMotion")) {
            // A one-entry list lets the motion name share AddName's check. A refused name leaves
            // an earlier one in place, and the last accepted name wins.
            std::vector<std::string> one;
            AddName(&one, &out->warnings, t.Next(), where);
            if (!one.empty()) out->motion = one.front();
        } else if (KeywordIs(key, "ApplySkin")) {
            AddName(&out->meshes, &out->warnings, t.Next(), where);
        }
    }
    return true;
}

bool ReadSkinBinary(const uint8_t* data, size_t size, SkinFile* out, std::string* error) {
    *out = SkinFile();
    std::string fault;
    const bool walked = WalkSkinChunks(data, size, &fault, [out](const std::string& tag, ByteReader& c) {
        const size_t chunkSize = c.Remaining();
        // Taken before any record is read, so all warnings from one chunk name the same offset,
        // the chunk's start.
        const std::string where = "offset " + std::to_string(c.Offset());
        if (tag == "SEG " || tag == "ROOT") {
            // Counts whole records only, and the constant has to match the bytes read per turn:
            // two 32-byte names and the pivot floats. Leftover bytes are ignored.
            for (size_t n = chunkSize / kSkinSegmentRecordSize; n > 0; --n) {
                SkinSegment s;
                s.root = tag == "ROOT";
                s.name = c.Name(32);
                s.parent = c.Name(32);
                for (float& p : s.pivot) p = c.F32();
                out->segments.push_back(s);
            }
        } else if (tag == "SKIN") {
            for (size_t n = chunkSize / kSkinMeshRecordSize; n > 0; --n)
                AddName(&out->meshes, &out->warnings, c.Name(32), where);
        } else if (tag == "LMT ") {
            out->carriesMotion = true;
        }
        // Going on after every chunk lets segments and meshes be spread over several chunks and
        // skips unknown tags.
        return true;
    });
    return walked ? true : FailAsset(out, error, fault);
}

std::string WriteSkinText(const SkinFile& skin, bool upY) {
    std::string s = "# skin\n";
    char buf[256];
    if (skin.fpsGiven) {
        std::snprintf(buf, sizeof buf, "fps %g\n", static_cast<double>(skin.fps));
        s += buf;
    }
    // Has to precede the segments, because the reader applies it only to pivots that follow.
    if (upY) s += "UpDirection Y\n";
    for (const SkinSegment& g : skin.segments) {
        // Y-up pivots are written so that reading turns them back.
        const float y = upY ? g.pivot[2] : g.pivot[1];
        // A held pivot (1, -3, 2) is written as 1 2 3, the reverse of what ReadSkinText does.
        const float z = upY ? -g.pivot[1] : g.pivot[2];
        std::snprintf(buf, sizeof buf, "%s %s\nParent %s\nPivot %.9g %.9g %.9g\n",
                      g.root ? "Root" : "Segment", g.name.c_str(), g.parent.c_str(),
                      static_cast<double>(g.pivot[0]), static_cast<double>(y), static_cast<double>(z));
        s += buf;
    }
    if (!skin.motion.empty()) s += "UseMotion " + skin.motion + "\n";
    for (const std::string& m : skin.meshes) s += "ApplySkin " + m + "\n";
    return s;
}

// Produces bare chunks for WriteSkinContainer to wrap. fps and the motion name have no chunk here
// and are not stored.
std::vector<uint8_t> WriteSkinChunks(const SkinFile& skin) {
    ByteWriter w;
    // A segment's root flag is stored only as its chunk's tag, so roots and others go into
    // separate chunks, roots first. Reading back therefore gives that order: a plain A followed by
    // a root B returns as B, A.
    for (bool roots : {true, false}) {
        size_t count = 0;
        for (const SkinSegment& g : skin.segments) count += g.root == roots ? 1 : 0;
        if (count == 0) continue;
        w.Tag(roots ? "ROOT" : "SEG ");
        w.U32(static_cast<uint32_t>(count * kSkinSegmentRecordSize));
        for (const SkinSegment& g : skin.segments) {
            if (g.root != roots) continue;
            w.Name(g.name, 32);
            w.Name(g.parent, 32);
            for (float p : g.pivot) w.F32(p);
        }
    }
    if (!skin.meshes.empty()) {
        w.Tag("SKIN");
        w.U32(static_cast<uint32_t>(skin.meshes.size() * kSkinMeshRecordSize));
        for (const std::string& m : skin.meshes) w.Name(m, 32);
    }
    return w.bytes;
}
