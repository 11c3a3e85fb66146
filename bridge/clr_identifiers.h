// The published identifiers of the CLR hosting interfaces, and the
// component's address.
#pragma once

#include <windows.h>

namespace clr {

// {9280188D-0E8E-4867-B30C-7FA83884E8DE}
inline constexpr CLSID kClsidMetaHost = {
    0x9280188D, 0x0E8E, 0x4867, {0xB3, 0x0C, 0x7F, 0xA8, 0x38, 0x84, 0xE8, 0xDE}};
// {D332DB9E-B9B3-4125-8207-A14884F53216}
inline constexpr IID kIidMetaHost = {
    0xD332DB9E, 0xB9B3, 0x4125, {0x82, 0x07, 0xA1, 0x48, 0x84, 0xF5, 0x32, 0x16}};
// {BD39D1D2-BA2F-486A-89B0-B4B0CB466891}
inline constexpr IID kIidRuntimeInfo = {
    0xBD39D1D2, 0xBA2F, 0x486A, {0x89, 0xB0, 0xB4, 0xB0, 0xCB, 0x46, 0x68, 0x91}};
// {90F1A06E-7712-4762-86B5-7A5EBA6BDB02}
inline constexpr CLSID kClsidRuntimeHost = {
    0x90F1A06E, 0x7712, 0x4762, {0x86, 0xB5, 0x7A, 0x5E, 0xBA, 0x6B, 0xDB, 0x02}};
// {90F1A06C-7712-4762-86B5-7A5EBA6BDB02}
inline constexpr IID kIidRuntimeHost = {
    0x90F1A06C, 0x7712, 0x4762, {0x86, 0xB5, 0x7A, 0x5E, 0xBA, 0x6B, 0xDB, 0x02}};

// StartRuntime hands this to GetRuntime, which expects the full version with its leading "v".
inline constexpr const WCHAR* kRuntimeVersion = TEXT("v4.0.30319");

// SendCommand passes these three to ExecuteInDefaultAppDomain. The path is relative, so it does
// not follow from where this library was loaded.
inline constexpr const WCHAR* kComponentAssembly = TEXT(".\\plugins\\MirovanMusic\\MirovanMusicBLL.dll");
// The namespace comes first, then the class, here of the same name.
inline constexpr const WCHAR* kComponentType = TEXT("MirovanMusicBLL.MirovanMusicBLL");
// The hosting call requires a static method that takes one string and returns an int; that int
// becomes SendCommand's result.
inline constexpr const WCHAR* kComponentMethod = TEXT("Command");

}  // namespace clr
