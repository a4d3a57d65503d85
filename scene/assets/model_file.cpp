/*
 * Converts models between the shared ModelFile structure and three formats: line-based text, the
 * chunked DB3 binary and a flat progressive binary. Each reader resets the output, builds one
 * ModelObject at a time and passes it through CheckObject before appending it, so a stored object
 * has matching counts and in-range indices. The text reader collects state line by line until the
 * object ends, while the binary readers size their arrays from an object header and share the same
 * record readers. Layered materials refer to texture records by id, so those records have to be
 * read before the materials that use them. The writers mirror the readers' field order and index
 * vertex and weight arrays unchecked, relying on the consistency CheckObject enforces.
 */
#include "scene/assets/model_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files/file_lookup.h"
#include "scene/assets/asset_bytes.h"

// Looks at layers alone, so a material with a single plain texture and no layers reports false.
bool ModelMaterial::AlphaMapped() const {
    for (const ModelMaterialLayer& layer : layers) {
        if (!layer.alphaMap.empty()) return true;
    }
    return false;
}

namespace {

// Returns false whatever the text, so a caller can report and leave with one return statement. A
// null error pointer simply drops the message.
bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
}

// Shared end-of-object checks: counts that fit, indices inside a frame,
// slots inside the table.
bool CheckObject(ModelObject& obj, std::string* error, const std::string& where) {
    // This has to come before the modulo below, which would divide by zero for a frame count of 0.
    if (obj.morphFrames < 1) return Fail(error, where + ": morph frame count below 1");
    if (obj.vertexKind < 0 || obj.vertexKind > 2) return Fail(error, where + ": unknown vertex kind");
    if (obj.vertexCount % obj.morphFrames != 0)
        return Fail(error, where + ": vertex count is not a whole number of morph frames");
    // The kind was checked first because the number of floats per vertex depends on it. The size
    // comparison keeps later code from indexing past the end of vertices.
    const size_t floats = static_cast<size_t>(obj.vertexCount) * FloatsPerVertex(obj.vertexKind);
    if (obj.vertices.size() != floats) return Fail(error, where + ": vertex data does not match the count");
    // Faces of a morphing object address one frame, and the same triangles serve the other frames.
    // With 300 vertices in 3 frames, index 99 passes and 100 fails. A progressive object may
    // address its whole vertex list.
    const int perFrame = obj.progressive ? obj.vertexCount : obj.VerticesPerFrame();
    if (!FacesInRange(obj.faces.data(), static_cast<int>(obj.faces.size()), perFrame))
        return Fail(error, where + ": face vertex index out of range");
    // Just the upper bound is tested here: a negative slot is legal and means the face has no
    // material. The readers have already turned such values into -1.
    for (const MeshFace& face : obj.faces) {
        if (face.material >= kModelMaxSlots) return Fail(error, where + ": face material slot beyond 63");
    }
    if (obj.progressive) {
        // The size test comes first so that CollapseMapValid is not handed a vertex count larger
        // than the array behind it.
        if (obj.collapse.size() != static_cast<size_t>(obj.vertexCount) ||
            !CollapseMapValid(obj.collapse.data(), obj.vertexCount))
            return Fail(error, where + ": collapse map entry does not lead to a lower vertex");
    }
    if (obj.weighted && obj.weights.size() != static_cast<size_t>(obj.vertexCount))
        return Fail(error, where + ": weight records do not match the vertices");
    return true;
}

// ---------------------------------------------------------------- text model

struct TextTextureRecord {
    int32_t id = 0;
    ModelMaterialLayer layer;
};

// Line-driven reader that gathers one object in cur_ and hands it over in Finish. Settings lines
// change members, not cur_ itself: the vertex kind and coordinate set count are copied at the
// first vertex, while smoothing, morph count and the weighted flag are copied when the object
// ends.
class TextModelReader {
  public:
    TextModelReader(ModelFile* out, std::string* error) : out_(out), error_(error) {}

    bool Run(const char* text, size_t size) {
        TextLines<256> lines(text, size);
        while (lines.Next()) {
            // Kept in a member so that Error and Finish can name the current line without being
            // passed it.
            lineNumber_ = lines.number;
            if (!Line(lines.line)) return false;
        }
        lineNumber_ = lines.number;
        // A file may end without an EndObject line. Vertices still pending then form a last
        // object, which goes through the same checks.
        if (cur_.vertexCount > 0 && !Finish()) return false;
        if (out_->nodeName.empty()) out_->nodeName = "Qv3_Model";
        return true;
    }

  private:
    std::string Where() const { return "line " + std::to_string(lineNumber_); }
    bool Error(const char* what) { return Fail(error_, Where() + ": " + what); }

    // Dispatches on the first word of the line. A handler returns false only after setting the
    // error, and that stops the whole read.
    bool Line(char* line) {
        Tokens t(line);
        const char* key = t.Next();
        if (KeywordIs(key, "v")) return Vertex(t);
        if (KeywordIs(key, "f")) return Face(t);
        if (KeywordIs(key, "Material")) return Material(t);
        if (KeywordIs(key, "Texture")) return Texture(t);
        if (KeywordIs(key, "Material2")) return Material2(t);
        if (KeywordIs(key, "BeginObject")) {
            // The first word after BeginObject is a running number and is skipped. The second
            // becomes the node name of the whole model, so with several named objects the last
            // name stays. An open object is not closed here; that takes EndObject or the end of
            // the text.
            t.Next();
            if (t.More()) out_->nodeName = t.Next();
            extraSets_ = 0;
            return true;
        }
        if (KeywordIs(key, "EndObject")) return Finish();
        if (KeywordIs(key, "Lite_Vertex")) {
            vertexKind_ = kVertexPreLit;
            // In this kind and the transformed one, the three floats that hold a normal in a plain
            // vertex carry the vc values instead, so normal smoothing is switched off.
            smoothing_ = 0;
            return true;
        }
        if (KeywordIs(key, "Transformed_Vertex")) {
            vertexKind_ = kVertexTransformed;
            smoothing_ = 0;
            return true;
        }
        if (KeywordIs(key, "Normal_Smooth")) {
            // Anything other than TRUE, including a missing word, turns smoothing off.
            smoothing_ = KeywordIs(t.Next(), "TRUE") ? 1 : 0;
            return true;
        }
        if (KeywordIs(key, "Morph")) {
            // The count is read from morphFrames_ when the object ends, so this line may stand
            // before or after the vertices. It stays in force for later objects until another
            // Morph line.
            int n = t.Int();
            if (n < 1) return Error("morph frame count below 1");
            morphFrames_ = n;
            return true;
        }
        if (KeywordIs(key, "TextureCoordinates")) {
            // The number includes the base set that lives inside the vertex, so 3 gives two extra
            // sets, or four more floats per vertex in extraCoords.
            int n = t.Int();
            if (n < 1 || n > 9) return Error("texture coordinate sets outside 1..9");
            // extraCoords has one fixed step per vertex, so the set count cannot change once a
            // vertex is stored. Repeating the same count is accepted.
            if (cur_.vertexCount > 0 && n - 1 != extraSets_)
                return Error("texture coordinate sets changed inside an object");
            extraSets_ = n - 1;
            return true;
        }
        return true;  // unknown lines are ignored
    }

