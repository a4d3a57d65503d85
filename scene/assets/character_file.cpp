/*
 * Reads a rigid character from text or from chunked binary into one CharacterFile, and writes that
 * structure back in both forms. The text path is a line loop that keeps state between lines: it
 * collects an object's mesh lines for the model reader, and it needs segments before relations and
 * relations before frame blocks. The binary path walks tagged chunks and holds relations and
 * movement aside until the walk ends, so it depends less on order. Both paths store keys in the
 * same seven-float slots, so either writer can work from either source.
 */
#include "scene/assets/character_file.h"

#include <cstdarg>
#include <cstdio>

#include "engine/files/file_lookup.h"
#include "scene/assets/asset_bytes.h"

namespace {

// Position flags follow from the relations: a segment hung under the base
// carries positions.
std::vector<bool> PositionFlags(const CharacterFile& c) {
    // Segments without a relation stay false, and when a child occurs twice the last relation
    // wins. Children must already be checked against the segment count, because child - 1 is used
    // as an index as it stands. Relations "1 0" and "2 1" give {true, false}.
    std::vector<bool> flags(c.segments.size(), false);
    for (const CharacterRelation& r : c.relations) flags[static_cast<size_t>(r.child - 1)] = r.parent <= 0;
    return flags;
}

// Run hands over one line at a time, but Line may pull further lines itself for frame and move
// blocks. Use one reader per file: Run does not reset the state kept in the fields below.
class TextCharacterReader {
  public:
    TextCharacterReader(CharacterFile* out, std::string* error) : out_(out), error_(error) {}

    bool Run(const char* text, size_t size) {
        lines_.Reset(text, size);
        while (lines_.Next()) {
            if (!Line()) return false;
        }
        return true;
    }

  private:
    // Uses the number of the last line pulled, so an error inside a block names the line in the
    // block and not its header.
    bool Error(const std::string& what) {
        return FailAsset(out_, error_, "line " + std::to_string(lines_.number) + ": " + what);
    }

    // Completes the collected lines to a one-object text and leaves mesh syntax and its checks to
    // the model reader.
    bool EndObject() {
        if (current_ < 0) return Error("EndObject without BeginObject");
        CharacterSegmentDef& seg = out_->segments[static_cast<size_t>(current_)];
        meshText_ += "EndObject\n";
        ModelFile model;
        std::string error;
        if (!ReadTextModel(meshText_.data(), meshText_.size(), &model, &error))
            return Error("object " + seg.name + ": " + error);
        // An object without vertices remains a segment with hasMesh false, so its number still
        // counts for relations and frame blocks.
        if (!model.objects.empty()) {
            seg.mesh = std::move(model.objects.front());
            seg.mesh.weighted = false;
            seg.mesh.weights.clear();
            seg.hasMesh = seg.mesh.vertexCount > 0;
        }
        // Text left here would end up in the next object, and current_ at -1 is what makes a
        // second EndObject an error.
        meshText_.clear();
        current_ = -1;
        return true;
    }

    // Reads one line per frame for segment seg, counted from 1. The relations seen so far decide
    // how long a line must be, so they have to stand before the frame blocks.
    bool Frames(int seg, const float* pivot) {
        if (out_->frames == 0) return Error("BeginFrame before NumFrame");
        if (seg < 1 || seg > static_cast<int>(out_->segments.size()))
            return Error("segment number out of range");
        CharacterSegmentDef& s = out_->segments[static_cast<size_t>(seg - 1)];
        const bool withPosition = PositionFlags(*out_)[static_cast<size_t>(seg - 1)];
        std::copy(pivot, pivot + 3, s.pivot);
        s.framesGiven = true;
        s.keysWithPosition = withPosition;
        s.keys.assign(static_cast<size_t>(out_->frames) * kCharacterKeyFloats, 0.0f);
        // Keyword and frame number take two tokens, angle and axis four, a position three more: 6
        // or 9 in all. The copy loop below therefore stores need - 2 values, 4 or 7.
        const size_t need = withPosition ? 9 : 6;
        for (int f = 0; f < out_->frames; ++f) {
            if (!lines_.Next()) return Error("frame block ends before its frame count");
            Tokens t(lines_.line);
            if (t.items.size() < need) return Error("frame line holds too few values");
            // The frame number is skipped like the keyword; the order of the lines decides which
            // frame a key belongs to.
            t.Next();
            t.Next();
            float* k = &s.keys[static_cast<size_t>(f) * kCharacterKeyFloats];
            for (size_t i = 0; i + 2 < need; ++i) k[i] = t.Float();
            // Only the angle changes sign. Turning the axis round as well would give the same
            // rotation again.
            if (leftHand_) k[0] = -k[0];
        }
        return true;
    }

