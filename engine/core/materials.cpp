// Materials, their frames, textures and shaders.
#include <platform/sys.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/engine_root.h"
#include "engine/files/data_pack.h"
#include "engine/files/file_lookup.h"
#include "engine/image2d/image_decode.h"
#include "engine/render/device_resources.h"

namespace {

// Numbered texture sets run "name00" .. "name99".
constexpr int kMaxNumberedFrames = 100;

// Shared records count their extra users: a release at 0 unlinks the record
// from its root list, lets `destroy` free its device side, then frees it.
template <typename Record, typename Destroy>
void ReleaseSharedRecord(ObjectList& list, Record* record, Destroy destroy) {
    if (!record) return;
    // The count holds extra users, not users: after two loads it is 1, the first release brings it
    // to 0, and the second one frees the record.
    if (record->references > 0) {
        --record->references;
        return;
    }
    if (ObjectListEntry* e = list.Find(record)) {
        list.Unlink(e);
        delete e;
    }
    // Runs before the delete because the callback still reads the device id from the record.
    destroy(record);
    delete record;
}

// The device side of a material: its colours and power in the block the
// render device takes.
uint32_t CreateDeviceMaterialFor(uint32_t device, const Material& m) {
    // The block is positional: ambient, diffuse, specular and emissive fill entries 2 to 13 and
    // power is entry 14. The material's colours and power must be set before this is called, since
    // they are copied here.
    const float block[15] = {0,
                             0,
                             m.ambient[0],
                             m.ambient[1],
                             m.ambient[2],
                             m.diffuse[0],
                             m.diffuse[1],
                             m.diffuse[2],
                             m.specular[0],
                             m.specular[1],
                             m.specular[2],
                             m.emissive[0],
                             m.emissive[1],
                             m.emissive[2],
                             m.power};
    return CreateDeviceMaterial(device, block);
}

// Null, an empty string and the word "NULL" all mean that no name was given, so callers need just
// this one test.
bool IsNullName(const char* name) {
    return !name || !*name || StrEqual(name, "NULL", 1);
}

// Changes ASCII letters only and leaves other bytes alone. Share keys and shader paths go through
// it, so names that differ just in letter case count as the same file.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Expects an entry already opened in the pack and closes it whether or not the read succeeds. A
// short read gives false; an empty entry gives true with an empty buffer.
bool ReadCurrentEntry(DataPack* pack, std::vector<uint8_t>* out) {
    const uint32_t size = pack->CurrentEntrySize();
    out->resize(size);
    const size_t got = size ? pack->Read(out->data(), size) : 0;
    pack->CloseEntry();
    return got == size;
}

// Stands in for a null colour argument in CreateMaterial, so a colour left out is black.
const float kZero[3] = {0, 0, 0};

}  // namespace

// Finds a texture-like file in the packs of slots 5 and 2, then on disk in
// the first media folder and the texture folder. `where` names the place;
// without `bytes` the file is only found, not read.
bool EngineRoot::ReadTextureBytes(const char* folder, const char* name, const char* extension,
                                  const char* ext1, const char* ext2, const char* ext3, int diskFirstExt,
                                  std::vector<uint8_t>* bytes, std::string* where) {
    char key[256], lname[128], lext[16];
    std::snprintf(lname, sizeof lname, "%s", name);
    std::snprintf(lext, sizeof lext, "%s", extension ? extension : "");
    // A pack that comes back has its entry open, so both ways out of this block must close it. The
    // "pack:" and "file:" prefixes keep a pack entry and a disk file apart in the share key.
    if (DataPack* pack =
            OpenFileInPacks(key, sizeof key, folder, lname, lext, GetPack(5), GetPack(2), ext1, ext2, ext3)) {
        *where = "pack:" + std::string(pack->Path()) + ":" + key;
        if (bytes == nullptr) {
            pack->CloseEntry();
            return true;
        }
        // Once a pack has the file, a failed read is final: the disk is not tried afterwards.
        return ReadCurrentEntry(pack, bytes);
    }
    char path[512];
    // On disk the last pack extension comes first: "lbt", "tga", "bmp".
    const char* d1 = diskFirstExt ? ext3 : ext1;
    const char* d2 = diskFirstExt ? ext1 : ext2;
    const char* d3 = diskFirstExt ? ext2 : ext3;
    if (!FindFile(path, sizeof path, folder, name, extension, FirstMediaFolder(), TextureFolder(), d1, d2,
                  d3))
        return false;
    *where = "file:" + Lower(path);
    return bytes == nullptr || plat::ReadWholeFile(path, bytes);
}

