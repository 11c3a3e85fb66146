// Owners of the Mono objects that the host frees itself.
#pragma once

#include <mono/metadata/debug-helpers.h>
#include <mono/utils/mono-publib.h>

#include <memory>

namespace clr {

struct MonoFree {
    void operator()(void* p) const { mono_free(p); }
};
// A text that Mono allocated (mono_string_to_utf8 and the like).
using MonoText = std::unique_ptr<char, MonoFree>;

struct MonoMethodDescFree {
    void operator()(MonoMethodDesc* d) const { mono_method_desc_free(d); }
};
using MonoMethodDescPtr = std::unique_ptr<MonoMethodDesc, MonoMethodDescFree>;

}  // namespace clr
