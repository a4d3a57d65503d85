// A PackEntrySource over DataPack objects the caller opens and owns, one per
// pack index; for tools and tests until the game world serves its own packs.
#pragma once

#include <cctype>
#include <string>

#include "engine/files/data_pack.h"
#include "game/world/pack_entry_source.h"

// Over caller-owned DataPack objects, one per pack index (null = not open).
class DataPackEntrySource : public PackEntrySource {
public:
    void SetPack(int packIndex, DataPack* pack) {
        if (packIndex >= 0 && packIndex < kWorldPackCount) packs_[packIndex] = pack;
    }

    bool OpenPackEntry(const char* name, int packIndex) override {
        DataPack* pack = Pack(packIndex);
        if (pack == nullptr || name == nullptr || !pack->IsOpen()) return false;
        const std::string wanted = Lower(BaseName(name));
        for (int i = 0; i < pack->EntryCount(); ++i) {
            const char* stored = pack->Entry(i).name;
            if (Lower(BaseName(stored)) == wanted) return pack->OpenEntry(stored) == 1;
        }
        return false;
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
    static std::string BaseName(const char* path) {
        std::string s(path);
        const size_t cut = s.find_last_of("\\/");
        return cut == std::string::npos ? s : s.substr(cut + 1);
    }
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    DataPack* packs_[kWorldPackCount] = {};
};
