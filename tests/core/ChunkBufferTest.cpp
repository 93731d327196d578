/*
 * Pins down how tqChunkBuffer reads and writes at its position in its three forms: growing when
 * built without memory, fixed over writable memory, and read-only over const memory. Writes and
 * reads share one position, so a test that reads back what it wrote has to seek first. A call that
 * is refused returns false and must leave the position, the stored bytes and the caller's variable
 * as they were.
 */
#include "core/ChunkBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the content from its start, wherever the position is. The explicit length keeps zero bytes
// in the string.
std::string Bytes(const tqChunkBuffer& buffer) {
    return {buffer.begin, static_cast<std::size_t>(buffer.Size())};
}

void ExpectAt(const tqChunkBuffer& buffer, std::int32_t offset, const char* why) {
    EXPECT_EQ(buffer.Offset(), offset) << why;
}

} // namespace

TEST(ChunkBufferTest, WritesLittleEndianWhateverTheHost) {
    tqChunkBuffer buffer;
    ASSERT_TRUE(buffer.WriteU32(0x00010011u));
    ASSERT_TRUE(buffer.WriteI32(-2));
    ASSERT_TRUE(buffer.WriteFloat(1.0f));
    ASSERT_TRUE(buffer.WriteName("ab"));
    // A null name is written as an empty one, a single zero byte: 4 + 4 + 4 + 3 + 1 makes the 16
    // bytes below.
    ASSERT_TRUE(buffer.WriteName(nullptr));
    // The literal is split because a hex escape takes every hex digit after it: "\x3F" directly
    // before "ab" would be read as one number. The length is given because the bytes contain
    // zeros.
    EXPECT_EQ(Bytes(buffer), std::string("\x11\x00\x01\x00"
                                         "\xFE\xFF\xFF\xFF"
                                         "\x00\x00\x80\x3F"
                                         "ab\0\0",
                                         16));
    ExpectAt(buffer, 16, "advanced past every byte written");
}

TEST(ChunkBufferTest, GrowingBufferKeepsItsBytesAndPositionAcrossGrowth) {
    tqChunkBuffer buffer;
    EXPECT_TRUE(buffer.Growing());
    for (std::uint32_t i = 0; i < 1000; ++i) {
        ASSERT_TRUE(buffer.WriteU32(i));
    }
    EXPECT_EQ(buffer.Size(), 4000);
    // The writes left the position at the end, where there is nothing to read.
    ASSERT_TRUE(buffer.Seek(0));
    for (std::uint32_t i = 0; i < 1000; ++i) {
        std::uint32_t value = 0;
        ASSERT_TRUE(buffer.ReadU32(value));
        ASSERT_EQ(value, i);
    }
    std::uint32_t value = 7;
    EXPECT_FALSE(buffer.ReadU32(value)) << "reads see only what was written";
    EXPECT_EQ(value, 7u);
}

TEST(ChunkBufferTest, WriteOverwritesInsideAGrowingBuffer) {
    tqChunkBuffer buffer;
    ASSERT_TRUE(buffer.WriteU32(1));
    ASSERT_TRUE(buffer.WriteU32(2));
    // The write covers bytes 2 to 5, the upper half of the first number and the lower half of the
    // second.
    ASSERT_TRUE(buffer.Seek(2));
    ASSERT_TRUE(buffer.WriteU32(0xFFFFFFFFu));
    EXPECT_EQ(buffer.Size(), 8) << "the end moves only past the old end";
    EXPECT_EQ(Bytes(buffer), std::string("\x01\x00\xFF\xFF\xFF\xFF\x00\x00", 8));
}

