// The C runtime's file-existence test, for Linux. Accepts the system's
// backslash paths (".\plugins\MirovanMusic\MirovanMusicBLL.dll").
#pragma once

#include <windows.h>

// mode 0: existence. Returns 0 when the file exists, -1 otherwise.
WIN32_SUBSET_API int _waccess(const WCHAR* path, int mode);
