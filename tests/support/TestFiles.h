// Test support: scratch directories, whole-file helpers and in-memory tqFile
// objects, so tests can feed the reader and the loader without a disk.
#pragma once

#include <map>
#include <string>
#include <string_view>

class tqFile;

namespace tqtest {

// A fresh, empty directory for one test, removed again by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const;

private:
    std::string path_;
};

void WriteBytes(const std::string& path, std::string_view bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// A tqFile holding `bytes` as if loaded from disk under `name`; the caller
// owns it. Its buffer is what tqFile frees, so it may be deleted normally.
tqFile* NewMemoryFile(std::string_view bytes, const char* name = "memory");

// Serves tqFileOpen from `files` (name to bytes) while it lives: installs
// itself as tqFileOpenHook and puts back the opener it found. A name not in
// `files` gives null and the default opener's notice "File not Found:<name>".
// One at a time; the hook is a plain function.
class MemoryFileOpener {
public:
    MemoryFileOpener();
    ~MemoryFileOpener();
    MemoryFileOpener(const MemoryFileOpener&) = delete;
    MemoryFileOpener& operator=(const MemoryFileOpener&) = delete;

    std::map<std::string, std::string> files;

private:
    static tqFile* Open(const char* name, int flags);
    tqFile* (*saved_)(const char*, int);
};

// Host facilities some tests need; false where the platform has none.
bool MakeFifo(const std::string& path);
// Sets, or with null removes, an environment variable of this process.
void SetEnvironment(const char* name, const char* value);

// Lowers this process's soft file-size limit (ulimit -f) while it lives;
// inactive where the platform has no such limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return active_; }

private:
    bool active_ = false;
    unsigned long long saved_ = 0;
};

} // namespace tqtest
