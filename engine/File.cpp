#include "engine/File.h"

#include "core/Debug.h"
#include "core/Memory.h"
#include "engine/IFace.h"
#include "winapi/Win32.h"

#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

tqFileOpenFn tqFileOpenHook = nullptr;
tqFileOpenFn tqFileOpenFallback = nullptr;

namespace {

constexpr std::uintmax_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();

// Positions are moved as integers: Seek may aim anywhere, and forming an
// out-of-range pointer by arithmetic would be undefined.
char* Offset(char* p, std::intptr_t delta) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) +
                                   static_cast<std::uintptr_t>(delta));
}

std::intptr_t Distance(const char* from, const char* to) {
    return static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(to) -
                                      reinterpret_cast<std::uintptr_t>(from));
}

// Files from this size on are mapped where the host can: below it one read
// costs less than setting up and tearing down a mapping.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;

void Release(char* contents, std::size_t mapped) {
    if (mapped > 0) {
        tqUnmapFileCopy(contents, mapped);
    } else {
        ::operator delete(contents);
    }
}

} // namespace

bool tqFileIsLoadable(const char* filePath) {
    // stat takes the name's own bytes (the ANSI code page on Windows); a
    // size it cannot report is beyond 2 GiB anyway.
    struct stat st {};
    return ::stat(filePath, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
           static_cast<std::uintmax_t>(st.st_size) <= kMaxFileSize;
}

tqFile::~tqFile() {
    Close();
}

bool tqFile::Open(const char* filePath) {
    if (filePath == nullptr || !tqFileIsLoadable(filePath)) {
        return false;
    }
    std::FILE* stream = std::fopen(filePath, "rb");
    if (stream == nullptr) {
        return false;
    }
    // Unbuffered, the contents arrive in one read straight into the buffer,
    // not a bulk read and a tail copied through the stream's buffer.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    // Everything is loaded into fresh storage first, so that a failure
    // anywhere leaves the object as it was.
    long end = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        end = std::ftell(stream);
    }
    if (end < 0 || static_cast<unsigned long>(end) > kMaxFileSize ||
        std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return false;
    }
    const auto bytes = static_cast<std::size_t>(end);
    // Mapped, a large input is neither copied nor faulted into fresh memory
    // before its reader starts.
    std::size_t mapped = 0;
    char* fresh = nullptr;
    if (bytes >= kMapFrom) {
        fresh = static_cast<char*>(tqMapFileCopy(::fileno(stream), bytes, &mapped));
    }
    std::size_t got = bytes;
    if (fresh != nullptr) {
        std::fseek(stream, end, SEEK_SET);
    } else {
        fresh = static_cast<char*>(::operator new(bytes + 1));
        tqAdviseLargeBlock(fresh, bytes + 1);
        got = bytes == 0 ? 0 : std::fread(fresh, 1, bytes, stream);
    }
    // A file that shrank under us would leave bytes we never read; one that
    // has more than its size says (it grew, or it is a pseudo-file such as
    // /proc/self/status, which reports 0 bytes) would be taken short.
    const bool atEnd = got == bytes && std::fgetc(stream) == EOF;
    std::fclose(stream);
    if (!atEnd) {
        Release(fresh, mapped);
        return false;
    }
    if (mapped == 0) {
        fresh[bytes] = '\0';
    }

    // The path may be this file's own name or lie in its contents, both of
    // which Close releases: take the copy first.
    TQSTR opened;
    opened.Set(filePath);
    Close();
    size = static_cast<std::int32_t>(bytes);
    mapped_ = mapped;
    data = fresh;
    begin = fresh;
    cur = fresh;
    name.Set(opened.str);
    return true;
}

void tqFile::Close() {
    if (data != nullptr) {
        Release(data, mapped_);
        mapped_ = 0;
        data = nullptr;
        begin = nullptr;
        cur = nullptr;
    }
    size = 0;
    name.Set(nullptr);
}

int tqFile::GetSize() {
    return size;
}

int tqFile::Seek(int offset, int origin) {
    switch (origin) {
    case 0:
        cur = Offset(cur, offset);
        break;
    case 1:
        cur = Offset(begin, offset);
        break;
    case 2:
        cur = Offset(begin, static_cast<std::intptr_t>(size) - offset);
        break;
    default:
        break;
    }
    return 0;
}

std::uint32_t tqFile::TakeLE(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(cur[i])) << (8 * i);
    }
    cur += bytes;
    return v;
}

char tqFile::GetChar() {
    return static_cast<char>(TakeLE(1));
}

unsigned char tqFile::GetUChar() {
    return static_cast<unsigned char>(TakeLE(1));
}

short tqFile::GetShort() {
    return static_cast<short>(TakeLE(2));
}

unsigned short tqFile::GetUShort() {
    return static_cast<unsigned short>(TakeLE(2));
}

int tqFile::GetInt() {
    return static_cast<int>(TakeLE(4));
}

unsigned tqFile::GetUInt() {
    return TakeLE(4);
}

long tqFile::GetLong() {
    return static_cast<long>(GetInt());
}

float tqFile::GetFloat() {
    return std::bit_cast<float>(TakeLE(4));
}

double tqFile::GetDouble() {
    const std::uint64_t low = TakeLE(4);
    const std::uint64_t high = TakeLE(4);
    return std::bit_cast<double>(low | high << 32);
}

int tqFile::Read(void* dst, int n) {
    // A position before the start (Seek does not check) has nothing to copy.
    if (Distance(begin, cur) < 0) {
        return 0;
    }
    const std::intptr_t left = Distance(cur, Offset(begin, size));
    std::intptr_t count = n;
    if (count > left) {
        count = left;
    }
    if (count <= 0) {
        return 0;
    }
    std::memcpy(dst, cur, static_cast<std::size_t>(count));
    cur += count;
    return static_cast<int>(count);
}

int tqFile::Tell() {
    return static_cast<int>(Distance(begin, cur));
}

tqFile* tqFileOpen(const char* name) {
    return tqFileOpenEx(name, 0);
}

tqFile* tqFileOpenEx(const char* name, int flags) {
    if (name == nullptr || tqFileOpenHook == nullptr) {
        return nullptr;
    }
    return tqFileOpenHook(name, flags);
}

tqFile* tqDefaultFileOpen(const char* name, int flags) {
    if (name == nullptr) {
        return nullptr;
    }
    auto* file = new tqFile();
    EnterCriticalSection(&g_tqIFace.fileLock);
    g_tqIFace.path.ResolveInto(name, file->path);
    LeaveCriticalSection(&g_tqIFace.fileLock);

    // Loaded outside the lock, from the file's own copy of the path.
    if (file->path[0] != '\0' && file->Open(file->path)) {
        return file;
    }
    delete file;
    if (tqFileOpenFallback != nullptr) {
        return tqFileOpenFallback(name, flags);
    }
    tqDebugPrint(255, "File not Found:%s", name);
    return nullptr;
}
