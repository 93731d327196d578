/*
 * Exercises tq::List through its open fields data, count and capacity, so storage decisions are
 * checked along with the element values. Most cases fill a list, change it with one operation,
 * then compare its shape through ExpectShape and its contents through Items or by index. The
 * element type follows what is tested: ints for order and growth, pointers for the two bulk
 * release calls, TQVEC3 for zeroed storage. The last case needs no list and checks the byte-size
 * arithmetic alone.
 */
#include "core/List.h"
#include "core/Vec3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {

template <class T>
void ExpectShape(const tq::List<T>& list, std::int32_t count, std::int32_t capacity) {
    // The three checks tie the pointer to the capacity in both directions: storage exists exactly
    // when the capacity is nonzero, so a list that reports 0 must also have dropped its pointer.
    EXPECT_EQ(list.count, count);
    EXPECT_EQ(list.capacity, capacity);
    EXPECT_EQ(list.data == nullptr, capacity == 0);
}

template <class T> std::vector<T> Items(const tq::List<T>& list) {
    // Slots between count and capacity are left out. For a list without storage both ends of the
    // range are null, which gives an empty vector.
    return std::vector<T>(list.data, list.data + list.count);
}

// Records the order in which DeleteAll destroys its elements.
struct Tracked {
    explicit Tracked(std::vector<int>* log, int id) : log_(log), id_(id) {}
    virtual ~Tracked() { log_->push_back(id_); }
    // Borrowed: the log must outlive the object, because the destructor still writes to it.
    std::vector<int>* log_;
    int id_;
};

} // namespace

TEST(ListTest, ResizeFromNothingIsExactAndShrinkingKeepsStorageAndValues) {
    tq::List<char> list;
    ExpectShape(list, 0, 0);
    list.Resize(5);
    ExpectShape(list, 5, 5);
    for (int i = 0; i < 5; ++i) {
        list.data[i] = static_cast<char>('a' + i);
    }
    list.Resize(3);
    ExpectShape(list, 3, 5);
    list.Resize(5); // within capacity: the old values come back
    EXPECT_EQ(std::string(list.data, 5), "abcde");
    // Zero is the exception to shrinking in place: the storage is released and the capacity falls
    // to 0.
    list.Resize(0);
    ExpectShape(list, 0, 0);
}

TEST(ListTest, ReserveKeepsElementsAndIsExact) {
    tq::List<int> list;
    list.Add(7);
    list.Add(8);
    list.Reserve(100);
    ExpectShape(list, 2, 100);
    EXPECT_EQ(Items(list), (std::vector<int>{7, 8}));
    // Reserve can also shrink the storage, here from 100 slots to exactly 2, where Resize to a
    // smaller nonzero count leaves the capacity alone.
    list.Reserve(2);
    ExpectShape(list, 2, 2);
    EXPECT_EQ(Items(list), (std::vector<int>{7, 8}));
}

// Below the count, only what fits is copied and the count follows the
// capacity: a list of 20 ints must not write 80 bytes into 20.
TEST(ListTest, ReserveBelowTheCountTruncates) {
    tq::List<int> list;
    for (int i = 0; i < 20; ++i) {
        list.Add(i * 3);
    }
    list.Reserve(5);
    ExpectShape(list, 5, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.data[i], i * 3);
    }
    // The list is full at 5 of 5, so this Add has to grow it, and the new value lands at index 5.
    list.Add(99);
    EXPECT_EQ(list.count, 6);
    EXPECT_EQ(list.capacity, 10) << "growth doubles the truncated capacity";
    EXPECT_EQ(list.data[5], 99);
}

TEST(ListTest, AddDoublesFromSixteen) {
    tq::List<int> list;
    // The adds column is a running total, since one list is carried through all rows: the third
    // row performs a single Add, the one that no longer fits into 16 slots.
    const struct {
        int adds;
        std::int32_t capacity;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}};
    int added = 0;
    for (const auto& c : cases) {
        while (added < c.adds) {
            list.Add(added++);
        }
        EXPECT_EQ(list.capacity, c.capacity) << c.adds << " adds";
    }
    // Each value equals its index, so this shows that the elements survived both growths, 16 to 32
    // and 32 to 64.
    for (int i = 0; i < added; ++i) {
        ASSERT_EQ(list.data[i], i);
    }
}

