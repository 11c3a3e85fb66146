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

// The file a path names: a symbolic link is followed (a relative one from
// its own folder) to what it leads to, which may not exist yet.
std::filesystem::path ThroughLinks(std::filesystem::path path, std::error_code& failure)
{
    // As many as the system itself follows.
    constexpr int kMostLinks = 40;
    for (int followed = 0;; ++followed) {
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, failure);
        if (status.type() == std::filesystem::file_type::not_found) {
            failure.clear();
            return path;
        }
        if (failure || !std::filesystem::is_symlink(status)) return path;
        if (followed == kMostLinks) {
            failure = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return path;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, failure);
        if (failure) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

}  // namespace

XConfig::XConfig() : root(XElementAccess::NewRoot()) {}

XConfig::~XConfig()
{
    delete root;
}

void XConfig::Clear()
{
    delete root;
    root = XElementAccess::NewRoot();
    error = String();
    byteOrderMark = crlf = false;
    finalLineEnd = true;
}

bool XConfig::Parse(std::string_view utf8)
{
    try {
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
        finalLineEnd = form.finalLineEnd;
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
    return obsapi::WriteSceneText(root, {byteOrderMark, crlf, finalLineEnd});
}

bool XConfig::Save(const WCHAR* path)
{
    if (path == nullptr || path[0] == 0) {
        error = TEXT("no file name");
        return false;
    }
    std::error_code failure;
    const std::filesystem::path target = ThroughLinks(PathOf(path), failure);
    if (failure) {
        error = String(TEXT("can't write ")) << path << TEXT(": ") << Widened(failure.message());
        return false;
    }
    // Written beside the file first, so a failed write leaves the old file whole.
    std::filesystem::path temporary = target;
    temporary += ".new";
    {
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const std::string content = Serialize();
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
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
    // The file keeps who may read and write it.
    std::error_code ignored;
    const std::filesystem::file_status old = std::filesystem::status(target, ignored);
    if (std::filesystem::is_regular_file(old))
        std::filesystem::permissions(temporary, old.permissions(), ignored);
    std::filesystem::rename(temporary, target, failure);
    if (failure) {
        const std::string reason = failure.message();
        std::filesystem::remove(temporary, failure);
        error = String(TEXT("can't replace ")) << path << TEXT(": ") << Widened(reason);
        return false;
    }
    error = String();
    return true;
}
