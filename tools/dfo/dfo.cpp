// dfo: list, extract and create ".dfo" data packs.
//   dfo list PACK
//   dfo extract PACK NAME [OUT]
//   dfo create PACK DIR [--store]
#include <platform/sys.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "engine/files/pack_writer.h"

namespace {

// Chooses one of three pack commands by verb and argument count, and returns that command's result
// as the exit code: 0 for success, 1 when a pack, entry or output fails, 2 when the command line
// fits no form. Messages go to standard error, so standard output carries only the listing or the
// extracted bytes.
int Usage() {
    std::fprintf(stderr,
                 "usage: dfo list PACK\n"
                 "       dfo extract PACK NAME [OUT]\n"
                 "       dfo create PACK DIR [--store]\n");
    return 2;
}

// A damaged entry does not stop the listing: it is reported, counted and skipped, and the exit
// code becomes 1 at the end. An empty pack prints nothing and returns 0.
int List(const char* path) {
    DataPack pack;
    if (!pack.Open(path)) {
        std::fprintf(stderr, "dfo: cannot read pack %s\n", path);
        return 1;
    }
    int damaged = 0;
    for (int i = 0; i < pack.EntryCount(); ++i) {
        const PackFileRecord& e = pack.Entry(i);
        if (pack.IsDamaged(i)) {
            std::fprintf(stderr, "dfo: entry %s of %s is broken\n", plat::EscapeLogText(e.name).c_str(),
                         path);
            ++damaged;
            continue;
        }
        // Names come from the pack: escaped, so none can drive the terminal.
        std::printf("%s %u %u %u\n", plat::EscapeLogText(e.name).c_str(), e.size, e.storedSize, e.method);
    }
    return damaged ? 1 : 0;
}

int Extract(const char* path, const char* name, const char* out) {
    DataPack pack;
    if (!pack.Open(path)) {
        std::fprintf(stderr, "dfo: cannot read pack %s\n", path);
        return 1;
    }
    // The lookup uses the name as PackEntryName returns it, and the messages show that form, not
    // the typed one.
    const std::string key = PackEntryName(name);
    int index = -1;
    std::vector<uint8_t> bytes;
    if (!pack.FindEntry(key.c_str(), &index)) {
        std::fprintf(stderr, "dfo: no entry %s in %s\n", key.c_str(), path);
        return 1;
    }
    // The whole entry is read before any output is written, so a broken entry leaves an existing
    // OUT file untouched.
    if (!pack.ReadEntry(index, &bytes)) {
        std::fprintf(stderr, "dfo: entry %s of %s is broken\n", key.c_str(), path);
        return 1;
    }
    if (out) {
        if (!plat::WriteFileAtomic(out, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "dfo: cannot write %s\n", out);
            return 1;
        }
        return 0;
    }
    // Output is buffered, so a full disk may show only at the flush; both results are needed. An
    // empty entry passes, as 0 bytes written equals its size.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "dfo: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

int Create(const char* path, const char* dir, bool store) {
    std::vector<PackSource> entries;
    std::string error;
    // WritePack runs only when the folder was collected, so error holds the message of whichever
    // step failed.
    if (!CollectFolder(dir, &entries, &error) || !WritePack(path, std::move(entries), store, &error)) {
        std::fprintf(stderr, "dfo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string verb = argv[1];
    if (verb == "list" && argc == 3) return List(argv[2]);
    if (verb == "extract" && (argc == 4 || argc == 5))
        return Extract(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    // A fifth argument gets through only if it is exactly "--store", which is why argc == 5 can
    // serve as the store flag.
    if (verb == "create" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--store") == 0)))
        return Create(argv[2], argv[3], argc == 5);
    return Usage();
}