// Finds the file, builds its share key, and returns a listed record with that key when sharing is
// allowed. Otherwise it reads and decodes the image, makes the device texture and lists a new
// record. The caller receives one use of the record and gives it back through
// ReleaseTextureRecord, normally by way of its frame. Null means failure, with no use taken.
TextureRecord* EngineRoot::LoadTextureFile(const char* file, int mapType, int keyFlag, uint8_t keyRed,
                                           uint8_t keyGreen, uint8_t keyBlue, const char* alphaName,
                                           int share, int option1, int option2) {
    (void)option1;
    if (!initialised_ || !file) return nullptr;
    char folder[128], name[128], ext[16];
    ParseFileName(file, folder, name, ext);
    char baseName[24];
    std::snprintf(baseName, sizeof baseName, "%s", name);
    std::vector<uint8_t> bytes;
    std::string where;
    // Found first: a shared texture needs no second read of its file.
    if (!ReadTextureBytes(folder, name, ext, "tga", "bmp", "lbt", 1, nullptr, &where)) return nullptr;
    // Without keying, the colour is written as zeros, so leftover colour values cannot stop two
    // loads from sharing. Colour 255, 0, 255 gives "|1|255,0,255|" when keyed and "|0|0,0,0|" when
    // not.
    char keyPart[64];
    std::snprintf(keyPart, sizeof keyPart, "|%d|%u,%u,%u|", keyFlag ? 1 : 0, keyFlag ? keyRed : 0u,
                  keyFlag ? keyGreen : 0u, keyFlag ? keyBlue : 0u);
    const std::string shareKey = where + keyPart + Lower(IsNullName(alphaName) ? "" : alphaName);
    if (share) {
        for (ObjectListEntry* e = textures_.first; e; e = e->next) {
            auto* t = static_cast<TextureRecord*>(e->object);
            // Render targets (map type 3) are passed over, as CreateRenderTexture shares those by
            // name. A record whose sharingGuard is not 0 is passed over too.
            if (t->sharingGuard == 0 && t->mapType != 3 && t->shareKey == shareKey) {
                ++t->references;
                return t;
            }
        }
    }
    std::string readFrom;
    if (!ReadTextureBytes(folder, name, ext, "tga", "bmp", "lbt", 1, &bytes, &readFrom)) return nullptr;
    ImageInfo info;
    if (!ReadImageHeaderFromMemory(bytes.data(), bytes.size(), &info)) return nullptr;
    std::vector<uint8_t> alpha;
    // A separate alpha map is read only for BMP images; for other formats the name has no effect
    // on the pixels.
    if (!IsNullName(alphaName) && (info.flags & kImageBmp)) {
        char aFolder[128], aName[128], aExt[16];
        ParseFileName(alphaName, aFolder, aName, aExt);
        // An alpha name without a folder or extension takes over those of the image, so "leaf_a"
        // beside "trees\leaf.bmp" is looked up as "trees\leaf_a.bmp".
        if (!aFolder[0]) std::snprintf(aFolder, sizeof aFolder, "%s", folder);
        if (!aExt[0]) std::snprintf(aExt, sizeof aExt, "%s", ext);
        std::vector<uint8_t> alphaBytes;
        std::string alphaWhere;
        // A missing alpha map is not an error: the buffer stays empty and the texture is made
        // without one.
        if (ReadTextureBytes(aFolder, aName, aExt, "bmp", nullptr, nullptr, 0, &alphaBytes, &alphaWhere))
            ReadAlphaMap(alphaBytes.data(), alphaBytes.size(), info.width, info.height, &alpha);
    }
    ImagePixels pixels;
    if (!ReadImagePixelsFromMemory(bytes.data(), bytes.size(), info, &pixels)) return nullptr;
    const uint32_t texture = CreateDeviceTexture(
        device_, pixels.palette.empty() ? nullptr : pixels.palette.data(), pixels.pixels.data(),
        alpha.empty() ? nullptr : alpha.data(), info.width, info.height, pixels.paletteCount, info.flags,
        keyFlag, keyRed, keyGreen, keyBlue, option2);
    if (!texture) return nullptr;
    // The record is made only once the device texture exists, so the failures above have nothing
    // to take back. Its count stays 0, which stands for one user.
    auto* t = new TextureRecord;
    t->mapType = mapType == 0 ? 1 : mapType;
    std::memcpy(t->name, baseName, sizeof t->name);
    std::snprintf(t->alphaName, sizeof t->alphaName, "%s", IsNullName(alphaName) ? "" : alphaName);
    t->deviceTexture = texture;
    t->shareKey = shareKey;
    textures_.PushBack(new ObjectListEntry(t));
    return t;
}

