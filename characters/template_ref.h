// A user's hold on one template actor of the program-wide cache: the entry's
// serial number ties the reference to the one template it got, so after the
// cache is cleared an old user's release cannot count down a newer template
// of the same name. The actor is only named here; the cache owns it.
#pragma once

#include <cstdint>

class Actor;

struct TemplateRef {
    Actor* actor = nullptr;
    uint64_t serial = 0;  // 0: no template

    explicit operator bool() const { return actor != nullptr; }
};
