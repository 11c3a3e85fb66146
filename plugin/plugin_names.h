#pragma once

#include <windows.h>

// The plug-in's name, also the identifier of its source type.
inline constexpr const WCHAR* kPluginName = TEXT("MirovanTV点歌插件");
inline constexpr const WCHAR* kPluginDescription = TEXT("MirovanTV点歌");
// The display name of the source type.
inline constexpr const WCHAR* kSourceDisplayName = TEXT("MirovanTV点歌源");

// The component's files, relative to the host's folder.
inline constexpr const WCHAR* kComponentAssemblyPath = TEXT(".\\plugins\\MirovanMusic\\MirovanMusicBLL.dll");
inline constexpr const WCHAR* kComponentJsonPath = TEXT(".\\plugins\\MirovanMusic\\Newtonsoft.Json.dll");
