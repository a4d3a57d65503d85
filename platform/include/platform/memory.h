// The process heap: how threads share it and when its free pages go back to
// the system.
#pragma once

namespace plat {

// Makes the process's threads allocate from one shared heap, so that what a
// worker thread frees (the opening movie's decoder buffers) can be handed back
// by ReleaseFreeMemory. Call on the main thread before any thread starts.
void ShareOneHeap();

// Hands the heap's free pages back to the system: once start-up's temporary
// buffers are gone. Takes a few milliseconds; later allocations fault their
// pages in again. Any thread.
void ReleaseFreeMemory();

}  // namespace plat
