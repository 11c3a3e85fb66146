#include "platform/clr/src/managed_runtime.h"

#include <dlfcn.h>
#include <metahost.h>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

// Mono's own switch of the calling thread into GC-unsafe mode (what its
// MONO_ENTER_GC_UNSAFE does), exported by libmonosgen but not in its headers.
extern "C" void* mono_threads_enter_gc_unsafe_region(void** stackdata);
extern "C" void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackdata);

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/clr/clr_guids.h"
#include "platform/clr/src/mono_handles.h"
#include "platform/clr/src/utf16_text.h"

namespace clr {

namespace {

constexpr std::uint32_t kMethodAttributeStatic = 0x0010;

// The file that holds `symbol`, as an absolute path.
std::optional<std::string> LibraryOf(const void* symbol)
{
    Dl_info info{};
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
    std::error_code error;
    const auto path = std::filesystem::canonical(info.dli_fname, error);
    if (error) return std::nullopt;
    return path.string();
}

// The assembly path with backslashes as separators, relative to the current
// directory, as an absolute normalised path.
std::optional<std::string> ResolveAssemblyPath(LPCWSTR assemblyPath)
{
    std::string text = ToUtf8(View(assemblyPath));
    if (text.empty()) return std::nullopt;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::error_code error;
    const auto path = std::filesystem::absolute(text, error);
    if (error) return std::nullopt;
    return path.lexically_normal().string();
}

// Runs the body with the calling thread in GC-unsafe mode, as managed code
// runs: under hybrid suspend a native thread that allocates managed objects or
// invokes methods must not be marked as blocking meanwhile, or a collection
// it starts aborts the process. Mono saves the stack between its own frames
// and `stackdata` on each transition; this frame carries no AddressSanitizer
// redzones, so that copy reads only plain stack.
template <typename Body>
__attribute__((no_sanitize("address"), noinline)) HRESULT InGcUnsafeRegion(Body&& body)
{
    void* stackdata = nullptr;
    void* cookie = mono_threads_enter_gc_unsafe_region(&stackdata);
    HRESULT status;
    try {
        status = body();
    } catch (...) {
        mono_threads_exit_gc_unsafe_region(cookie, &stackdata);
        throw;
    }
    mono_threads_exit_gc_unsafe_region(cookie, &stackdata);
    return status;
}

// The zero-terminated text equals the string (one pass, no length first).
bool SameText(LPCWSTR text, const std::u16string& string)
{
    std::size_t i = 0;
    for (; i < string.size(); ++i) {
        if (text[i] != string[i]) return false;
    }
    return text[i] == 0;
}

// The Message of a managed exception, read through its getter (the
// exception's own string conversion is not safe to call from native code).
std::string ExceptionMessage(MonoObject* exception)
{
    MonoProperty* property = mono_class_get_property_from_name(mono_object_get_class(exception), "Message");
    MonoMethod* getter = property != nullptr ? mono_property_get_get_method(property) : nullptr;
    if (getter == nullptr) return {};
    getter = mono_object_get_virtual_method(exception, getter);
    MonoObject* inner = nullptr;
    MonoObject* message = mono_runtime_invoke(getter, exception, nullptr, &inner);
    if (inner != nullptr || message == nullptr) return {};
    const MonoText text(mono_string_to_utf8(reinterpret_cast<MonoString*>(message)));
    return text ? std::string(text.get()) : std::string();
}

void ReportException(MonoObject* exception, LPCWSTR typeName, LPCWSTR methodName)
{
    MonoClass* type = mono_object_get_class(exception);
    std::fprintf(stderr, "mscoree: %s::%s threw %s.%s: %s\n", ToUtf8(View(typeName)).c_str(),
                 ToUtf8(View(methodName)).c_str(), mono_class_get_namespace(type), mono_class_get_name(type),
                 ExceptionMessage(exception).c_str());
}

struct DomainSetup {
    std::string base;    // a folder, ending in '/'
    std::string config;  // a file in it
};

// The running program's folder and configuration file; the current folder
// and "program.config" in it when the program's path is unknown.
DomainSetup ProcessDomainSetup()
{
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        program = std::filesystem::current_path(error) / "program";
    }
    std::string base = program.parent_path().string();
    if (base.empty() || base.back() != '/') base.push_back('/');
    return {std::move(base), program.string() + ".config"};
}

}  // namespace