TextureRecord* EngineRoot::CreateRenderTexture(const char* name, int width, int height) {
    // Either side below 32 is refused.
    if (!initialised_ || !name || width < 32 || height < 32) return nullptr;
    // Only render targets are shared here: a file texture of the same name is another thing.
    for (ObjectListEntry* e = textures_.first; e; e = e->next) {
        auto* t = static_cast<TextureRecord*>(e->object);
        // Width and height are not compared: a second request for the same name gets the existing
        // target at the size it was first made with.
        if (t->mapType == 3 && StrEqual(t->name, name, 1)) {
            ++t->references;
            return t;
        }
    }
    // Held by unique_ptr until the device texture exists, so a failed creation frees the record
    // and leaves the list untouched.
    auto t = std::make_unique<TextureRecord>();
    t->mapType = 3;
    std::snprintf(t->name, sizeof t->name, "%s", name);
    t->deviceTexture = CreateRenderTargetTexture(device_, width, height);
    if (!t->deviceTexture) return nullptr;
    TextureRecord* raw = t.release();
    textures_.PushBack(new ObjectListEntry(raw));
    return raw;
}

void EngineRoot::ReleaseTextureRecord(TextureRecord* t) {
    if (t->references > 0) {
        --t->references;
        return;
    }
    if (ObjectListEntry* e = textures_.Find(t)) {
        textures_.Unlink(e);
        delete e;
    }
    // The device texture id is read before the record goes.
    const uint32_t texture = t->deviceTexture;
    delete t;
    DeleteDeviceTexture(device_, texture);
}

// Returns 1 when the frame was really freed, and 0 for null or while other users remain.
int EngineRoot::ReleaseMaterialFrame(MaterialFrame* frame) {
    if (!frame) return 0;
    if (frame->references > 0) {
        --frame->references;
        return 0;
    }
    // Textures are given back only with the last user of the frame. Cloned materials count on the
    // frame and not on its textures, so releasing them any earlier would take them from the other
    // clones.
    for (int i = 0; i < frame->textureCount; ++i)
        if (frame->textures[i]) ReleaseTextureRecord(frame->textures[i]);
    delete frame;
    return 1;
}

VertexShaderRecord* EngineRoot::LoadVertexShader(const char* file, uint32_t declaration) {
    if (!initialised_ || !file) return nullptr;
    for (ObjectListEntry* e = vertexShaders_.first; e; e = e->next) {
        auto* s = static_cast<VertexShaderRecord*>(e->object);
        // The whole path is compared, because the file field keeps just 23 characters and two long
        // paths could agree in those.
        if (Lower(s->path) == Lower(file)) {
            ++s->references;
            return s;
        }
    }
    const uint32_t shader = CreateVertexShaderFromFile(device_, file, 0);
    // Failure is 0xFFFFFFFF here, not 0 as it is for textures.
    if (shader == 0xFFFFFFFFu) return nullptr;
    auto* s = new VertexShaderRecord;
    std::snprintf(s->file, sizeof s->file, "%s", file);
    s->path = file;
    s->declaration = declaration;
    s->deviceShader = shader;
    vertexShaders_.PushBack(new ObjectListEntry(s));
    return s;
}

void EngineRoot::ReleaseVertexShader(VertexShaderRecord* s) {
    ReleaseSharedRecord(vertexShaders_, s,
                        [this](VertexShaderRecord* r) { DeleteVertexShader(device_, r->deviceShader); });
}

PixelShaderRecord* EngineRoot::LoadPixelShader(const char*) {
    return nullptr;
}

void EngineRoot::ReleasePixelShader(PixelShaderRecord* s) {
    ReleaseSharedRecord(pixelShaders_, s,
                        [this](PixelShaderRecord* r) { DeletePixelShader(device_, r->deviceShader); });
}

