// What MirovanMusic uses of the broadcasting host's class library (OBSApi).
// The stand-in in platform/obsapi implements it on both platforms.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#if defined(OBSAPI_BUILDING)
#define OBSAPI __declspec(dllexport)
#else
#define OBSAPI __declspec(dllimport)
#endif
#else
#define OBSAPI __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// Text: UTF-16 with its character count. An empty String has no text
// (`text` null, `length` 0). Both members are read directly.
class OBSAPI String {
public:
    String();
    String(const WCHAR* wide);
    String(const char* narrow);  // converted from the ANSI code page
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const WCHAR* wide);

    String& operator<<(const String& other);
    String& operator<<(const WCHAR* wide);
    String& operator<<(int value);  // signed decimal

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }

    // The token with that index (0-based) between delimiters; the whole text
    // for index 0 when there is no delimiter; empty when there is no such token.
    String GetToken(int index, WCHAR delimiter) const;
    // Where the token with that index begins, up to the end of the text;
    // null when there is no such token.
    const WCHAR* GetTokenOffset(int index, WCHAR delimiter) const;
    // Leading white space, then an optional sign, then digits of the base. Stops
    // at the first other character (trailing junk is ignored); no digits give 0;
    // a value beyond 32 bits saturates at INT32_MIN or INT32_MAX.
    int ToInt(int base = 10) const;
    // Replaces every occurrence of `find`; an empty `find` changes nothing.
    String& FindReplace(const WCHAR* find, const WCHAR* replacement);

    bool IsEmpty() const { return text == nullptr || length == 0 || text[0] == 0; }
    const WCHAR* c_str() const;  // never null: "" for an empty String

    WCHAR* text;
    UINT length;
};

// ---------------------------------------------------------------------------
// The configuration tree: named elements holding values under keys.
class OBSAPI XElement {
public:
    virtual ~XElement();

    // The first child element with that name, or null.
    virtual XElement* GetElement(const WCHAR* name);
    // A new, empty child element with that name. The parent owns it.
    virtual XElement* CreateElement(const WCHAR* name);

    virtual int GetInt(const WCHAR* name, int def = 0) const;
    virtual float GetFloat(const WCHAR* name, float def = 0.0f) const;
    // The stored text, valid until the key is written again; `def` when absent.
    virtual const WCHAR* GetString(const WCHAR* name, const WCHAR* def = nullptr) const;

    virtual void SetInt(const WCHAR* name, int value);
    virtual void SetFloat(const WCHAR* name, float value);
    virtual void SetString(const WCHAR* name, const WCHAR* value);

    const WCHAR* GetName() const;
    XElement* GetParent() const;

protected:
    XElement(XElement* parent, const WCHAR* name);
    friend class XConfig;
    friend struct XElementAccess;
    struct Data;
    Data* data;
};

// ---------------------------------------------------------------------------
struct Vect2 {
    float x = 0.0f;
    float y = 0.0f;
};
struct Vect {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
struct Vect4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
struct Matrix {
    float m[4][4] = {};
};

// ---------------------------------------------------------------------------
// Pixel layout codes: 32-bit pixels B G R A in memory (0xAARRGGBB little
// endian), straight alpha, top row first.
enum : int {
    GS_BGRA = 6,              // colour-format code of CreateTexture
    GS_IMAGEFORMAT_BGRA = 9,  // image-format code of SetImage
};

class OBSAPI Texture {
public:
    virtual ~Texture();
    // Copies the pixels during the call.
    virtual void SetImage(const void* data, int format, UINT pitch) = 0;
    virtual UINT Width() const = 0;
    virtual UINT Height() const = 0;
};

class OBSAPI GraphicsSystem {
public:
    virtual ~GraphicsSystem();
    // A new texture the caller owns, or null. Copies the pixels during the call.
    virtual Texture* CreateTexture(UINT width, UINT height, int colorFormat, const void* data,
                                   bool buildMipMaps, bool isStatic) = 0;
    // Draws the texture scaled to the rectangle (x, y)-(x2, y2).
    virtual void DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2) = 0;
};
OBSAPI extern GraphicsSystem* GS;

