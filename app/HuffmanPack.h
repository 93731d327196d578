// The packer behind tqHuffman::Encode with the thread count made explicit,
// for the tests and benchmarks that compare one thread with several. The
// threads live only inside the call and are joined before it returns; the
// output is the same bytes for every count.
#pragma once

#include <cstddef>

class tqHuffman;

// The threads Encode packs `len` bytes on: 1 below a few MiB or on a
// single processor, else up to one per processor.
std::size_t tqHuffmanPackThreads(int len);

// Encode on at most `threads` threads (0 or 1: the calling thread only).
int tqHuffmanEncodeOn(tqHuffman& h, const unsigned char* data, int len, std::size_t threads);