    bool Line() {
        char copy[sizeof lines_.line];
        // The raw line is kept before Tokens gets the buffer, because the last branch passes mesh
        // lines on whole.
        std::memcpy(copy, lines_.line, sizeof copy);
        Tokens t(lines_.line);
        const char* key = t.Next();
        if (KeywordIs(key, "BeginBase")) {
            out_->hasBase = true;
        } else if (KeywordIs(key, "BeginObject")) {
            // A BeginObject also closes an object that is still open.
            if (current_ >= 0 && !EndObject()) return false;
            // The number in the file is skipped: segments are numbered by their order of
            // appearance.
            t.Next();
            CharacterSegmentDef s;
            s.name = t.Next();
            out_->segments.push_back(s);
            current_ = static_cast<int>(out_->segments.size()) - 1;
            // The header is rebuilt with number 1 because the object is parsed as a model of its
            // own. Lines gathered before this one land behind the header, inside the object.
            meshText_ = "BeginObject 1 " + s.name + "\n" + meshText_;
        } else if (KeywordIs(key, "EndObject")) {
            return EndObject();
        } else if (KeywordIs(key, "BeginRelationship")) {
            out_->hasBase = true;
            related_ = true;
        } else if (KeywordIs(key, "o")) {
            if (!related_) return Error("o line before BeginRelationship");
            CharacterRelation r;
            r.child = t.Int();
            r.parent = t.Int();
            // Counts the segments read so far, so an o line cannot refer to an object further
            // down. With three segments the child must be 1 to 3 and the parent at most 3, where 0
            // or less means the base.
            const int n = static_cast<int>(out_->segments.size());
            if (r.child < 1 || r.child > n || r.parent > n || r.parent == r.child)
                return Error("relationship names a segment that does not exist");
            out_->relations.push_back(r);
        } else if (KeywordIs(key, "NumFrame")) {
            const int f = t.Int();
            if (f < 1 || f > kMotionMaxFrames) return Error("frame count out of range");
            out_->frames = f;
        } else if (KeywordIs(key, "DefinePose")) {
            if (t.items.size() < 4) return Error("DefinePose needs an index, a first and a last frame");
            MotionClipDef c;
            c.index = t.Int();
            c.first = t.Int();
            c.last = t.Int();
            // The short form loops over the whole clip: "DefinePose 2 10 40" gives loopStart 10
            // and loopEnd 40. Further values on the line replace these defaults.
            c.loopStart = c.first;
            c.loopEnd = c.last;
            c.transition = 0;
            if (t.More()) {
                c.loopStart = t.Int();
                c.loopEnd = t.Int();
                c.blendFrames = t.Int();
                c.transition = t.Int();
                c.speed = t.More() ? t.Float() : 1.0f;
                c.ease = t.Int();
            }
            // A clip with a negative index is parsed and then dropped without an error.
            if (c.index >= 0) out_->clips.push_back(c);
        } else if (KeywordIs(key, "BeginMove")) {
            if (out_->frames == 0) return Error("BeginMove before NumFrame");
            out_->moves.assign(static_cast<size_t>(out_->frames) * 3, 0.0f);
            for (int f = 0; f < out_->frames; ++f) {
                if (!lines_.Next()) return Error("move block ends before its frame count");
                Tokens m(lines_.line);
                // Keyword, frame number and x y z make five tokens; the frame number is ignored
                // here too.
                if (m.items.size() < 5) return Error("move line holds too few values");
                m.Next();
                m.Next();
                for (int i = 0; i < 3; ++i) out_->moves[static_cast<size_t>(f) * 3 + i] = m.Float();
            }
        } else if (KeywordIs(key, "BeginFrame")) {
            if (t.items.size() < 5) return Error("BeginFrame needs a segment and a pivot");
            const int seg = t.Int();
            // Braced initialisers run from left to right, so the calls take x, y and z in that
            // order. Passed directly as function arguments they would have no fixed order.
            const float pivot[3] = {t.Float(), t.Float(), t.Float()};
            return Frames(seg, pivot);
        } else if (KeywordIs(key, "Left_hand")) {
            // Affects the frame blocks after this line; keys already read keep their sign.
            leftHand_ = true;
        } else if (KeywordIs(key, "probe")) {
            out_->probeGiven = true;
            out_->probe[0] = t.Float();
            out_->probe[1] = t.Float();
        } else {
            // Mesh lines go to the model reader with the object.
            meshText_ += copy;
            // Unknown keywords end up here too, so a misspelt one is not refused at this point but
            // goes to the model reader with the object.
            meshText_ += '\n';
        }
        return true;
    }

