// A PackEntrySource over DataPack objects the caller opens and owns, one per
// pack index; for tools and tests until the game world serves its own packs.
#pragma once

#include "engine/files/data_pack.h"
#include "engine/files/pack_entry_source.h"
#include "gamedata/pack_key.h"

// Over caller-owned DataPack objects, one per pack index (null = not open).
class DataPackEntrySource : public PackEntrySource {
  public:
    void SetPack(int packIndex, DataPack* pack) {
        if (packIndex >= 0 && packIndex < kWorldPackCount) packs_[packIndex] = pack;
    }

    bool OpenPackEntry(const char* name, int packIndex) override {
        DataPack* pack = Pack(packIndex);
        if (pack == nullptr || name == nullptr || !pack->IsOpen()) return false;
        return pack->OpenEntry(MakePackKey(name).c_str()) == 1;
    }

    size_t ReadPackEntry(int packIndex, void* buffer, size_t count) override {
        DataPack* pack = Pack(packIndex);
        return pack != nullptr ? pack->Read(buffer, count) : 0;
    }

    int ClosePackEntry(int packIndex) override {
        if (DataPack* pack = Pack(packIndex)) pack->CloseEntry();
        return 1;
    }

  private:
    DataPack* Pack(int packIndex) const {
        return packIndex >= 0 && packIndex < kWorldPackCount ? packs_[packIndex] : nullptr;
    }
    DataPack* packs_[kWorldPackCount] = {};
};
