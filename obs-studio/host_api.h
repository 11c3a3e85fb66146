// The host's class library (host/obsapi.h) and libobs in one file.
//
// Both name a pixel format GS_BGRA at namespace scope: the host's is renamed
// here. Include this before any other header of the system or of libobs.
#pragma once

#define GS_BGRA HOST_GS_BGRA
#include "host/obsapi.h"
#undef GS_BGRA

#include <obs-module.h>