// ---------------------------------------------------------------------------
class OBSAPI ImageSource {
public:
    virtual ~ImageSource();
    virtual void ApplyPendingChanges() {}
    virtual void Advance(float seconds) { (void)seconds; }
    virtual void Draw(const Vect2& pos, const Vect2& size) = 0;
    virtual Vect2 GetBaseSize() const = 0;
    virtual void LoadSettings() {}
    virtual void StartComponent() {}
    virtual void StopComponent() {}

    virtual void GlobalSourceLeaveScene() {}
    virtual void GlobalSourceEnterScene() {}
    virtual void SetFloat(const WCHAR* name, float value) { (void)name, (void)value; }
    virtual void SetInt(const WCHAR* name, int value) { (void)name, (void)value; }
    virtual void SetString(const WCHAR* name, const WCHAR* value) { (void)name, (void)value; }
    virtual void SetVector(const WCHAR* name, const Vect& value) { (void)name, (void)value; }
    virtual void SetVector2(const WCHAR* name, const Vect2& value) { (void)name, (void)value; }
    virtual void SetVector4(const WCHAR* name, const Vect4& value) { (void)name, (void)value; }
    virtual void SetMatrix(const WCHAR* name, const Matrix& value) { (void)name, (void)value; }
    virtual float GetFloat(const WCHAR* name) const { return (void)name, 0.0f; }
    virtual int GetInt(const WCHAR* name) const { return (void)name, 0; }
    virtual String GetString(const WCHAR* name) const { return (void)name, String(); }
    virtual Vect GetVector(const WCHAR* name) const { return (void)name, Vect{}; }
    virtual Vect2 GetVector2(const WCHAR* name) const { return (void)name, Vect2{}; }
    virtual Vect4 GetVector4(const WCHAR* name) const { return (void)name, Vect4{}; }
    virtual Matrix GetMatrix(const WCHAR* name) const { return (void)name, Matrix{}; }
};

// ---------------------------------------------------------------------------
class OBSAPI Alloc {
public:
    virtual ~Alloc();
    // A block of that size, or null when no memory can be had.
    virtual void* _Allocate(size_t size) = 0;
    virtual void _Free(void* block) = 0;
};
OBSAPI extern Alloc* MainAllocator;
inline void* Allocate(size_t size)
{
    return MainAllocator->_Allocate(size);
}
inline void Free(void* block)
{
    MainAllocator->_Free(block);
}

// ---------------------------------------------------------------------------
// printf-style lines for the host log. Conversions: %d %i %u %x %X %ld %lu %lld
// %llu %f %g %e (with flags, width and precision), %c, %s (a WCHAR text), %%.
OBSAPI void Log(const WCHAR* format, ...);
OBSAPI void AppWarning(const WCHAR* format, ...);

OBSAPI int OBSMessageBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

class OBSAPI LocaleStringLookup {
public:
    virtual ~LocaleStringLookup();
    // The localised text for the key; the key itself when the table has none.
    virtual const WCHAR* LookupString(const WCHAR* key) = 0;
};
OBSAPI extern LocaleStringLookup* locale;

OBSAPI void InitColorControl(HINSTANCE module);

// Copies at most `count` characters, then a terminator (dest holds count + 1).
OBSAPI WCHAR* scpy_n(WCHAR* dest, const WCHAR* src, size_t count);

// ---------------------------------------------------------------------------
using OBSCREATEPROC = ImageSource* (*)(XElement* data);
using OBSCONFIGPROC = bool (*)(XElement* element);

class OBSAPI APIInterface {
public:
    virtual ~APIInterface();
    virtual void RegisterImageSourceClass(const WCHAR* className, const WCHAR* displayName,
                                          OBSCREATEPROC createProc, OBSCONFIGPROC configProc) = 0;
};
OBSAPI extern APIInterface* API;