    // Parses one vertex into a local buffer and then appends to vertices, extraCoords and weights
    // together. The three arrays must grow in step, because they are later indexed by the same
    // vertex number.
    bool Vertex(Tokens& t) {
        if (cur_.vertexCount == 0) {
            // The layout is fixed by the first vertex of the object.
            cur_.vertexKind = vertexKind_;
            cur_.extraSetCount = extraSets_;
        } else if (cur_.vertexKind != vertexKind_) {
            // The vertices share one flat float array with a single stride, so two kinds cannot be
            // mixed in it.
            return Error("vertex kind changed inside an object");
        }
        const int stride = FloatsPerVertex(cur_.vertexKind);
        // A transformed vertex has a fourth float straight after its position, which moves the
        // later fields up by one. The texture coordinates then sit at 7 and 8 instead of 6 and 7,
        // which just fits the nine-float buffer.
        const int shift = cur_.vertexKind == kVertexTransformed ? 1 : 0;
        float v[9] = {};
        v[0] = t.Float();
        v[1] = t.Float();
        v[2] = t.Float();
        if (shift) v[3] = t.Float();
        // Starts at zero so that a vertex without a vt option still adds its full share of extra
        // coordinates and the later ones stay aligned.
        std::vector<float> extra(static_cast<size_t>(cur_.extraSetCount) * 2, 0.0f);
        VertexWeight w;
        while (t.More()) {
            const char* opt = t.Next();
            // Normals and colours share the same three floats, so both keywords write to one
            // place.
            if (KeywordIs(opt, "vn") || KeywordIs(opt, "vc")) {
                v[3 + shift] = t.Float();
                v[4 + shift] = t.Float();
                v[5 + shift] = t.Float();
                // Values given in the file turn smoothing off for the object. A Normal_Smooth TRUE
                // line before this vertex is overridden; one after the last such vertex would win.
                smoothing_ = 0;
            } else if (KeywordIs(opt, "vt")) {
                v[6 + shift] = t.Float();
                v[7 + shift] = t.Float();
                // The extra sets follow the base pair within the same vt option. With two extra
                // sets, vt is followed by six numbers.
                for (float& e : extra) e = t.Float();
            } else if (KeywordIs(opt, "Weight")) {
                // A bone index of -1 means no bone and has no weight number after it, so the
                // number of words to consume depends on the index just read.
                w.boneA = t.Int();
                w.weightA = w.boneA != -1 ? t.Float() : 0.0f;
                w.boneB = t.Int();
                w.weightB = w.boneB != -1 ? t.Float() : 0.0f;
                // Moves a lone second bone into the first place. For "Weight -1 5 1.0" the words
                // give boneA -1 and boneB 5 with weight 1, and the vertex ends up with boneA 5,
                // weight 1, and boneB -1, weight 0.
                if (w.boneA == -1 && w.boneB != -1) {
                    w.boneA = w.boneB;
                    w.weightA = w.weightB;
                    w.boneB = -1;
                    w.weightB = 0.0f;
                }
                weighted_ = true;
            }
        }
        cur_.vertices.insert(cur_.vertices.end(), v, v + stride);
        cur_.extraCoords.insert(cur_.extraCoords.end(), extra.begin(), extra.end());
        // Pushed even for a vertex without a Weight option, using the default record. Otherwise
        // weights would be shorter than the vertex count and CheckObject would reject the object;
        // Finish discards the array if no weights were given.
        cur_.weights.push_back(w);
        ++cur_.vertexCount;
        return true;
    }

    // Turns a polygon into triangles. Vertex indices are not checked here because the vertices may
    // still follow; CheckObject tests them at the end of the object.
    bool Face(Tokens& t) {
        int n = t.Int();
        int slot = t.Int();
        // Guards the fixed idx array below. A count under 3, including a negative one, passes but
        // produces no triangle.
        if (n > kModelMaxPolygon) return Error("polygon of more than 64 vertices");
        if (slot >= kModelMaxSlots) return Error("material slot beyond 63");
        int idx[kModelMaxPolygon];
        for (int i = 0; i < n; ++i) {
            if (!t.More()) return Error("polygon with fewer indices than its count");
            idx[i] = t.Int();
        }
        int twoSided = KeywordIs(t.Peek(), "BOTH") ? 1 : 0;
        if (slot >= 0) slotUsed_[slot] = true;
        // Builds a fan around the first index, giving n - 2 triangles. Indices 4 5 6 7 8 become
        // (4,5,6), (4,6,7) and (4,7,8). This suits convex polygons and keeps the winding order.
        for (int k = 1; k + 1 < n; ++k) {
            MeshFace f;
            f.material = slot < 0 ? -1 : slot;
            f.twoSided = twoSided;
            f.v[0] = idx[0];
            f.v[1] = idx[k];
            f.v[2] = idx[k + 1];
            cur_.faces.push_back(f);
        }
        return true;
    }

    // Handles the options common to both material lines. An unknown word takes no arguments with
    // it, so the caller's loop meets those arguments as further unknown words and passes over
    // them.
    void Colours(Tokens& t, const char* opt, ModelMaterial& m) {
        float* target = nullptr;
        if (KeywordIs(opt, "AMBIENT"))
            target = m.ambient;
        else if (KeywordIs(opt, "DIFFUSE"))
            target = m.diffuse;
        else if (KeywordIs(opt, "SPECULAR"))
            target = m.specular;
        else if (KeywordIs(opt, "EMISSIVE"))
            target = m.emissive;
        if (target != nullptr) {
            target[0] = t.Float();
            target[1] = t.Float();
            target[2] = t.Float();
        } else if (KeywordIs(opt, "SHINENESS")) {
            m.power = t.Float();
        }
    }

