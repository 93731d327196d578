#include "app/OutputFile.h"

#include "winapi/Win32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kTempAttempts = 100;
constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
// Keeps the temporary name within the usual 255-byte name limit.
constexpr std::size_t kMaxTempStem = 200;

bool IsSeparator(char c) {
    return c == '/' || (fs::path::preferred_separator == '\\' && c == '\\');
}

// Follows a chain of symbolic links to the path they finally name, which
// need not exist yet; a dangling link thus creates its target, as fopen does.
// Names stay the caller's bytes: only a link's own text comes from the file
// system (a Windows build sees no links, so its names pass unchanged).
bool FollowLinks(std::string p, std::string* out, int* error) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(fs::path(p), ec);
        if (st.type() != fs::file_type::symlink) {
            *out = p;
            return true;
        }
        const std::string link = fs::read_symlink(fs::path(p), ec).string();
        if (ec || link.empty()) {
            *error = ec ? ec.value() : ENOENT;
            return false;
        }
        if (IsSeparator(link[0])) {
            p = link;
        } else {
            std::size_t cut = p.size();
            while (cut > 0 && !IsSeparator(p[cut - 1])) {
                --cut;
            }
            p = p.substr(0, cut) + link;
        }
    }
    *error = ELOOP;
    return false;
}

// Past a file-size limit (ulimit -f) the system would kill the process with
// SIGXFSZ halfway through the temporary file and leave it behind; ignored,
// the write fails with EFBIG and is cleaned up and reported like any other.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
#if defined(SIGXFSZ)
        saved_ = std::signal(SIGXFSZ, SIG_IGN);
#endif
    }
    ~FileSizeSignalIgnored() {
#if defined(SIGXFSZ)
        if (saved_ != SIG_ERR) {
            std::signal(SIGXFSZ, saved_);
        }
#endif
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
#if defined(SIGXFSZ)
    void (*saved_)(int) = SIG_ERR;
#endif
};

// Writes and closes; false with *error set when either fails.
bool WriteAndClose(std::FILE* stream, const void* bytes, std::size_t size, int* error) {
    // Unbuffered, the bytes go to the file in one write, not a bulk write
    // and a tail copied through the stream's buffer.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const bool wrote = size == 0 || std::fwrite(bytes, size, 1, stream) == 1;
    const int writeError = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!wrote) {
        *error = writeError != 0 ? writeError : EIO;
    } else if (!closed) {
        *error = errno != 0 ? errno : EIO;
    }
    return wrote && closed;
}

bool WriteDirect(const char* name, const void* bytes, std::size_t size, int* error) {
    errno = 0;
    std::FILE* stream = std::fopen(name, "wb");
    if (stream == nullptr) {
        *error = errno != 0 ? errno : EIO;
        return false;
    }
    return WriteAndClose(stream, bytes, size, error);
}

// Creates `name` for binary writing, failing with EEXIST when anything is
// there already. fopen's "x" mode would say that, but msvcrt ignores it;
// open(O_CREAT | O_EXCL) means the same in both C runtimes.
std::FILE* OpenNew(const char* name, int mode) {
#ifdef O_BINARY
    constexpr int kUntranslated = O_BINARY; // a text-mode descriptor would turn \n into \r\n
#else
    constexpr int kUntranslated = 0;
#endif
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | kUntranslated, mode);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int openError = errno;
        ::close(fd);
        std::remove(name);
        errno = openError;
    }
    return stream;
}

// A new file beside `target`, opened exclusively so that nothing already
// lying there (a planted link included) is written through.
std::FILE* CreateTemp(const std::string& target, int mode, std::string* temp, int* error) {
    std::size_t cut = target.size();
    while (cut > 0 && !IsSeparator(target[cut - 1])) {
        --cut;
    }
    std::string stem = target.substr(cut, kMaxTempStem);
    const auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::uint64_t tag = (seed + static_cast<unsigned>(attempt)) * kMix;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(tag >> 32));
        std::string candidate = target.substr(0, cut);
        candidate += '.';
        candidate += stem;
        candidate += suffix;
        errno = 0;
        std::FILE* stream = OpenNew(candidate.c_str(), mode);
        if (stream != nullptr) {
            *temp = candidate;
            return stream;
        }
        if (errno != EEXIST) {
            *error = errno != 0 ? errno : EIO;
            return nullptr;
        }
    }
    *error = EEXIST;
    return nullptr;
}

} // namespace

bool tqWriteOutputFile(const char* name, const void* bytes, std::size_t size, int* error) {
    const FileSizeSignalIgnored noSignal;
    *error = 0;
    // The name as the system resolves it decides: devices, pipes and links
    // to them (/dev/stdout, NUL) are written directly, never replaced.
    struct stat named {};
    const bool exists = ::stat(name, &named) == 0;
    if (!exists && errno != ENOENT) {
        *error = errno;
        return false;
    }
    if (!exists) {
        // Windows devices (NUL, CON) have no entry that stat sees, yet open.
        if (std::FILE* probe = std::fopen(name, "rb")) {
            struct stat opened {};
            const bool device = ::fstat(::fileno(probe), &opened) == 0 && !S_ISREG(opened.st_mode);
            std::fclose(probe);
            if (device) {
                return WriteDirect(name, bytes, size, error);
            }
        }
    }
    if (exists && S_ISDIR(named.st_mode)) {
        *error = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(named.st_mode)) {
        return WriteDirect(name, bytes, size, error);
    }
    std::string target;
    if (!FollowLinks(name, &target, error)) {
        return false;
    }
    if (exists) {
        // A link whose text does not name the file itself (/proc/self/fd/N,
        // /dev/stdout redirected to a file) cannot be replaced by name.
        struct stat resolved {};
        if (::stat(target.c_str(), &resolved) != 0 || resolved.st_dev != named.st_dev ||
            resolved.st_ino != named.st_ino) {
            return WriteDirect(name, bytes, size, error);
        }
        // Renaming would replace a file we may not write to; ask the file
        // system first, without changing it.
        errno = 0;
        std::FILE* probe = std::fopen(target.c_str(), "ab");
        if (probe == nullptr) {
            *error = errno != 0 ? errno : EACCES;
            return false;
        }
        std::fclose(probe);
    }

    // Until it replaces an existing file, the new one is ours alone.
    std::string temp;
    std::FILE* stream = CreateTemp(target, exists ? 0600 : 0666, &temp, error);
    if (stream == nullptr) {
        // A file we may write in a directory we may not: write it in place,
        // as a plain open would, without the protection of the rename.
        if (exists && (*error == EACCES || *error == EPERM || *error == EROFS)) {
            return WriteDirect(target.c_str(), bytes, size, error);
        }
        return false;
    }
    if (!WriteAndClose(stream, bytes, size, error)) {
        std::remove(temp.c_str());
        return false;
    }
    if (exists) {
        // The rwx bits only: set-id bits must not pass to a file of another owner.
        ::chmod(temp.c_str(), static_cast<mode_t>(named.st_mode & 0777));
    }
    errno = 0;
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        *error = errno != 0 ? errno : EACCES;
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
