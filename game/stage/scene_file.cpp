/*
 * Turns the text of a scene file into plain records and the bytes of an adjacency file into one
 * row of numbers per ground face, and writes both layouts back out. Scene text goes through one
 * reader object that walks the lines once, hands a block's lines to that block's own method and
 * fills the caller's SceneFileData; the part asked for decides which lines count. NumFrame has to
 * stand before the camera block, which sizes its table from it. The wall and stair helpers work on
 * the finished object list and return indexes into it. On a syntax error the readers log the place
 * and return false.
 */
#include "game/stage/scene_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/stage/text_lines.h"
#include "platform/sys.h"

namespace {

// Pairs a three-letter name prefix with its object kind. The codes are all different, so the order
// of the table does not affect a lookup.
struct KindCode {
    const char* code;
    int32_t kind;
};
constexpr KindCode kKindCodes[] = {
    {"SNB", kSceneKindPlain},      {"STW", kSceneKindGround},      {"OBJ", kSceneKindSolid},
    {"NOB", kSceneKindPlainNob},   {"WTR", kSceneKindWater},       {"SKY", kSceneKindSky},
    {"DOR", kSceneKindDoor},       {"BDV", kSceneKindBillboardV},  {"BDF", kSceneKindBillboard},
    {"OVJ", kSceneKindMorphSolid}, {"NOV", kSceneKindMorph},       {"OTG", kSceneKindOctree},
    {"SHA", kSceneKindShadow},     {"WAL", kSceneKindWall},        {"COL", kSceneKindCollision},
    {"COW", kSceneKindCollisionW}, {"STB", kSceneKindStairGround}, {"TRO", kSceneKindHazardAnim},
    {"TRL", kSceneKindHazard},
};

// Holds the state of one pass over a scene file. The block methods pull lines from the same cursor
// as Run, so when one returns, Run carries on with the line after the last one it took.
class SceneReader {
  public:
    SceneReader(std::string_view fileName, const uint8_t* data, size_t size, ScenePart part,
                SceneFileData* out)
        : name_(fileName), lines_(data, size), part_(part), out_(out) {}

    // Clears the output first, so nothing from an earlier read survives, then dispatches on the
    // first word of each line. Unknown keys are ignored, which is also how leftover lines of a
    // block get skipped. On failure the records read so far stay in the output, so a caller must
    // go by the result.
    bool Run() {
        *out_ = SceneFileData{};
        textlines::Words w;
        while (lines_.Next(&w)) {
            // Blank and '#' lines are dropped only here, between blocks. Inside a light block a
            // blank line counts as a line with too few words and fails the read.
            if (w.count == 0 || w[0].empty() || w[0][0] == '#') continue;
            std::string_view key = w[0];
            // Success needs this marker: a file cut off between two lines would otherwise pass as
            // complete. Whatever follows it is not read.
            if (plat::EqualsIgnoringCase(key, "EndOfFile")) return true;
            bool ok = true;
            if (key == "OBJ") {
                if (part_ != ScenePart::kStatic) ok = ReadObject(w);
            } else if (part_ == ScenePart::kObjects) {
                // In the objects pass the static blocks are stepped over line by line without
                // being parsed, so an error inside them does not fail this pass.
                continue;
            } else if (key == "NumFrame") {
                out_->numFrame = w.count > 1 ? textlines::ToInt(w[1]) : 0;
            } else if (key == "Ambient") {
                // The word after the key is skipped and the colour starts at the third, as in
                // "Ambient a 0.2 0.3 0.4", hence five words.
                if (w.count < 5) return Fail("Ambient needs a colour");
                out_->hasAmbient = true;
                for (int i = 0; i < 3; ++i) out_->ambient[i] = textlines::ToFloat(w[2 + i]);
            } else if (key == "BeginOctTree" ||
                       (part_ == ScenePart::kStatic && plat::EqualsIgnoringCase(key, "BeginOctTree"))) {
                ok = ReadOctree();
            } else if (key == "BeginLightObject") {
                ok = ReadLight(w);
            } else if (key == "BeginCameraObject") {
                ok = ReadCamera();
            } else if (key == "BeginDummyObject") {
                ok = ReadDummy(w);
            }
            if (!ok) return false;
        }
        return Fail("ends without EndOfFile");
    }