    bool Material(Tokens& t) {
        ModelMaterial m;
        m.slot = t.Int();
        if (m.slot < 0 || m.slot >= kModelMaxSlots) return Error("material slot outside 0..63");
        // The texture name is positional: the word after the slot is taken as the name, whatever
        // it is, unless it is MultipleTexture, which puts the name and a frame count after it.
        const char* tex = t.Next();
        if (KeywordIs(tex, "MultipleTexture")) {
            m.texture = t.Next();
            m.frames = t.Int();
        } else {
            m.texture = tex;
        }
        while (t.More()) {
            const char* opt = t.Next();
            if (KeywordIs(opt, "TextureKeyRGB")) {
                m.keyFlag = 1;
                for (uint8_t& c : m.key) c = static_cast<uint8_t>(t.Int());
            } else {
                Colours(t, opt, m);
            }
        }
        cur_.materials.push_back(std::move(m));
        return true;
    }

    // Stores a texture under the id given in the file. Material2 looks these up as it is parsed,
    // so a Texture line must precede the Material2 lines that use it. The ids are local to the
    // object because Finish clears the list.
    bool Texture(Tokens& t) {
        if (textures_.size() >= kModelMaxSlots) return Error("more than 64 texture records in an object");
        TextTextureRecord r;
        r.id = t.Int();
        const char* file = t.Next();
        if (KeywordIs(file, "AnimatedTexture")) {
            r.layer.file = t.Next();
            r.layer.frames = t.Int();
        } else {
            r.layer.file = file;
        }
        while (t.More()) {
            const char* opt = t.Next();
            if (KeywordIs(opt, "TextureKeyRGB")) {
                r.layer.keyFlag = 1;
                for (uint8_t& c : r.layer.key) c = static_cast<uint8_t>(t.Int());
            } else if (KeywordIs(opt, "Alphamap")) {
                r.layer.alphaMap = t.Next();
            }
        }
        textures_.push_back(std::move(r));
        return true;
    }

    bool Material2(Tokens& t) {
        ModelMaterial m;
        m.layered = true;
        m.slot = t.Int();
        if (m.slot < 0 || m.slot >= kModelMaxSlots) return Error("material slot outside 0..63");
        while (t.More()) {
            const char* opt = t.Next();
            if (KeywordIs(opt, "Texture")) {
                int id = t.Int();
                const char* type = t.Next();
                // An unrecognised type word falls back to 1, the ordinary texture map. MapTypeWord
                // does the reverse when writing.
                int mapType = 1;
                if (std::strcmp(type, "LIGHTMAP") == 0)
                    mapType = 2;
                else if (std::strcmp(type, "SPECULARMAP") == 0)
                    mapType = 5;
                else if (std::strcmp(type, "ENVIRONMENTMAP") == 0)
                    mapType = 6;
                // The first record with the id is used, and an id without a record adds no layer.
                // The layer is copied because the same texture may appear in several materials
                // under different map types.
                for (const TextTextureRecord& r : textures_) {
                    if (r.id == id) {
                        ModelMaterialLayer layer = r.layer;
                        layer.mapType = mapType;
                        m.layers.push_back(std::move(layer));
                        break;
                    }
                }
            } else if (KeywordIs(opt, "VertexShader")) {
                // Consumes the two arguments of VertexShader, and below the single one of
                // PixelShader, so that an argument is not mistaken for an option keyword.
                t.Next();
                t.Next();
            } else if (KeywordIs(opt, "PixelShader")) {
                t.Next();
            } else {
                Colours(t, opt, m);
            }
        }
        cur_.materials.push_back(std::move(m));
        return true;
    }

    // Ends the current object. One with vertices gets the pending settings, is checked and is
    // moved to the model; one without is dropped. Both ways the per-object state is cleared, so a
    // second call in a row does no harm.
    bool Finish() {
        if (cur_.vertexCount > 0) {
            cur_.smoothing = smoothing_;
            cur_.morphFrames = morphFrames_;
            cur_.weighted = weighted_;
            // Vertex pushed a record per vertex in case weights turned up. An empty array is what
            // goes with weighted being false.
            if (!cur_.weighted) cur_.weights.clear();
            if (cur_.extraSetCount == 0) cur_.extraCoords.clear();
            if (!CheckObject(cur_, error_, Where())) return false;
            out_->objects.push_back(std::move(cur_));
        }
        // Materials of an object without vertices build nothing.
        cur_ = ModelObject();
        // Smoothing goes back to on and the texture ids start afresh. vertexKind_ and morphFrames_
        // keep their values into the next object, which is why WriteTextModel writes those lines
        // only on a change.
        smoothing_ = 1;
        textures_.clear();
        std::fill(std::begin(slotUsed_), std::end(slotUsed_), false);
        return true;
    }

    ModelFile* out_;
    std::string* error_;
    int lineNumber_ = 0;
    ModelObject cur_;
    int vertexKind_ = kVertexPlain;
    int smoothing_ = 1;
    int morphFrames_ = 1;
    bool weighted_ = false;
    int extraSets_ = 0;
    std::vector<TextTextureRecord> textures_;
    bool slotUsed_[kModelMaxSlots] = {};
};

// ---------------------------------------------------------------- binary

constexpr size_t kTextureRecordSize = 92;
// Both sizes include nine bytes of padding at the end. A texture record is 83 bytes of fields (two
// integers, two 32-byte names, two integers, three key bytes) plus 9, giving 92. A material record
// is 167 plus 9, giving 176.
constexpr size_t kMaterialRecordSize = 176;

struct BinTexture {
    int32_t id = 0;
    ModelMaterialLayer layer;
};

// Reads one fixed-size record. The caller must have confirmed with ReadArray that the bytes are
// there, since the key bytes are taken straight from the buffer.
BinTexture ReadTextureRecord(ByteReader& r) {
    BinTexture t;
    size_t start = r.Pos();
    t.id = r.I32();
    t.layer.frames = r.I32();
    t.layer.file = r.Name(32);
    std::string alpha = r.Name(32);
    t.layer.keyFlag = r.I32();
    int32_t alphaFlag = r.I32();
    for (uint8_t& c : t.layer.key) c = *r.Here(), r.Skip(1);
    // The alpha map name counts only when its flag is set as well; otherwise the layer stays
    // without one and AlphaMapped ignores it.
    if (alphaFlag != 0 && !alpha.empty()) t.layer.alphaMap = alpha;
    // Seeks from the record's start instead of skipping a fixed padding, so the next record is
    // found however many bytes the fields took.
    r.Seek(start + kTextureRecordSize);
    return t;
}

