// tqCursor, the application's mouse cursor, and tqApp, the application
// window: one top-level window with its class, windowed and fullscreen
// modes, display-mode switching, timers and the message loop. A program has
// one tqApp (the interface singleton's); WindowProc acts on the tqApp whose
// window the message is for, else on tqApp::current.
// Failures are reported in message boxes and by false; nothing throws.
#pragma once

#include "winapi/Win32.h"

#include <cstdint>

class tqCursor {
public:
    static constexpr std::uint32_t kSystemCursor = 1u << 0; // shared: never destroyed

    std::uint32_t cursorFlags = 0;
    HCURSOR previousCursor = nullptr; // current before the last load; recorded, never restored
    HCURSOR cursor = nullptr;         // owned unless kSystemCursor is set

    tqCursor() = default;
    tqCursor(const tqCursor&) = delete;
    tqCursor& operator=(const tqCursor&) = delete;
    virtual ~tqCursor();

    virtual void Release();
    virtual HCURSOR Apply();
    virtual int SetCursorVisible(bool show);
    // Null frees the cursor to move anywhere (ClipCursor(null)).
    virtual bool Clip(const RECT* rect);
    // Each load releases the current cursor and applies the new one at once;
    // each returns the cursor that was current before. A load that finds no
    // cursor returns null and leaves the one on screen as it is.
    virtual HCURSOR LoadSystemCursor(const char* name);
    virtual HCURSOR LoadFromFile(const char* path);
    // From the module of tqApp::current (the program's, once a window exists).
    virtual HCURSOR LoadFromModule(const char* name);

private:
    void ReleaseCursor();
    HCURSOR Applied(HCURSOR loaded);
};

class tqApp : public tqCursor {
public:
    // appFlags; bit 7 is always clear.
    static constexpr std::uint8_t kFullscreen = 1u << 0;
    static constexpr std::uint8_t kTopmost = 1u << 1;
    static constexpr std::uint8_t kResizable = 1u << 2;
    static constexpr std::uint8_t kQuit = 1u << 3;
    static constexpr std::uint8_t kCursorManaged = 1u << 4; // WindowProc re-applies on mouse moves
    static constexpr std::uint8_t kCustomStyle = 1u << 5;
    static constexpr std::uint8_t kInSizeMove = 1u << 6; // the idle handlers wait meanwhile

    static constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; // 0xCA0000
    static constexpr DWORD kWindowedExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;     // 0x40100
    static constexpr DWORD kPopupStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr const char* kDefaultClassName = "TQ_2";
    static constexpr WORD kIconResource = 101;

    HWND window = nullptr;
    HDC deviceContext = nullptr; // released at shutdown when set; nothing here sets it
    HCURSOR classCursor = nullptr;
    HINSTANCE instance = nullptr; // recorded when the window is created
    std::int32_t width = 800;     // client size
    std::int32_t height = 600;
    std::uint8_t bitsPerPixel = 32;
    std::uint32_t extraValue1 = 0; // stored by Open, read by nothing
    std::uint32_t extraValue2 = 0;
    const char* title = nullptr;     // not copied: must outlive the window
    const char* className = nullptr; // not copied either
    DWORD customStyle = 0;
    DWORD customExStyle = 0;
    std::uint8_t appFlags = 0;

    // Window-class registrations made and not yet undone, for every tqApp;
    // a shutdown counts down only those of its own application.
    static std::uint32_t classRegistrations;
    // The application LoadFromModule acts on, and WindowProc for a window no
    // tqApp holds: each tqApp is it from its construction to its
    // destruction, then the one before is again.
    static tqApp* current;

    tqApp();
    ~tqApp() override;

    virtual bool Open(const char* windowTitle, int clientWidth, int clientHeight,
                      unsigned char bits, bool fullscreen, unsigned int value1,
                      unsigned int value2);
    // Uses the class `className` when it exists with WindowProc, registers
    // it when it does not; a class of that name with another procedure (a
    // system class such as "Button") fails as a registration does.
    virtual bool CreateAppWindow();
    // Restores the display mode, releases the device context, destroys the
    // window and unregisters the class; each failure shows its message box
    // and the next step still runs.
    virtual void Shutdown();
    virtual int GetDesktopBitsPerPixel();
    virtual void SetParameters(const char* windowTitle, int clientWidth, int clientHeight,
                               unsigned char bits, bool fullscreen);
    virtual bool EnterFullscreen();
    virtual bool EnterWindowed();
    virtual void FillDesktop();
    virtual bool ChangeDisplayMode();
    virtual void UseDesktopSize();
    virtual void SetCustomStyle(unsigned int style);
    virtual void AcceptFiles(bool accept);
    // Never blocks: calls the idle handlers while no message waits. Ends on
    // WM_QUIT or WM_CLOSE and shuts the window down before it returns.
    virtual void Run();
    virtual void Hide();
    virtual void Show();
    virtual void ManageCursor();
    virtual UINT_PTR StartTimer(unsigned int id, unsigned int milliseconds, TIMERPROC proc);
    virtual bool StopTimer(unsigned int id);

    // The window rectangle whose client area of width x height is centred
    // on the screen, for these styles. Reads the screen metrics anew.
    RECT CentredRect(DWORD style, DWORD exStyle) const;

private:
    friend LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);

    HWND ZOrder() const;
    DWORD WindowedStyle() const;
    // The live tqApp whose `window` this is, else tqApp::current.
    static tqApp* OwnerOf(HWND window);

    // Not part of the published layout: they follow appFlags, so every
    // public field keeps its place.
    tqApp* previous_ = nullptr;       // tqApp::current before this one
    std::uint32_t registrations_ = 0; // this application's share of classRegistrations
};

// The window procedure of the application's class: every message goes to
// g_tqMsgMgr first, then a few are handled for the application that holds
// the window (tqApp::current while none does, as during its creation).
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