  private:
    // Returns false in every case, so a caller can log and leave in one statement. The line number
    // is the reader's position at that moment, and the file name is escaped before it goes into
    // the log.
    bool Fail(const char* why) {
        plat::DebugPrintf("scene file %s: line %d: %s\n", plat::EscapeLogText(name_).c_str(),
                          lines_.LineNumber(), why);
        return false;
    }

    // Reads one object from a single line. The last two values, scrollV and extra, may be missing
    // and then become 0.
    bool ReadObject(const textlines::Words& w) {
        if (w.count < 10) return Fail("OBJ line needs a file and nine values");
        SceneObjectRecord o;
        o.file = std::string(w[1]);
        std::string_view base = w[1];
        // The object name is what lies between the first underscore and the next dot:
        // "m01_WAL_03.abc" gives "WAL_03", whose first three letters then select the wall kind.
        // Without an underscore the name starts at the beginning.
        size_t under = base.find('_');
        if (under != std::string_view::npos) base = base.substr(under + 1);
        base = base.substr(0, base.find('.'));
        textlines::CopyBounded(o.name, sizeof(o.name), base);
        o.kind = SceneKindOfName(o.name);
        int a = textlines::ToInt(w[2]), b = textlines::ToInt(w[3]), c = textlines::ToInt(w[4]);
        int d = textlines::ToInt(w[5]);
        o.alpha = textlines::ToFloat(w[6]);
        int e = textlines::ToInt(w[7]), f = textlines::ToInt(w[8]);
        o.scrollU = textlines::ToFloat(w[9]);
        o.scrollV = w.count > 10 ? textlines::ToFloat(w[10]) : 0.0f;
        o.extra = w.count > 11 ? textlines::ToFloat(w[11]) : 0.0f;
        if (a != 0) o.flags |= kSceneFlagCharacter;
        // The two morph kinds get the morph flag even when their column is 0.
        if (b != 0 || o.kind == kSceneKindMorphSolid || o.kind == kSceneKindMorph) o.flags |= kSceneFlagMorph;
        if (c != 0) o.flags |= kSceneFlagAnimatedTexture;
        if (d != 0) o.flags |= kSceneFlagScrollTexture;
        // Must run before the blend class is chosen. Full alpha with a blend column of 1 becomes
        // 0.99, so such an object never keeps an alpha of exactly 1.
        if (o.alpha == 1.0f && (e == 1 || f == 1)) o.alpha = 0.99f;
        // Additive wins when both columns are set. The comparison is strict, so with both columns
        // 0 an alpha of 0.99 is still opaque while 0.5 is translucent.
        o.blendClass = e != 0            ? kSceneBlendAdditive
                       : f != 0          ? kSceneBlendSubtractive
                       : o.alpha < 0.99f ? kSceneBlendTranslucent
                                         : kSceneBlendOpaque;
        o.textureDelay = plat::Rand() % 100;
        // A character object that is not a ground loops and plays from the start when its name
        // ends in "l" or "L". The flags and the kind have to be set by now.
        if ((o.flags & kSceneFlagCharacter) != 0 && !o.IsGround()) {
            size_t len = std::strlen(o.name);
            if (len > 0 && (o.name[len - 1] == 'l' || o.name[len - 1] == 'L')) o.looping = o.playing = 1;
        }
        // The cap comes after the blend class was chosen, so a billboard given alpha 1 and no
        // blend column stays in the opaque class with alpha 0.99.
        if (o.kind == kSceneKindBillboard || o.kind == kSceneKindBillboardV) {
            if (o.alpha > 0.99f) o.alpha = 0.99f;
        }
        out_->objects.push_back(std::move(o));
        return true;
    }