    CharacterFile* out_;
    std::string* error_;
    TextLines<4096> lines_{nullptr, 0};
    // Index of the open segment, -1 between objects. An index stays valid when push_back moves the
    // segments.
    int current_ = -1;
    bool related_ = false;
    bool leftHand_ = false;
    std::string meshText_;
};

// The block is a frame count, a key size and three pivot floats, 20 bytes, followed by the keys.
// The binary form has no other frame count, so the one found here becomes the file's. The reader
// is taken by reference so that the caller's error can name the offset where reading stopped.
bool ReadFrameBlock(ByteReader& b, CharacterSegmentDef* seg, int32_t* frames) {
    if (!b.Has(20)) return false;
    const uint32_t F = b.U32();
    const uint32_t keySize = b.U32();
    for (float& p : seg->pivot) p = b.F32();
    // Any key size other than 7 is read as 4 floats. The test compares floats with floats: 10
    // frames of 7 need 70, so 280 bytes must follow the 20.
    const size_t per = keySize == 7 ? 7 : 4;
    if (F < 1 || F > static_cast<uint32_t>(kMotionMaxFrames) || F * per > b.Remaining() / 4) return false;
    seg->framesGiven = true;
    seg->keysWithPosition = keySize == 7;
    // Slots are seven floats wide whatever the key size. A 4-float key fills slots 0 to 3, and
    // frame 2 starts at float 14.
    seg->keys.assign(F * kCharacterKeyFloats, 0.0f);
    for (size_t f = 0; f < F; ++f) {
        for (size_t i = 0; i < per; ++i) seg->keys[f * kCharacterKeyFloats + i] = b.F32();
    }
    *frames = static_cast<int32_t>(F);
    return true;
}

// Goes over the payload twice, first through the model reader for the mesh, then along the
// sub-chunks for the frame block. base is the payload's place in the file and keeps the offsets in
// messages relative to the file.
bool ReadObjectChunk(const uint8_t* data, size_t size, size_t base, CharacterFile* out, std::string* error) {
    CharacterSegmentDef seg;
    // The object is a model object with one more sub-chunk: wrap it as a
    // model file for the model reader, which skips what it does not know.
    ByteWriter w;
    w.Tag("DB3 ");
    w.U32(1);
    w.U32(16);
    // The area length covers the 8-byte chunk header as well: a payload of 100 bytes gives 108,
    // after a file header of 16.
    w.U32(static_cast<uint32_t>(size + 8));
    w.Tag("OBJ ");
    w.U32(static_cast<uint32_t>(size));
    w.bytes.insert(w.bytes.end(), data, data + size);
    ModelFile model;
    std::string modelError;
    const std::string at = "offset " + std::to_string(base);
    if (!ReadDb3Model(w.bytes.data(), w.bytes.size(), &model, &modelError) || model.objects.empty())
        return FailAsset(out, error, at + ": object: " + modelError);
    seg.mesh = std::move(model.objects.front());
    seg.name = seg.mesh.name;
    // A character segment has neither levels of detail nor weights.
    seg.mesh.progressive = false;
    seg.mesh.collapse.clear();
    seg.mesh.weighted = false;
    seg.mesh.weights.clear();
    seg.hasMesh = true;
    ByteReader r(data, size, base);
    // The sub-chunks start 72 bytes into the payload.
    r.Skip(72);
    while (r.Remaining() >= 8) {
        const std::string tag(reinterpret_cast<const char*>(r.Here()), 4);
        r.Skip(4);
        const uint32_t sub = r.U32();
        if (!r.Has(sub)) break;  // the model reader has refused this already
        ByteReader b(r.Here(), sub, r.Offset());
        // r steps over the whole sub-chunk however much b consumes, so unread bytes cannot shift
        // the next tag.
        r.Skip(sub);
        if (tag == "FRM " && !ReadFrameBlock(b, &seg, &out->frames))
            return FailAsset(
                out, error, "offset " + std::to_string(b.Offset()) + ": frame block shorter than its frames");
    }
    out->segments.push_back(std::move(seg));
    return true;
}

}  // namespace

