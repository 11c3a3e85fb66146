/*
 * Loads a scene file into an element tree and writes it back. Open reads the bytes and passes them
 * to Parse, which swaps in a new tree only on success; Save writes what Serialize makes of the
 * current one. The byte order mark and line ending style noted by Parse are handed back to the
 * writer. Failures return false with the reason in `error`, which the next success clears.
 */
#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/xconfig.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "platform/obsapi/scene_text.h"
#include "platform/obsapi/utf8_text.h"

namespace {

// The path must not be null; Open and Save check that first.
std::filesystem::path PathOf(const WCHAR* path)
{
    return std::filesystem::path(WideString(path));
}

String Widened(const std::string& utf8)
{
    const auto wide = obsapi::FromUtf8(utf8);
    return wide ? String(wide->c_str()) : String(TEXT("(message not valid UTF-8)"));
}

}  // namespace

XConfig::XConfig() : root(XElementAccess::NewRoot()) {}

XConfig::~XConfig()
{
    delete root;
}

// Deletes the tree, so pointers to the old root are no longer valid afterwards.
void XConfig::Clear()
{
    delete root;
    root = XElementAccess::NewRoot();
    error = String();
    byteOrderMark = crlf = false;
}

bool XConfig::Parse(std::string_view utf8)
{
    try {
        // Parsed into a tree of its own, so bad text or a lack of memory leaves the current one in
        // place.
        std::unique_ptr<XElement> parsed(XElementAccess::NewRoot());
        obsapi::SceneTextForm form;
        const std::string problem = obsapi::ReadSceneText(utf8, parsed.get(), &form);
        if (!problem.empty()) {
            error = Widened(problem);
            return false;
        }
        delete root;
        root = parsed.release();
        error = String();
        byteOrderMark = form.byteOrderMark;
        crlf = form.crlf;
        return true;
    } catch (const std::bad_alloc&) {
        error = TEXT("out of memory");
        return false;
    }
}

bool XConfig::Open(const WCHAR* path)
{
    if (path == nullptr || path[0] == 0) {
        error = TEXT("no file name");
        return false;
    }
    std::ifstream file(PathOf(path), std::ios::binary);
    if (!file) {
        error = String(TEXT("can't open ")) << path;
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = String(TEXT("can't read ")) << path;
        return false;
    }
    if (!Parse(content)) {
        // Puts the file name before the reason that Parse has just stored.
        error = String(path) << TEXT(": ") << String(error);
        return false;
    }
    return true;
}

std::string XConfig::Serialize() const
{
    return obsapi::WriteSceneText(root, {byteOrderMark, crlf});
}

bool XConfig::Save(const WCHAR* path)
{
    if (path == nullptr || path[0] == 0) {
        error = TEXT("no file name");
        return false;
    }
    // Written beside the file first, so a failed write leaves the old file whole.
    const std::filesystem::path target = PathOf(path);
    std::filesystem::path temporary = target;
    temporary += ".new";
    {
        // Cleared so that an earlier, unrelated failure isn't reported as the reason.
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const std::string content = Serialize();
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffer, so a write that fails only then, as on a full disk, is
        // caught by the check below.
        file.close();
        if (!file) {
            // The stream keeps no reason; the system call's is in errno.
            const std::string reason = errno != 0 ? std::generic_category().message(errno) : "write failed";
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = String(TEXT("can't write ")) << path << TEXT(": ") << Widened(reason);
            return false;
        }
    }
    std::error_code failure;
    // Replaces the old file only after the new one has been written and closed.
    std::filesystem::rename(temporary, target, failure);
    if (failure) {
        // Taken before the removal below, which overwrites `failure`.
        const std::string reason = failure.message();
        std::filesystem::remove(temporary, failure);
        error = String(TEXT("can't replace ")) << path << TEXT(": ") << Widened(reason);
        return false;
    }
    error = String();
    return true;
}
