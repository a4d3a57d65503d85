// The pack-entry source lives with the pack readers now; the front end's
// mission notes still name it here.
#pragma once

#include "engine/files/pack_entry_source.h"