// A null text is reported as an error, but out is written to at once and must be valid.
bool ReadCharacterText(const char* text, size_t size, CharacterFile* out, std::string* error) {
    *out = CharacterFile();
    if (text == nullptr) return FailAsset(out, error, "no data");
    TextCharacterReader reader(out, error);
    return reader.Run(text, size);
}

bool ReadCharacterBinary(const uint8_t* data, size_t size, CharacterFile* out, std::string* error) {
    *out = CharacterFile();
    out->binary = true;
    // The size test comes first so that memcmp does not read past a shorter buffer.
    if (data == nullptr || size < 4 || std::memcmp(data, "DBC ", 4) != 0)
        return FailAsset(out, error, "offset 0: no DBC magic");
    if (size < 16) return FailAsset(out, error, "offset 4: header cut short");
    ByteReader head(data, size);
    head.Skip(8);
    const uint32_t offset = head.U32();
    const uint32_t length = head.U32();
    // Subtracting avoids a 32-bit sum that could wrap round. With offset 16 in a file of 100
    // bytes, length may be at most 84.
    if (offset > size || length > size - offset)
        return FailAsset(out, error, "offset 8: chunk area beyond the end of the file");
    ByteReader r(data + offset, length, offset);
    // Held back until the walk ends: an RLT chunk may precede the objects it refers to, and
    // movement is fitted to a frame count that comes from the objects.
    std::vector<CharacterRelation> relations;
    std::vector<float> moves;
    while (r.Remaining() > 0) {
        if (!r.Has(8))
            return FailAsset(out, error, "offset " + std::to_string(r.Offset()) + ": chunk header cut short");
        const std::string tag(reinterpret_cast<const char*>(r.Here()), 4);
        r.Skip(4);
        const uint32_t chunkSize = r.U32();
        if (!r.Has(chunkSize))
            return FailAsset(out, error,
                             "offset " + std::to_string(r.Offset() - 4) + ": chunk beyond the chunk area");
        // c reads the payload while r steps past it, so chunks with unknown tags and trailing
        // bytes are skipped.
        ByteReader c(r.Here(), chunkSize, r.Offset());
        const uint8_t* payload = r.Here();
        const size_t at = r.Offset();
        r.Skip(chunkSize);
        if (tag == "OBJ ") {
            if (!ReadObjectChunk(payload, chunkSize, at, out, error)) return false;
        } else if (tag == "BASE") {
            out->hasBase = true;
        } else if (tag == "RLT ") {
            // Only whole records count: 20 bytes give two relations and the last four bytes are
            // ignored.
            for (size_t n = chunkSize / 8; n > 0; --n) {
                CharacterRelation rel;
                rel.child = c.I32();
                rel.parent = c.I32();
                relations.push_back(rel);
            }
        } else if (tag == "POSE") {
            for (size_t n = chunkSize / 36; n > 0; --n) {
                const MotionClipDef d = ReadClipRecord(c);
                if (d.index >= 0) out->clips.push_back(d);
            }
        } else if (tag == "MOV ") {
            // Three floats per complete 12 bytes, so 40 bytes give 9 floats.
            for (size_t n = chunkSize / 12 * 3; n > 0; --n) moves.push_back(c.F32());
        }
    }
    const int n = static_cast<int>(out->segments.size());
    for (const CharacterRelation& rel : relations) {
        if (rel.child < 1 || rel.child > n || rel.parent > n || rel.parent == rel.child)
            return FailAsset(out, error, "relationship names a segment that does not exist");
    }
    out->relations = relations;
    if (!relations.empty()) out->hasBase = true;
    // Movement beyond the frames has no key to land in.
    moves.resize(static_cast<size_t>(out->frames) * 3, 0.0f);
    // Short movement is now padded with zeros: 5 frames with 3 positions give 15 floats, the last
    // 6 zero. Without a MOV chunk the base stays at zero in all frames.
    out->moves = moves;
    return true;
}

