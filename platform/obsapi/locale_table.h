// The string table behind `locale`, for the stand-in host and the tests.
//
// A table file is UTF-8 text, one "key=value" a line; white space around the
// key is dropped, the value is the rest of the line, where \n stands for a
// line break, \t for a tab and \\ for a backslash. Empty lines and lines that
// begin with '#' are skipped; of a key given twice the last line counts. The
// tables shipped with the library are in platform/obsapi/locale.
//
// Until a file is loaded, and after UseBuiltInLocale, a built-in table
// answers, holding "Sources.TextSource.FontNotFound". A key the table lacks
// gives the key itself. Texts handed out stay valid for the life of the
// process, across later loads.
#pragma once

#include "host/obsapi.h"

// Replaces the table with the file's. On failure the table stays as it was,
// and `error` (when given) receives "line N: what" or why the file can't be
// read.
OBSAPI bool LoadLocaleFile(const WCHAR* path, String* error = nullptr);
OBSAPI void UseBuiltInLocale();
