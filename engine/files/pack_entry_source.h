// Entries of the game world's eleven data packs, reached by pack index, as the
// readers of pack-held text files (talk include files, among others) use them.
// The game world implements this over its open packs; DataPackEntrySource
// (gamedata/data_pack_entry_source.h) is a plain one over DataPack objects.
#pragma once

#include <cstddef>
#include <cstdint>

// Pack indices of the game world.
enum WorldPack : int {
    kPackCha = 0,
    kPackTgr = 1,
    kPackDat = 2,
    kPackLvl = 3,
    kPackPtk = 4,  // talk include files
    kPackRsd = 5,
    kPackAdj = 6,
    kPackDhe = 7,
    kPackEff = 8,
    kPackSlv = 9,
    kPackStg = 10,
    kWorldPackCount = 11,
};

class PackEntrySource {
  public:
    virtual ~PackEntrySource() = default;
    // Makes the entry whose file name (without folder, any case) is `name`
    // the pack's current entry; false when the index is out of range, the
    // pack is not open or no entry has that name.
    virtual bool OpenPackEntry(const char* name, int packIndex) = 0;
    // Copies up to `count` bytes of the current entry; 0 at its end.
    virtual size_t ReadPackEntry(int packIndex, void* buffer, size_t count) = 0;
    // Releases the pack's current entry; returns 1.
    virtual int ClosePackEntry(int packIndex) = 0;
};
