// Property tables of the forces and emitters whose properties are vectors
// and scalars. A class lists its fields once (name, kind, member) in a
// static `Fields()`; tqFieldTable then gives it the property interface and
// the record in that order: the record's payload is the table's floats.
// Nothing here allocates except Clone and a growing buffer's storage.
#pragma once

#include "core/ChunkBuffer.h"
#include "core/Vec3.h"

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace tq::fields {

// Where one property lives in an object: its first float, and whether it
// is a vector (3 floats, width 34) or a scalar (1 float, width 10).
struct Slot {
    float* at;
    bool vector;
};

const char* Set(Slot slot, char* text);
const char* Get(Slot slot, int& width);
// The record over the slots' floats, in slot order; as WriteRecord and
// ReadRecord, a failed Read changes no field.
bool Write(tqChunkBuffer* buffer, const char* typeName, const Slot* slots, int count);
bool Read(tqChunkBuffer* buffer, const Slot* slots, int count);

// The most payload floats one table may have.
inline constexpr int kMaxFloats = 16;

} // namespace tq::fields

// One entry of a class's table: a vector or a float member of T.
template <class T> struct tqField {
    const char* name;
    TQVEC3 T::*vector;
    float T::*scalar;

    constexpr int Floats() const { return vector != nullptr ? 3 : 1; }
    tq::fields::Slot In(T& object) const {
        return vector != nullptr ? tq::fields::Slot{&(object.*vector).x, true}
                                 : tq::fields::Slot{&(object.*scalar), false};
    }
};

// The overrides a class gets from its table. Derived declares `kTypeName`
// and `static constexpr auto Fields()`, an std::array of tqField<Derived>;
// Base is the interface (tqForce, tqEmitter) or the class it refines. It
// adds no virtual function and no data, so the virtual table stays Base's.
template <class Derived, class Base> class tqFieldTable : public Base {
public:
    using Root = std::remove_pointer_t<decltype(std::declval<Base&>().Clone())>;

    // The payload's float count and the record's byte size.
    static constexpr int FloatCount() {
        int n = 0;
        for (const auto& field : Derived::Fields()) {
            n += field.Floats();
        }
        return n;
    }
    static constexpr int RecordBytes() {
        return static_cast<int>(std::char_traits<char>::length(Derived::kTypeName)) + 1 +
               4 * FloatCount();
    }

    const char* const* GetPropertyNames(int& count) override {
        static constexpr auto names = Names(std::make_index_sequence<Derived::Fields().size()>());
        count = static_cast<int>(names.size());
        return names.data();
    }
    const char* SetProperty(int index, char* text) override {
        return InRange(index) ? tq::fields::Set(SlotAt(index), text) : nullptr;
    }
    const char* GetProperty(int index, int& width) override {
        return InRange(index) ? tq::fields::Get(SlotAt(index), width) : nullptr;
    }
    const char* TypeName() override { return Derived::kTypeName; }
    int SerializedSize() override { return RecordBytes(); }
    bool Write(tqChunkBuffer* buffer) override {
        const auto slots = Slots();
        return tq::fields::Write(buffer, Derived::kTypeName, slots.data(),
                                 static_cast<int>(slots.size()));
    }
    bool Read(tqChunkBuffer* buffer) override {
        const auto slots = Slots();
        return tq::fields::Read(buffer, slots.data(), static_cast<int>(slots.size()));
    }
    // Equal properties. A pointer the object does not own (a force's
    // `origin`) is not copied.
    Root* Clone() override {
        auto* copy = new Derived(static_cast<const Derived&>(*this));
        if constexpr (requires { copy->origin = nullptr; }) {
            copy->origin = nullptr;
        }
        return copy;
    }

protected:
    using Field = tqField<Derived>;
    static constexpr Field Vector(const char* name, TQVEC3 Derived::*member) {
        return {name, member, nullptr};
    }
    static constexpr Field Scalar(const char* name, float Derived::*member) {
        return {name, nullptr, member};
    }

private:
    template <std::size_t... I> static constexpr auto Names(std::index_sequence<I...>) {
        constexpr auto fields = Derived::Fields();
        static_assert(FloatCount() <= tq::fields::kMaxFloats);
        return std::array<const char*, sizeof...(I)>{fields[I].name...};
    }
    static constexpr bool InRange(int index) {
        return index >= 0 && index < static_cast<int>(Derived::Fields().size());
    }
    tq::fields::Slot SlotAt(int index) {
        return Derived::Fields()[static_cast<std::size_t>(index)].In(static_cast<Derived&>(*this));
    }
    auto Slots() {
        constexpr auto fields = Derived::Fields();
        std::array<tq::fields::Slot, fields.size()> slots{};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            slots[i] = fields[i].In(static_cast<Derived&>(*this));
        }
        return slots;
    }
};