TEST(ChunkBufferTest, FixedBufferRefusesWhatDoesNotFitAndWritesNothing) {
    char memory[8];
    std::memset(memory, 'x', sizeof memory);
    // Only 6 of the 8 bytes are given to the buffer; the last two show whether a write runs past
    // it.
    tqChunkBuffer buffer(memory, 6);
    EXPECT_FALSE(buffer.Growing());
    ASSERT_TRUE(buffer.WriteU32(0));
    EXPECT_FALSE(buffer.WriteU32(0)) << "2 bytes left";
    EXPECT_FALSE(buffer.WriteName("ab")) << "needs 3";
    EXPECT_FALSE(buffer.MakeRoom(3));
    EXPECT_TRUE(buffer.MakeRoom(2));
    ExpectAt(buffer, 4, "a refused write moves nothing");
    // Bytes 4 and 5 belong to the buffer, so this also rules out a refused write that stores the
    // part that fits.
    EXPECT_EQ(std::string(memory + 4, 4), "xxxx") << "not a byte written past the room";
    // The letter and its zero byte fill the last two bytes exactly.
    ASSERT_TRUE(buffer.WriteName("a"));
    EXPECT_EQ(buffer.Remaining(), 0);
    EXPECT_TRUE(buffer.WriteBytes(nullptr, 0)) << "nothing fits in no room";
}

TEST(ChunkBufferTest, ReadOnlyBufferReadsButNeverWrites) {
    const char memory[4] = {1, 0, 0, 0};
    // The cast to const void* selects the read-only constructor.
    tqChunkBuffer buffer(static_cast<const void*>(memory), 4);
    EXPECT_FALSE(buffer.Writable());
    EXPECT_FALSE(buffer.WriteZeros(1));
    // Refused even for zero bytes: being writable matters before the size does.
    EXPECT_FALSE(buffer.MakeRoom(0));
    std::int32_t value = 0;
    EXPECT_TRUE(buffer.ReadI32(value));
    EXPECT_EQ(value, 1);
}

TEST(ChunkBufferTest, ReadsPastTheEndFailAndChangeNothing) {
    const char memory[] = {'a', 'b', 0, 1, 2, 3};
    tqChunkBuffer buffer(static_cast<const void*>(memory), 6);
    // The length includes the closing zero byte, so an empty name has length 1 and 0 is free to
    // mean that no name ends here.
    EXPECT_EQ(buffer.NameLength(), 3);
    ASSERT_TRUE(buffer.SkipName());
    float value = 5.0f;
    EXPECT_FALSE(buffer.ReadFloat(value)) << "3 bytes left";
    EXPECT_EQ(value, 5.0f);
    char bytes[4] = {'q', 'q', 'q', 'q'};
    EXPECT_FALSE(buffer.ReadBytes(bytes, 4));
    EXPECT_EQ(bytes[0], 'q');
    EXPECT_FALSE(buffer.Skip(4));
    EXPECT_FALSE(buffer.Skip(-1));
    EXPECT_FALSE(buffer.ReadBytes(bytes, -1));
    ExpectAt(buffer, 3, "failed reads move nothing");
    EXPECT_EQ(buffer.NameLength(), 0) << "no zero byte before the end";
    EXPECT_FALSE(buffer.SkipName());
    // Skipping exactly to the end is allowed; only going beyond it fails.
    EXPECT_TRUE(buffer.Skip(3));
    EXPECT_FALSE(buffer.SkipName()) << "nothing left";
}

TEST(ChunkBufferTest, SeekStaysInsideTheBuffer) {
    char memory[4] = {};
    tqChunkBuffer buffer(memory, 4);
    // The end itself is a valid position, one past the last byte.
    EXPECT_TRUE(buffer.Seek(4));
    EXPECT_FALSE(buffer.Seek(5));
    EXPECT_FALSE(buffer.Seek(-1));
    ExpectAt(buffer, 4, "a refused seek keeps the position");
}

TEST(ChunkBufferTest, NullOrNegativeAreaHasNoRoom) {
    // Without memory the stated size of 100 must not count, or a write would go through the null
    // pointer.
    tqChunkBuffer none(static_cast<void*>(nullptr), 100);
    EXPECT_EQ(none.Size(), 0);
    EXPECT_FALSE(none.WriteZeros(1));
    char memory[4];
    tqChunkBuffer negative(memory, -4);
    EXPECT_EQ(negative.Size(), 0);
    EXPECT_FALSE(negative.WriteZeros(1));
}