// Reads a text list of image names and appends one single-texture frame per line that loads. When
// the list itself cannot be read, the material gains no frames.
void EngineRoot::LoadImageList(Material* m, const char* folder, const char* name, int mapType, int setMapType,
                               int keyFlag, uint8_t r, uint8_t g, uint8_t b, const char* alphaName,
                               int option) {
    std::vector<uint8_t> bytes;
    std::string where;
    if (!ReadTextureBytes(folder, name, "ifl", "ifl", nullptr, nullptr, 0, &bytes, &where)) return;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    size_t at = 0;
    char line[256];
    while (at < bytes.size()) {
        size_t used = 0;
        const int len = ReadTextLine(text + at, bytes.size() - at, line, sizeof line, &used);
        // A negative length or a step of zero bytes ends the loop; without this test, at would
        // stop advancing and the loop would never finish.
        if (len < 0 || used == 0) break;
        at += used;
        TrimBlanks(line);
        if (!line[0]) continue;
        // Each listed file is found by its own name, as a single texture
        // would be (the packs, then the media and texture folders); a bare
        // name not found there is still looked for beside the list.
        TextureRecord* t = LoadTextureFile(line, mapType, keyFlag, r, g, b, alphaName, 1, option, option);
        if (!t && folder && folder[0] && !std::strchr(line, '\\') && !std::strchr(line, '/')) {
            char path[512];
            std::snprintf(path, sizeof path, "%s\\%s", folder, line);
            t = LoadTextureFile(path, mapType, keyFlag, r, g, b, alphaName, 1, option, option);
        }
        // A name that does not load is skipped and later frames move up: three lines with a
        // missing second file give two frames.
        if (!t) continue;
        // LoadTextureFile gives the map type just to new records, so a shared one has to be set
        // here.
        if (setMapType) t->mapType = mapType;
        auto* frame = new MaterialFrame;
        frame->textureCount = 1;
        frame->textures[0] = t;
        m->frames.push_back(frame);
    }
}

// Fills a material's frame table in one of four ways. An "ifl" name or an empty base name is read
// as an image list, a count of 0 loads one texture, a positive count loads a numbered set, and a
// negative count makes no frames. The first three end by setting frameCount and currentFrame from
// what was actually loaded. The material should have no frames yet, since new ones are appended.
void EngineRoot::BuildFrames(Material* m, const char* textureName, int frameCount, int mapType,
                             int setMapType, int keyFlag, uint8_t r, uint8_t g, uint8_t b,
                             const char* alphaName, int option1, int option2) {
    char folder[128], name[128], ext[16];
    ParseFileName(textureName, folder, name, ext);
    if (!name[0] || StrEqual(ext, "ifl", 1)) {
        LoadImageList(m, folder, name, mapType, setMapType, keyFlag, r, g, b, alphaName, option2);
    } else if (frameCount == 0) {
        if (TextureRecord* t =
                LoadTextureFile(textureName, mapType, keyFlag, r, g, b, alphaName, 1, option1, option2)) {
            if (setMapType) t->mapType = mapType;
            auto* frame = new MaterialFrame;
            frame->textureCount = 1;
            frame->textures[0] = t;
            m->frames.push_back(frame);
        }
    } else if (frameCount > 0) {
        // Numbered sets are named with two digits; a larger count from a
        // broken model file would only spin through names that cannot exist.
        if (frameCount > kMaxNumberedFrames) {
            plat::DebugPrintf("Warning: EngineRoot::BuildFrames(), \"%s\": %d frames cut to %d\n",
                              plat::EscapeLogText(textureName != nullptr ? textureName : "").c_str(),
                              frameCount, kMaxNumberedFrames);
            frameCount = kMaxNumberedFrames;
        }
        for (int i = 0; i < frameCount; ++i) {
            char numbered[160];
            // A name without an extension simply gets the number at its end: "fire" and 3 give
            // "fire03".
            std::snprintf(numbered, sizeof numbered, "%s%02d", textureName, i);
            // "%s%02d" goes after the base name, before any extension.
            if (ext[0]) {
                // With an extension the name is put together again from its parts: "fx\fire.tga"
                // and 3 give "fx\fire03.tga". The buffer holds the longest folder, name and
                // extension that the arrays above allow, with two digits.
                char base[280];
                std::snprintf(base, sizeof base, "%s%s%s%02d.%s", folder, folder[0] ? "\\" : "", name, i,
                              ext);
                std::snprintf(numbered, sizeof numbered, "%s", base);
            }
            TextureRecord* t =
                LoadTextureFile(numbered, mapType, keyFlag, r, g, b, alphaName, 1, option2, option2);
            // Gaps close up: if 00, 01 and 03 exist out of four, the material gets three frames,
            // and frame 2 shows file 03.
            if (!t) continue;
            if (setMapType) t->mapType = mapType;
            auto* frame = new MaterialFrame;
            frame->textureCount = 1;
            frame->textures[0] = t;
            m->frames.push_back(frame);
        }
    } else {
        // Negating INT_MIN would overflow, so it is stored as INT_MAX; -5 is stored as 5.
        m->frameCount = frameCount == INT_MIN ? INT_MAX : -frameCount;
        m->currentFrame = -1;
        return;
    }
    // Clears the guard on the records in these frames, so later loads of the same files can share
    // them.
    for (MaterialFrame* f : m->frames)
        for (int i = 0; i < f->textureCount; ++i) f->textures[i]->sharingGuard = 0;
    m->frameCount = static_cast<int>(m->frames.size());
    // -1 marks a material without frames, which StepFrame and CurrentFrame test for.
    m->currentFrame = m->frames.empty() ? -1 : 0;
}

