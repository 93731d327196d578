// tqFile: a whole file held in memory, zero-terminated after its last byte,
// with typed little-endian reads; large files are mapped copy-on-write where
// the host can (writes through begin stay private). Files are opened by name
// through the installable opener tqFileOpenHook; the caller owns what it
// returns and deletes it. The typed reads and Seek do NOT check the end of
// the contents: callers stay within GetSize(). Read is the one checked copy.
#pragma once

#include "core/Str.h"

#include <cstddef>
#include <cstdint>

class tqFile {
public:
    static constexpr int kPathSize = 260;

    std::int32_t size = 0;     // bytes loaded; 0 when nothing is
    char* data = nullptr;      // size + 1 bytes, the last one 0; owned; null when nothing is loaded
    TQSTR name;                // the path the file was opened with
    char path[kPathSize] = {}; // resolved path, written by the default opener
    char* begin = nullptr;     // start of the contents (== data); readers may write through it
    char* cur = nullptr;       // read position

    tqFile() = default;
    tqFile(const tqFile&) = delete;
    tqFile& operator=(const tqFile&) = delete;

    // The virtual table's order is part of the interface: keep it.
    virtual ~tqFile();
    // Loads the whole file; on failure the object keeps what it held.
    virtual bool Open(const char* filePath);
    virtual int GetSize();
    // origin 0: from the current position; 1: from the start; 2: back from
    // the end. Any other origin changes nothing. Always 0.
    virtual int Seek(int offset, int origin);
    virtual char GetChar();
    virtual unsigned char GetUChar();
    virtual short GetShort();
    virtual unsigned short GetUShort();
    virtual int GetInt();
    virtual unsigned GetUInt();
    virtual long GetLong();
    virtual float GetFloat();
    virtual double GetDouble();
    // Copies at most the bytes left after cur; never a negative count.
    virtual int Read(void* dst, int n);
    virtual int Tell();

    void Close();

private:
    std::uint32_t TakeLE(int bytes);

    std::size_t mapped_ = 0; // bytes of the mapping behind data; 0 when data was allocated
};

using tqFileOpenFn = tqFile* (*)(const char* name, int flags);

// The installed opener; the interface singleton sets tqDefaultFileOpen.
extern tqFileOpenFn tqFileOpenHook;
// Tried by the default opener when a name is not found; null.
extern tqFileOpenFn tqFileOpenFallback;

tqFile* tqFileOpen(const char* name);
tqFile* tqFileOpenEx(const char* name, int flags);
// Resolves `name` through the search paths under the file lock, then loads
// it; a miss goes to the fallback, else notices "File not Found:%s".
tqFile* tqDefaultFileOpen(const char* name, int flags);

// True for a regular file below 2 GiB: directories, devices and pipes are
// files that cannot be opened (a pipe would block the opener or never end).
bool tqFileIsLoadable(const char* filePath);