// layered: resolve layers against `textures`; layerMapTypes: use the
// record's map types (else 0).
ModelMaterial ReadMaterialRecord(ByteReader& r, bool layered, bool layerMapTypes,
                                 const std::vector<BinTexture>& textures) {
    ModelMaterial m;
    size_t start = r.Pos();
    m.slot = r.I32();
    for (float* c : {m.ambient, m.diffuse, m.specular, m.emissive}) {
        c[0] = r.F32();
        c[1] = r.F32();
        c[2] = r.F32();
    }
    m.power = r.F32();
    int32_t layerCount = r.I32();
    // The record has room for eight ids followed by eight types, and both are stored in full
    // whatever the layer count says. They must be read completely to reach the fields behind them.
    int32_t ids[8], types[8];
    for (int32_t& id : ids) id = r.I32();
    for (int32_t& ty : types) ty = r.I32();
    m.frames = r.I32();
    std::string name = r.Name(32);
    m.keyFlag = r.I32();
    for (uint8_t& c : m.key) c = *r.Here(), r.Skip(1);
    r.Seek(start + kMaterialRecordSize);
    if (!layered) {
        m.texture = name;
        return m;
    }
    m.layered = true;
    // The frame count belongs to each layer here, so the one read from the record is dropped.
    m.frames = 0;
    // A binary model's layered material keeps its own colour key; the
    // progressive model's has none.
    if (layerMapTypes) m.keyFlag = 0;
    // The count comes from the file and drives indexing of the two eight-entry arrays, so it is
    // limited to their size. A count of 12 becomes 8 and a negative one becomes 0.
    layerCount = std::clamp(layerCount, 0, 8);
    for (int i = 0; i < layerCount; ++i) {
        // Unused places hold a negative id, which WriteMaterialRecord stores as -1. An id that
        // matches no texture record is likewise passed over.
        if (ids[i] < 0) continue;
        for (const BinTexture& t : textures) {
            if (t.id == ids[i]) {
                ModelMaterialLayer layer = t.layer;
                layer.mapType = layerMapTypes ? types[i] : 0;
                m.layers.push_back(std::move(layer));
                break;
            }
        }
    }
    return m;
}

// Fixed part at the front of a binary object: a 36-byte name and eight integers make 68 bytes, and
// DB3 adds the morph count for 72. The integers have no value until ReadObjectHeader fills them;
// morph stays 1 for the format without that field.
struct ObjectHeader {
    std::string name;
    int32_t vertexCount, faceCount, textureCount, materialCount, minVertices, vertexKind, smoothing, weights;
    int32_t morph = 1;
};

// The caller must have checked that 68 or 72 bytes remain. Counts are tested here because the
// array readers later convert them to unsigned sizes, where a negative one would turn huge.
bool ReadObjectHeader(ByteReader& r, bool withMorph, ObjectHeader* h, std::string* error) {
    h->name = r.Name(36);
    h->vertexCount = r.I32();
    h->faceCount = r.I32();
    h->textureCount = r.I32();
    h->materialCount = r.I32();
    h->minVertices = r.I32();
    h->vertexKind = r.I32();
    h->smoothing = r.I32();
    h->weights = r.I32();
    if (withMorph) h->morph = r.I32();
    const std::string at = "offset " + std::to_string(r.Offset());
    if (h->vertexCount < 0 || h->faceCount < 0 || h->textureCount < 0 || h->materialCount < 0)
        return Fail(error, at + ": negative count in object header");
    if (h->textureCount > kModelMaxSlots) return Fail(error, at + ": more than 64 texture records");
    if (h->materialCount > kModelMaxSlots) return Fail(error, at + ": more than 64 material records");
    if (h->vertexKind < 0 || h->vertexKind > 2) return Fail(error, at + ": unknown vertex kind");
    // A stored 0 is taken as a single frame, so the later division by the frame count is defined.
    // Negative values are refused.
    if (h->morph == 0) h->morph = 1;
    if (h->morph < 0) return Fail(error, at + ": negative morph frame count");
    return true;
}

// Despite its name this reads nothing: it confirms that an array fits both the given limit and the
// remaining data. It must be called before the matching Read function, which resizes its array
// from the count.
bool ReadArray(ByteReader& r, size_t count, size_t recordSize, size_t limit, std::string* error,
               const char* what) {
    // The product is formed in 64 bits so that a large count cannot wrap to a small one where
    // size_t has 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(count) * recordSize;
    if (bytes > limit || !r.Has(bytes))
        return Fail(error, "offset " + std::to_string(r.Offset()) + ": " + what + " count beyond the data");
    return true;
}

// vertexCount and vertexKind of the object must be set first, since they give the number of floats
// to read.
void ReadVertices(ByteReader& r, ModelObject& obj) {
    const size_t n = static_cast<size_t>(obj.vertexCount) * FloatsPerVertex(obj.vertexKind);
    obj.vertices.resize(n);
    for (float& f : obj.vertices) f = r.F32();
}

// A face takes 20 bytes: material, two-sided flag and three vertex indices, four bytes each.
// Negative materials are folded to -1, so later code sees one value for no material.
void ReadFaces(ByteReader& r, int count, ModelObject& obj) {
    obj.faces.resize(static_cast<size_t>(count));
    for (MeshFace& f : obj.faces) {
        f.material = r.I32();
        f.twoSided = r.I32();
        for (int32_t& v : f.v) v = r.I32();
        if (f.material < 0) f.material = -1;
    }
}

// Each vertex takes 16 bytes. Unlike the text form, both weights are present even when a bone
// index is -1.
void ReadWeights(ByteReader& r, ModelObject& obj) {
    obj.weights.resize(static_cast<size_t>(obj.vertexCount));
    for (VertexWeight& w : obj.weights) {
        w.boneA = r.I32();
        w.weightA = r.F32();
        w.boneB = r.I32();
        w.weightB = r.F32();
    }
}

void ReadCollapse(ByteReader& r, ModelObject& obj) {
    obj.collapse.resize(static_cast<size_t>(obj.vertexCount));
    for (uint32_t& c : obj.collapse) c = r.U32();
}

