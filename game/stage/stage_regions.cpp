/*
 * Owns the regions in slots filled from the front; the current and first regions are plain
 * pointers.
 */
#include "game/stage/stage_regions.h"

#include "game/stage/text_lines.h"

// The returned pointer stays good until Clear or UnloadAll, as filled slots are not moved.
Region* StageRegions::Add(std::unique_ptr<Region> region) {
    if (count_ < 0 || count_ >= kMax) return nullptr;
    Region* r = region.get();
    slots_[count_++] = std::move(region);
    return r;
}

Region* StageRegions::Start() const {
    for (int i = 0; i < count_ && i < kMax; ++i) {
        if (slots_[i] && slots_[i]->isStart) return slots_[i].get();
    }
    return nullptr;
}

void StageRegions::Clear() {
    for (auto& r : slots_) r.reset();
    count_ = 0;
    current_ = nullptr;
}

void StageRegions::UnloadAll() {
    for (auto& r : slots_) {
        if (r && r.get() != current_) r->Unload();
    }
    // Every region still exists here, since the slots are freed only afterwards.
    if (current_ != nullptr) current_->Unload();
    for (auto& r : slots_) r.reset();
    current_ = first_ = nullptr;
    count_ = 0;
}

void StageRegions::SetCurrentName(const char* name) {
    textlines::CopyBounded(currentName_, sizeof currentName_, name);
}