// Returns the material's table index, or -1 when the root is not initialised or registration
// fails. Textures or shaders that do not load are no failure: the material is still made, without
// frames or with a null shader. The caller owns one use and ends it with ReleaseMaterial.
int EngineRoot::CreateMaterial(const char* textureName, int frameCount, const float* ambient,
                               const float* diffuse, const float* specular, float power,
                               const float* emissive, int keyFlag, uint8_t keyRed, uint8_t keyGreen,
                               uint8_t keyBlue, const char* alphaName, const char* vertexShaderFile,
                               uint32_t declaration, const char* pixelShaderFile, int option1, int option2) {
    if (!initialised_) return -1;
    auto* m = new Material;
    m->owner = this;
    std::memcpy(m->ambient, ambient ? ambient : kZero, sizeof m->ambient);
    std::memcpy(m->diffuse, diffuse ? diffuse : kZero, sizeof m->diffuse);
    std::memcpy(m->specular, specular ? specular : kZero, sizeof m->specular);
    std::memcpy(m->emissive, emissive ? emissive : kZero, sizeof m->emissive);
    m->power = power;
    m->keyed = (keyFlag || !IsNullName(alphaName)) ? 1 : 0;
    if (vertexShaderFile && *vertexShaderFile)
        m->vertexShader = LoadVertexShader(vertexShaderFile, declaration);
    if (pixelShaderFile && *pixelShaderFile) m->pixelShader = LoadPixelShader(pixelShaderFile);
    // Comes after the colours and power are filled in, because the device block is copied from
    // them.
    m->deviceMaterial = CreateDeviceMaterialFor(device_, *m);
    if (!IsNullName(textureName))
        BuildFrames(m, textureName, frameCount, 1, 0, keyFlag, keyRed, keyGreen, keyBlue, alphaName, option1,
                    option2);
    const int index = RegisterMaterial(m);
    m->index = index;
    if (index < 0) {
        // The material already holds device, frame and shader uses by now, so it is taken down by
        // DestroyMaterial and not by a plain delete.
        DestroyMaterial(m);
        return -1;
    }
    return index;
}