ManagedRuntime& ManagedRuntime::Instance()
{
    static ManagedRuntime runtime;
    return runtime;
}

HRESULT ManagedRuntime::Start()
{
    std::lock_guard lock(mutex_);
    if (!initialised_) {
        initialised_ = true;
        initStatus_ = Initialise();
    }
    if (FAILED(initStatus_)) return initStatus_;
    started_.store(true, std::memory_order_release);
    return S_OK;
}

HRESULT ManagedRuntime::Stop()
{
    started_.store(false, std::memory_order_release);
    return S_OK;
}

HRESULT ManagedRuntime::Initialise()
{
    // Make Mono's own library global and permanent before it starts: a
    // library that loaded it privately can then be unloaded and loaded again,
    // and the native helpers of managed libraries find its symbols. The
    // handle is deliberately kept: the library stays for the process.
    if (const auto mono = LibraryOf(reinterpret_cast<const void*>(&mono_jit_init_version))) {
        dlopen(mono->c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE | RTLD_NOLOAD);
    }

    mono_set_dirs(nullptr, nullptr);  // the installation's assemblies and configuration
    mono_config_parse(nullptr);

    // Managed code imports the Win32 user and kernel calls by their Windows
    // library names; here the Win32 layer provides them.
    if (const auto win32 = LibraryOf(reinterpret_cast<const void*>(&SendMessageW))) {
        mono_dllmap_insert(nullptr, "user32.dll", nullptr, win32->c_str(), nullptr);
        mono_dllmap_insert(nullptr, "kernel32.dll", nullptr, win32->c_str(), nullptr);
    } else {
        std::fprintf(stderr,
                     "mscoree: the Win32 layer's library was not found; user32/kernel32 are unmapped\n");
    }

    domain_ = mono_jit_init_version("DefaultDomain", "v4.0.30319");
    if (domain_ == nullptr) return E_FAIL;

    // The default domain of a process, as the CLR sets it up: the program's
    // folder is its base and "<program>.config" its configuration file
    // (which need not exist). Without one, every use of the configuration
    // system throws, and with it the type initialisers that read it
    // (HttpWebRequest, and through it TLS).
    const DomainSetup setup = ProcessDomainSetup();
    mono_domain_set_config(domain_, setup.base.c_str(), setup.config.c_str());
    return S_OK;
}

