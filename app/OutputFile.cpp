#include "app/OutputFile.h"

#include <fcntl.h>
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

// Follows a chain of symbolic links to the path they finally name, which
// need not exist yet; a dangling link thus creates its target, as fopen does.
bool FollowLinks(fs::path p, fs::path* out, int* error) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec && st.type() != fs::file_type::not_found) {
            *error = ec.value();
            return false;
        }
        if (st.type() != fs::file_type::symlink) {
            *out = p;
            return true;
        }
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) {
            *error = ec.value();
            return false;
        }
        p = link.is_absolute() ? link : p.parent_path() / link;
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
std::FILE* OpenNew(const char* name) {
#ifdef O_BINARY
    constexpr int kUntranslated = O_BINARY; // a text-mode descriptor would turn \n into \r\n
#else
    constexpr int kUntranslated = 0;
#endif
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | kUntranslated, 0666);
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
std::FILE* CreateTemp(const fs::path& target, fs::path* temp, int* error) {
    const auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::uint64_t tag = (seed + static_cast<unsigned>(attempt)) * kMix;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(tag >> 32));
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + string.
        std::string name = ".";
        name += target.filename().string();
        name += suffix;
        fs::path candidate = target;
        candidate.replace_filename(name);
        errno = 0;
        std::FILE* stream = OpenNew(candidate.string().c_str());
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
    fs::path target;
    if (!FollowLinks(fs::path(name), &target, error)) {
        return false;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    if (ec && st.type() != fs::file_type::not_found) {
        *error = ec.value();
        return false;
    }
    const bool exists = st.type() != fs::file_type::not_found;
    if (st.type() == fs::file_type::directory) {
        *error = EISDIR;
        return false;
    }
    if (exists && st.type() != fs::file_type::regular) {
        return WriteDirect(name, bytes, size, error);
    }
    // Renaming would replace a file we may not write to; ask the file
    // system first, without changing it.
    if (exists) {
        errno = 0;
        std::FILE* probe = std::fopen(target.string().c_str(), "ab");
        if (probe == nullptr) {
            *error = errno != 0 ? errno : EACCES;
            return false;
        }
        std::fclose(probe);
    }

    fs::path temp;
    std::FILE* stream = CreateTemp(target, &temp, error);
    if (stream == nullptr) {
        return false;
    }
    if (!WriteAndClose(stream, bytes, size, error)) {
        fs::remove(temp, ec);
        return false;
    }
    if (exists) {
        fs::permissions(temp, st.permissions(), fs::perm_options::replace, ec);
    }
    fs::rename(temp, target, ec);
    if (ec) {
        *error = ec.value();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
