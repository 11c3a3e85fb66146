/*
 * Formats log lines and sends them to a file, to stderr and to memory. Log and AppWarning pass
 * their arguments through WriteFormatted to WriteLogLine, which does all the output under the
 * mutex of the single HostLog. The functions that change or read the settings and the captured
 * lines take the same mutex, so a line is never split by a change of file. FormatText only formats
 * and touches none of this.
 */
#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/host_log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/obsapi/log_sink.h"
#include "platform/obsapi/text_format.h"
#include "platform/obsapi/utf8_text.h"

namespace {

struct HostLog {
    std::mutex mutex;
    std::deque<WideString> captured;
    std::ofstream file;
    bool echo = false;
};

// Never destroyed, so that lines written while the process ends still land.
HostLog& TheLog()
{
    static HostLog* const log = new HostLog;
    return *log;
}

void WriteFormatted(const WCHAR* prefix, const WCHAR* format, va_list args)
{
    try {
        obsapi::WriteLogLine(prefix + obsapi::FormatTextV(format, args));
    } catch (...) {
        // Out of memory: the line is lost, the caller goes on.
    }
}

}  // namespace

namespace obsapi {

std::string VisibleLine(WideView line)
{
    std::string out;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != TEXT('\r') && line[i] != TEXT('\n')) continue;
        // Whole runs between breaks are converted, not single units, so surrogate pairs reach
        // ToUtf8 intact. A CR LF pair gives an empty run between the two escapes.
        out += ToUtf8(line.substr(start, i - start));
        out += line[i] == TEXT('\r') ? "\\r" : "\\n";
        start = i + 1;
    }
    out += ToUtf8(line.substr(start));
    return out;
}

void WriteLogLine(WideString line)
{
    HostLog& log = TheLog();
    std::string visible;
    std::lock_guard lock(log.mutex);
    // The escaped text is built only if a file or stderr will take it; the captured line keeps its
    // real CR and LF.
    if (log.file.is_open() || log.echo) visible = VisibleLine(line) + '\n';
    if (log.file.is_open()) {
        log.file << visible;
        // Flushed per line, so that lines already logged are not lost in the stream's buffer if
        // the process crashes.
        log.file.flush();
    }
    if (log.echo) std::fputs(visible.c_str(), stderr);
    log.captured.push_back(std::move(line));
    // Each call adds one line, so dropping one from the front is enough to keep the limit.
    if (log.captured.size() > MaxCapturedLines) log.captured.pop_front();
}

}  // namespace obsapi

void Log(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteFormatted(TEXT(""), format, args);
    va_end(args);
}

void AppWarning(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteFormatted(TEXT("Warning: "), format, args);
    va_end(args);
}

String FormatText(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    String text;
    try {
        // If this throws, `text` keeps its default value and va_end below still runs.
        text = obsapi::FormatTextV(format, args).c_str();
    } catch (...) {
    }
    va_end(args);
    return text;
}

bool SetLogFile(const WCHAR* path)
{
    HostLog& log = TheLog();
    std::lock_guard lock(log.mutex);
    // The old file is closed before the new one is tried, so a failed open leaves no file set.
    if (log.file.is_open()) log.file.close();
    if (path == nullptr) return true;
    log.file.clear();
    // Binary mode keeps each line end a single LF on Windows too.
    log.file.open(std::filesystem::path(WideString(path)), std::ios::binary | std::ios::trunc);
    return log.file.is_open();
}

void SetLogEcho(bool toStderr)
{
    HostLog& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.echo = toStderr;
}

bool LogEchoes()
{
    HostLog& log = TheLog();
    std::lock_guard lock(log.mutex);
    return log.echo;
}

std::vector<WideString> CapturedLog()
{
    HostLog& log = TheLog();
    std::lock_guard lock(log.mutex);
    // Copied while the lock is held; lines logged later don't alter the caller's vector.
    return {log.captured.begin(), log.captured.end()};
}

void ClearCapturedLog()
{
    HostLog& log = TheLog();
    std::lock_guard lock(log.mutex);
    log.captured.clear();
}
