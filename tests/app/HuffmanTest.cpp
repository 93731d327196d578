#include "app/Huffman.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

template <class T> void ExpectNoStorage(const tq::List<T>& list) {
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.data, nullptr);
}

} // namespace

TEST(HuffmanTest, FreshObjectIsEmpty) {
    tqHuffman h;
    EXPECT_EQ(h.reserved0, 0);
    EXPECT_EQ(h.reserved1, 0);
    EXPECT_EQ(h.reserved2, 0);
    ExpectNoStorage(h.nodes);
    ExpectNoStorage(h.output);
    ExpectNoStorage(h.codes);
    ExpectNoStorage(h.codes2);
    ExpectNoStorage(h.pointers);
}

TEST(HuffmanTest, DestructionDeletesNodesAndTheirLookUps) {
    const tqtest::AllocationCounter counter;
    auto* h = new tqHuffman();
    for (int i = 0; i < 3; ++i) {
        auto* node = new tqHuffman::defNode();
        node->lookUp.Add({1u, 1});
        h->nodes.Add(node);
    }
    h->nodes.Add(nullptr);
    h->codes.Resize(256);
    h->pointers.Add(nullptr);
    ASSERT_GT(counter.Live(), 0);
    delete h;
    EXPECT_EQ(counter.Live(), 0) << "blocks the destructor left behind";
}
