/*
 * Checks how property text becomes stored floats and then text again, from the parsing and
 * formatting functions up to access by index and by name. Vector text is split in place and must
 * be writable, while scalar text is evaluated as an expression. The returned text lies in one
 * shared buffer that the next formatting call overwrites, so a result must be compared or copied
 * first. A null result from a setter means that no property was found and nothing was changed.
 */
#include "particles/Value.h"

#include "core/Debug.h"
#include "tests/particles/WaveValue.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using tqtest::WaveValue;

// No tqValue of its own is ever made: only classes with properties derive
// from it, and a derived class still copies.
static_assert(!std::is_default_constructible_v<tqValue>);
// The traits look from outside the class: a bare tqValue cannot be copied, yet the implicit copy
// of a derived class can still use the base's.
static_assert(!std::is_copy_constructible_v<tqValue>);
static_assert(!std::is_copy_assignable_v<tqValue>);

// A value without any table: every default of the base class.
class BareValue : public tqValue {};
static_assert(std::is_copy_constructible_v<BareValue> && std::is_copy_assignable_v<BareValue>);

// Takes the text by value because parsing a vector writes zero bytes into it. The result is copied
// into a string before the shared buffer can change, and a null becomes "<null>" so that it can be
// compared like any other result.
std::string Set(tqValue& value, int index, std::string text) {
    const char* result = value.SetProperty(index, text.data());
    return result == nullptr ? "<null>" : result;
}

} // namespace

TEST(ValueDefaultsTest, BaseClassHasNoPropertiesAndChangesNothing) {
    BareValue value;
    // Starts at 7 so that the 0 below must have been written by the call; the width further down
    // starts at 5 to show the opposite, that it is left alone.
    int count = 7;
    EXPECT_EQ(value.GetPropertyNames(count), nullptr);
    EXPECT_EQ(count, 0);
    char text[] = "1 2 3";
    EXPECT_EQ(value.SetProperty(0, text), nullptr);
    EXPECT_EQ(value.SetPropertyByName("Pos", text), nullptr);
    EXPECT_STREQ(text, "1 2 3") << "nothing parsed the text";
    int width = 5;
    EXPECT_EQ(value.GetProperty(0, width), nullptr);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(value.ExtraQuery(1, 2), nullptr);
    value.ExtraNotify(1, 2, 3, 4);
}

TEST(ParseVectorTest, TokensFillComponentsInOrder) {
    struct Case {
        const char* text;
        float x, y, z;
        const char* shown;
        const char* why;
    };
    const Case cases[] = {
        {"1 2", 1, 2, 9, "1.000 2.000 9.000", "a missing component keeps its value"},
        {"1\t2   3    4", 1, 2, 3, "1.000 2.000 3.000",
         "tab and runs of blanks; the fourth is ignored"},
        {"word", 0, 8, 9, "0.000 8.000 9.000", "a token without a number is 0"},
        {"", 7, 8, 9, "7.000 8.000 9.000", "an empty text changes nothing"},
        {" \t \t", 7, 8, 9, "7.000 8.000 9.000", "blanks and tabs only change nothing"},
        {"-1.5e1 0.0004 2.5x", -15, 0.0004f, 2.5f, "-15.000 0.000 2.500", "atof reads the prefix"},
        {"1,2 3", 1, 3, 9, "1.000 3.000 9.000", "a comma is no delimiter"},
    };
    for (const Case& c : cases) {
        // Three different start values show which components were written. With "1,2 3" the first
        // token "1,2" reads as 1, 3 goes to y, and z keeps its 9.
        float v[3] = {7, 8, 9};
        std::string text = c.text;
        EXPECT_STREQ(ParseVector(v, text.data()), c.shown) << c.why;
        EXPECT_EQ(v[0], c.x) << c.why;
        EXPECT_EQ(v[1], c.y) << c.why;
        EXPECT_EQ(v[2], c.z) << c.why;
    }
}

TEST(ParseVectorTest, SplitsTheTextInPlace) {
    float v[3] = {};
    char text[] = "1 2";
    ParseVector(v, text);
    EXPECT_EQ(text[1], '\0') << "strtok ends the first token with a zero byte";
}

TEST(ParseVectorTest, StopsAfterTheThirdToken) {
    float v[3] = {};
    char text[] = "1 2 3 4 5";
    ParseVector(v, text);
    // The separators at 1, 3 and 5 became zero bytes; the one at 7 is still a blank, so "4 5" is
    // one string.
    EXPECT_STREQ(text + 6, "4 5") << "a fourth token is never split off";
}

TEST(FormatTest, VectorAndScalarFormsAndWidths) {
    int width = 0;
    EXPECT_STREQ(FormatVector(1.0f, -0.5f, 1234.5678f, width), "1.000 -0.500 1234.568");
    EXPECT_EQ(width, 34);
    // The float nearest to 0.0005 lies slightly above it, so three decimals round up to 0.001.
    EXPECT_STREQ(FormatScalar(0.0005f, width), "0.001") << "rounded, not truncated";
    EXPECT_EQ(width, 10);
}

