#pragma once

// Hands memory the allocator keeps after a big free back to the system. A
// long list read on a worker thread leaves its pages in that thread's arena,
// where the next long list does not find them: without this, two lists in a
// row hold the memory of both. Costs a walk of the heap: call it after
// freeing megabytes, off the GUI thread.
void releasefreememory();
