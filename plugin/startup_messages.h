// The start-up messages, each ending with the support group's number.
#pragma once

#include <windows.h>

#ifndef MIROVAN_SUPPORT_GROUP
// A build can define this first; it must be a plain string literal, which TEXT() widens so that it
// joins the text before it.
#define MIROVAN_SUPPORT_GROUP "000000000"
#endif

// clang-format off
inline constexpr const WCHAR* kMessageComponentMissing =
    TEXT("错误码126，缺少dll，请将插件包中内容（包括1个dll文件和1个目录）全部复制到obs的plugins目录下，不要分开放置。\r\n如需帮助，可加讨论群：") TEXT(MIROVAN_SUPPORT_GROUP);
// LoadPlugin shows this and still goes on to start the runtime.
inline constexpr const WCHAR* kMessageJsonMissing =
    TEXT("错误码125，缺少Newtonsoft.Json.dll，请将Newtonsoft.Json.dll复制到plugins\\MirovanMusic\\目录下。\r\n如需帮助，可加讨论群：") TEXT(MIROVAN_SUPPORT_GROUP);
// For a failing HRESULT from StartRuntime; LoadPlugin then returns false.
inline constexpr const WCHAR* kMessageRuntimeRequestFailed =
    TEXT("错误码127，无法初始化环境，请检查.net framework 4.0 运行环境是否安装。\r\n如需帮助，可加讨论群：") TEXT(MIROVAN_SUPPORT_GROUP);
// Covers a null MetaHost or RuntimeHost and an exception thrown while starting.
inline constexpr const WCHAR* kMessageRuntimeFault =
    TEXT("错误码128，无法初始化环境，请检查.net framework 4.0 运行环境是否安装。\r\n如果需要帮助，可加讨论群：") TEXT(MIROVAN_SUPPORT_GROUP);
// clang-format on

// The configuration failed.
inline constexpr const WCHAR* kMessageConfigurationFailed = TEXT("发生错误,设置失败，请检查插件文件是否损坏");
