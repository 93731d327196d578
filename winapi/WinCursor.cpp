// [SECTION] Cursor and icon objects
// [SECTION] Loading and destroying
// [SECTION] The current cursor, its display count and its clip
#include "winapi/WinCursor.h"

#include "winapi/StandInTest.h"
#include "winapi/WinDisplay.h"
#include "winapi/WinInternal.h"
#include "winapi/WinKernel.h"
#include "winapi/WinSdl.h"
#include "winapi/WinTrace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

// A cursor or icon. Shared ones (the system's) live for the whole run.
struct HICON__ {
    WORD id; // the system resource number; 0 for a cursor from a file
    bool shared;
    int width;
    int height;
    int hotspotX;
    int hotspotY;
};

namespace {

using winapi::trace::Call;
using winapi::trace::Handle;
using winapi::trace::Text;

// [SECTION] Cursor and icon objects

constexpr WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                   32644, 32645, 32646, 32648, 32649, 32650, 32651};
constexpr WORD kSystemIcons[] = {32512, 32513, 32514, 32515, 32516, 32517};

// Never destroyed: cursors are released by the application object at exit.
struct Cursors {
    std::mutex mutex;
    std::vector<HICON__*> shared; // system cursors, then system icons
    std::vector<HICON__*> owned;  // cursors from files, until destroyed
    HCURSOR current = nullptr;
    int displayCount = 0;
    bool clipped = false;
    RECT clip{};
};

Cursors& C() {
    static Cursors* cursors = [] {
        auto* c = new Cursors();
        for (WORD id : kSystemCursors) {
            c->shared.push_back(new HICON__{id, true, 32, 32, 0, 0});
        }
        for (WORD id : kSystemIcons) {
            c->shared.push_back(new HICON__{id, true, 32, 32, 16, 16});
        }
        return c;
    }();
    return *cursors;
}

using Lock = std::lock_guard<std::mutex>;

bool KnownLocked(HCURSOR cursor) {
    return std::find(C().shared.begin(), C().shared.end(), cursor) != C().shared.end() ||
           std::find(C().owned.begin(), C().owned.end(), cursor) != C().owned.end();
}

// A system cursor (first block) or icon (second block) by its number.
HICON__* SharedLocked(LPCSTR name, bool icon) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    const std::size_t first = icon ? std::size(kSystemCursors) : 0;
    const std::size_t last = icon ? C().shared.size() : std::size(kSystemCursors);
    for (std::size_t i = first; i < last; ++i) {
        if (C().shared[i]->id == id) {
            return C().shared[i];
        }
    }
    return nullptr;
}

unsigned ReadLE(const unsigned char* p, int bytes) {
    unsigned value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<unsigned>(p[i]) << (8 * i);
    }
    return value;
}

} // namespace

