// [SECTION] Directory and names
// [SECTION] Framing: little-endian records written byte by byte
// [SECTION] Publishing, finding, sending and serving
#include "winapi/WinIpc.h"

#include "winapi/WinInternal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace winapi {

// The length check comes first, so one index is valid for both strings in the loop. Only A to Z
// are folded, by adding 32: 'Q' (81) becomes 'q' (113). Bytes outside that range, such as those of
// UTF-8 letters, must be identical. The first argument must not be null; Matches handles null
// before calling here.
bool SameName(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        x = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + 32 : x);
        y = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y + 32 : y);
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace winapi

namespace winapi::ipc {

namespace {

// [SECTION] Directory and names

constexpr std::size_t kMaxPayload = 64u << 20;
// Publish cuts its record to this size and ReadInfo reads with a buffer of the same size, so one
// read takes in a whole info file.
constexpr std::size_t kMaxInfo = 4096;
// Requests and replies start with different marks, so neither side can take one for the other.
constexpr unsigned char kRequestMagic[4] = {'T', 'Q', 'W', '1'};
constexpr unsigned char kReplyMagic[4] = {'T', 'Q', 'R', '1'};
// Mark, message, wParam, value and payload size, at offsets 0, 4, 8, 16 and 24, 28 bytes in all.
// Frame writes this order and ServeOne reads by these offsets, so all three must change together.
constexpr std::size_t kRequestHeader = 4 + 4 + 8 + 8 + 4;
constexpr std::size_t kReply = 4 + 8;

// Gives each window of this process its own file names; being atomic, it hands different numbers
// to threads that publish at the same time.
std::atomic<unsigned> gSerial{0};

// Uses lstat, so a symbolic link is judged as a link and refused even when it points to a suitable
// directory. Group and other bits must all be clear: mode 0700 passes, while 0750 leaves 050 after
// the mask and fails.
bool SafeDirectory(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool Matches(const char* wanted, const std::string& actual) {
    return wanted == nullptr || SameName(wanted, actual);
}

// The path must be shorter than sun_path, because the zero left by memset after the copied bytes
// is its terminator. With Linux's 108-byte array, 107 characters fit and 108 are refused.
bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) {
        return false;
    }
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// The kernel supplies these credentials, so the answer does not depend on anything the peer sends.
// It works from either end: ServeOne checks the sender and Connect checks the listener.
bool PeerIsUs(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::geteuid();
}

// Signal 0 delivers nothing and only tests for existence; EPERM means that the process exists but
// may not be signalled. The test for a positive id matters because kill treats 0 and negative
// numbers as process groups.
bool ProcessAlive(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// [SECTION] Framing: little-endian records written byte by byte

void PutLE(std::vector<unsigned char>* out, std::uint64_t value, int bytes) {
    // Lowest byte first, whatever the host's byte order: 0x1234 in 4 bytes is written as 34 12 00
    // 00.
    for (int i = 0; i < bytes; ++i) {
        out->push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

std::uint64_t GetLE(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The cast comes before the shift because a plain byte would be promoted to int, which
        // cannot be shifted by the 32 or more bits that the upper half needs.
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return value;
}

using Clock = std::chrono::steady_clock;

// Never negative, since poll would take a negative timeout as "wait forever". Once the deadline
// has passed the answer is 0, and poll then only looks at the current state.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The remaining time is worked out again on every round, so interruptions by signals cannot
// stretch the wait. True can also mean an error or hang-up on the socket; the send or recv that
// follows finds out which.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool SendAll(int fd, const unsigned char* bytes, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        if (!WaitFor(fd, POLLOUT, deadline)) {
            return false;
        }
        // MSG_NOSIGNAL turns a vanished receiver into an error return instead of a SIGPIPE, which
        // would end the process by default. MSG_DONTWAIT leaves all waiting to WaitFor, where the
        // deadline applies. A partial send just moves the pointer on.
        const ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Succeeds only with exactly n bytes; the deadline covers all the pieces together. For n of 0 it
// returns true without touching the buffer, which ServeOne relies on for an empty payload.
bool ReceiveAll(int fd, unsigned char* bytes, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        if (!WaitFor(fd, POLLIN, deadline)) {
            return false;
        }
        const ssize_t got = ::recv(fd, bytes, n, MSG_DONTWAIT);
        // Zero means that the peer closed its end before the full count arrived.
        if (got == 0) {
            return false;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool ReadInfo(const std::string& path, std::string* className, std::string* title) {
    // O_NOFOLLOW refuses a symbolic link in the last path component, and O_NONBLOCK keeps the open
    // from hanging on a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    char buffer[kMaxInfo];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    const auto n = static_cast<std::size_t>(got);
    // The record is class, NUL, title, NUL. "Edit" and "Main" make 10 bytes: the class length is 4
    // and 5 bytes remain for the title with its NUL. If either NUL is absent the record is
    // rejected, and the outputs are assigned only after both are found.
    const void* split = std::memchr(buffer, '\0', n);
    if (split == nullptr) {
        return false;
    }
    const auto classLength = static_cast<std::size_t>(static_cast<const char*>(split) - buffer);
    const char* titleStart = buffer + classLength + 1;
    const std::size_t titleRoom = n - classLength - 1;
    const void* end = std::memchr(titleStart, '\0', titleRoom);
    if (end == nullptr) {
        return false;
    }
    className->assign(buffer, classLength);
    title->assign(titleStart, static_cast<std::size_t>(static_cast<const char*>(end) - titleStart));
    return true;
}

} // namespace

std::string Directory(bool create) {
    // A forced directory that fails the checks gives "" and does not fall back to the default. The
    // result of mkdir is ignored because the directory may already exist; SafeDirectory decides.
    if (const char* forced = std::getenv("TQ_WIN32_DIR"); forced != nullptr && *forced != '\0') {
        const std::string dir(forced);
        if (create) {
            ::mkdir(dir.c_str(), 0700);
        }
        return SafeDirectory(dir) ? dir : std::string();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored. The user id in the name keeps users apart under the
    // shared /tmp: user 1000 gets /tmp/tq-win32-1000.
    std::string dir = runtime != nullptr && *runtime == '/' ? runtime : "/tmp";
    dir += "/tq-win32-" + std::to_string(::geteuid());
    if (create) {
        ::mkdir(dir.c_str(), 0700);
    }
    return SafeDirectory(dir) ? dir : std::string();
}

bool Publish(const char* className, const char* title, Published* out) {
    const std::string dir = Directory(true);
    if (dir.empty()) {
        // Said once: the window works in this process but no other finds it.
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "tq-win32: the window directory is missing or not private to this "
                                 "user (mode 0700, owned by us); other processes cannot reach our "
                                 "windows\n");
        }
        return false;
    }
    // Process 4242's first window gets the base "4242-0". Find reads the process id back from the
    // front of the name, so the id must stay first.
    const std::string base =
        dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(gSerial++);
    Published p;
    p.socketPath = base + ".sock";
    p.infoPath = base + ".info";
    sockaddr_un address{};
    if (!FillAddress(p.socketPath, &address)) {
        return false;
    }
    p.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (p.listenFd < 0) {
        return false;
    }
    ::unlink(p.socketPath.c_str());
    // The path was unlinked just before because bind fails on an existing file, which an earlier
    // process with the same id may have left behind.
    if (::bind(p.listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(p.listenFd, 16) != 0) {
        Unpublish(&p);
        return false;
    }
    // The info file appears last, under its final name, so whoever finds it
    // finds a listening socket.
    std::string info(className != nullptr ? className : "");
    info.push_back('\0');
    info += title != nullptr ? title : "";
    info.push_back('\0');
    // A long title is cut so that the record still ends in NUL and fits ReadInfo's buffer: 5000
    // bytes become 4095 plus the NUL.
    if (info.size() > kMaxInfo) {
        info.resize(kMaxInfo - 1);
        info.push_back('\0');
    }
    // Find skips names ending in .tmp, so a half-written record is never matched; the rename then
    // makes it visible in one step.
    const std::string temp = base + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written =
        fd >= 0 && ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written || ::rename(temp.c_str(), p.infoPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        Unpublish(&p);
        return false;
    }
    *out = p;
    return true;
}

// Copes with a partly filled record, which is how Publish cleans up after a failure. The info file
// goes first, so that new searches stop matching before the socket disappears. The reset at the
// end makes a second call do nothing.
void Unpublish(Published* published) {
    if (!published->infoPath.empty()) {
        ::unlink(published->infoPath.c_str());
    }
    if (!published->socketPath.empty()) {
        ::unlink(published->socketPath.c_str());
    }
    if (published->listenFd >= 0) {
        ::close(published->listenFd);
    }
    *published = Published();
}

std::string Find(const char* className, const char* title) {
    const std::string dir = Directory(false);
    if (dir.empty()) {
        return std::string();
    }
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) {
        return std::string();
    }
    const long self = static_cast<long>(::getpid());
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // The length test keeps the subtraction from wrapping around and also drops a bare
        // ".info".
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".info") != 0) {
            continue;
        }
        // Parsing stops at the dash, so "4242-0.info" gives 4242. A name without a leading number
        // gives 0, which ProcessAlive reports as not alive.
        const long pid = std::strtol(name.c_str(), nullptr, 10);
        const std::string stem = dir + "/" + name.substr(0, name.size() - 5);
        if (pid == self) {
            continue; // our own windows are found in-process
        }
        if (!ProcessAlive(pid)) {
            ::unlink((stem + ".info").c_str());
            ::unlink((stem + ".sock").c_str());
            continue;
        }
        std::string cls;
        std::string ttl;
        // Class and title must both match, and the first match in directory order wins. An info
        // file that cannot be read or parsed is passed over.
        if (ReadInfo(stem + ".info", &cls, &ttl) && Matches(className, cls) &&
            Matches(title, ttl)) {
            found = stem + ".sock";
            break;
        }
    }
    ::closedir(listing);
    return found;
}

namespace {

// A connected socket to a window of our own user, or -1.
int Connect(const std::string& socketPath, Clock::time_point deadline) {
    sockaddr_un address{};
    if (!FillAddress(socketPath, &address)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    // A full backlog refuses a non-blocking connect with EAGAIN at once, and
    // nothing is in progress then: try again, within the bound.
    int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EAGAIN && MillisecondsLeft(deadline) > 0) {
        ::poll(nullptr, 0, 5);
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    if (connected == 0 && PeerIsUs(fd)) {
        return fd;
    }
    // Files are removed only for these two errors. A listener of another user, or a backlog still
    // full at the deadline, leaves them in place.
    if (connected != 0 && (errno == ECONNREFUSED || errno == ENOENT)) {
        // Nobody listens there any more; its info file would keep matching
        // (and hide a live window) while its process id lives on.
        ::unlink(socketPath.c_str());
        // Drops the five characters of ".sock" to reach the info file beside it.
        const std::string stem = socketPath.substr(0, socketPath.size() - 5);
        ::unlink((stem + ".info").c_str());
    }
    ::close(fd);
    return -1;
}

// The value field has two uses: dwData for WM_COPYDATA and lParam for a posted message.
std::vector<unsigned char> Frame(UINT message, WPARAM wParam, std::uint64_t value,
                                 DWORD payloadSize) {
    std::vector<unsigned char> frame(kRequestMagic, kRequestMagic + 4);
    PutLE(&frame, message, 4);
    PutLE(&frame, static_cast<std::uint64_t>(wParam), 8);
    PutLE(&frame, value, 8);
    PutLE(&frame, payloadSize, 4);
    return frame;
}

} // namespace

bool SendCopyData(const std::string& socketPath, WPARAM wParam, const COPYDATASTRUCT& data,
                  unsigned timeoutMs, LRESULT* result) {
    // Applies the same limit as ServeOne, so an oversized payload fails here before any connection
    // is made.
    if (data.cbData > kMaxPayload || (data.cbData > 0 && data.lpData == nullptr)) {
        return false;
    }
    // One deadline covers connecting, sending and waiting for the reply, so the steps cannot add
    // up to more than the timeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = Connect(socketPath, deadline);
    if (fd < 0) {
        return false;
    }
    bool ok = false;
    std::vector<unsigned char> frame =
        Frame(WM_COPYDATA, wParam, static_cast<std::uint64_t>(data.dwData), data.cbData);
    const auto* payload = static_cast<const unsigned char*>(data.lpData);
    frame.insert(frame.end(), payload, payload + data.cbData);
    unsigned char reply[kReply];
    if (SendAll(fd, frame.data(), frame.size(), deadline) &&
        ReceiveAll(fd, reply, sizeof reply, deadline) && std::memcmp(reply, kReplyMagic, 4) == 0) {
        // The caller's result is written only after a complete reply with the right mark; on
        // failure it keeps its old value.
        if (result != nullptr) {
            *result = static_cast<LRESULT>(GetLE(reply + 4, 8));
        }
        ok = true;
    }
    ::close(fd);
    return ok;
}

bool PostToWindow(const std::string& socketPath, UINT message, WPARAM wParam, LPARAM lParam,
                  unsigned timeoutMs) {
    // The lParam of WM_COPYDATA is a pointer, which means nothing in another process; SendCopyData
    // carries the data itself.
    if (message == WM_COPYDATA) {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = Connect(socketPath, deadline);
    if (fd < 0) {
        return false;
    }
    // The frame waits in the socket until the receiver's next look at its
    // queue; connections are accepted in order, so posts keep theirs.
    const std::vector<unsigned char> frame =
        Frame(message, wParam, static_cast<std::uint64_t>(lParam), 0);
    const bool ok = SendAll(fd, frame.data(), frame.size(), deadline);
    ::close(fd);
    return ok;
}

// True means that a connection was taken, even if its request was then dropped, so a caller can
// repeat until false to empty the backlog.
bool ServeOne(int listenFd, CopyDataHandler onCopyData, PostedHandler onPosted, void* context) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // A sender gets a second to deliver its whole request; a stranger gets
    // nothing at all.
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    unsigned char header[kRequestHeader];
    // The order matters: nothing is read from the connection until its owner has been checked.
    const bool received = PeerIsUs(fd) && ReceiveAll(fd, header, sizeof header, deadline) &&
                          std::memcmp(header, kRequestMagic, 4) == 0;
    const auto message = received ? static_cast<UINT>(GetLE(header + 4, 4)) : 0u;
    // A posted message must declare an empty payload; one that declares more is dropped without
    // calling a handler.
    if (received && message != WM_COPYDATA && GetLE(header + 24, 4) == 0) {
        onPosted(context, message, static_cast<WPARAM>(GetLE(header + 8, 8)),
                 static_cast<LPARAM>(GetLE(header + 16, 8)));
    } else if (received && message == WM_COPYDATA) {
        const auto wParam = static_cast<WPARAM>(GetLE(header + 8, 8));
        const auto dwData = static_cast<ULONG_PTR>(GetLE(header + 16, 8));
        const auto cbData = static_cast<DWORD>(GetLE(header + 24, 4));
        // The declared size is tested before the allocation, so an excessive claim reserves
        // nothing and is then skipped.
        std::vector<unsigned char> payload(cbData <= kMaxPayload ? cbData : 0);
        if (cbData <= kMaxPayload && ReceiveAll(fd, payload.data(), cbData, deadline)) {
            // The payload lives only until this block ends, so the handler must copy whatever it
            // wants to keep.
            COPYDATASTRUCT data{dwData, cbData, cbData > 0 ? payload.data() : nullptr};
            const LRESULT result = onCopyData(context, wParam, &data);
            std::vector<unsigned char> reply(kReplyMagic, kReplyMagic + 4);
            PutLE(&reply, static_cast<std::uint64_t>(result), 8);
            // The handler's running time counts against the same second. Even after that, WaitFor
            // still polls once without waiting, so the 12-byte reply goes out if the socket has
            // room.
            SendAll(fd, reply.data(), reply.size(), deadline);
        }
    }
    ::close(fd);
    return true;
}

} // namespace winapi::ipc
