// Asynchronous whole-file reads. A read runs in the background; its
// completion runs on the thread that started it, and only inside
// CompleteAsyncReads on that thread (the explicit wait), never at any other
// moment. Reads started on one thread complete on that thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace plat {

// ok is false when the file could not be read whole; bytes holds the file.
using AsyncReadDone = std::function<void(bool ok, std::vector<uint8_t>& bytes)>;

// Returns a read id above 0, or 0 when the file does not exist or cannot be opened.
uint32_t StartAsyncRead(std::string_view path, AsyncReadDone done);
// Drops a pending read: its completion never runs.
void CancelAsyncRead(uint32_t id);
// Waits up to `waitMs` for a read of this thread to finish, then runs the
// completions of every finished one; returns how many ran.
int CompleteAsyncReads(uint32_t waitMs);
// Reads of this thread not yet completed.
int PendingAsyncReads();

}  // namespace plat
