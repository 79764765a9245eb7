#pragma once

// Loading a large history allocates and frees the file's text and the
// parser's index and tree, tens of megabytes, before the days it builds.
// While such a scope lives, freed memory stays with the allocator for what is
// allocated next, instead of going back to the system and being faulted in
// again page by page (a third of a cold start's loading time). When it ends,
// what stays free is handed back, since the allocator would otherwise keep it
// in the middle of the heap for the life of the process.
class FreedMemoryReuse final
{
public:
    FreedMemoryReuse();
    ~FreedMemoryReuse();
    FreedMemoryReuse(const FreedMemoryReuse &) = delete;
    FreedMemoryReuse &operator=(const FreedMemoryReuse &) = delete;
};