// Reads the header and then the tagged chunks of one object. Array lengths come from the header
// counts, not from the chunk sizes, which serve as upper limits. The object reaches the model only
// after CheckObject accepts it.
bool ReadDb3Object(ByteReader& r, ModelFile* out, std::string* error) {
    if (!r.Has(72)) return Fail(error, "offset " + std::to_string(r.Offset()) + ": object header cut short");
    ObjectHeader h;
    if (!ReadObjectHeader(r, true, &h, error)) return false;
    ModelObject obj;
    obj.name = h.name;
    obj.vertexCount = h.vertexCount;
    obj.vertexKind = h.vertexKind;
    obj.smoothing = h.smoothing != 0 ? 1 : 0;
    obj.morphFrames = h.morph;
    obj.minVertexCount = h.minVertices;
    std::vector<BinTexture> textures;
    bool haveVertices = false, haveFaces = false, haveWeights = false;
    while (r.Remaining() > 0) {
        if (!r.Has(8))
            return Fail(error, "offset " + std::to_string(r.Offset()) + ": chunk header cut short");
        // Tags are exactly four characters, so short ones are padded with spaces and must be
        // compared with them.
        std::string tag(reinterpret_cast<const char*>(r.Here()), 4);
        r.Skip(4);
        uint32_t size = r.U32();
        if (!r.Has(size))
            return Fail(error, "offset " + std::to_string(r.Offset()) + ": chunk beyond its object");
        // The chunk gets its own reader, limited to its size, so a wrong count cannot run into the
        // next chunk. The file offset is passed along so that error messages give positions in the
        // file.
        ByteReader c(r.Here(), size, r.Offset());
        // The outer reader moves past the whole chunk at once. Unknown tags and spare bytes at a
        // chunk's end are thereby skipped.
        r.Skip(size);
        if (tag == "TEX ") {
            if (!ReadArray(c, h.textureCount, kTextureRecordSize, size, error, "texture record"))
                return false;
            // The layers of a MAT2 chunk are resolved as that chunk is read, so TEX has to come
            // before it; layers looked up earlier find no record and are left out.
            for (int i = 0; i < h.textureCount; ++i) textures.push_back(ReadTextureRecord(c));
        } else if (tag == "MAT " || tag == "MAT2") {
            if (!ReadArray(c, h.materialCount, kMaterialRecordSize, size, error, "material record"))
                return false;
            for (int i = 0; i < h.materialCount; ++i) {
                ModelMaterial m = ReadMaterialRecord(c, tag == "MAT2", false, textures);
                if (m.slot < 0 || m.slot >= kModelMaxSlots)
                    return Fail(error,
                                "offset " + std::to_string(c.Offset()) + ": material slot outside 0..63");
                obj.materials.push_back(std::move(m));
            }
        } else if (tag == "VTX ") {
            if (!ReadArray(c, h.vertexCount, 4u * FloatsPerVertex(h.vertexKind), size, error, "vertex"))
                return false;
            ReadVertices(c, obj);
            haveVertices = true;
        } else if (tag == "FACE") {
            if (!ReadArray(c, h.faceCount, 20, size, error, "face")) return false;
            ReadFaces(c, h.faceCount, obj);
            haveFaces = true;
        } else if (tag == "CLP ") {
            if (!ReadArray(c, h.vertexCount, 4, size, error, "collapse map")) return false;
            ReadCollapse(c, obj);
            // The presence of a collapse map is what makes a DB3 object progressive; the header
            // has no flag for it.
            obj.progressive = true;
        } else if (tag == "WT  ") {
            if (!ReadArray(c, h.vertexCount, 16, size, error, "weight")) return false;
            ReadWeights(c, obj);
            haveWeights = true;
        }
    }
    // Both chunks are required even when their counts are zero, which is why WriteDb3Model writes
    // them unconditionally.
    if (!haveVertices || !haveFaces) return Fail(error, "object " + h.name + " lacks its VTX or FACE chunk");
    // Weights take effect only when the header flag and the chunk agree. A chunk without the flag
    // is read and then discarded.
    obj.weighted = h.weights != 0 && haveWeights;
    if (!obj.weighted) obj.weights.clear();
    // A level-of-detail part holds one frame of vertices.
    if (obj.progressive) obj.morphFrames = 1;
    if (!CheckObject(obj, error, "object " + h.name)) return false;
    // An unnamed object leaves the node name alone, so the model ends up with the name of the last
    // object that has one.
    if (!h.name.empty()) out->nodeName = h.name;
    out->objects.push_back(std::move(obj));
    return true;
}

}  // namespace

// On failure the partly filled model is replaced by an empty one, so the caller does not receive
// the objects read before the error.
bool ReadTextModel(const char* text, size_t size, ModelFile* out, std::string* error) {
    *out = ModelFile();
    out->format = ModelFormat::Text;
    TextModelReader reader(out, error);
    if (!reader.Run(text, size)) {
        *out = ModelFile();
        return false;
    }
    return true;
}

// The file starts with 16 bytes: the magic, four bytes that are skipped, then the offset and
// length of the chunk area. OBJ chunks in that area become objects and other tags are passed over.
bool ReadDb3Model(const uint8_t* data, size_t size, ModelFile* out, std::string* error) {
    *out = ModelFile();
    out->format = ModelFormat::Db3;
    // The size test comes first so that neither memcmp nor the header reads below go past a short
    // buffer.
    if (size < 16 || std::memcmp(data, "DB3 ", 4) != 0) return Fail(error, "offset 0: no DB3 magic");
    ByteReader head(data, size);
    head.Skip(8);
    uint32_t offset = head.U32();
    uint32_t length = head.U32();
    // Written as a subtraction because the 32-bit sum could wrap. With size 100, offset 20 and
    // length 4294967280 the sum would wrap to 4 and pass, whereas the length is clearly above 100
    // - 20.
    if (offset > size || length > size - offset)
        return Fail(error, "offset 8: chunk area beyond the end of the file");
    ByteReader r(data + offset, length, offset);
    while (r.Remaining() > 0) {
        if (!r.Has(8)) {
            *out = ModelFile();
            return Fail(error, "offset " + std::to_string(r.Offset()) + ": chunk header cut short");
        }
        std::string tag(reinterpret_cast<const char*>(r.Here()), 4);
        r.Skip(4);
        uint32_t chunkSize = r.U32();
        if (!r.Has(chunkSize)) {
            *out = ModelFile();
            return Fail(error, "offset " + std::to_string(r.Offset()) + ": chunk beyond the chunk area");
        }
        if (tag == "OBJ ") {
            ByteReader obj(r.Here(), chunkSize, r.Offset());
            if (!ReadDb3Object(obj, out, error)) {
                *out = ModelFile();
                return false;
            }
        }
        // Moves by the declared size, not by what the object reader used, so the next chunk starts
        // at the right place.
        r.Skip(chunkSize);
    }
    return true;
}