// Has two jobs. On a material without frames it builds the frame table as CreateMaterial does;
// otherwise it adds one more texture to existing frames. It returns 0 for a bad material or name,
// and 1 even when no texture could be loaded.
int EngineRoot::AddMaterialTextures(int material, const char* textureName, int frameCount, int mapType,
                                    int keyFlag, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue,
                                    const char* alphaName, int option1, int option2) {
    Material* m = LookupMaterial(material);
    if (!initialised_ || IsNullName(textureName) || !m) return 0;
    // Only ever sets the flag: adding a texture without keying does not clear what an earlier one
    // needed.
    if (keyFlag || !IsNullName(alphaName)) m->keyed = 1;
    if (m->frames.empty()) {
        if (m->frameCount < 0) m->frameCount = 0;
        BuildFrames(m, textureName, frameCount, mapType, 1, keyFlag, keyRed, keyGreen, keyBlue, alphaName,
                    option1, option2);
        return 1;
    }
    char folder[128], name[128], ext[16];
    ParseFileName(textureName, folder, name, ext);
    // Builds the same names as BuildFrames, so number i of the added set lands on frame i as long
    // as the first set had no gaps.
    auto numberedName = [&](int i, char* out, size_t size) {
        if (ext[0])
            std::snprintf(out, size, "%s%s%s%02d.%s", folder, folder[0] ? "\\" : "", name, i, ext);
        else
            std::snprintf(out, size, "%s%02d", textureName, i);
    };
    auto append = [&](MaterialFrame* frame, const char* file) {
        // Eight is the size of the textures array. The test comes before the load, so a full frame
        // takes no texture use that nobody would give back.
        if (frame->textureCount >= 8) return;
        TextureRecord* t = LoadTextureFile(file, mapType, keyFlag, keyRed, keyGreen, keyBlue, alphaName, 1,
                                           option1, option2);
        if (!t) return;
        t->mapType = mapType;
        t->sharingGuard = 0;
        // The frame now holds this use. Clones share frame objects, so the added texture shows up
        // in those materials as well.
        frame->textures[frame->textureCount++] = t;
    };
    if (m->frames.size() == 1) {
        char file[300];
        // With one frame, a positive count means a numbered set of which only "00" is used;
        // otherwise the name is taken as it stands.
        if (frameCount > 0)
            numberedName(0, file, sizeof file);
        else
            std::snprintf(file, sizeof file, "%s", textureName);
        append(m->frames[0], file);
    } else {
        // The shorter of the two sets decides: 10 frames and a count of 4 change frames 0 to 3. A
        // count of 0 or less adds nothing here.
        const int n = std::min(static_cast<int>(m->frames.size()), frameCount);
        for (int i = 0; i < n; ++i) {
            char file[300];
            numberedName(i, file, sizeof file);
            append(m->frames[static_cast<size_t>(i)], file);
        }
    }
    return 1;
}

// Makes a second material with its own colours, device material and current frame, while shaders
// and frames are shared with the source and counted once more. Returns the new index, or -1.
int EngineRoot::CloneMaterial(int material) {
    Material* src = LookupMaterial(material);
    if (!initialised_ || !src) return -1;
    auto* m = new Material;
    std::memcpy(m->ambient, src->ambient, sizeof m->ambient);
    std::memcpy(m->diffuse, src->diffuse, sizeof m->diffuse);
    std::memcpy(m->specular, src->specular, sizeof m->specular);
    std::memcpy(m->emissive, src->emissive, sizeof m->emissive);
    m->power = src->power;
    m->owner = src->owner;
    m->keyed = src->keyed;
    m->vertexShader = src->vertexShader;
    m->pixelShader = src->pixelShader;
    // DestroyMaterial gives back one use of each shader, so the clone has to take its own.
    if (m->vertexShader) ++m->vertexShader->references;
    if (m->pixelShader) ++m->pixelShader->references;
    m->deviceMaterial = CreateDeviceMaterialFor(device_, *m);
    // The shared frames carry one more user each; their textures are held by
    // the frames, so the last frame release returns them.
    m->frames = src->frames;
    for (MaterialFrame* f : m->frames) ++f->references;
    // Without frames the source's count is carried over, as it may have been set from a negative
    // request in BuildFrames.
    m->frameCount = src->frames.empty() ? src->frameCount : static_cast<int>(m->frames.size());
    // The clone starts at its first frame, wherever the source stands.
    m->currentFrame = m->frames.empty() ? -1 : 0;
    m->index = RegisterMaterial(m);
    if (m->index < 0) {
        // Drops just the uses taken above, so the source keeps its frames and shaders.
        DestroyMaterial(m);
        return -1;
    }
    return m->index;
}

// Makes a material without textures, then gives it one frame that holds a render target. When the
// target cannot be made, the index is still valid and the material simply has no frames.
int EngineRoot::CreateRenderTargetMaterial(const char* name, int width, int height, const float* ambient,
                                           const float* diffuse, const float* specular, float power,
                                           const float* emissive) {
    const int index = CreateMaterial(nullptr, 0, ambient, diffuse, specular, power, emissive, 0, 0, 0, 0,
                                     nullptr, nullptr, 0, nullptr, 0, 0);
    Material* m = LookupMaterial(index);
    if (!m || IsNullName(name)) return index;
    if (TextureRecord* t = CreateRenderTexture(name, width, height)) {
        auto* frame = new MaterialFrame;
        frame->textureCount = 1;
        frame->textures[0] = t;
        m->frames.push_back(frame);
        m->frameCount = 1;
        m->currentFrame = 0;
    }
    return index;
}

