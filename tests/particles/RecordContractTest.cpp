// The record contract, once for every class that writes a record: the
// committed bytes on both targets, a clone's independence, another kind's
// name, every truncated prefix and every buffer one byte (or more) short.
#include "particles/Emitter.h"
#include "particles/Force.h"
#include "particles/PointEmitters.h"

#include "tests/particles/RecordSamples.h"
#include "tests/particles/WaveValue.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tqtest::Written;

// One object under the contract, whatever its family.
class Subject {
public:
    // Declaring the deleted copy constructor removes the implicit default one, so it is asked for
    // here.
    Subject() = default;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    // Objects are destroyed through unique_ptr<Subject>, which needs a virtual destructor to reach
    // the held object.
    virtual ~Subject() = default;

    virtual const char* TypeName() = 0;
    virtual int SerializedSize() = 0;
    virtual bool Write(tqChunkBuffer* buffer) = 0;
    virtual bool Read(tqChunkBuffer* buffer) = 0;
    // Null when the clone is missing or of another class.
    virtual std::unique_ptr<Subject> Clone() = 0;
    // Changes one value the record holds.
    virtual void Change() = 0;
};

// Covers the classes whose property 0 can be set from text and is part of the record. It has an
// effect only while that value is not already 99. The two overloads below win over this template
// for their own types.
template <class T> void ChangeValue(T& object) {
    char text[] = "99";
    ASSERT_NE(object.SetProperty(0, text), nullptr);
}
// The point list refuses every SetProperty call, so the first coordinate is changed directly. That
// needs at least one point, which is why only samples and not default objects are changed.
void ChangeValue(tqEmitterPoints& object) {
    ASSERT_GT(object.points.count, 0);
    object.points.data[0].x += 1.0f;
}
void ChangeValue(tqEmitterMesh& object) {
    ASSERT_GT(object.mesh.vertices.count, 0);
    // Flipping the lowest bit of the first vertex byte always changes the record, and leaves its
    // size and the counts alone.
    object.mesh.vertices.data[0] ^= 1;
}

// Gives any record class the Subject interface and owns the object. The classes need no common
// base: what differs between them is settled at compile time by testing which members T has.
template <class T> class Held final : public Subject {
public:
    explicit Held(std::unique_ptr<T> object) : object_(std::move(object)) {}

    const char* TypeName() override {
        // Some classes have a TypeName() function, others a typeName member. The branch that is
        // not chosen is not instantiated, so T needs just one of the two.
        if constexpr (requires { object_->TypeName(); }) {
            return object_->TypeName();
        } else {
            return object_->typeName;
        }
    }
    int SerializedSize() override { return object_->SerializedSize(); }
    bool Write(tqChunkBuffer* buffer) override { return object_->Write(buffer); }
    bool Read(tqChunkBuffer* buffer) override { return object_->Read(buffer); }
    std::unique_ptr<Subject> Clone() override {
        if constexpr (requires { object_->Clone(); }) {
            // Clone() returns a raw pointer that the caller owns, perhaps to a base class, so the
            // pointer type is taken from its return type. Holding it at once means the copy is
            // deleted if the cast below fails.
            auto copy = std::unique_ptr<std::remove_pointer_t<decltype(object_->Clone())>>(
                object_->Clone());
            auto* typed = dynamic_cast<T*>(copy.get());
            if (typed == nullptr) {
                return nullptr;
            }
            // Ownership moves to the unique_ptr<T> on the next line; without the release two
            // pointers would delete the same object.
            copy.release();
            return std::make_unique<Held>(std::unique_ptr<T>(typed));
        } else {
            // A class without Clone() is copied by its copy constructor, so the clone test then
            // checks that constructor instead.
            return std::make_unique<Held>(std::make_unique<T>(*object_));
        }
    }
    void Change() override { ChangeValue(*object_); }

private:
    std::unique_ptr<T> object_;
};

using Maker = std::function<std::unique_ptr<Subject>()>;

// The object as the register's factory makes it; null when the factory
// gives another class.
template <class T, class Root> std::unique_ptr<T> Made(Root* (*factory)()) {
    // Owned as Root first, so an object of the wrong class is deleted on the early return. A null
    // result from the factory also fails the cast and comes back as null.
    std::unique_ptr<Root> made(factory());
    auto* typed = dynamic_cast<T*>(made.get());
    if (typed == nullptr) {
        return nullptr;
    }
    made.release();
    return std::unique_ptr<T>(typed);
}

