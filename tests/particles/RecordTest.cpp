/*
 * Pins the byte layout of a property record and shows that it reads back. A record is the type
 * name with its zero byte, then each float in four little-endian bytes, with no padding before or
 * between them. One sample value feeds the writing tests, which compare its bytes with a fixed
 * string or read it back beside another record. Writing and reading share the buffer's position,
 * so a test that reads must first seek back to the start of the first record.
 */
#include "particles/Record.h"

#include "tests/particles/WaveValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tqtest::WaveValue;

// 1.0, -2.5, 0.5, 100.0 and 0.0 after the name "Wave" and its zero byte.
const std::string kWaveRecord("Wave\0"
                              "\x00\x00\x80\x3F"
                              "\x00\x00\x20\xC0"
                              "\x00\x00\x00\x3F"
                              "\x00\x00\xC8\x42"
                              "\x00\x00\x00\x00",
                              25);

WaveValue SampleWave() {
    WaveValue wave;
    wave.pos = {1.0f, -2.5f, 0.5f};
    wave.force = 100.0f;
    wave.phase = 0.0f;
    return wave;
}

void ExpectSameProperties(const WaveValue& have, const WaveValue& want) {
    EXPECT_EQ(have.pos, want.pos);
    EXPECT_EQ(have.force, want.force);
    EXPECT_EQ(have.phase, want.phase);
}

} // namespace

TEST(RecordTest, WaveRecordIsTwentyFiveBytesExactly) {
    const WaveValue wave = SampleWave();
    EXPECT_EQ(wave.SerializedSize(), 25);
    tqChunkBuffer buffer;
    ASSERT_TRUE(wave.Write(&buffer));
    EXPECT_EQ(buffer.Offset(), 25);
    const std::string bytes(buffer.begin, 25);
    EXPECT_EQ(bytes, kWaveRecord);
}

TEST(RecordTest, NullNameIsOneZeroByte) {
    WaveValue wave = SampleWave();
    wave.typeName = nullptr;
    EXPECT_EQ(wave.SerializedSize(), 21);
    tqChunkBuffer buffer;
    ASSERT_TRUE(wave.Write(&buffer));
    // Dropping the four letters of "Wave" leaves its zero byte and the five floats: 25 - 4 = 21
    // bytes.
    EXPECT_EQ(std::string(buffer.begin, 21), kWaveRecord.substr(4));
}

TEST(RecordTest, RecordsFollowOneAnotherAtAnyByteAddress) {
    WaveValue first = SampleWave();
    WaveValue second;
    second.pos = {3, 4, 5};
    second.typeName = "Pu"; // a 3-byte name puts the next floats off alignment
    tqChunkBuffer buffer;
    ASSERT_TRUE(buffer.WriteZeros(1));
    ASSERT_TRUE(second.Write(&buffer));
    ASSERT_TRUE(first.Write(&buffer));
    // One pad byte, then 2 + 1 + 20 bytes for "Pu" and 4 + 1 + 20 for "Wave": 49.
    EXPECT_EQ(buffer.Size(), 1 + 23 + 25);
    ASSERT_TRUE(buffer.Seek(1));
    WaveValue a;
    WaveValue b;
    ASSERT_TRUE(a.Read(&buffer));
    ASSERT_TRUE(b.Read(&buffer));
    ExpectSameProperties(a, second);
    ExpectSameProperties(b, first);
}

TEST(RecordTest, NegativeOrNullArgumentsAreRefused) {
    tqChunkBuffer buffer;
    const float value = 1.0f;
    EXPECT_FALSE(WriteRecord(nullptr, "A", &value, 1));
    EXPECT_FALSE(WriteRecord(&buffer, "A", &value, -1));
    float out = 0;
    EXPECT_FALSE(ReadRecord(nullptr, &out, 1));
    EXPECT_FALSE(ReadRecord(&buffer, &out, -1));
    // A refused write must not leave its name behind either.
    EXPECT_EQ(buffer.Size(), 0);
}
