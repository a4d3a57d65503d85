// The pool of floating damage numbers. Until characters show numbers, the
// pool is an empty singleton that is cleared when a stage is left and deleted
// at shutdown.
#pragma once

#include <memory>

class FloatingNumbers {
  public:
    static FloatingNumbers* Get() {
        if (!pool_) pool_ = std::make_unique<FloatingNumbers>();
        return pool_.get();
    }
    static void Clear() {}
    static void Destroy() { pool_.reset(); }
    static bool Exists() { return pool_ != nullptr; }

  private:
    static inline std::unique_ptr<FloatingNumbers> pool_;
};
