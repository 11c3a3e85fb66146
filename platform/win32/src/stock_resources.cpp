// The system's stock icons, cursors and GDI objects. Nothing is drawn with
// them on Linux: each stock id has its own stable, non-null handle.
#include <windows.h>

namespace {

WORD resourceId(LPCWSTR name)
{
    return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
}

bool isResourceId(LPCWSTR name)
{
    return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF;
}

// IDI_APPLICATION .. IDI_SHIELD.
bool isStockIcon(WORD id)
{
    return id >= 32512 && id <= 32518;
}

// IDC_ARROW .. IDC_UPARROW, IDC_SIZE .. IDC_HELP.
bool isStockCursor(WORD id)
{
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}

template <typename Handle>
Handle stockHandle(ULONG_PTR base, WORD id)
{
    return reinterpret_cast<Handle>(base | id);
}

}  // namespace

// Only the system's stock ids (null instance): the layer holds no resources.
WIN32_SUBSET_API HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName)
{
    if (instance || !isResourceId(iconName) || !isStockIcon(resourceId(iconName))) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return stockHandle<HICON>(0x00410000, resourceId(iconName));
}

WIN32_SUBSET_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName)
{
    if (instance || !isResourceId(cursorName) || !isStockCursor(resourceId(cursorName))) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return stockHandle<HCURSOR>(0x00420000, resourceId(cursorName));
}

// WHITE_BRUSH (0) .. DC_PEN (19); 9 is not a stock object.
WIN32_SUBSET_API HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object > 19 || object == 9) return nullptr;
    return stockHandle<HGDIOBJ>(0x00430000, static_cast<WORD>(object));
}