// [SECTION] Loading and destroying

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (Call("LoadCursorA", ERROR_RESOURCE_DATA_NOT_FOUND, "%s, %s", Handle(instance).c_str(),
             Text(name).c_str())) {
        return nullptr;
    }
    if (instance != nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND); // no module here holds resources
        return nullptr;
    }
    Lock lock(C().mutex);
    HICON__* cursor = SharedLocked(name, false);
    if (cursor == nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    return cursor;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (Call("LoadIconA", ERROR_RESOURCE_DATA_NOT_FOUND, "%s, %s", Handle(instance).c_str(),
             Text(name).c_str())) {
        return nullptr;
    }
    if (instance != nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Lock lock(C().mutex);
    HICON__* icon = SharedLocked(name, true);
    if (icon == nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    return icon;
}

HCURSOR WINAPI LoadCursorFromFileA(LPCSTR fileName) {
    if (Call("LoadCursorFromFileA", ERROR_FILE_NOT_FOUND, "%s", Text(fileName).c_str())) {
        return nullptr;
    }
    if (fileName == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // A cursor file is small; more than this is not one.
    constexpr long kMaxCursorFile = 4L << 20;
    std::vector<unsigned char> bytes;
    long fileSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        fileSize = std::ftell(file);
    }
    if (fileSize > 0 && fileSize <= kMaxCursorFile && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<std::size_t>(fileSize));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    std::fclose(file);
    const std::size_t size = bytes.size();

    // ICONDIR (reserved 0, type 2 for cursors, count), then count 16-byte
    // entries: width, height, colours, reserved, hotspot x and y, image
    // size and offset. Every image must lie inside the file.
    bool valid = size >= 6 && ReadLE(&bytes[0], 2) == 0 && ReadLE(&bytes[2], 2) == 2 &&
                 ReadLE(&bytes[4], 2) >= 1;
    const std::size_t count = valid ? ReadLE(&bytes[4], 2) : 0;
    valid = valid && size >= 6 + 16 * count;
    for (std::size_t i = 0; valid && i < count; ++i) {
        const unsigned char* entry = &bytes[6 + 16 * i];
        const std::uint64_t imageSize = ReadLE(entry + 8, 4);
        const std::uint64_t offset = ReadLE(entry + 12, 4);
        valid = imageSize > 0 && offset >= 6 + 16 * count && offset + imageSize <= size;
    }
    if (!valid) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const unsigned char* first = &bytes[6];
    auto* cursor = new HICON__{0,
                               false,
                               first[0] != 0 ? first[0] : 256,
                               first[1] != 0 ? first[1] : 256,
                               static_cast<int>(ReadLE(first + 4, 2)),
                               static_cast<int>(ReadLE(first + 6, 2))};
    Lock lock(C().mutex);
    C().owned.push_back(cursor);
    return cursor;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) {
    if (Call("DestroyCursor", ERROR_INVALID_CURSOR_HANDLE, "%s", Handle(cursor).c_str())) {
        return FALSE;
    }
    Lock lock(C().mutex);
    if (std::find(C().shared.begin(), C().shared.end(), cursor) != C().shared.end()) {
        return TRUE; // shared cursors outlive every destroy
    }
    const auto it = std::find(C().owned.begin(), C().owned.end(), cursor);
    if (it == C().owned.end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (C().current == cursor) {
        C().current = nullptr;
    }
    delete *it;
    C().owned.erase(it);
    return TRUE;
}

// [SECTION] The current cursor, its display count and its clip

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    if (Call("SetCursor", ERROR_INVALID_CURSOR_HANDLE, "%s", Handle(cursor).c_str())) {
        return nullptr;
    }
    Lock lock(C().mutex);
    if (cursor != nullptr && !KnownLocked(cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    HCURSOR previous = C().current;
    C().current = cursor;
    // The display draws system cursors; one from a file shows as the arrow.
    winapi::sdl::SetPointer(cursor == nullptr ? 0
                            : cursor->id != 0 ? cursor->id
                                              : 32512,
                            C().displayCount >= 0);
    return previous;
}

HCURSOR WINAPI GetCursor() {
    Call("GetCursor", 0, "%s", "");
    Lock lock(C().mutex);
    return C().current;
}

int WINAPI ShowCursor(BOOL show) {
    Call("ShowCursor", 0, "%d", show);
    Lock lock(C().mutex);
    C().displayCount += show != FALSE ? 1 : -1;
    winapi::sdl::ShowPointer(C().displayCount >= 0);
    return C().displayCount;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    char text[64] = "null";
    if (rect != nullptr) {
        std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", rect->left, rect->top, rect->right,
                      rect->bottom);
    }
    if (Call("ClipCursor", ERROR_ACCESS_DENIED, "%s", text)) {
        return FALSE;
    }
    const int width = winapi::display::Metric(SM_CXSCREEN);
    const int height = winapi::display::Metric(SM_CYSCREEN);
    Lock lock(C().mutex);
    if (rect == nullptr) {
        C().clipped = false;
        winapi::sdl::ClipPointer(nullptr);
        return TRUE;
    }
    // The cursor cannot leave the screen anyway; the clip is what is left
    // of the rectangle on it.
    RECT clip{std::clamp<LONG>(rect->left, 0, width), std::clamp<LONG>(rect->top, 0, height),
              std::clamp<LONG>(rect->right, 0, width), std::clamp<LONG>(rect->bottom, 0, height)};
    clip.right = std::max(clip.right, clip.left);
    clip.bottom = std::max(clip.bottom, clip.top);
    C().clip = clip;
    C().clipped = true;
    winapi::sdl::ClipPointer(&clip);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (Call("GetClipCursor", ERROR_INVALID_PARAMETER, "%s", "")) {
        return FALSE;
    }
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int width = winapi::display::Metric(SM_CXSCREEN);
    const int height = winapi::display::Metric(SM_CYSCREEN);
    Lock lock(C().mutex);
    *rect = C().clipped ? C().clip : RECT{0, 0, width, height};
    return TRUE;
}

namespace winapi::cursor {

void Reset() {
    Lock lock(C().mutex);
    C().clipped = false;
}

} // namespace winapi::cursor
