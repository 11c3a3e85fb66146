// The subset of the Win32 API that MirovanMusic, the stand-in host and the
// managed component use, for Linux. On Windows the real <windows.h> is used.
//
// Text is UTF-16 in 16-bit units: WCHAR is char16_t here (wchar_t is 32 bits
// on Linux), and TEXT("...") makes a UTF-16 literal on both platforms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#define WIN32_SUBSET_API extern "C" __attribute__((visibility("default")))

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define APIENTRY
#define CONST const

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using ATOM = WORD;
using CHAR = char;
using WCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPDWORD = DWORD*;
using LPBOOL = BOOL*;
using BSTR = WCHAR*;
using LPCTSTR = LPCWSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef __TEXT
#define __TEXT(quote) u##quote
#endif
#ifndef TEXT
#define TEXT(quote) __TEXT(quote)
#endif

// Handles. Distinct pointer types, as with STRICT on Windows.
#define DECLARE_HANDLE(name) \
    struct name##__ {        \
        int unused;          \
    };                       \
    typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
using HANDLE = void*;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using FARPROC = void (*)();

// HRESULTs.
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// COM basics.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;
inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a == b;
}

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Module entry.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Windows and messages.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define WS_OVERLAPPED 0x00000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_HSCROLL 0x00100000L
#define WS_VSCROLL 0x00200000L
#define WS_VISIBLE 0x10000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_COPYDATA 0x004A
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_USER 0x0400

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// MsgWaitForMultipleObjects: what it waits for, and what it returns.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_ALLINPUT 0x04FF

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;
#define MAKEINTATOM(i) ((LPCWSTR)(ULONG_PTR)((WORD)(i)))
#define INFINITE 0xFFFFFFFF

#define MAKEINTRESOURCEW(i) ((LPCWSTR)(ULONG_PTR)((WORD)(i)))
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_TIMEOUT 1460L
#define ERROR_INVALID_INDEX 1413L

#define CP_ACP 0
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// GDI: only the logical-font description; fonts are made by the drawing port.
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANTIALIASED_QUALITY 4
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

// kernel32
WIN32_SUBSET_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
WIN32_SUBSET_API HMODULE LoadLibraryW(LPCWSTR fileName);
WIN32_SUBSET_API BOOL FreeLibrary(HMODULE module);
WIN32_SUBSET_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
WIN32_SUBSET_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// moduleName is an address inside the module with
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS. Without
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT the module gains a reference
// (FreeLibrary gives it back); GET_MODULE_HANDLE_EX_FLAG_PIN keeps it loaded
// until the process ends, whatever FreeLibrary is called.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
WIN32_SUBSET_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
WIN32_SUBSET_API DWORD GetLastError();
WIN32_SUBSET_API void SetLastError(DWORD error);
WIN32_SUBSET_API DWORD GetCurrentThreadId();
WIN32_SUBSET_API DWORD GetCurrentProcessId();
WIN32_SUBSET_API void Sleep(DWORD milliseconds);
WIN32_SUBSET_API UINT GetACP();
WIN32_SUBSET_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount,
                                         LPWSTR wide, int wideCount);
WIN32_SUBSET_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount,
                                         LPSTR multiByte, int multiByteCount, LPCSTR defaultChar,
                                         LPBOOL usedDefaultChar);

// user32
WIN32_SUBSET_API ATOM RegisterClassW(const WNDCLASSW* wndClass);
WIN32_SUBSET_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// The class as registered; lpszClassName is the name asked for.
WIN32_SUBSET_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wndClass);
WIN32_SUBSET_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                      int x, int y, int width, int height, HWND parent, HMENU menu,
                                      HINSTANCE instance, LPVOID param);
WIN32_SUBSET_API BOOL DestroyWindow(HWND window);
WIN32_SUBSET_API BOOL IsWindow(HWND window);
WIN32_SUBSET_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
WIN32_SUBSET_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
// The window as created: GWL_STYLE, GWL_EXSTYLE, GWLP_HINSTANCE, GWLP_WNDPROC
// and GWLP_ID (the menu of a top-level window). The system adds no styles.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
WIN32_SUBSET_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
// The parent of a child window; null for a top-level or message-only one.
WIN32_SUBSET_API HWND GetParent(HWND window);
WIN32_SUBSET_API BOOL IsWindowVisible(HWND window);
WIN32_SUBSET_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN32_SUBSET_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessageW, giving up after `timeout` milliseconds: then 0 with
// ERROR_TIMEOUT, and a message its window's thread has not started on is
// withdrawn. SMTO_BLOCK: the sender delivers nothing sent to it meanwhile.
// The other flags are accepted and change nothing.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020
WIN32_SUBSET_API LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT flags, UINT timeout, DWORD_PTR* result);
WIN32_SUBSET_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN32_SUBSET_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
WIN32_SUBSET_API void PostQuitMessage(int exitCode);
WIN32_SUBSET_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
WIN32_SUBSET_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits, without using the processor, until the thread's queue holds a
// message of the kinds in `wakeMask` (QS_POSTMESSAGE, QS_ALLPOSTMESSAGE: a
// posted message or the quit request; QS_SENDMESSAGE: a message sent from
// another thread; QS_ALLINPUT: all of these), or `milliseconds` pass
// (INFINITE: no limit). Returns WAIT_OBJECT_0 + count for a message (which
// the caller then takes with PeekMessageW or GetMessageW), WAIT_TIMEOUT after
// the time. A message already waiting returns at once. This subset has no
// waitable objects: `count` must be 0 (else WAIT_FAILED, with
// ERROR_INVALID_PARAMETER).
WIN32_SUBSET_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                 DWORD milliseconds, DWORD wakeMask);
WIN32_SUBSET_API BOOL TranslateMessage(const MSG* msg);
WIN32_SUBSET_API LRESULT DispatchMessageW(const MSG* msg);
WIN32_SUBSET_API HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName);
WIN32_SUBSET_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);
WIN32_SUBSET_API HGDIOBJ GetStockObject(int object);

// The isolation-aware forms. On Linux the activation context is always the
// process's default one, so they forward to the plain calls.
WIN32_SUBSET_API ATOM IsolationAwareRegisterClassW(const WNDCLASSW* wndClass);
WIN32_SUBSET_API HWND IsolationAwareCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                                    DWORD style, int x, int y, int width, int height,
                                                    HWND parent, HMENU menu, HINSTANCE instance,
                                                    LPVOID param);
