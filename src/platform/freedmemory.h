#pragma once

// Hands memory the process has freed back to the system. Loading a large
// history frees the file's text and the parser's tree in the middle of the
// heap, where the allocator would otherwise keep them for the life of the
// process.
void releaseFreedMemory();