// This format has no tags: after the file header the objects follow one another, and their arrays
// come in a fixed order with lengths from the object header. One misread length would shift
// everything after it, so each array is checked before it is read.
bool ReadQvpModel(const uint8_t* data, size_t size, ModelFile* out, std::string* error) {
    *out = ModelFile();
    out->format = ModelFormat::Progressive;
    out->releaseUnused = false;
    ByteReader r(data, size);
    // Empties the model and builds the message with the reader's position at the time of the call.
    // After a failed ReadArray it replaces the message set there.
    auto fail = [&](const std::string& what) {
        *out = ModelFile();
        return Fail(error, "offset " + std::to_string(r.Offset()) + ": " + what);
    };
    // The file header is 4 + 2 + 30 + 4 = 40 bytes, ending with the object count.
    if (!r.Has(40)) return fail("file header cut short");
    r.Skip(4);
    const int version = r.U16();
    r.Skip(30);
    int32_t objects = r.I32();
    // Each object needs at least its 68-byte header, so 100 objects need 6800 bytes. This refuses
    // absurd counts before the loop starts.
    if (objects < 0 || static_cast<uint64_t>(objects) * 68 > r.Remaining())
        return fail("object count beyond the data");
    for (int o = 0; o < objects; ++o) {
        // Needed again for each object, because the arrays of earlier ones may have used up the
        // bytes counted above.
        if (!r.Has(68)) return fail("object header cut short");
        ObjectHeader h;
        if (!ReadObjectHeader(r, false, &h, error)) {
            *out = ModelFile();
            return false;
        }
        ModelObject obj;
        obj.name = h.name;
        obj.vertexCount = h.vertexCount;
        obj.vertexKind = h.vertexKind;
        obj.smoothing = h.smoothing != 0 ? 1 : 0;
        obj.minVertexCount = h.minVertices;
        obj.progressive = true;
        std::vector<BinTexture> textures;
        // Texture records exist from version 2 on, and the same test below makes the materials
        // layered. In version 1 the texture count in the header is not followed by any records.
        if (version >= 2) {
            if (!ReadArray(r, h.textureCount, kTextureRecordSize, r.Remaining(), error, "texture record"))
                return fail("texture records beyond the data");
            for (int i = 0; i < h.textureCount; ++i) textures.push_back(ReadTextureRecord(r));
        }
        if (!ReadArray(r, h.materialCount, kMaterialRecordSize, r.Remaining(), error, "material record"))
            return fail("material records beyond the data");
        for (int i = 0; i < h.materialCount; ++i) {
            ModelMaterial m = ReadMaterialRecord(r, version >= 2, true, textures);
            // Faces name a material by its record's place in the object.
            m.slot = i;
            obj.materials.push_back(std::move(m));
        }
        const size_t vertexBytes = 4u * FloatsPerVertex(h.vertexKind);
        if (!ReadArray(r, h.vertexCount, vertexBytes, r.Remaining(), error, "vertex"))
            return fail("vertices beyond the data");
        ReadVertices(r, obj);
        if (!ReadArray(r, h.faceCount, 20, r.Remaining(), error, "face"))
            return fail("faces beyond the data");
        ReadFaces(r, h.faceCount, obj);
        for (MeshFace& f : obj.faces) {
            // Slots were just numbered 0 to materialCount - 1, so a higher number names nothing
            // and the face loses its material instead of the file being refused. With three
            // materials, 2 stays and 3 becomes -1.
            if (f.material >= h.materialCount) f.material = -1;
        }
        if (!ReadArray(r, h.vertexCount, 4, r.Remaining(), error, "collapse map"))
            return fail("collapse map beyond the data");
        ReadCollapse(r, obj);
        // With no tags in the file, the header flag is the only sign that weights follow.
        if (h.weights != 0) {
            if (!ReadArray(r, h.vertexCount, 16, r.Remaining(), error, "weight"))
                return fail("weights beyond the data");
            ReadWeights(r, obj);
            obj.weighted = true;
        }
        if (!CheckObject(obj, error, "object " + h.name)) {
            *out = ModelFile();
            return false;
        }
        out->objects.push_back(std::move(obj));
    }
    return true;
}

// ---------------------------------------------------------------- writers

