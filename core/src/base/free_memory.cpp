#include "base/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellumark {

void release_free_memory() {
#if defined(__GLIBC__)
  // glibc keeps freed blocks in the arena of the thread that freed them and hands the whole
  // pages back only when asked; the argument 0 keeps no slack at the top of the heap.
  ::malloc_trim(0);
#endif
}

}  // namespace vellumark