    // Reads the cell count, then cell lines up to EndOctTree. The list gets its full size at once,
    // so references to a cell and its parent stay valid, and an index without a line keeps a
    // record that is not marked defined.
    bool ReadOctree() {
        textlines::Words w;
        if (!lines_.Next(&w) || w.count < 1) return Fail("octree without its cell count");
        int32_t count = 0;
        if (!textlines::ParseInt(w[0], &count) || count < 0 || count > kSceneMaxCells)
            return Fail("octree cell count outside 0..2000");
        out_->cells.assign(static_cast<size_t>(count), SceneCellRecord{});
        for (int32_t i = 0; i < count; ++i) out_->cells[static_cast<size_t>(i)].index = i;
        while (lines_.Next(&w)) {
            if (w.count == 0) continue;
            if (plat::EqualsIgnoringCase(w[0], "EndOctTree")) return true;
            if (w.count < 7) return Fail("octree cell line needs index, parent, centre and size");
            int32_t index = 0, parent = 0;
            if (!textlines::ParseInt(w[1], &index) || index < 0 || index >= count)
                return Fail("octree cell index outside the tree");
            // A parent of -1 marks a root. The first word of a cell line is a label and is not
            // checked beyond the end marker.
            if (!textlines::ParseInt(w[2], &parent) || parent < -1 || parent >= count)
                return Fail("octree parent outside the tree");
            SceneCellRecord& cell = out_->cells[static_cast<size_t>(index)];
            if (cell.defined) return Fail("octree cell given twice");
            // A parent must come first: the tree is then free of cycles.
            if (parent >= 0 && !out_->cells[static_cast<size_t>(parent)].defined)
                return Fail("octree cell before its parent");
            // Set only after the parent check: a cell naming itself as parent is still undefined
            // there and is refused. The mark also catches a second line for the same index.
            cell.defined = true;
            cell.parent = parent;
            for (int k = 0; k < 3; ++k) cell.centre[k] = textlines::ToFloat(w[3 + k]);
            cell.half = textlines::ToFloat(w[6]);
            if (w.count > 7) textlines::CopyBounded(cell.name, sizeof(cell.name), w[7]);
            // The cell is a cube and half is half its edge: centre 10 with half 4 spans 6 to 14 on
            // that axis.
            for (int k = 0; k < 3; ++k) {
                cell.boxMin[k] = cell.centre[k] - cell.half;
                cell.boxMax[k] = cell.centre[k] + cell.half;
            }
            // The bits of the corner number pick the maximum side: bit 0 for x, bit 1 for y, bit 2
            // for z. Corner 5 is thus maximum x, minimum y, maximum z.
            for (int c = 0; c < 8; ++c) {
                cell.corners[c][0] = (c & 1) ? cell.boxMax[0] : cell.boxMin[0];
                cell.corners[c][1] = (c & 2) ? cell.boxMax[1] : cell.boxMin[1];
                cell.corners[c][2] = (c & 4) ? cell.boxMax[2] : cell.boxMin[2];
            }
            if (parent >= 0) {
                SceneCellRecord& p = out_->cells[static_cast<size_t>(parent)];
                cell.depth = p.depth + 1;
                bool linked = false;
                // A negative slot is free. Children take the slots in file order, so a slot number
                // says nothing about the child's place in the cube.
                for (int32_t& slot : p.children) {
                    if (slot < 0) {
                        slot = index;
                        linked = true;
                        break;
                    }
                }
                if (!linked) return Fail("octree cell with more than eight children");
            }
        }
        return Fail("octree without EndOctTree");
    }

