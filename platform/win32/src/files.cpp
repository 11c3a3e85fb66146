// The C runtime's file-existence test, and system paths as Linux paths.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <io.h>
#include <new>

#include "text_conversion.h"

namespace win32subset {

std::string toLinuxPath(LPCWSTR path)
{
    std::string converted = utf16ToUtf8(path);
    std::replace(converted.begin(), converted.end(), '\\', '/');
    return converted;
}

}  // namespace win32subset

// Modes as in the C runtime: 0 existence, 2 write, 4 read, 6 read and write.
// Relative paths are relative to the current directory.
WIN32_SUBSET_API int _waccess(const WCHAR* path, int mode)
{
    if (!path || (mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    int access_mode = F_OK;
    if (mode & 2) access_mode |= W_OK;
    if (mode & 4) access_mode |= R_OK;
    try {
        return access(win32subset::toLinuxPath(path).c_str(), access_mode) == 0 ? 0 : -1;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
}
