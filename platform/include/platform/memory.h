// The process heap: how threads share it and when its free pages go back to
// the system.
#pragma once

namespace plat {

// Makes the process's threads allocate from one shared heap, so that what a
// worker thread frees (the opening movie's decoder buffers) can be handed back
// by ReleaseFreeMemory. Call on the main thread before any thread starts.
void ShareOneHeap();

// Keeps freed blocks in the heap for the next allocation instead of handing
// the heap's top back to the system at each free: the software renderer's
// threads free and allocate their per-frame working memory every frame, and
// shrinking and growing the heap under them each frame costs page faults and
// TLB flushes on every core. Blocks under 32 MB come from the heap (above it,
// from the system directly). ReleaseFreeMemory still hands free pages back.
// Call on the main thread before any thread starts.
void KeepFreedMemory();

// Hands the heap's free pages back to the system: once start-up's temporary
// buffers are gone. Takes a few milliseconds; later allocations fault their
// pages in again. Any thread.
void ReleaseFreeMemory();

}  // namespace plat