    // Expects colour, intensity, range and four matrix rows in exactly this order. The light is
    // added only once its last row is read, so a block cut short leaves no half-filled light.
    bool ReadLight(const textlines::Words& head) {
        SceneLightRecord light;
        std::string up = textlines::Upper(head.count > 2 ? head[2] : std::string_view());
        textlines::CopyBounded(light.name, sizeof(light.name), up);
        light.isSun = up == "SUN";
        textlines::Words w;
        const char* cut = "light block cut short";
        if (!lines_.Next(&w) || w.count < 4) return Fail(cut);
        for (int i = 0; i < 3; ++i) light.colour[i] = textlines::ToFloat(w[1 + i]);
        if (!lines_.Next(&w) || w.count < 2) return Fail(cut);
        light.intensity = textlines::ToFloat(w[1]);
        if (!lines_.Next(&w) || w.count < 2) return Fail(cut);
        light.range = textlines::ToFloat(w[1]);
        // The first matrix row carries a label before its four numbers, so it needs five words;
        // the other three rows are bare numbers.
        if (!lines_.Next(&w) || w.count < 5) return Fail(cut);
        for (int i = 0; i < 4; ++i) light.matrix[i] = textlines::ToFloat(w[1 + i]);
        for (int row = 1; row < 4; ++row) {
            if (!lines_.Next(&w) || w.count < 4) return Fail(cut);
            for (int i = 0; i < 4; ++i) light.matrix[row * 4 + i] = textlines::ToFloat(w[i]);
        }
        out_->lights.push_back(light);
        return true;
    }

    // Makes one field-of-view value per frame, 0 where the block gives none. With NumFrame 3 the
    // frames are 0 to 2, and a line for frame 3 is ignored without an error. If NumFrame has not
    // been read yet, the table stays empty.
    bool ReadCamera() {
        size_t frames = out_->numFrame > 0 ? static_cast<size_t>(out_->numFrame) : 0;
        // NumFrame comes from the file: a table larger than the file could
        // fill is refused rather than allocated.
        if (frames > lines_.Size() + 1) return Fail("NumFrame larger than the file");
        out_->cameraFov.assign(frames, 0.0f);
        textlines::Words w;
        while (lines_.Next(&w)) {
            if (w.count == 0) continue;
            if (w[0] == "EndCameraObject") return true;
            if (w[0] == "fov" && w.count >= 3) {
                int32_t frame = 0;
                if (textlines::ParseInt(w[1], &frame) && frame >= 0 && static_cast<size_t>(frame) < frames)
                    out_->cameraFov[static_cast<size_t>(frame)] = textlines::ToFloat(w[2]);
            }
        }
        return Fail("camera block without EndCameraObject");
    }

    bool ReadDummy(const textlines::Words& head) {
        // Only the PEOPLE dummy, in any case, sets the start position. Lines of other dummies fall
        // back to Run, and a later PEOPLE dummy replaces an earlier one.
        if (head.count < 3 || textlines::Upper(head[2]) != "PEOPLE") return true;
        textlines::Words w;
        if (!lines_.Next(&w) || w.count < 4) return Fail("start dummy without its position");
        out_->hasStart = true;
        for (int i = 0; i < 3; ++i) out_->startPosition[i] = textlines::ToFloat(w[1 + i]);
        return true;
    }

    std::string_view name_;
    textlines::LineReader lines_;
    ScenePart part_;
    SceneFileData* out_;
};

// Reads a little-endian value whatever the host's byte order: bytes 1, 2, 0, 0 give 513. The
// position must not be past the size, or the unsigned subtraction wraps; it moves only on success.
bool ReadInt32(const uint8_t* data, size_t size, size_t* pos, int32_t* value) {
    if (size - *pos < 4) return false;
    const uint8_t* p = data + *pos;
    *value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    *pos += 4;
    return true;
}

}  // namespace

// Compares just the first three characters, ignoring case, so "stw_12" is a ground. Shorter names
// and unknown codes give kSceneKindOther.
int32_t SceneKindOfName(std::string_view name) {
    if (name.size() < 3) return kSceneKindOther;
    for (const KindCode& k : kKindCodes) {
        if (plat::EqualsIgnoringCase(name.substr(0, 3), k.code)) return k.kind;
    }
    return kSceneKindOther;
}

bool ReadSceneFile(std::string_view fileName, const uint8_t* data, size_t size, ScenePart part,
                   SceneFileData* out) {
    if (out == nullptr) return false;
    SceneReader reader(fileName, data, data != nullptr ? size : 0, part, out);
    return reader.Run();
}

