/*
 * Reads and writes motion data in two encodings, keyword lines and tagged binary blocks, with
 * MotionFile as the common form. The text path drives a line dispatcher that hands key blocks to a
 * block reader sharing its line cursor; the binary path lets WalkSkinChunks find the motion chunk,
 * then walks the blocks inside it. Frame count, key format and up axis have to be known before any
 * keys, because they size and convert the key arrays, so the writers put them first. Segment keys
 * are held Z-up: readers convert a block once it is loaded, and writers turn a copy of each frame
 * back when the file is to be Y-up.
 */
#include "scene/assets/motion_file.h"

#include <cstdarg>
#include <cstdio>
#include <numeric>

#include "engine/files/file_lookup.h"
#include "scene/assets/asset_bytes.h"

namespace {

// Floats in one frame of segment keys, which is also the stride from frame to frame: widths {7, 4,
// 4} give 15.
int KeyFloats(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// Converts one frame of segment keys in place.
void ConvertFrame(float* keys, const std::vector<int>& widths) {
    // Width 7 puts three position floats before the quaternion; any other width is taken as a
    // quaternion at the segment's start. With widths {7, 4} the quaternions begin at floats 3 and
    // 7.
    for (int w : widths) {
        if (w == 7) {
            ConvertUpPosition(keys);
            ConvertUpQuat(keys + 3);
        } else {
            ConvertUpQuat(keys);
        }
        keys += w;
    }
}

// Undoes ConvertFrame for the writers: position (1, 2, 3) becomes (1, 3, -2), which
// ConvertUpPosition turns back into (1, 2, 3). It works in place, so callers pass a copy of the
// frame and the MotionFile stays Z-up.
void ToUpY(float* keys, const std::vector<int>& widths) {
    for (int w : widths) {
        float* q = keys;
        if (w == 7) {
            const float y = keys[1];
            keys[1] = keys[2];
            keys[2] = -y;
            q = keys + 3;
        }
        // The quaternion is stored w first, so q[2] and q[3] are its y and z and turn the way the
        // position does; w and x stay.
        const float qy = q[2];
        q[2] = q[3];
        q[3] = -qy;
        keys += w;
    }
}

// ---------------------------------------------------------------- text

class TextMotionReader {
  public:
    TextMotionReader(const std::vector<int>& widths, MotionFile* out, std::string* error)
        : widths_(widths), out_(out), error_(error) {}

    // Line may take further lines itself through ReadBlock, so each turn of the loop resumes
    // behind the block just read, not at its first key line.
    bool Run(const char* text, size_t size) {
        lines_.Reset(text, size);
        while (lines_.Next()) {
            if (!Line()) return false;
        }
        return true;
    }

  private:
    bool Error(const std::string& what) {
        return FailAsset(out_, error_, "line " + std::to_string(lines_.number) + ": " + what);
    }

    // Reads `frames` lines of exactly `perLine` floats into `dst`.
    bool ReadBlock(int perLine, float* dst, const char* what) {
        // dst needs room for frames x perLine floats, which callers size from the same two
        // numbers. Values beyond perLine on a line are ignored.
        for (int f = 0; f < out_->frames; ++f) {
            if (!lines_.Next()) return Error(std::string(what) + " block ends before its frame count");
            Tokens t(lines_.line);
            if (t.items.size() < static_cast<size_t>(perLine))
                return Error(std::string(what) + " line holds too few values");
            for (int i = 0; i < perLine; ++i) *dst++ = t.Float();
        }
        return true;
    }

    // Needs the frame count first because it sizes both arrays. A second root block replaces the
    // first, kind included.
    bool Root(int kind, int perLine, const char* what) {
        if (!out_->framesGiven) return Error(std::string(what) + " before Frames");
        out_->rootKind = kind;
        out_->root.assign(static_cast<size_t>(out_->frames) * 7, 0.0f);
        std::vector<float> values(static_cast<size_t>(out_->frames) * perLine);
        if (!ReadBlock(perLine, values.data(), what)) return false;
        // The file packs perLine floats per frame, but root has seven for each kind. With perLine
        // 3, frame 2 moves from values[6..8] to root[14..16], and root[17..20] stay zero.
        for (int f = 0; f < out_->frames; ++f) {
            for (int i = 0; i < perLine; ++i)
                out_->root[static_cast<size_t>(f) * 7 + i] = values[static_cast<size_t>(f) * perLine + i];
        }
        return true;
    }

    // Handles one keyword line and, for a block keyword, the lines that follow it. Unknown
    // keywords are skipped and count as success.
    bool Line() {
        Tokens t(lines_.line);
        const char* key = t.Next();
        if (KeywordIs(key, "fps")) {
            out_->fps = t.Float();
            out_->fpsGiven = true;
        } else if (KeywordIs(key, "Frames")) {
            const int f = t.Int();
            if (f < 1 || f > kMotionMaxFrames) return Error("frame count out of range");
            // Arrays filled by an earlier block are sized for the old count, so a different one
            // would put frame loops out of step with them. Repeating the same number passes, as
            // does a change before the first block.
            if (out_->framesGiven && f != out_->frames && (out_->rootKind != kRootNone || out_->hasMotion))
                return Error("frame count changes after key blocks");
            out_->frames = f;
            out_->framesGiven = true;
        } else if (KeywordIs(key, "UpDirection")) {
            // Looked at when a Motion block has been read, so this line must come before Motion to
            // affect its keys. Root values are not turned.
            out_->upY = KeywordIs(t.Next(), "Y");
        } else if (KeywordIs(key, "Format")) {
            const char* f = t.Next();
            // Any other name selects format 1, the only one whose Motion block is followed by key
            // lines; like the up axis, it must be set before Motion.
            out_->keyFormat = KeywordIs(f, "RZXY") ? 3 : KeywordIs(f, "RYXZ") ? 4 : 1;
        } else if (KeywordIs(key, "DefinePose")) {
            MotionClipDef c;
            // items also holds the keyword, so it is taken off the count.
            const size_t given = t.items.size() - 1;
            if (given < 3) return Error("DefinePose needs an index, a first and a last frame");
            c.index = t.Int();
            c.first = t.Int();
            c.last = t.Int();
            // A loop needs both its ends, so a fourth number without a fifth is ignored. The
            // remaining fields are positional: a speed can only be given after blend frames and
            // transition, and a missing transition means the clip's last frame.
            if (given >= 5) {
                c.loopStart = t.Int();
                c.loopEnd = t.Int();
                c.blendFrames = t.More() ? t.Int() : 0;
                c.transition = t.More() ? t.Int() : c.last;
                c.speed = t.More() ? t.Float() : 1.0f;
                c.ease = t.More() ? t.Int() : 0;
            } else {
                // The loop spans the whole clip: "DefinePose 2 10 40" loops from 10 to 40 with
                // transition 40, and keeps blend 0, ease 0 and speed 1 from the defaults.
                c.loopStart = c.first;
                c.loopEnd = c.last;
                c.transition = c.last;
            }
            out_->clips.push_back(c);
        } else if (KeywordIs(key, "Distance")) {
            return Root(kRootDistance, 3, "Distance");
        } else if (KeywordIs(key, "Speed")) {
            return Root(kRootSpeed, 3, "Speed");
        } else if (KeywordIs(key, "Velocity")) {
            return Root(kRootVelocity, 7, "Velocity");
        } else if (KeywordIs(key, "Motion")) {
            if (!out_->framesGiven) return Error("Motion before Frames");
            // Set before the format check, so a motion with Euler keys still counts as having a
            // motion block although no keys are loaded.
            out_->hasMotion = true;
            if (out_->keyFormat != 1) return true;  // Euler keys carry no key lines
            const int perLine = KeyFloats(widths_);
            out_->segmentKeys.assign(static_cast<size_t>(out_->frames) * perLine, 0.0f);
            if (!ReadBlock(perLine, out_->segmentKeys.data(), "Motion")) return false;
            if (out_->upY) {
                for (int f = 0; f < out_->frames; ++f)
                    ConvertFrame(&out_->segmentKeys[static_cast<size_t>(f) * perLine], widths_);
            }
        } else if (KeywordIs(key, "Natural_pose")) {
            out_->naturalPose = t.Int();
        }
        return true;
    }

    // Held by reference, so the caller's vector has to outlive the reader.
    const std::vector<int>& widths_;
    MotionFile* out_;
    std::string* error_;
    TextLines<8192> lines_{nullptr, 0};
};

// ---------------------------------------------------------------- binary

constexpr size_t kClipRecordSize = 36;

bool ReadFloats(ByteReader& r, size_t count, float* dst) {
    // Dividing the bytes left, instead of multiplying count by 4, keeps a huge count from wrapping
    // around and passing the check.
    if (count > r.Remaining() / 4) return false;
    for (size_t i = 0; i < count; ++i) dst[i] = r.F32();
    return true;
}

// Reads three header words, then blocks in file order until the chunk is used up. The header's
// fixed place means frame count, format and up axis are known before the first block.
bool ReadLmt(ByteReader& r, const std::vector<int>& widths, MotionFile* out, std::string* error) {
    auto fail = [&](size_t at, const char* what) {
        return FailAsset(out, error, "offset " + std::to_string(at) + ": " + what);
    };
    if (!r.Has(12)) return fail(r.Offset(), "motion header cut short");
    out->upY = r.U32() == 1;
    const uint32_t frames = r.U32();
    const uint32_t format = r.U32();
    // All 12 header bytes are consumed here, so 8 back from the current offset is the frame count,
    // the second word.
    if (frames < 1 || frames > static_cast<uint32_t>(kMotionMaxFrames))
        return fail(r.Offset() - 8, "frame count out of range");
    out->frames = static_cast<int32_t>(frames);
    out->framesGiven = true;
    out->keyFormat = format == 3 || format == 4 ? static_cast<int32_t>(format) : 1;
    const size_t F = frames;
    while (r.Remaining() > 0) {
        if (!r.Has(8)) return fail(r.Offset(), "motion block header cut short");
        const std::string tag(reinterpret_cast<const char*>(r.Here()), 4);
        r.Skip(4);
        const uint32_t size = r.U32();
        if (!r.Has(size)) return fail(r.Offset() - 4, "motion block beyond its chunk");
        // The block gets its own reader, limited to its size and starting from r's offset so that
        // error positions stay on the same scale. r moves past the block at once, so unknown tags,
        // surplus bytes and early exits need no clean-up.
        ByteReader b(r.Here(), size, r.Offset());
        r.Skip(size);
        if (tag == "POSE") {
            // Only whole records are read: a size of 80 gives two clips and leaves 8 bytes unread.
            for (size_t n = size / kClipRecordSize; n > 0; --n) {
                out->clips.push_back(ReadClipRecord(b));
            }
        } else if (tag == "DIST" || tag == "SPD " || tag == "VLTY") {
            const int per = tag == "VLTY" ? 7 : 3;
            std::vector<float> values(F * per);
            if (!ReadFloats(b, values.size(), values.data()))
                return fail(b.Offset(), "root block shorter than its frames");
            out->rootKind = tag == "DIST" ? kRootDistance : tag == "SPD " ? kRootSpeed : kRootVelocity;
            // Same seven-float layout as the text reader: blocks with three values per frame leave
            // the quaternion part at zero.
            out->root.assign(F * 7, 0.0f);
            for (size_t f = 0; f < F; ++f) {
                for (int i = 0; i < per; ++i) out->root[f * 7 + i] = values[f * per + i];
            }
        } else if (tag == "MOTN") {
            out->hasMotion = true;
            if (out->keyFormat != 1) continue;
            const size_t per = static_cast<size_t>(KeyFloats(widths));
            out->segmentKeys.assign(F * per, 0.0f);
            if (!ReadFloats(b, F * per, out->segmentKeys.data()))
                return fail(b.Offset(), "segment keys shorter than their frames");
            if (out->upY) {
                for (size_t f = 0; f < F; ++f) ConvertFrame(&out->segmentKeys[f * per], widths);
            }
        } else if (tag == "NP  ") {
            if (!b.Has(4)) return fail(b.Offset(), "natural pose cut short");
            out->naturalPose = b.I32();
        }
    }
    return true;
}

}  // namespace

// Turns the up axis (0, 1, 0) into (0, 0, 1). y is saved first because its place is overwritten
// before it is used.
void ConvertUpPosition(float* p) {
    const float y = p[1];
    p[1] = -p[2];
    p[2] = y;
}

// Applies the position's turn to the quaternion's vector part, so the rotation keeps its angle and
// only its axis is moved to Z-up.
void ConvertUpQuat(float* q) {
    const float y = q[2];
    q[2] = -q[3];
    q[3] = y;
}

bool HasSkinMagic(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, "LSS ", 4) == 0;
}