TEST(FormatTest, ReturnedTextIsTheSharedBufferOverwrittenByTheNextCall) {
    int width = 0;
    const char* first = FormatVector(1, 2, 3, width);
    const char* second = FormatScalar(4, width);
    EXPECT_EQ(first, second);
    // The first pointer now shows the second call's text: a caller who needs both must copy the
    // first.
    EXPECT_STREQ(first, "4.000");
    EXPECT_EQ(tqFormat("%s", "x"), first) << "tqFormat's buffer";
}

TEST(ParseScalarTest, EvaluatesLeftToRightAndShowsTheEvaluatedValue) {
    struct Case {
        const char* text;
        float stored;
        const char* shown;
        const char* why;
    };
    // Operators apply as they come: (1 + 2) * 3 = 9, where the usual precedence would give 7.
    const Case cases[] = {
        {"1+2*3", 9, "9.000", "no precedence"},
        {"0.1", 0.1f, "0.100", "rounded to single precision when stored"},
        {"abc", 0, "0.000", "not a number counts as 0"},
        {"10/0", 10, "10.000", "x/0 leaves x"},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a value that was never stored shows up.
        float v = -1;
        EXPECT_STREQ(ParseScalar(&v, c.text), c.shown) << c.why;
        EXPECT_EQ(v, c.stored) << c.why;
    }
}

TEST(ParseScalarTest, TextShowsTheDoubleBeforeRounding) {
    // 16777217 has no float: the float stores 16777216, the text the double.
    float v = 0;
    EXPECT_STREQ(ParseScalar(&v, "16777217"), "16777217.000");
    EXPECT_EQ(v, 16777216.0f);
}

TEST(PropertyTest, SetAndGetByIndex) {
    WaveValue wave;
    // The preset z of 5 must survive a text with only two tokens.
    wave.pos = {0, 0, 5};
    EXPECT_EQ(Set(wave, 0, "1 2"), "1.000 2.000 5.000");
    EXPECT_EQ(wave.pos, (TQVEC3{1, 2, 5}));
    EXPECT_EQ(Set(wave, 1, "2*3"), "6.000");
    EXPECT_EQ(wave.force, 6.0f);

    int width = 0;
    EXPECT_STREQ(wave.GetProperty(0, width), "1.000 2.000 5.000");
    EXPECT_EQ(width, 34);
    EXPECT_STREQ(wave.GetProperty(2, width), "0.000");
    EXPECT_EQ(width, 10);
}

TEST(PropertyTest, IndexOutsideTheTableChangesNothing) {
    WaveValue wave;
    for (const int index : {-1, 3, 1000}) {
        EXPECT_EQ(Set(wave, index, "4"), "<null>") << index;
        // An odd start value proves that a refused index does not touch the width.
        int width = 77;
        EXPECT_EQ(wave.GetProperty(index, width), nullptr) << index;
        EXPECT_EQ(width, 77) << "width kept for index " << index;
    }
    EXPECT_EQ(wave.force, 1.0f);
}

TEST(PropertyTest, SetPropertyByNameIgnoresCaseAndTakesTheFirstMatch) {
    // Two entries equal but for case: the first one is set.
    class Twice : public WaveValue {
    public:
        // Only the names change; the index still selects the field, so a match on "FORCE" at index
        // 2 would write phase instead of force.
        const char* const* GetPropertyNames(int& count) override {
            static const char* const names[] = {"Pos", "force", "FORCE"};
            count = 3;
            return names;
        }
    };
    Twice value;
    std::string text = "3";
    EXPECT_STREQ(value.SetPropertyByName("FoRcE", text.data()), "3.000");
    EXPECT_EQ(value.force, 3.0f);
    EXPECT_EQ(value.phase, 0.0f) << "the second match is never reached";

    WaveValue wave;
    std::string vector = "1 1 1";
    EXPECT_STREQ(wave.SetPropertyByName("POS", vector.data()), "1.000 1.000 1.000");
    // The whole name must match: neither a prefix nor a longer name counts.
    for (const char* other : {"Po", "Poss", "", "Pos "}) {
        std::string four = "4";
        EXPECT_EQ(wave.SetPropertyByName(other, four.data()), nullptr) << '"' << other << '"';
    }
    EXPECT_EQ(wave.force, 1.0f);
}

TEST(NameTest, NameFieldSizeAndCaseFreeEquality) {
    // The size includes the zero byte, so a null name and an empty one take the same single byte
    // in a record.
    EXPECT_EQ(NameFieldSize(nullptr), 1);
    EXPECT_EQ(NameFieldSize(""), 1);
    EXPECT_EQ(NameFieldSize("Wave"), 5);
    EXPECT_TRUE(NameEqualsNoCase("Tangent", "tANGENT"));
    EXPECT_FALSE(NameEqualsNoCase("a", "ab"));
    // These two differ only in bit 0x20, just as 'A' and 'a' do, and so does the pair below:
    // folding by that bit alone would make them equal.
    EXPECT_FALSE(NameEqualsNoCase("[", "{")) << "only letters fold: '[' is not '{'";
    EXPECT_FALSE(NameEqualsNoCase("\xC4", "\xE4")) << "no folding beyond ASCII";
}