// Returns indexes in file order and stops at kSceneMaxWalls, the size of the scene's wall array.
std::vector<int> CollectWallObjects(const SceneFileData& data) {
    std::vector<int> walls;
    for (size_t i = 0; i < data.objects.size(); ++i) {
        if (data.objects[i].kind != kSceneKindWall) continue;
        if (walls.size() >= static_cast<size_t>(kSceneMaxWalls)) {
            plat::DebugPrintf("scene: more than %d walls, the rest are left out\n", kSceneMaxWalls);
            break;
        }
        walls.push_back(static_cast<int>(i));
    }
    return walls;
}

// Returns pairs of stair index and ground index. Every underscore-separated part after the prefix
// names one ground: "STB_01_02" links to "STW_01" and "STW_02". This comparison is case-sensitive,
// a part without a matching ground adds no pair, and of equal names the first is taken.
std::vector<std::pair<int, int>> StairGroundLinks(const SceneFileData& data) {
    std::vector<std::pair<int, int>> links;
    for (size_t i = 0; i < data.objects.size(); ++i) {
        if (data.objects[i].kind != kSceneKindStairGround) continue;
        std::string_view rest = data.objects[i].name;
        size_t under = rest.find('_');
        while (under != std::string_view::npos) {
            rest = rest.substr(under + 1);
            under = rest.find('_');
            std::string target = "STW_" + std::string(rest.substr(0, under));
            for (size_t j = 0; j < data.objects.size(); ++j) {
                const SceneObjectRecord& g = data.objects[j];
                if (g.kind == kSceneKindGround && target == g.name) {
                    links.emplace_back(static_cast<int>(i), static_cast<int>(j));
                    break;
                }
            }
        }
    }
    return links;
}

// Expects faceCount records of face index, value count and values. The file does not store the
// number of faces, so the caller supplies it. Records may come in any order, and a repeated face
// index replaces the earlier row. A failure leaves no rows.
bool ReadAdjacencyFile(std::string_view fileName, const uint8_t* data, size_t size, int32_t faceCount,
                       std::string_view groundName, GroundAdjacency* out) {
    if (out == nullptr) return false;
    *out = GroundAdjacency{};
    if (data == nullptr) size = 0;
    auto fail = [&](size_t offset, const char* why) {
        plat::DebugPrintf("adjacency file %s: offset %zu: %s\n", plat::EscapeLogText(fileName).c_str(),
                          offset, why);
        out->rows.clear();
        return false;
    };
    // Each face needs at least its index and count: a face count the bytes
    // cannot hold is refused before anything is allocated.
    if (faceCount < 0 || static_cast<uint64_t>(faceCount) * 8u > size)
        return fail(0, "face count larger than the file");
    textlines::CopyBounded(out->groundName, sizeof(out->groundName), groundName);
    out->rows.assign(static_cast<size_t>(faceCount), {});
    size_t pos = 0;
    for (int32_t r = 0; r < faceCount; ++r) {
        size_t at = pos;
        int32_t k = 0, n = 0;
        if (!ReadInt32(data, size, &pos, &k) || !ReadInt32(data, size, &pos, &n))
            return fail(at, "record cut short");
        if (k < 0 || k >= faceCount) return fail(at, "face index outside the ground");
        if (n < 0 || n > kAdjacencyRowSize) return fail(at + 4, "row longer than 500 values");
        // Checking the whole row up front keeps a bad count from sizing it, and means the reads
        // below cannot fail, so their results are not tested.
        if ((size - pos) / 4 < static_cast<size_t>(n)) return fail(pos, "row cut short");
        std::vector<int32_t>& row = out->rows[static_cast<size_t>(k)];
        row.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) ReadInt32(data, size, &pos, &row[static_cast<size_t>(i)]);
    }
    return true;
}

// Lowers a copy; file keeps its spelling, which WriteSceneFile puts back out.
std::string SceneObjectRecord::LoadName() const {
    return textlines::Lower(file);
}

