#include "app/OutputFile.h"

#include "app/TempFileCleanup.h"

#include "winapi/Win32.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

std::uint64_t TempSeed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Where the target's name starts, after its directory.
std::size_t NameStart(const std::string& target) {
    std::size_t cut = target.size();
    while (cut > 0 && !IsSeparator(target[cut - 1])) {
        --cut;
    }
    return cut;
}

// The temporary name for `target` on the given attempt:
// .NAME.PID-XXXXXXXX.tmp beside it, so that a user who finds one knows whose
// it is, and a later run can tell whether the run that made it is gone.
// Without the id (`withWriter` false) it is the shorter .NAME.XXXXXXXX.tmp,
// for a path that has no room for more; no later run removes that one.
std::string TempName(const std::string& target, std::uint64_t seed, int attempt, bool withWriter) {
    const std::size_t cut = NameStart(target);
    const std::uint64_t tag = (seed + static_cast<unsigned>(attempt)) * kMix;
    char suffix[48];
    if (withWriter) {
        std::snprintf(suffix, sizeof suffix, ".%lu-%08x.tmp",
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned>(tag >> 32));
    } else {
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(tag >> 32));
    }
    std::string name = target.substr(0, cut);
    name += '.';
    name += target.substr(cut, kMaxTempStem);
    name += suffix;
    return name;
}

// Windows' file calls take paths of up to MAX_PATH (260) characters with
// the terminating zero, counted from the drive: where the writer's id would
// take a temporary name past that, the shorter form is used.
bool RoomForWriter(const std::string& candidate) {
    if (fs::path::preferred_separator != '\\') {
        return true;
    }
    std::size_t full = candidate.size();
    const bool absolute = (!candidate.empty() && IsSeparator(candidate[0])) ||
                          (candidate.size() > 1 && candidate[1] == ':');
    char cwd[1024];
    if (!absolute && ::getcwd(cwd, sizeof cwd) != nullptr) {
        full += std::strlen(cwd) + 1;
    }
    return full < 260;
}

// The writer's process id from the tail of a temporary name made by
// TempName ("PID-XXXXXXXX.tmp"); 0 when the tail is not one.
DWORD WriterOf(const char* tail) {
    if (*tail == '0') {
        return 0; // the id is never written with a leading zero
    }
    std::uint64_t pid = 0;
    int digits = 0;
    for (; *tail >= '0' && *tail <= '9'; ++tail) {
        pid = pid * 10 + static_cast<unsigned>(*tail - '0');
        if (++digits > 10 || pid > 0xFFFFFFFFu) {
            return 0;
        }
    }
    if (digits == 0 || *tail++ != '-') {
        return 0;
    }
    for (int i = 0; i < 8; ++i, ++tail) {
        const char c = *tail;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return 0;
        }
    }
    return std::strcmp(tail, ".tmp") == 0 ? static_cast<DWORD>(pid) : 0;
}

// Only a process the system says is gone: one it finds (even of another
// user, or one it will not let us ask about) may still be writing.
bool ProcessGone(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) != FALSE && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

// Removes the temporary files of this target that runs killed between
// naming a file and renaming it left behind (no interruption handler runs
// on SIGKILL or a power cut). A file whose writer is still running, or is
// not known to be gone, is left alone, as is every name of another form.
void SweepLeftovers(const std::string& target) {
    const std::size_t cut = NameStart(target);
    if (target.size() - cut > kMaxTempStem) {
        return; // the temporary name keeps only the start: another target's may look the same
    }
    const std::string directory = target.substr(0, cut);
    std::string prefix(1, '.');
    prefix.append(target, cut, kMaxTempStem);
    prefix += '.';
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> gone;
    while (const struct dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        const DWORD writer = WriterOf(name + prefix.size());
        if (writer == 0) {
            continue;
        }
        // A writer makes plain files only: a link or a directory of that
        // name is someone else's, and remove() would take either away.
        std::string path = directory + name;
        std::error_code ec;
        if (fs::symlink_status(fs::path(path), ec).type() == fs::file_type::regular &&
            ProcessGone(writer)) {
            gone.push_back(std::move(path));
        }
    }
    ::closedir(listing);
    for (const std::string& path : gone) {
        std::remove(path.c_str());
    }
}

// A new file beside `target`, opened exclusively so that nothing already
// lying there (a planted link included) is written through. An interrupted
// run removes it.
std::FILE* CreateTemp(const std::string& target, int mode, std::string* temp, int* error) {
    const tqInterruptHold hold;
    const std::uint64_t seed = TempSeed();
    bool withWriter = RoomForWriter(TempName(target, seed, 0, true));
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string candidate = TempName(target, seed, attempt, withWriter);
        errno = 0;
        std::FILE* stream = OpenNew(candidate.c_str(), mode);
        if (stream != nullptr) {
            tqTempCleanupArm(candidate.c_str());
            *temp = std::move(candidate);
            return stream;
        }
        // A path near a length limit may take the shorter name although not
        // the longer. Whatever the longer one failed with, the shorter one is
        // what a run always tried, and its failure is the one reported.
        if (withWriter && errno != EEXIST) {
            withWriter = false;
            --attempt;
            continue;
        }
        if (errno != EEXIST) {
            *error = errno != 0 ? errno : EIO;
            return nullptr;
        }
    }
    *error = EEXIST;
    return nullptr;
}