bool ReadMotionText(const char* text, size_t size, const std::vector<int>& segmentWidths, MotionFile* out,
                    std::string* error) {
    *out = MotionFile();
    if (text == nullptr) return FailAsset(out, error, "no data");
    TextMotionReader reader(segmentWidths, out, error);
    if (!reader.Run(text, size)) return false;
    // The frame count is the one required line; a motion with only clips, or with no key blocks at
    // all, is accepted.
    if (!out->framesGiven) return FailAsset(out, error, "no Frames line");
    return true;
}

bool ReadMotionBinary(const uint8_t* data, size_t size, const std::vector<int>& segmentWidths,
                      MotionFile* out, std::string* error) {
    *out = MotionFile();
    std::string fault;
    bool found = false, read = false;
    // The callback returns true to go on and false to stop, so only the first motion chunk is
    // read. Its result is kept in read, apart from the walk's own result.
    const bool walked = WalkSkinChunks(data, size, &fault, [&](const std::string& tag, ByteReader& chunk) {
        if (tag != "LMT ") return true;
        found = true;
        read = ReadLmt(chunk, segmentWidths, out, error);
        return false;
    });
    // Container faults are reported here. This relies on a stop asked for by the callback still
    // counting as walked; a failed ReadLmt has already set its own error text, which returning
    // read preserves.
    if (!walked) return FailAsset(out, error, fault);
    if (found) return read;
    return FailAsset(out, error, "no motion chunk");
}

