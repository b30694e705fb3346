#pragma once
// Giving freed heap memory back to the system.
//
// THREAD SAFETY: callable from any thread at any time.

namespace vellumark {

// Returns the free memory that the C library's allocator holds in its arenas to the system, so
// that the memory of a large piece of work that has ended does not stay with the process for good.
// Costs a walk over the arenas: call it after large work only.
void release_free_memory();

}  // namespace vellumark