template <class T, class Root> Maker FromFactory(Root* (*factory)()) {
    // Only the function pointer is captured; each call makes a new object, so tests never share
    // one.
    return [factory]() -> std::unique_ptr<Subject> {
        std::unique_ptr<T> object = Made<T>(factory);
        // A null is passed on instead of being wrapped, so that the test can report it before
        // anything dereferences it.
        return object == nullptr ? nullptr : std::make_unique<Held<T>>(std::move(object));
    };
}

// The factory's object with the committed distinct values.
template <class T, class Root> Maker WithDistinctValues(Root* (*factory)(), int scalarBase) {
    return [factory, scalarBase]() -> std::unique_ptr<Subject> {
        std::unique_ptr<T> object = Made<T>(factory);
        if (object == nullptr) {
            return nullptr;
        }
        // Distinct values make swapped or skipped fields visible in the bytes, which equal values
        // would hide.
        tqtest::SetDistinctValues(*object, scalarBase);
        return std::make_unique<Held<T>>(std::move(object));
    };
}

// Two points and not a default object, because an empty list would leave the copying and reading
// of points untested. The record takes 7 + 4 + 24 = 35 bytes.
std::unique_ptr<Subject> SamplePoints() {
    auto object = std::make_unique<tqEmitterPoints>();
    object->points.Add({1, 2, 3});
    object->points.Add({-0.5f, 0, 8});
    return std::make_unique<Held<tqEmitterPoints>>(std::move(object));
}

std::unique_ptr<Subject> SampleMesh() {
    auto object = std::make_unique<tqEmitterMesh>();
    tqtest::BuildSampleMesh(object->mesh);
    return std::make_unique<Held<tqEmitterMesh>>(std::move(object));
}

// The record routines alone, through a class of the tests' own.
std::unique_ptr<Subject> DefaultWave() {
    return std::make_unique<Held<tqtest::WaveValue>>(std::make_unique<tqtest::WaveValue>());
}
// Sets values that have to differ from a default WaveValue in at least one place, since the first
// test requires the two records to be unequal.
std::unique_ptr<Subject> SampleWave() {
    auto object = std::make_unique<tqtest::WaveValue>();
    object->pos = {1.0f, -2.5f, 0.5f};
    object->force = 100.0f;
    object->phase = 0.0f;
    return std::make_unique<Held<tqtest::WaveValue>>(std::move(object));
}

// One class under test. make and sample are functions and not objects, so each test builds its own
// and may change or destroy it.
struct Row {
    const char* name;
    Maker make;   // the default object
    Maker sample; // the object whose record is committed
    const char* typeName;
    // The size of the sample's record. For the point list this is 35, while the default object
    // writes only 11 bytes.
    int size;
    const char* fixture;
    // Write sends a notice, and looking for the viewer window may allocate.
    bool notifies = false;
};

// The row's name, not its bytes, in the test list.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The caller names T and the factory is passed separately. A pair that does not match still
// compiles; it shows up as a null object when the tests run.
template <class T>
Row ForceRow(const char* name, tqForce* (*factory)(), int size, const char* fixture) {
    return {name,
            FromFactory<T>(factory),
            WithDistinctValues<T>(factory, tqtest::kForceScalarBase),
            T::kTypeName,
            size,
            fixture};
}

template <class T>
Row EmitterRow(const char* name, tqEmitter* (*factory)(), int size, const char* fixture) {
    return {name,
            FromFactory<T>(factory),
            WithDistinctValues<T>(factory, tqtest::kEmitterScalarBase),
            T::kTypeName,
            size,
            fixture};
}

