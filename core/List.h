// tq::List<T>: the framework's one container, a contiguous growable array of
// plain values. No constructor allocates. Add and InsertAt grow by doubling
// from 16; Reserve and Resize allocate exactly what is asked. Elements are
// copied bytewise and fresh storage is uninitialised, except for element types
// whose ListTraits ask for zeroed storage (TQVEC3).
// The destructor frees the storage only: a list of pointers does NOT delete
// what they point to. Owners call DeleteAll or FreeAll first.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tq {

namespace detail {
// Storage shared by every instantiation. The byte size is count * size in
// unsigned 32-bit arithmetic; a size that does not fit becomes the largest
// request, which the allocator refuses, the same on 32- and 64-bit builds.
std::size_t ListByteSize(std::int32_t count, std::size_t elementSize);
void* ListAllocate(std::int32_t count, std::size_t elementSize);
void ListRelease(void* storage) noexcept;
void ListFreeRaw(void* buffer) noexcept;
} // namespace detail

// Element types that want fresh storage zeroed specialise this.
template <class T> struct ListTraits { static constexpr bool zeroFresh = false; };

template <class T> class List {
    static_assert(std::is_trivially_copyable_v<T>, "tq::List holds plain values only");

public:
    T* data = nullptr;         // storage for `capacity` elements; null when there is none
    std::int32_t count = 0;    // elements in use, 0 <= count <= capacity
    std::int32_t capacity = 0; // elements allocated

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    virtual ~List() { detail::ListRelease(data); }

    // Sets capacity to exactly n; the first min(n, count) elements are kept.
    // Callers pass n >= count; a smaller n truncates the count to n, so the
    // count never exceeds the capacity.
    void Reserve(std::int32_t n) {
        assert(n >= 0);
        if (n == 0) {
            return;
        }
        const std::int32_t kept = count < n ? count : n;
        T* fresh = static_cast<T*>(detail::ListAllocate(n, sizeof(T)));
        if (kept > 0) {
            std::memcpy(static_cast<void*>(fresh), data,
                        static_cast<std::size_t>(kept) * sizeof(T));
        }
        if constexpr (ListTraits<T>::zeroFresh) {
            std::memset(static_cast<void*>(fresh + kept), 0,
                        static_cast<std::size_t>(n - kept) * sizeof(T));
        }
        detail::ListRelease(data);
        data = fresh;
        capacity = n;
        count = kept;
    }

    // Resize(0) frees the storage. Shrinking keeps the storage and the old
    // values, which growing again within the capacity exposes.
    void Resize(std::int32_t n) {
        assert(n >= 0);
        if (n == 0) {
            Release();
            return;
        }
        if (n > capacity) {
            Reserve(n);
        }
        count = n;
    }

    void Add(const T& x) {
        if (count == capacity) {
            Reserve(Grown());
        }
        data[count++] = x;
    }

    void InsertAt(std::int32_t i, const T& x) {
        assert(i >= 0 && i <= count);
        if (count == capacity) {
            Reserve(Grown());
        }
        std::memmove(static_cast<void*>(data + i + 1), data + i,
                     static_cast<std::size_t>(count - i) * sizeof(T));
        data[i] = x;
        ++count;
    }

    // Removes the first element equal to x; an absent value changes nothing.
    void Remove(const T& x) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (data[i] == x) {
                std::memmove(static_cast<void*>(data + i), data + i + 1,
                             static_cast<std::size_t>(count - i - 1) * sizeof(T));
                --count;
                return;
            }
        }
    }

    // For lists of pointers to objects with a virtual destructor: deletes
    // them from the last to the first, then frees the storage.
    void DeleteAll() {
        static_assert(std::is_pointer_v<T>, "DeleteAll needs a list of pointers");
        for (std::int32_t i = count - 1; i >= 0; --i) {
            if (data[i] != nullptr) {
                delete data[i];
                data[i] = nullptr;
            }
        }
        Release();
    }

    // For lists of malloc'd raw buffers (char*): frees them from the last to
    // the first without any destructor, then frees the storage.
    void FreeAll() {
        static_assert(std::is_pointer_v<T>, "FreeAll needs a list of pointers");
        for (std::int32_t i = count - 1; i >= 0; --i) {
            if (data[i] != nullptr) {
                detail::ListFreeRaw(const_cast<void*>(static_cast<const void*>(data[i])));
                data[i] = nullptr;
            }
        }
        Release();
    }

    void Assign(const List& other) {
        Resize(other.count);
        for (std::int32_t i = 0; i < other.count; ++i) {
            data[i] = other.data[i];
        }
    }

private:
    // Past 2^30 elements doubling would overflow: ask for the most instead,
    // which the allocator refuses (see ListByteSize).
    std::int32_t Grown() const {
        if (capacity == 0) {
            return 16;
        }
        return capacity > INT32_MAX / 2 ? INT32_MAX : 2 * capacity;
    }

    void Release() {
        detail::ListRelease(data);
        data = nullptr;
        count = 0;
        capacity = 0;
    }
};

} // namespace tq