HRESULT ManagedRuntime::OpenAssembly(const std::string& path, MonoImage** image)
{
    if (const auto cached = images_.find(path); cached != images_.end()) {
        *image = cached->second;
        return S_OK;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return COR_E_FILENOTFOUND;
    MonoAssembly* assembly = mono_domain_assembly_open(domain_, path.c_str());
    if (assembly == nullptr) return COR_E_BADIMAGEFORMAT;
    *image = mono_assembly_get_image(assembly);
    images_.emplace(path, *image);
    return S_OK;
}

HRESULT ManagedRuntime::FindMethod(const std::string& assemblyPath, const std::string& typeName,
                                   const std::string& methodName, MonoMethod** method)
{
    std::string key = assemblyPath;
    key.append(1, '\0').append(typeName).append(1, '\0').append(methodName);

    std::lock_guard lock(mutex_);
    if (const auto cached = methods_.find(key); cached != methods_.end()) {
        *method = cached->second;
        return S_OK;
    }

    MonoImage* image = nullptr;
    if (const HRESULT status = OpenAssembly(assemblyPath, &image); FAILED(status)) return status;

    // "Namespace.Name": the namespace is everything before the last dot.
    const std::size_t dot = typeName.rfind('.');
    const std::string space = dot == std::string::npos ? std::string() : typeName.substr(0, dot);
    const std::string name = dot == std::string::npos ? typeName : typeName.substr(dot + 1);
    MonoClass* type = mono_class_from_name(image, space.c_str(), name.c_str());
    if (type == nullptr) return COR_E_TYPELOAD;

    // By signature: looking up by name alone takes the first overload with
    // one parameter, whatever its type.
    if (methodName.empty() || methodName.find_first_of(":(),") != std::string::npos)
        return COR_E_MISSINGMETHOD;
    const MonoMethodDescPtr description(mono_method_desc_new((":" + methodName + "(string)").c_str(), false));
    if (!description) return COR_E_MISSINGMETHOD;
    MonoMethod* found = mono_method_desc_search_in_class(description.get(), type);
    if (found == nullptr) return COR_E_MISSINGMETHOD;
    if ((mono_method_get_flags(found, nullptr) & kMethodAttributeStatic) == 0) return COR_E_MISSINGMETHOD;
    MonoMethodSignature* signature = mono_method_signature(found);
    if (signature == nullptr ||
        mono_type_get_type(mono_signature_get_return_type(signature)) != MONO_TYPE_I4) {
        return COR_E_MISSINGMETHOD;
    }

    methods_.emplace(std::move(key), found);
    *method = found;
    return S_OK;
}

HRESULT ManagedRuntime::Execute(LPCWSTR assemblyPath, LPCWSTR typeName, LPCWSTR methodName, LPCWSTR argument,
                                DWORD* returnValue)
{
    if (!IsStarted()) return HOST_E_CLRNOTAVAILABLE;
    if (assemblyPath == nullptr || typeName == nullptr || methodName == nullptr || returnValue == nullptr) {
        return E_POINTER;
    }
    const std::u16string_view text = View(argument);
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return E_INVALIDARG;

    // Each thread remembers the method of its last call by the three texts as
    // given, so that command after command to one method skips the path
    // resolution and the conversions. A relative path keeps the meaning it had
    // when it was first resolved: the assembly it named stays loaded.
    thread_local struct {
        bool attached = false;
        std::u16string assembly, type, name;
        MonoMethod* method = nullptr;
    } last;

    // Every thread that touches the runtime must be known to it first; once
    // attached, a thread stays known.
    if (!last.attached) {
        mono_thread_attach(domain_);
        last.attached = true;
    }

    return InGcUnsafeRegion([&]() -> HRESULT {
        MonoMethod* method = nullptr;
        if (last.method != nullptr && SameText(assemblyPath, last.assembly) &&
            SameText(typeName, last.type) && SameText(methodName, last.name)) {
            method = last.method;
        } else {
            const auto path = ResolveAssemblyPath(assemblyPath);
            if (!path) return COR_E_FILENOTFOUND;
            if (const HRESULT status =
                    FindMethod(*path, ToUtf8(View(typeName)), ToUtf8(View(methodName)), &method);
                FAILED(status)) {
                return status;
            }
            last.assembly = View(assemblyPath);
            last.type = View(typeName);
            last.name = View(methodName);
            last.method = method;
        }

        MonoString* managedArgument =
            argument == nullptr
                ? nullptr
                : mono_string_new_utf16(domain_, reinterpret_cast<const mono_unichar2*>(text.data()),
                                        static_cast<std::int32_t>(text.size()));
        void* arguments[] = {managedArgument};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr) {
            ReportException(exception, typeName, methodName);
            return COR_E_TARGETINVOCATION;
        }
        if (result == nullptr) return E_FAIL;
        *returnValue = static_cast<DWORD>(*static_cast<std::int32_t*>(mono_object_unbox(result)));
        return S_OK;
    });
}

}  // namespace clr