// Keeps the section order the text reader depends on: objects, relations, NumFrame, then the
// blocks sized by it. A non-empty moves must hold frames x 3 floats, and a segment with
// framesGiven needs frames x 7 in keys.
std::string WriteCharacterText(const CharacterFile& c) {
    std::string s = "# character\n";
    if (c.hasBase) s += "BeginBase\n";
    int number = 0;
    for (const CharacterSegmentDef& seg : c.segments) {
        ++number;
        if (seg.hasMesh) {
            ModelFile m;
            m.objects.push_back(seg.mesh);
            m.objects.back().name = seg.name;
            s += WriteTextModel(m);
        } else {
            // A segment without a mesh still gets an empty object; leaving it out would shift the
            // numbers of those after it.
            AppendF(s, "BeginObject %d %s\nEndObject\n", number, seg.name.c_str());
        }
    }
    if (!c.relations.empty()) {
        s += "BeginRelationship\n";
        for (const CharacterRelation& r : c.relations) AppendF(s, "o %d %d\n", r.child, r.parent);
    }
    if (c.frames > 0) AppendF(s, "NumFrame %d\n", c.frames);
    for (const MotionClipDef& d : c.clips) AppendClipLine(s, d);
    if (!c.moves.empty()) {
        s += "BeginMove\n";
        for (int f = 0; f < c.frames; ++f) {
            const float* m = &c.moves[static_cast<size_t>(f) * 3];
            // Nine significant digits are enough to bring a 32-bit float back exactly.
            AppendF(s, "m %d %.9g %.9g %.9g\n", f, static_cast<double>(m[0]), static_cast<double>(m[1]),
                    static_cast<double>(m[2]));
        }
    }
    const std::vector<bool> flags = PositionFlags(c);
    for (size_t i = 0; i < c.segments.size(); ++i) {
        const CharacterSegmentDef& seg = c.segments[i];
        if (!seg.framesGiven) continue;
        AppendF(s, "BeginFrame %zu %.9g %.9g %.9g\n", i + 1, static_cast<double>(seg.pivot[0]),
                static_cast<double>(seg.pivot[1]), static_cast<double>(seg.pivot[2]));
        // The text names no key size, so the relations decide here just as they do in the reader,
        // not keysWithPosition. All seven slots exist in either case.
        const int per = flags[i] ? 7 : 4;
        for (int f = 0; f < c.frames; ++f) {
            // Angles go out as stored and no Left_hand line is written, so reading them back does
            // not negate them again.
            AppendF(s, "k %d", f);
            for (int k = 0; k < per; ++k)
                AppendF(s, " %.9g",
                        static_cast<double>(seg.keys[static_cast<size_t>(f) * kCharacterKeyFloats + k]));
            s += '\n';
        }
    }
    if (c.probeGiven)
        AppendF(s, "probe %.9g %.9g\n", static_cast<double>(c.probe[0]), static_cast<double>(c.probe[1]));
    return s;
}