namespace {

// Keeps six significant digits, so 0.1234567 is written as 0.123457 and a value may change
// slightly on its way through a file.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

// Writes the blocks in an order the reader accepts, with NumFrame ahead of the camera. Kind and
// texture delay are not written, since reading derives the one from the name and draws the other
// anew.
std::string WriteSceneFile(const SceneFileData& d) {
    std::string t;
    t += "NumFrame " + std::to_string(d.numFrame) + "\r\n";
    if (d.hasAmbient)
        t += "Ambient a " + Num(d.ambient[0]) + " " + Num(d.ambient[1]) + " " + Num(d.ambient[2]) + "\r\n";
    if (!d.cells.empty()) {
        t += "BeginOctTree\r\n" + std::to_string(d.cells.size()) + "\r\n";
        // Cells go out in list order, and the reader refuses a child before its parent, so parents
        // must stand earlier in the list.
        for (const SceneCellRecord& c : d.cells) {
            t += "Cell " + std::to_string(c.index) + " " + std::to_string(c.parent) + " " + Num(c.centre[0]) +
                 " " + Num(c.centre[1]) + " " + Num(c.centre[2]) + " " + Num(c.half);
            if (c.name[0] != '\0') t += std::string(" ") + c.name;
            t += "\r\n";
        }
        t += "EndOctTree\r\n";
    }
    for (const SceneLightRecord& l : d.lights) {
        t += std::string("BeginLightObject Light ") + l.name + "\r\n";
        t += "Color " + Num(l.colour[0]) + " " + Num(l.colour[1]) + " " + Num(l.colour[2]) + "\r\n";
        t += "Intensity " + Num(l.intensity) + "\r\n";
        t += "Range " + Num(l.range) + "\r\n";
        for (int row = 0; row < 4; ++row) {
            t += row == 0 ? "Matrix " : "";
            for (int i = 0; i < 4; ++i) t += Num(l.matrix[row * 4 + i]) + (i < 3 ? " " : "\r\n");
        }
    }
    if (!d.cameraFov.empty()) {
        t += "BeginCameraObject\r\n";
        for (size_t i = 0; i < d.cameraFov.size(); ++i)
            t += "fov " + std::to_string(i) + " " + Num(d.cameraFov[i]) + "\r\n";
        t += "EndCameraObject\r\n";
    }
    if (d.hasStart) {
        t += "BeginDummyObject Dummy PEOPLE\r\n";
        t += "Position " + Num(d.startPosition[0]) + " " + Num(d.startPosition[1]) + " " +
             Num(d.startPosition[2]) + "\r\n";
    }
    // The columns must match the positions ReadObject uses. Translucent has no column of its own:
    // it comes back from an alpha below 0.99 with both blend columns 0.
    for (const SceneObjectRecord& o : d.objects) {
        auto flag = [&](uint32_t f) { return (o.flags & f) != 0 ? " 1" : " 0"; };
        t += "OBJ " + o.file + flag(kSceneFlagCharacter) + flag(kSceneFlagMorph) +
             flag(kSceneFlagAnimatedTexture) + flag(kSceneFlagScrollTexture) + " " + Num(o.alpha) +
             (o.blendClass == kSceneBlendAdditive ? " 1" : " 0") +
             (o.blendClass == kSceneBlendSubtractive ? " 1" : " 0") + " " + Num(o.scrollU) + " " +
             Num(o.scrollV) + " " + Num(o.extra) + "\r\n";
    }
    t += "EndOfFile\r\n";
    return t;
}

// Writes rows in face order without a header: two faces with one value each take 24 bytes. The
// reader refuses rows longer than kAdjacencyRowSize, and this function does not check the length.
std::vector<uint8_t> WriteGroundAdjacencyFile(const std::vector<std::vector<int32_t>>& rows) {
    std::vector<uint8_t> b;
    auto put = [&](int32_t v) {
        // The cast to unsigned makes the shift well defined for negative values: -1 becomes four
        // bytes of 255.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        put(static_cast<int32_t>(k));
        put(static_cast<int32_t>(rows[k].size()));
        for (int32_t v : rows[k]) put(v);
    }
    return b;
}