// Removes a temporary file that will not replace the target.
void DropTemp(const std::string& temp) {
    const tqInterruptHold hold;
    std::remove(temp.c_str());
    tqTempCleanupDisarm();
}

#if defined(O_TMPFILE)
// Linux can write the new contents to a file without a name, which a killed
// run cannot leave behind, and name it only once it is complete.
enum class Unnamed { kWritten, kFailed, kUnavailable };

// Where the temporary file goes: the target's directory, as a path that
// names it ("." for a bare name).
std::string DirectoryOf(const std::string& target) {
    const std::size_t cut = NameStart(target);
    return cut == 0 ? std::string(".") : target.substr(0, cut);
}

bool WriteAll(int fd, const void* bytes, std::size_t size, int* error) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t wrote = ::write(fd, next, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            *error = wrote < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        next += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Tests set TQ_NO_O_TMPFILE to take the named way, as on file systems
// without unnamed files.
bool UnnamedFilesOff() {
    const char* off = std::getenv("TQ_NO_O_TMPFILE");
    return off != nullptr && off[0] != '\0';
}

// Gives the unnamed file `fd` a fresh temporary name; the error of the last
// attempt otherwise.
bool LinkTemp(int fd, const std::string& target, std::string* temp, int* error) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const std::uint64_t seed = TempSeed();
    bool withWriter = true;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string candidate = TempName(target, seed, attempt, withWriter);
        bool linked = ::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
        // Without /proc, AT_EMPTY_PATH does the same where the process may.
        if (!linked && errno == ENOENT) {
            linked = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0;
        }
        if (linked) {
            *temp = std::move(candidate);
            return true;
        }
        if (withWriter && errno == ENAMETOOLONG) {
            withWriter = false;
            --attempt;
            continue;
        }
        if (errno != EEXIST) {
            *error = errno != 0 ? errno : EIO;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

Unnamed WriteUnnamed(const std::string& target, const struct stat* existing, const void* bytes,
                     std::size_t size, int* error) {
    if (UnnamedFilesOff()) {
        return Unnamed::kUnavailable;
    }
    // Refused (no O_TMPFILE in this file system or kernel, or any other
    // reason): the named way then does the work and reports what is wrong.
    const int fd = ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY,
                          existing != nullptr ? 0600 : 0666);
    if (fd < 0) {
        return Unnamed::kUnavailable;
    }
    if (!WriteAll(fd, bytes, size, error)) {
        ::close(fd);
        return Unnamed::kFailed;
    }
    if (existing != nullptr) {
        // The rwx bits only: set-id bits must not pass to a file of another owner.
        ::fchmod(fd, existing->st_mode & 0777);
    }
    // From its name to the rename no signal comes between, so no
    // interruption can leave the name behind.
    const tqInterruptHold hold;
    std::string temp;
    int linkError = 0;
    if (!LinkTemp(fd, target, &temp, &linkError)) {
        ::close(fd);
        if (linkError == EEXIST) {
            *error = linkError;
            return Unnamed::kFailed;
        }
        return Unnamed::kUnavailable;
    }
    if (::close(fd) != 0) {
        *error = errno != 0 ? errno : EIO;
        std::remove(temp.c_str());
        return Unnamed::kFailed;
    }
    errno = 0;
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        *error = errno != 0 ? errno : EACCES;
        std::remove(temp.c_str());
        return Unnamed::kFailed;
    }
    return Unnamed::kWritten;
}
#endif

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
#if defined(O_TMPFILE)
    switch (WriteUnnamed(target, exists ? &named : nullptr, bytes, size, error)) {
    case Unnamed::kWritten:
        SweepLeftovers(target);
        return true;
    case Unnamed::kFailed:
        return false;
    case Unnamed::kUnavailable:
        *error = 0;
        break;
    }
#endif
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
    const bool written = WriteAndClose(stream, bytes, size, error);
    tqTempCleanupClosed();
    if (!written) {
        DropTemp(temp);
        return false;
    }
    if (exists) {
        // The rwx bits only: set-id bits must not pass to a file of another owner.
        ::chmod(temp.c_str(), static_cast<mode_t>(named.st_mode & 0777));
    }
    const tqInterruptHold hold;
    errno = 0;
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        *error = errno != 0 ? errno : EACCES;
        std::remove(temp.c_str());
        tqTempCleanupDisarm();
        return false;
    }
    tqTempCleanupDisarm();
    SweepLeftovers(target);
    return true;
}