void EngineRoot::ReleaseMaterial(int material) {
    Material* m = LookupMaterial(material);
    if (!m) return;
    // References count extra users, so the material is destroyed by the release that finds 0.
    if (m->references > 0) {
        --m->references;
        return;
    }
    DestroyMaterial(m);
}

// Gives back what the material holds and frees it regardless of its reference count;
// ReleaseMaterial tests that count first. It also serves materials whose registration has just
// failed.
void EngineRoot::DestroyMaterial(Material* m) {
    DeleteDeviceMaterial(device_, m->deviceMaterial);
    for (MaterialFrame* f : m->frames) ReleaseMaterialFrame(f);
    m->frames.clear();
    m->currentFrame = -1;
    // Shaders are released whether or not the material had frames.
    ReleaseVertexShader(m->vertexShader);
    ReleasePixelShader(m->pixelShader);
    m->frameCount = 0;
    // Leaves the table before the delete, so that no lookup can return a freed material.
    UnregisterMaterial(m);
    delete m;
}

// Returns 1 when the step was accepted, and 0 when there is no valid frame, the mode is unknown or
// a play-once run has passed its end. A step of 0 rewinds to the first frame in any mode; a
// negative step moves nothing but still returns 1 in modes 1 and 2.
int Material::StepFrame(int step, int mode) {
    if (frames.empty() || currentFrame < 0 || currentFrame >= static_cast<int>(frames.size())) return 0;
    if (step == 0) {
        currentFrame = 0;
        return 1;
    }
    const int last = static_cast<int>(frames.size()) - 1;
    if (mode == 1) {
        if (step < 0) return 1;
        for (int i = 0; i < step; ++i) {
            // Reaching the last frame exactly still counts as playing; trying to go past it
            // returns 0. With five frames and frame 3 current, a step of 1 gives frame 4 and 1, a
            // step of 2 gives frame 4 and 0. Leaving here also keeps a huge step from looping
            // longer than the frame table.
            if (currentFrame >= last) {
                currentFrame = last;
                return 0;
            }
            ++currentFrame;
        }
        return 1;
    }
    if (mode == 2) {
        if (step < 0) return 1;
        // Wraps round by the number of frames: with five frames, frame 3 and a step of 4 give 7 %
        // 5 = frame 2.
        currentFrame = (currentFrame + step) % (last + 1);
        return 1;
    }
    return 0;
}

int GetMaterialDeviceId(int material) {
    Material* m = LookupMaterial(material);
    return m ? static_cast<int>(m->deviceMaterial) : 0;
}

// The shared lookup of the texture queries below. Null covers both an unknown material and one
// without frames, and the queries turn it into 0.
static MaterialFrame* CurrentFrame(int material) {
    Material* m = LookupMaterial(material);
    if (!m || m->currentFrame < 0 || m->currentFrame >= static_cast<int>(m->frames.size())) return nullptr;
    return m->frames[static_cast<size_t>(m->currentFrame)];
}

int GetMaterialTextureCount(int material) {
    MaterialFrame* f = CurrentFrame(material);
    return f ? f->textureCount : 0;
}

uint32_t GetMaterialTexture(int material, int layer) {
    MaterialFrame* f = CurrentFrame(material);
    // Layers run from 0 to textureCount - 1; outside that range the answer is 0 and the array is
    // not read.
    return f && layer >= 0 && layer < f->textureCount ? f->textures[layer]->deviceTexture : 0;
}

int GetMaterialTextureMapType(int material, int layer) {
    MaterialFrame* f = CurrentFrame(material);
    return f && layer >= 0 && layer < f->textureCount ? f->textures[layer]->mapType : 0;
}

void AddMaterialRefs(int material, int count) {
    // Adds extra users, each to be ended by one ReleaseMaterial. Nothing is freed here, whatever
    // the count becomes.
    if (Material* m = LookupMaterial(material)) m->references += count;
}
