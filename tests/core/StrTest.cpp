/*
 * Checks that the parts of a TQSTR agree on one text: str points at the storage of the chars list,
 * chars.count includes the terminator and length does not. Set moves all of them together, while
 * Resize changes the storage and str but not length.
 */
#include "core/Str.h"

#include <gtest/gtest.h>

namespace {

// Empty means no storage at all, not a buffer with a lone terminator, so str is null here.
void ExpectEmpty(const TQSTR& s) {
    EXPECT_EQ(s.str, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.chars.count, 0);
    EXPECT_EQ(s.chars.data, nullptr);
}

} // namespace

TEST(StrTest, SetCopiesTextAndTerminator) {
    TQSTR s;
    s.Set("abc");
    EXPECT_STREQ(s.str, "abc");
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(s.chars.count, 4);
    EXPECT_EQ(s.str, s.chars.data);
}

TEST(StrTest, NewNullAndEmptyStringsHoldNothing) {
    const TQSTR fresh;
    ExpectEmpty(fresh);
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        TQSTR s;
        s.Set("something");
        s.Set(empty);
        ExpectEmpty(s);
    }
}

TEST(StrTest, ShorterTextKeepsStorage) {
    TQSTR s;
    s.Set("longer text");
    const std::int32_t capacity = s.chars.capacity;
    s.Set("ab");
    EXPECT_STREQ(s.str, "ab");
    EXPECT_EQ(s.length, 2);
    EXPECT_EQ(s.chars.count, 3);
    EXPECT_EQ(s.chars.capacity, capacity);
}

TEST(StrTest, SetFromItsOwnTextIsSafe) {
    TQSTR s;
    s.Set("hello");
    s.Set(s.str); // the same pointer: nothing to copy
    EXPECT_STREQ(s.str, "hello");
    s.Set(s.str + 2); // an overlapping tail of its own text
    EXPECT_STREQ(s.str, "llo");
    EXPECT_EQ(s.length, 3);
}

TEST(StrTest, ResizeLeavesLengthAlone) {
    TQSTR s;
    s.Set("abc");
    s.Resize(10);
    EXPECT_EQ(s.chars.count, 10);
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(s.str, s.chars.data);
    // Now str is null while length still says 3, so length alone does not tell whether there is
    // text to read.
    s.Resize(0);
    EXPECT_EQ(s.str, nullptr);
    EXPECT_EQ(s.length, 3);
}