namespace {

// Types 0 and 1 both come out as TEXTUREMAP, which the text reader turns into 1. A layer read from
// DB3 with type 0 therefore has type 1 after a trip through text.
const char* MapTypeWord(int t) {
    switch (t) {
        case 2:
            return "LIGHTMAP";
        case 5:
            return "SPECULARMAP";
        case 6:
            return "ENVIRONMENTMAP";
        default:
            return "TEXTUREMAP";
    }
}

void AppendColours(std::string& s, const ModelMaterial& m) {
    // Starts with a space because it continues a line already begun. %g keeps six significant
    // digits, fewer than the nine used for vertex data.
    AppendF(s, " AMBIENT %g %g %g DIFFUSE %g %g %g SPECULAR %g %g %g EMISSIVE %g %g %g SHINENESS %g",
            m.ambient[0], m.ambient[1], m.ambient[2], m.diffuse[0], m.diffuse[1], m.diffuse[2], m.specular[0],
            m.specular[1], m.specular[2], m.emissive[0], m.emissive[1], m.emissive[2], m.power);
}

// Texture records of an object's layered materials, one per distinct layer.
std::vector<BinTexture> CollectTextures(const ModelObject& obj) {
    std::vector<BinTexture> out;
    for (const ModelMaterial& m : obj.materials) {
        for (const ModelMaterialLayer& l : m.layers) {
            bool known = false;
            for (const BinTexture& t : out) known |= t.layer.file == l.file && t.layer.alphaMap == l.alphaMap;
            // The id is the position in the list, so ids run from 0 without gaps and a new entry
            // gets the current size.
            if (!known) out.push_back({static_cast<int32_t>(out.size()), l});
        }
    }
    return out;
}

// Must compare the same two fields as CollectTextures, or a layer would not find its own record. A
// layer without a record gives -1, which the binary reader treats as an empty place.
int TextureIdOf(const std::vector<BinTexture>& textures, const ModelMaterialLayer& l) {
    for (const BinTexture& t : textures) {
        if (t.layer.file == l.file && t.layer.alphaMap == l.alphaMap) return t.id;
    }
    return -1;
}

void WriteTextureRecord(ByteWriter& w, const BinTexture& t) {
    w.I32(t.id);
    w.I32(t.layer.frames);
    w.Name(t.layer.file, 32);
    w.Name(t.layer.alphaMap, 32);
    w.I32(t.layer.keyFlag);
    w.I32(t.layer.alphaMap.empty() ? 0 : 1);
    for (uint8_t c : t.layer.key) w.bytes.push_back(c);
    // Pads the 83 bytes of fields to the 92 that ReadTextureRecord steps over.
    w.Zeros(9);
}

// The slot is passed in because the formats differ: DB3 stores the material's own slot, the
// progressive format its position in the object.
void WriteMaterialRecord(ByteWriter& w, const ModelMaterial& m, int slot,
                         const std::vector<BinTexture>& textures) {
    w.I32(slot);
    for (const float* c : {m.ambient, m.diffuse, m.specular, m.emissive}) {
        w.F32(c[0]);
        w.F32(c[1]);
        w.F32(c[2]);
    }
    w.F32(m.power);
    const int layers = std::min<int>(8, static_cast<int>(m.layers.size()));
    w.I32(m.layered ? layers : 0);
    // Eight ids and eight types are written whatever the layer count, keeping the record at its
    // fixed 176 bytes. Layers past the eighth are left out.
    for (int i = 0; i < 8; ++i) w.I32(i < layers ? TextureIdOf(textures, m.layers[i]) : -1);
    for (int i = 0; i < 8; ++i) w.I32(i < layers ? m.layers[i].mapType : 0);
    w.I32(m.layered ? 0 : m.frames);
    w.Name(m.layered ? std::string() : m.texture, 32);
    w.I32(m.keyFlag);
    for (uint8_t c : m.key) w.bytes.push_back(c);
    w.Zeros(9);
}

// The field order must match ReadObjectHeader. The texture count is an argument because it depends
// on the list collected by the caller, not on a field of the object.
void WriteHeader(ByteWriter& w, const ModelObject& obj, int textureCount, bool withMorph) {
    w.Name(obj.name, 36);
    w.I32(obj.vertexCount);
    w.I32(static_cast<int32_t>(obj.faces.size()));
    w.I32(textureCount);
    w.I32(static_cast<int32_t>(obj.materials.size()));
    w.I32(obj.minVertexCount);
    w.I32(obj.vertexKind);
    w.I32(obj.smoothing);
    w.I32(obj.weighted ? 1 : 0);
    if (withMorph) w.I32(obj.morphFrames);
}

// The two flags let DB3 put vertices and faces in separate chunks, while the progressive format
// writes them back to back.
void WriteFacesAndVertices(ByteWriter& w, const ModelObject& obj, bool vertices, bool faces) {
    if (vertices) {
        for (float f : obj.vertices) w.F32(f);
    }
    if (faces) {
        for (const MeshFace& f : obj.faces) {
            w.I32(f.material);
            w.I32(f.twoSided);
            for (int32_t v : f.v) w.I32(v);
        }
    }
}

}  // namespace

// Writes lines in the order the text reader needs: settings, textures, materials, vertices, faces.
// Collapse maps and minimum vertex counts are not written, so a progressive object comes out as an
// ordinary mesh.
std::string WriteTextModel(const ModelFile& model) {
    std::string s = "# model\n";
    int number = 0;
    // These two start at the values TextModelReader starts with, so a line is written only where
    // the reader's state has to change.
    int kind = kVertexPlain;
    int morph = 1;
    for (const ModelObject& obj : model.objects) {
        AppendF(s, "BeginObject %d %s\n", ++number, obj.name.c_str());
        if (obj.vertexKind != kind) {
            // The reader only ever switches to the other kinds; a plain object
            // after them cannot be expressed, so keep the kind of the object.
            kind = obj.vertexKind;
            s += kind == kVertexTransformed ? "Transformed_Vertex\n"
                 : kind == kVertexPreLit    ? "Lite_Vertex\n"
                                            : "";
        }
        // Must come after the vertex kind line, because the reader turns smoothing off when it
        // meets one.
        AppendF(s, "Normal_Smooth %s\n", obj.smoothing ? "TRUE" : "FALSE");
        if (obj.morphFrames != morph) {
            morph = obj.morphFrames;
            AppendF(s, "Morph %d\n", morph);
        }
        // Adds one for the base set: two extra sets are written as 3. It has to follow
        // BeginObject, which sets the reader's extra count back to zero.
        if (obj.extraSetCount > 0) AppendF(s, "TextureCoordinates %d\n", obj.extraSetCount + 1);
        std::vector<BinTexture> textures = CollectTextures(obj);
        for (const BinTexture& t : textures) {
            if (t.layer.frames > 0)
                AppendF(s, "Texture %d AnimatedTexture %s %d", t.id, t.layer.file.c_str(), t.layer.frames);
            else
                AppendF(s, "Texture %d %s", t.id, t.layer.file.c_str());
            if (t.layer.keyFlag)
                AppendF(s, " TextureKeyRGB %d %d %d", t.layer.key[0], t.layer.key[1], t.layer.key[2]);
            if (!t.layer.alphaMap.empty()) AppendF(s, " Alphamap %s", t.layer.alphaMap.c_str());
            s += "\n";
        }
        for (const ModelMaterial& m : obj.materials) {
            if (m.layered) {
                AppendF(s, "Material2 %d", m.slot);
                AppendColours(s, m);
                for (const ModelMaterialLayer& l : m.layers)
                    AppendF(s, " Texture %d %s", TextureIdOf(textures, l), MapTypeWord(l.mapType));
            } else {
                // A word is needed even without a texture, since the reader takes the word after
                // the slot as the name and would otherwise swallow AMBIENT.
                const std::string tex = m.texture.empty() ? "NULL" : m.texture;
                if (m.frames > 0)
                    AppendF(s, "Material %d MultipleTexture %s %d", m.slot, tex.c_str(), m.frames);
                else
                    AppendF(s, "Material %d %s", m.slot, tex.c_str());
                AppendColours(s, m);
                if (m.keyFlag) AppendF(s, " TextureKeyRGB %d %d %d", m.key[0], m.key[1], m.key[2]);
            }
            s += "\n";
        }
        const int stride = FloatsPerVertex(obj.vertexKind);
        const int shift = obj.vertexKind == kVertexTransformed ? 1 : 0;
        for (int v = 0; v < obj.vertexCount; ++v) {
            const float* p = &obj.vertices[static_cast<size_t>(v) * stride];
            // Nine significant digits are enough for a 32-bit float to be read back to the same
            // value.
            AppendF(s, "v %.9g %.9g %.9g", p[0], p[1], p[2]);
            if (shift) AppendF(s, " %.9g", p[3]);
            // Normals of a smoothed plain object are left out, because reading a vn option would
            // switch smoothing off again.
            if (!obj.smoothing || obj.vertexKind != kVertexPlain)
                AppendF(s, " %s %.9g %.9g %.9g", obj.vertexKind == kVertexPlain ? "vn" : "vc", p[3 + shift],
                        p[4 + shift], p[5 + shift]);
            AppendF(s, " vt %.9g %.9g", p[6 + shift], p[7 + shift]);
            for (int e = 0; e < obj.extraSetCount * 2; ++e)
                AppendF(s, " %.9g", obj.extraCoords[static_cast<size_t>(v) * obj.extraSetCount * 2 + e]);
            if (obj.weighted) {
                const VertexWeight& w = obj.weights[v];
                AppendF(s, " Weight %d", w.boneA);
                // A bone of -1 is written without a weight, matching how the reader consumes the
                // words.
                if (w.boneA != -1) AppendF(s, " %.9g", w.weightA);
                AppendF(s, " %d", w.boneB);
                if (w.boneB != -1) AppendF(s, " %.9g", w.weightB);
            }
            s += "\n";
        }
        for (const MeshFace& f : obj.faces) {
            AppendF(s, "f 3 %d %d %d %d%s\n", f.material, f.v[0], f.v[1], f.v[2], f.twoSided ? " BOTH" : "");
        }
        s += "EndObject\n";
    }
    return s;
}