// root must hold frames x 7 floats when a root kind is set, and segmentKeys frames x the sum of
// widths for format 1, because both are indexed without a check.
std::string WriteMotionText(const MotionFile& m, const std::vector<int>& widths) {
    std::string s = "# motion\nversion 1\n";
    if (m.fpsGiven) AppendF(s, "fps %g\n", static_cast<double>(m.fps));
    AppendF(s, "Frames %d\n", m.frames);
    if (m.upY) s += "UpDirection Y\n";
    if (m.keyFormat == 3) s += "Format RZXY\n";
    if (m.keyFormat == 4) s += "Format RYXZ\n";
    for (const MotionClipDef& c : m.clips) AppendClipLine(s, c);
    if (m.rootKind != kRootNone) {
        const int per = m.rootKind == kRootVelocity ? 7 : 3;
        s += m.rootKind == kRootDistance ? "Distance\n" : m.rootKind == kRootSpeed ? "Speed\n" : "Velocity\n";
        for (int f = 0; f < m.frames; ++f) {
            // Nine significant digits are enough for a float to read back as the same value.
            for (int i = 0; i < per; ++i)
                AppendF(s, i ? " %.9g" : "%.9g", static_cast<double>(m.root[static_cast<size_t>(f) * 7 + i]));
            s += '\n';
        }
    }
    if (m.hasMotion) {
        s += "Motion 1\n";
        const size_t per = static_cast<size_t>(KeyFloats(widths));
        if (m.keyFormat == 1) {
            std::vector<float> frame(per);
            for (int f = 0; f < m.frames; ++f) {
                std::copy_n(m.segmentKeys.begin() + static_cast<std::ptrdiff_t>(f * per), per, frame.begin());
                if (m.upY) ToUpY(frame.data(), widths);
                for (size_t i = 0; i < per; ++i)
                    AppendF(s, i ? " %.9g" : "%.9g", static_cast<double>(frame[i]));
                s += '\n';
            }
        }
    }
    if (m.naturalPose >= 0) AppendF(s, "Natural_pose %d\n", m.naturalPose);
    return s;
}

