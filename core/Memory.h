// tqAdviseLargeBlock: a hint for large, freshly allocated blocks that are
// about to be filled (a whole file, an encoder's output). Where the host
// offers transparent huge pages (Linux) the block's whole 2 MiB pages are
// marked for them, so filling it takes one page fault per 2 MiB instead of
// one per 4 KiB; elsewhere, and for small blocks, it does nothing. Contents,
// size and ownership of the block never change.
#pragma once

#include <cstddef>

void tqAdviseLargeBlock(void* block, std::size_t bytes);

// tqMapFileCopy: the first `bytes` bytes of the open file `fd` as private,
// writable memory (copy-on-write: the file never changes), followed by at
// least one zero byte. Pages come from the file as they are first read, so
// nothing is copied or zeroed up front. Null where the host has no such
// mapping or refuses it; then the caller reads the file itself. The file
// must keep its size while mapped: reading a page it no longer has kills
// the process. *mapped is what tqUnmapFileCopy takes back.
void* tqMapFileCopy(int fd, std::size_t bytes, std::size_t* mapped);
void tqUnmapFileCopy(void* block, std::size_t mapped);