// Building the table makes no objects, only the functions that will. The last three rows are
// written out because their samples are not made by SetDistinctValues. The mesh size is 33 + 4 *
// 36 + 6 * 2 = 189: the empty record, four vertices of 36 bytes and six two-byte indices.
const Row kRows[] = {
    ForceRow<tqForceAcceler>("ForceAcc", tqCreateForceAcceler, 16, "force_acc.rec"),
    ForceRow<tqForcePush>("ForcePush", tqCreateForcePush, 21, "force_push.rec"),
    ForceRow<tqForceGravity>("ForceGravity", tqCreateForceGravity, 24, "force_gravity.rec"),
    ForceRow<tqForceTwirl>("ForceTwirl", tqCreateForceTwirl, 34, "force_twirl.rec"),
    ForceRow<tqForceRotate>("ForceRotate", tqCreateForceRotate, 35, "force_rotate.rec"),
    ForceRow<tqForceWave>("ForceWave", tqCreateForceWave, 25, "force_wave.rec"),
    EmitterRow<tqEmitterLine>("EmitterLine", tqCreateEmitterLine, 17, "emitter_line.rec"),
    EmitterRow<tqEmitterRect>("EmitterRect", tqCreateEmitterRect, 29, "emitter_rect.rec"),
    EmitterRow<tqEmitterPlane>("EmitterPlane", tqCreateEmitterPlane, 38, "emitter_plane.rec"),
    EmitterRow<tqEmitterDisk>("EmitterDisk", tqCreateEmitterDisk, 25, "emitter_disk.rec"),
    EmitterRow<tqEmitterSphere>("EmitterSphere", tqCreateEmitterSphere, 15, "emitter_sphere.rec"),
    {"EmitterPoints", FromFactory<tqEmitterPoints>(tqCreateEmitterPoints), SamplePoints, "Points",
     7 + 4 + 2 * 12, "emitter_points.rec"},
    {"EmitterMesh", FromFactory<tqEmitterMesh>(tqCreateEmitterMesh), SampleMesh, "Mesh",
     33 + 4 * 36 + 6 * 2, "emitter_mesh.rec", true},
    {"RecordRoutines", DefaultWave, SampleWave, "Wave", 25, "wave.rec"},
};

// Runs each test below once per row. Every test starts from a sample of its own and the bytes that
// sample writes.
class RecordContract : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        source_ = GetParam().sample();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // source_ without a check.
        ASSERT_NE(source_, nullptr);
        bytes_ = Written(*source_);
    }

    // A default object, from the factory where the class has one.
    std::unique_ptr<Subject> Fresh() {
        std::unique_ptr<Subject> made = GetParam().make();
        // ASSERT_NE cannot be used in a function that returns a value, so this only records the
        // failure and the callers check for null again.
        EXPECT_NE(made, nullptr) << "the factory gives another class";
        return made;
    }

    std::unique_ptr<Subject> source_;
    // The record of the sample before any change; the tests use it as the reference after source_
    // has been changed or destroyed.
    std::string bytes_;
};

} // namespace

TEST_P(RecordContract, WritesTheCommittedBytesAndReadsThemBack) {
    const Row& row = GetParam();
    EXPECT_STREQ(source_->TypeName(), row.typeName);
    EXPECT_EQ(source_->SerializedSize(), row.size);
    ASSERT_EQ(bytes_.size(), static_cast<std::size_t>(row.size));
    // The name field includes its terminating zero, so both strings below are compared with it.
    const std::size_t nameField = std::strlen(row.typeName) + 1;
    EXPECT_EQ(bytes_.substr(0, nameField), std::string(row.typeName, nameField));
    EXPECT_EQ(tqtest::CheckFixture(row.fixture, bytes_), "");

    const std::unique_ptr<Subject> target = Fresh();
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->TypeName(), row.typeName);
    EXPECT_NE(Written(*target), bytes_) << "the sample must differ from the defaults";
    // The read uses the stored file and not bytes_, so that committed data is what has to stay
    // readable.
    const std::string stored = tqtest::ReadFixture(row.fixture);
    if (stored == "<missing>") {
        return; // reported above; or being written (TQ_WRITE_FIXTURES)
    }
    tqChunkBuffer in(stored.data(), static_cast<std::int32_t>(stored.size()));
    ASSERT_TRUE(target->Read(&in));
    // Read must stop right at the end of the record, as more data may follow it in the same
    // buffer.
    EXPECT_EQ(in.Offset(), row.size);
    EXPECT_EQ(Written(*target), bytes_);
}

TEST_P(RecordContract, CloneIsEqualAndIndependent) {
    // The order of the steps matters: copy, change the source, then destroy it. The change shows
    // values that are shared, the destruction shows memory that the copy borrowed.
    const std::unique_ptr<Subject> copy = source_->Clone();
    ASSERT_NE(copy, nullptr) << "no clone, or one of another class";
    EXPECT_STREQ(copy->TypeName(), GetParam().typeName);
    EXPECT_EQ(Written(*copy), bytes_);
    source_->Change();
    // Proves that Change really altered the record; otherwise the next check would pass without
    // testing anything.
    EXPECT_NE(Written(*source_), bytes_);
    EXPECT_EQ(Written(*copy), bytes_) << "the clone shares the source's values";
    source_.reset();
    EXPECT_EQ(Written(*copy), bytes_) << "the clone uses what the source owned";
}

