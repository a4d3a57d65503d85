/*
 * Loose files go straight under the game folder, while pack entries are first written as ordinary
 * files in a staging folder with one subfolder per pack. WritePacks turns each subfolder into
 * Data/<pack>.dfo and then deletes the staging folder, so entries must be added, or read back,
 * before it runs. Failed writes and packs go through Fail, which prints and counts them without
 * stopping the run.
 */
#include "tools/samplegen/sample.h"

#include <platform/sys.h>

#include <cstdio>
#include <filesystem>

#include "engine/files/pack_writer.h"

namespace samplegen {

namespace fs = std::filesystem;

// The staging folder must not be one the build uses: the game folder is the
// build's "game" folder, whose "stage" holds the stage library's build files.
SampleContext::SampleContext(std::string gameDir)
    : gameDir_(std::move(gameDir)), stageDir_(gameDir_ + "/samplegen.staging") {
    std::error_code ec;
    fs::remove_all(stageDir_, ec);  // staging starts empty so removed content never lingers
}

void SampleContext::Fail(const std::string& what) {
    std::fprintf(stderr, "samplegen: %s\n", what.c_str());
    ++errors_;
}

bool SampleContext::WriteFile(std::string_view relativePath, const void* data, size_t size) {
    const fs::path path = fs::path(gameDir_) / std::string(relativePath);
    if (!plat::MakeDirectories(path.parent_path().string()) ||
        !plat::WriteFileAtomic(path.string(), data, size)) {
        Fail("cannot write " + path.string());
        return false;
    }
    return true;
}

bool SampleContext::WriteText(std::string_view relativePath, std::string_view text) {
    return WriteFile(relativePath, text.data(), text.size());
}

bool SampleContext::AddPackEntry(std::string_view pack, std::string_view entryName, const void* data,
                                 size_t size) {
    // Backslashes become slashes so that the stored folder turns into a real one: "demo\quad.bmp"
    // is staged as file quad.bmp in folder demo of its pack. ReadPackEntry must build its path in
    // the same way to find the entry.
    std::string name = PackEntryName(std::string(entryName));
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const fs::path path = fs::path(stageDir_) / std::string(pack) / name;
    if (!plat::MakeDirectories(path.parent_path().string()) ||
        !plat::WriteFileAtomic(path.string(), data, size)) {
        Fail("cannot stage " + std::string(pack) + ":" + std::string(entryName));
        return false;
    }
    return true;
}

bool SampleContext::AddPackText(std::string_view pack, std::string_view entryName, std::string_view text) {
    return AddPackEntry(pack, entryName, text.data(), text.size());
}

// A missing entry only gives false; it is not counted as an error.
bool SampleContext::ReadPackEntry(std::string_view pack, std::string_view entryName,
                                  std::vector<uint8_t>* out) const {
    std::string name = PackEntryName(std::string(entryName));
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return plat::ReadWholeFile((fs::path(stageDir_) / std::string(pack) / name).string(), out);
}

bool SampleContext::WritePacks() {
    std::error_code ec;
    bool ok = true;
    // With ec given, a staging folder that does not exist yields no entries instead of throwing,
    // and the result is then true. A pack that fails is reported and the remaining ones are still
    // built.
    for (const auto& entry : fs::directory_iterator(stageDir_, ec)) {
        if (!entry.is_directory()) continue;
        const std::string pack = entry.path().filename().string();
        std::vector<PackSource> sources;
        std::string error;
        const std::string target = gameDir_ + "/Data/" + pack + ".dfo";
        if (!CollectFolder(entry.path().string(), &sources, &error) ||
            !WritePack(target, std::move(sources), false, &error)) {
            Fail(error);
            ok = false;
        }
    }
    fs::remove_all(stageDir_, ec);
    return ok;
}

}  // namespace samplegen