// Builds the file in one pass, writing zero for sizes not yet known and patching them once the
// content is complete.
std::vector<uint8_t> WriteDb3Model(const ModelFile& model) {
    ByteWriter w;
    w.Tag("DB3 ");
    w.U32(1);
    w.U32(16);
    w.U32(0);  // patched
    for (const ModelObject& obj : model.objects) {
        w.Tag("OBJ ");
        const size_t sizeAt = w.bytes.size();
        w.U32(0);
        const size_t start = w.bytes.size();
        std::vector<BinTexture> textures = CollectTextures(obj);
        WriteHeader(w, obj, static_cast<int>(textures.size()), true);
        // The stored size excludes the tag and the size field itself. With the size field at 100
        // and a 40-byte body the buffer ends at 144, and 144 - 100 - 4 gives 40.
        auto chunk = [&](const char* tag, auto body) {
            w.Tag(tag);
            const size_t at = w.bytes.size();
            w.U32(0);
            body();
            w.PatchU32(at, static_cast<uint32_t>(w.bytes.size() - at - 4));
        };
        bool layered = false;
        for (const ModelMaterial& m : obj.materials) layered |= m.layered;
        // Written before the materials because the reader resolves layer ids while reading MAT2.
        if (!textures.empty())
            chunk("TEX ", [&] {
                for (const BinTexture& t : textures) WriteTextureRecord(w, t);
            });
        if (!obj.materials.empty())
            chunk(layered ? "MAT2" : "MAT ", [&] {
                for (const ModelMaterial& m : obj.materials) WriteMaterialRecord(w, m, m.slot, textures);
            });
        chunk("VTX ", [&] { WriteFacesAndVertices(w, obj, true, false); });
        chunk("FACE", [&] { WriteFacesAndVertices(w, obj, false, true); });
        if (obj.progressive)
            chunk("CLP ", [&] {
                for (uint32_t c : obj.collapse) w.U32(c);
            });
        if (obj.weighted)
            chunk("WT  ", [&] {
                for (const VertexWeight& x : obj.weights) {
                    w.I32(x.boneA);
                    w.F32(x.weightA);
                    w.I32(x.boneB);
                    w.F32(x.weightB);
                }
            });
        // The object's size covers its header and its inner chunks, counted from just after the
        // size field.
        w.PatchU32(sizeAt, static_cast<uint32_t>(w.bytes.size() - start));
    }
    // Fills in the length at byte 12: everything after the 16-byte file header.
    w.PatchU32(12, static_cast<uint32_t>(w.bytes.size() - 16));
    return w.bytes;
}

std::vector<uint8_t> WriteQvpModel(const ModelFile& model) {
    // The version applies to the whole file, so the materials of all objects are scanned before
    // the first byte is written. One layered material is enough for version 2.
    bool layered = false;
    for (const ModelObject& obj : model.objects)
        for (const ModelMaterial& m : obj.materials) layered |= m.layered;
    ByteWriter w;
    w.Tag("QVP ");
    w.U16(layered ? 2 : 1);
    w.Zeros(30);
    w.I32(static_cast<int32_t>(model.objects.size()));
    for (const ModelObject& obj : model.objects) {
        std::vector<BinTexture> textures = CollectTextures(obj);
        // Version 1 readers expect no texture records, so the count is written as 0 there.
        WriteHeader(w, obj, layered ? static_cast<int>(textures.size()) : 0, false);
        if (layered) {
            for (const BinTexture& t : textures) WriteTextureRecord(w, t);
        }
        for (size_t i = 0; i < obj.materials.size(); ++i)
            WriteMaterialRecord(w, obj.materials[i], static_cast<int>(i), textures);
        // Vertices, faces, collapse map and weights must keep this order, since ReadQvpModel tells
        // them apart by position alone.
        WriteFacesAndVertices(w, obj, true, true);
        for (uint32_t c : obj.collapse) w.U32(c);
        if (obj.weighted) {
            for (const VertexWeight& x : obj.weights) {
                w.I32(x.boneA);
                w.F32(x.weightA);
                w.I32(x.boneB);
                w.F32(x.weightB);
            }
        }
    }
    return w.bytes;
}
