// tqAdviseLargeBlock: a hint for large, freshly allocated blocks that are
// about to be filled (a whole file, an encoder's output). Where the host
// offers transparent huge pages (Linux) the block's whole 2 MiB pages are
// marked for them, so filling it takes one page fault per 2 MiB instead of
// one per 4 KiB; elsewhere, and for small blocks, it does nothing. Contents,
// size and ownership of the block never change.
#pragma once

#include <cstddef>

void tqAdviseLargeBlock(void* block, std::size_t bytes);