TEST(ListTest, InsertAtMovesTheTailUp) {
    tq::List<int> list;
    list.Add(1);
    list.Add(2);
    list.Add(3);
    list.InsertAt(0, 9);
    EXPECT_EQ(Items(list), (std::vector<int>{9, 1, 2, 3}));
    // Index 4 equals the count, so this insert is an append with no tail to move. The next one
    // puts 7 between 1 and 2.
    list.InsertAt(4, 8);
    list.InsertAt(2, 7);
    EXPECT_EQ(Items(list), (std::vector<int>{9, 1, 7, 2, 3, 8}));
}

TEST(ListTest, InsertAtGrowsAFullList) {
    tq::List<int> list;
    list.InsertAt(0, 1);
    EXPECT_EQ(list.capacity, 16);
    // One insert and 15 adds fill all 16 slots, so the insert at index 1 must grow and shift in
    // the same call. The last value added, 14, moves from index 15 to 16.
    for (int i = 0; i < 15; ++i) {
        list.Add(i);
    }
    list.InsertAt(1, 42);
    ExpectShape(list, 17, 32);
    EXPECT_EQ(list.data[0], 1);
    EXPECT_EQ(list.data[1], 42);
    EXPECT_EQ(list.data[16], 14);
}

TEST(ListTest, RemoveTakesOnlyTheFirstEqualElement) {
    tq::List<int> list;
    for (int v : {4, 5, 4, 6}) {
        list.Add(v);
    }
    list.Remove(4);
    EXPECT_EQ(Items(list), (std::vector<int>{5, 4, 6}));
    list.Remove(99);
    EXPECT_EQ(Items(list), (std::vector<int>{5, 4, 6}));
    list.Remove(6);
    EXPECT_EQ(Items(list), (std::vector<int>{5, 4}));
}

TEST(ListTest, DeleteAllDeletesFromLastToFirstAndSkipsNulls) {
    std::vector<int> log;
    tq::List<Tracked*> list;
    list.Add(new Tracked(&log, 1));
    list.Add(nullptr);
    list.Add(new Tracked(&log, 3));
    list.DeleteAll();
    EXPECT_EQ(log, (std::vector<int>{3, 1}));
    ExpectShape(list, 0, 0);
    list.DeleteAll(); // an empty list is left alone
    ExpectShape(list, 0, 0);
}

TEST(ListTest, FreeAllReleasesRawBuffers) {
    tq::List<char*> list;
    // FreeAll is paired with malloc, so these buffers must not come from new.
    list.Add(static_cast<char*>(std::malloc(8)));
    list.Add(nullptr);
    list.Add(static_cast<char*>(std::malloc(1)));
    list.FreeAll(); // the leak checker of the sanitizer build watches this
    ExpectShape(list, 0, 0);
}

TEST(ListTest, Vec3StorageStartsZeroedAndAssignCopies) {
    tq::List<TQVEC3> list;
    list.Resize(2);
    EXPECT_EQ(list.data[0], (TQVEC3{0, 0, 0}));
    EXPECT_EQ(list.data[1], (TQVEC3{0, 0, 0}));

    list.data[0] = {1, 2, 3};
    list.Add({4, 5, 6}); // doubles to 4: the new slot past it is zeroed as well
    ASSERT_EQ(list.capacity, 4);
    EXPECT_EQ(list.data[3], (TQVEC3{0, 0, 0}));

    tq::List<TQVEC3> copy;
    copy.Assign(list);
    // Assign sizes the copy by the source's count of 3, not by its capacity of 4.
    ExpectShape(copy, 3, 3);
    EXPECT_EQ(copy.data[0], (TQVEC3{1, 2, 3}));
    EXPECT_EQ(copy.data[2], (TQVEC3{4, 5, 6}));
}

TEST(ListTest, ByteSizesBeyond32BitsBecomeARefusedRequest) {
    // A size that wrapped to a small buffer would let later writes overrun.
    constexpr std::size_t kRefused = std::numeric_limits<std::size_t>::max();
    const struct {
        std::int32_t count;
        std::size_t size;
        std::size_t bytes;
    } cases[] = {
        {16, 12, 192},
        {0, 12, 0},
        {0x7FFFFFFF, 2, 0xFFFFFFFEu},
        {0x40000000, 4, kRefused}, // exactly 2^32
        {0x7FFFFFFF, 12, kRefused},
        {-1, 1, kRefused},
    };
    // The limit is 32 bits even where size_t is wider: 0x7FFFFFFF times 2 is 0xFFFFFFFE and still
    // fits, while 0x40000000 times 4 is one past the largest 32-bit value. A negative count is
    // refused whatever the element size.
    for (const auto& c : cases) {
        EXPECT_EQ(tq::detail::ListByteSize(c.count, c.size), c.bytes) << c.count << " x " << c.size;
    }
}
