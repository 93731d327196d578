/*
 * Gives tests throwaway directories, whole-file reads and writes, in-memory tqFile objects and a
 * few process-level controls. MemoryFileOpener redirects tqFileOpenHook to its own map of files,
 * and each successful open goes through NewMemoryFile. ScratchDir, MemoryFileOpener and
 * FileSizeLimit undo their effect in their destructors, so their lifetimes bound it.
 */
#include "tests/support/TestFiles.h"

#include "core/Debug.h"
#include "engine/File.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tqtest {

namespace {
std::atomic<int> gScratchCounter{0};
}

ScratchDir::ScratchDir() {
    // ctest runs many test processes at once: the name must differ between
    // processes, and a name already taken is someone else's, never reused.
    const fs::path base = fs::temp_directory_path() / "tq-tests";
    std::error_code ec;
    // A failure here is not checked: it shows up in the loop below, where creating the
    // subdirectory fails too and aborts.
    fs::create_directories(base, ec);
    std::random_device entropy;
    const std::string run = std::to_string(entropy()) + std::to_string(entropy());
    for (;;) {
        const fs::path dir = base / (run + "-" + std::to_string(gScratchCounter++));
        // False with ec clear means the directory exists already, so the loop tries the next
        // counter value; false with ec set is a real failure.
        if (fs::create_directory(dir, ec)) {
            path_ = dir.string();
            return;
        }
        if (ec) {
            std::fprintf(stderr, "cannot create %s: %s\n", dir.string().c_str(),
                         ec.message().c_str());
            std::abort();
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // A test may have taken permissions away from the directory, which would stop its removal. The
    // error_code overloads keep a failed cleanup from throwing out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string ScratchDir::File(std::string_view name) const {
    return (fs::path(path_) / name).string();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symlink counts as existing.
    return fs::exists(fs::symlink_status(path, ec));
}

tqFile* NewMemoryFile(std::string_view bytes, const char* name) {
    auto* file = new tqFile();
    // One byte more than the contents, for a terminating null that size leaves out: "abc" takes 4
    // bytes and has size 3. Empty input still gets a valid buffer.
    auto* buffer = static_cast<char*>(::operator new(bytes.size() + 1));
    if (!bytes.empty()) {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    buffer[bytes.size()] = '\0';
    file->data = buffer;
    file->begin = buffer;
    file->cur = buffer;
    file->size = static_cast<std::int32_t>(bytes.size());
    file->name.Set(name);
    return file;
}

namespace {
MemoryFileOpener* gMemoryFileOpener = nullptr;
}

MemoryFileOpener::MemoryFileOpener() : saved_(tqFileOpenHook) {
    assert(gMemoryFileOpener == nullptr && "one MemoryFileOpener at a time");
    gMemoryFileOpener = this;
    tqFileOpenHook = Open;
}

MemoryFileOpener::~MemoryFileOpener() {
    tqFileOpenHook = saved_;
    gMemoryFileOpener = nullptr;
}

// Looks the name up exactly as given and ignores the mode. Each open copies the bytes, so writing
// to one file's buffer changes neither the map nor another open file.
tqFile* MemoryFileOpener::Open(const char* name, int) {
    const auto it = gMemoryFileOpener->files.find(name);
    if (it == gMemoryFileOpener->files.end()) {
        tqDebugPrint(255, "File not Found:%s", name);
        return nullptr;
    }
    return NewMemoryFile(it->second, name);
}

#if !defined(_WIN32)
bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}
void SetEnvironment(const char* name, const char* value) {
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return;
    }
    saved_ = limit.rlim_cur;
    // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft one
    // again without privileges. A write past the limit raises SIGXFSZ, which by default ends the
    // process.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    if (active_ && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(saved_);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
}
#else
bool MakeFifo(const std::string&) {
    return false;
}
void SetEnvironment(const char* name, const char* value) {
    // With _putenv_s an empty value removes the variable, matching unsetenv above.
    _putenv_s(name, value != nullptr ? value : "");
}
FileSizeLimit::FileSizeLimit(unsigned long long) {}
FileSizeLimit::~FileSizeLimit() = default;
#endif

} // namespace tqtest
