// Everything the stand-in host and the tests use of the library beyond what
// the plug-in sees (host/obsapi.h).
#pragma once

#include "platform/obsapi/color_control.h"
#include "platform/obsapi/host_log.h"
#include "platform/obsapi/locale_table.h"
#include "platform/obsapi/main_allocator.h"
#include "platform/obsapi/message_boxes.h"
#include "platform/obsapi/software_graphics.h"
#include "platform/obsapi/source_registry.h"
#include "platform/obsapi/xconfig.h"