// Chunk counterpart of WriteMotionText, with the same demands on array sizes. There is no field
// for fps, so that is lost in this form.
std::vector<uint8_t> WriteMotionChunk(const MotionFile& m, const std::vector<int>& widths) {
    ByteWriter w;
    w.Tag("LMT ");
    const size_t sizeAt = w.bytes.size();
    w.U32(0);
    w.U32(m.upY ? 1 : 0);
    w.U32(static_cast<uint32_t>(m.frames));
    w.U32(static_cast<uint32_t>(m.keyFormat));
    // Starts a block with a zero size and returns where that size sits, since the payload length
    // is known only after writing; each call needs a matching close.
    auto block = [&w](const char* tag) {
        w.Tag(tag);
        const size_t at = w.bytes.size();
        w.U32(0);
        return at;
    };
    // The size leaves out its own four bytes. With nothing but a natural pose, its size field is
    // at 24 and the buffer ends at 32, giving 32 - 24 - 4 = 4.
    auto close = [&w](size_t at) { w.PatchU32(at, static_cast<uint32_t>(w.bytes.size() - at - 4)); };
    if (!m.clips.empty()) {
        const size_t at = block("POSE");
        for (const MotionClipDef& c : m.clips) WriteClipRecord(w, c);
        close(at);
    }
    if (m.rootKind != kRootNone) {
        const int per = m.rootKind == kRootVelocity ? 7 : 3;
        const size_t at = block(m.rootKind == kRootDistance ? "DIST"
                                : m.rootKind == kRootSpeed  ? "SPD "
                                                            : "VLTY");
        for (int f = 0; f < m.frames; ++f) {
            for (int i = 0; i < per; ++i) w.F32(m.root[static_cast<size_t>(f) * 7 + i]);
        }
        close(at);
    }
    if (m.hasMotion) {
        const size_t at = block("MOTN");
        const size_t per = static_cast<size_t>(KeyFloats(widths));
        // For Euler formats the block stays empty; its tag alone makes the reader set hasMotion.
        if (m.keyFormat == 1) {
            std::vector<float> frame(per);
            for (int f = 0; f < m.frames; ++f) {
                std::copy_n(m.segmentKeys.begin() + static_cast<std::ptrdiff_t>(f * per), per, frame.begin());
                if (m.upY) ToUpY(frame.data(), widths);
                for (float v : frame) w.F32(v);
            }
        }
        close(at);
    }
    if (m.naturalPose >= 0) {
        const size_t at = block("NP  ");
        w.I32(m.naturalPose);
        close(at);
    }
    w.PatchU32(sizeAt, static_cast<uint32_t>(w.bytes.size() - sizeAt - 4));
    return w.bytes;
}