TEST_P(RecordContract, ReadTakesThePayloadWhateverTheStoredName) {
    // Everything after the name and its terminator, so another name can be put in front of the
    // same values.
    const std::string payload = bytes_.substr(std::strlen(GetParam().typeName) + 1);
    for (const std::string name : {"", "X", "SomethingElse"}) {
        // The names differ in length, so this works only if Read looks for the terminator and does
        // not skip a fixed number of bytes. Read does not compare the name, so choosing the right
        // class is up to its caller.
        const std::string record = name + '\0' + payload;
        tqChunkBuffer in(record.data(), static_cast<std::int32_t>(record.size()));
        const std::unique_ptr<Subject> target = Fresh();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->Read(&in)) << '"' << name << '"';
        EXPECT_EQ(in.Remaining(), 0) << '"' << name << '"';
        EXPECT_EQ(Written(*target), bytes_) << '"' << name << '"';
    }
}

TEST_P(RecordContract, EveryTruncatedPrefixIsRefusedAndChangesNothing) {
    // A default object, and one holding values of its own that a partial
    // read or an early clear would overwrite.
    std::unique_ptr<Subject> changed = GetParam().sample();
    ASSERT_NE(changed, nullptr);
    // An unchanged sample would hold the very values in bytes_, and a partial read would then
    // overwrite them with equal ones and go unnoticed.
    changed->Change();
    std::unique_ptr<Subject> targets[] = {Fresh(), std::move(changed)};
    for (const std::unique_ptr<Subject>& target : targets) {
        ASSERT_NE(target, nullptr);
        const std::string before = Written(*target);
        // Stops one short of the full size, which is a valid record. For the point list this tries
        // 0 to 34 bytes, so cuts fall inside the name, the count and each coordinate.
        for (std::size_t cut = 0; cut < bytes_.size(); ++cut) {
            // A heap copy of exactly `cut` bytes: the sanitizer sees any read past it.
            const std::unique_ptr<char[]> copy(new char[cut]);
            // With cut 0, new char[0] still gives a non-null pointer and nothing is copied, so the
            // empty buffer needs no special case.
            std::memcpy(copy.get(), bytes_.data(), cut);
            tqChunkBuffer in(static_cast<const void*>(copy.get()), static_cast<std::int32_t>(cut));
            EXPECT_FALSE(target->Read(&in)) << cut << " bytes";
            EXPECT_EQ(in.Offset(), 0) << cut << " bytes";
            EXPECT_EQ(Written(*target), before) << cut << " bytes";
        }
    }
}

TEST_P(RecordContract, TooLittleRoomWritesNothingAndExactRoomAllocatesNothing) {
    const std::size_t size = bytes_.size();
    for (std::size_t room = 0; room < size; ++room) {
        // One byte more than a whole record, filled with a known letter, so that a write past the
        // room shows up in the comparison instead of landing outside the string.
        std::string memory(size + 1, 'x');
        tqChunkBuffer out(memory.data(), static_cast<std::int32_t>(room));
        EXPECT_FALSE(source_->Write(&out)) << "room " << room;
        EXPECT_EQ(out.Offset(), 0) << "room " << room;
        // Even the part that would have fitted must stay untouched: Write has to check the room
        // for the whole record before it stores the first byte.
        EXPECT_EQ(memory, std::string(size + 1, 'x')) << "room " << room;
    }
    // Exactly the size of the record, which catches a room check that is one byte too strict.
    std::string memory(size, 'x');
    tqChunkBuffer exact(memory.data(), static_cast<std::int32_t>(size));
    // Created after the string and the buffer, so only what Write allocates is counted.
    const tqtest::AllocationCounter counter;
    EXPECT_TRUE(source_->Write(&exact));
    if (!GetParam().notifies) {
        EXPECT_EQ(counter.Count(), 0);
    }
    EXPECT_EQ(exact.Offset(), static_cast<std::int32_t>(size));
    EXPECT_EQ(memory, bytes_);
}

INSTANTIATE_TEST_SUITE_P(EveryRecordClass, RecordContract, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             // gtest adds this to the test name, so each row's name has to be
                             // unique and hold only letters, digits or underscores.
                             return std::string(row.param.name);
                         });
