/*
 * Returns the glibc allocator's free heap memory to the system; elsewhere does nothing.
 */
#include "platform/freememory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releasefreememory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