// Joins chunks as they are, so each must already carry its tag and size. The field at offset 12
// counts only what follows the 16 header bytes: a single 32-byte chunk gives 32.
std::vector<uint8_t> WriteSkinContainer(const std::vector<std::vector<uint8_t>>& chunks) {
    ByteWriter w;
    w.Tag("LSS ");
    w.U32(1);
    w.U32(16);
    w.U32(0);
    for (const auto& c : chunks) w.bytes.insert(w.bytes.end(), c.begin(), c.end());
    w.PatchU32(12, static_cast<uint32_t>(w.bytes.size() - 16));
    return w.bytes;
}

// Takes 36 bytes without checking, so the caller makes sure they are there, as ReadLmt does by
// dividing the block size. ease comes before speed here, the reverse of the text line.
MotionClipDef ReadClipRecord(ByteReader& r) {
    MotionClipDef c;
    c.index = r.I32();
    c.first = r.I32();
    c.last = r.I32();
    c.loopStart = r.I32();
    c.loopEnd = r.I32();
    c.blendFrames = r.I32();
    c.transition = r.I32();
    c.ease = r.I32();
    c.speed = r.F32();
    return c;
}

// Must keep the field order of ReadClipRecord: eight integers, then the speed as a float.
void WriteClipRecord(ByteWriter& w, const MotionClipDef& c) {
    for (int32_t v : {c.index, c.first, c.last, c.loopStart, c.loopEnd, c.blendFrames, c.transition, c.ease})
        w.I32(v);
    w.F32(c.speed);
}

// Writes all nine values, so the text reader takes its long form and no field falls back to a
// default.
void AppendClipLine(std::string& s, const MotionClipDef& c) {
    AppendF(s, "DefinePose %d %d %d %d %d %d %d %.9g %d\n", c.index, c.first, c.last, c.loopStart, c.loopEnd,
            c.blendFrames, c.transition, static_cast<double>(c.speed), c.ease);
}