std::vector<uint8_t> WriteCharacterBinary(const CharacterFile& c) {
    ByteWriter w;
    w.Tag("DBC ");
    w.U32(1);
    w.U32(16);
    // Placeholder for the length of the chunk area, filled in at the end.
    w.U32(0);
    if (c.hasBase) {
        w.Tag("BASE");
        w.U32(0);
    }
    for (const CharacterSegmentDef& seg : c.segments) {
        ModelFile m;
        m.objects.push_back(seg.mesh);
        m.objects.back().name = seg.name;
        std::vector<uint8_t> model = WriteDb3Model(m);
        // The model's one "OBJ " chunk, with the frame block appended.
        std::vector<uint8_t> obj(model.begin() + 16, model.end());
        if (seg.framesGiven) {
            ByteWriter f;
            f.Tag("FRM ");
            const int per = seg.keysWithPosition ? 7 : 4;
            // 20 bytes of head plus four per float: 10 frames of 7 floats give 300.
            f.U32(static_cast<uint32_t>(20 + c.frames * per * 4));
            f.U32(static_cast<uint32_t>(c.frames));
            f.U32(seg.keysWithPosition ? 7 : 4);
            for (float p : seg.pivot) f.F32(p);
            for (int k = 0; k < c.frames; ++k) {
                for (int i = 0; i < per; ++i)
                    f.F32(seg.keys[static_cast<size_t>(k) * kCharacterKeyFloats + i]);
            }
            obj.insert(obj.end(), f.bytes.begin(), f.bytes.end());
            // The object's size field, at byte 4, dates from before the frame block was appended.
            // It must grow to the total less the 8 bytes of tag and size, or a reader would take
            // the frame block for a chunk of its own.
            ByteWriter size;
            size.U32(static_cast<uint32_t>(obj.size() - 8));
            std::copy(size.bytes.begin(), size.bytes.end(), obj.begin() + 4);
        }
        w.bytes.insert(w.bytes.end(), obj.begin(), obj.end());
    }
    if (!c.relations.empty()) {
        w.Tag("RLT ");
        w.U32(static_cast<uint32_t>(c.relations.size() * 8));
        for (const CharacterRelation& r : c.relations) {
            w.I32(r.child);
            w.I32(r.parent);
        }
    }
    if (!c.clips.empty()) {
        w.Tag("POSE");
        // The reader finds the number of clips by dividing by 36, so WriteClipRecord has to
        // produce exactly that many bytes per clip.
        w.U32(static_cast<uint32_t>(c.clips.size() * 36));
        for (const MotionClipDef& d : c.clips) WriteClipRecord(w, d);
    }
    if (!c.moves.empty()) {
        w.Tag("MOV ");
        w.U32(static_cast<uint32_t>(c.moves.size() * 4));
        for (float v : c.moves) w.F32(v);
    }
    // The area length at byte 12 leaves out the 16-byte header.
    w.PatchU32(12, static_cast<uint32_t>(w.bytes.size() - 16));
    return w.bytes;
}
