/*
 * Moves whole files between memory and disk or the standard streams, and turns failures into text
 * for a person. Reading and writing first ask tqIsStdStream about the name: a standard stream is
 * switched to bytes and left open, while a named file is opened and closed here. The only state is
 * errno, cleared ahead of the calls and copied before a later one can change it, with EIO standing
 * in where the system gave no code. tqReadWhole hands its reason back, tqWriteWhole prints it, and
 * tqWhyUnreadable looks for one after a loader has failed.
 */
#include "tools/StdStreams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// The only place the programs meet the two targets' stream calls.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The largest signed 32-bit value, one byte under 2 GiB, so a file of exactly 2 GiB is already
// refused.
constexpr std::size_t kMaxWhole = 0x7FFFFFFF;

// Standard streams carry bytes, not text: no CR LF translation on Windows.
void MakeBinary(std::FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

} // namespace

bool tqIsStdStream(const char* name) {
    return name != nullptr && std::strcmp(name, "-") == 0;
}

std::string tqShownName(const char* name, bool output) {
    if (tqIsStdStream(name)) {
        return output ? "standard output" : "standard input";
    }
    return std::string("'") + name + "'";
}

bool tqIsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

std::string tqReason(int error) {
    return std::strerror(error);
}

bool tqReadWhole(const char* name, std::vector<unsigned char>& bytes, std::string& reason) {
    bytes.clear();
    const bool stream = tqIsStdStream(name);
    errno = 0;
    std::FILE* file = stream ? stdin : std::fopen(name, "rb");
    if (file == nullptr) {
        reason = tqReason(errno);
        return false;
    }
    if (stream) {
        MakeBinary(stdin);
    }
    unsigned char chunk[1 << 16];
    bool failed = false;
    bool tooLarge = false;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            failed = std::ferror(file) != 0;
            break;
        }
        // Checked before the chunk is added, so `bytes` never passes the limit. After a failure it
        // still holds what was read so far.
        if (bytes.size() + got > kMaxWhole) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const int error = errno;
    if (!stream) {
        std::fclose(file);
    }
    if (tooLarge) {
        reason = "larger than 2 GiB";
        return false;
    }
    if (failed) {
        reason = tqReason(error != 0 ? error : EIO);
        return false;
    }
    return true;
}

std::string tqWhyUnreadable(const char* name) {
    // Opening a named pipe waits for a writer, a device may act on an open:
    // neither is opened only to be refused.
    struct stat st {};
    if (::stat(name, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return "not a regular file";
    }
    errno = 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        return tqReason(errno != 0 ? errno : ENOENT);
    }
    // A directory opens on some systems and fails only when read.
    unsigned char byte = 0;
    errno = 0;
    // An empty file also reads 0 bytes, but without the error flag, so it does not count as
    // failed.
    const bool failed = std::fread(&byte, 1, 1, file) == 0 && std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        return tqReason(error != 0 ? error : EIO);
    }
    return "not a readable file of at most 2 GiB";
}

bool tqWriteWhole(const char* tool, const char* name, const void* bytes, std::size_t size,
                  bool binary, bool force) {
    const bool stream = tqIsStdStream(name);
    if (stream && binary && !force && tqIsTerminal(stdout)) {
        std::fprintf(stderr,
                     "%s: refusing to write binary data to a terminal (-f forces it, or "
                     "redirect standard output)\n",
                     tool);
        return false;
    }
    errno = 0;
    std::FILE* file = stream ? stdout : std::fopen(name, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot create '%s': %s\n", tool, name, tqReason(errno).c_str());
        return false;
    }
    if (stream) {
        // Text already buffered for standard output must leave before the mode changes, or it
        // would go out untranslated on Windows.
        std::fflush(stdout);
        MakeBinary(stdout);
    }
    // fwrite answers 0 for a size of 0, so an empty file has to be counted as written without
    // asking it.
    const bool written = size == 0 || std::fwrite(bytes, size, 1, file) == 1;
    const int writeError = errno;
    errno = 0;
    // Buffered bytes may reach the disk only here, so a full disk can show up after fwrite has
    // succeeded.
    const bool closed = stream ? std::fflush(file) == 0 : std::fclose(file) == 0;
    const int error = !written ? writeError : errno;
    if (!written || !closed) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, tqShownName(name, true).c_str(),
                     tqReason(error != 0 ? error : EIO).c_str());
        return false;
    }
    return true;
}
