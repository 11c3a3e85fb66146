#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/scene_text.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "platform/obsapi/utf8_text.h"
#include "platform/obsapi/xconfig.h"
#include "platform/obsapi/xelement_data.h"

namespace obsapi {

namespace {

// The bytes a name may hold without quotes. ReadName takes bytes from 0x80 up as well, but
// AppendName puts such names in quotes.
bool IsBareNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '$';
}

WideString Widen(std::string_view ascii)
{
    return WideString(ascii.begin(), ascii.end());
}

bool IsSurrogate(WCHAR c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

void AppendEscapedUnit(std::string& out, WCHAR unit)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

// Plain characters are gathered in a run and converted to UTF-8 together; only an escape ends a
// run. For `a"b` the run `a` is flushed at index 1, `\"` is added, and `b` goes out with the last
// flush.
void AppendQuoted(std::string& out, WideView text)
{
    out += '"';
    size_t runStart = 0;
    auto flush = [&](size_t end) { out += ToUtf8(text.substr(runStart, end - runStart)); };
    for (size_t i = 0; i < text.size(); ++i) {
        const WCHAR c = text[i];
        // A high surrogate followed by a low one is a whole character and stays in the run. Both
        // units are passed over together, or the low half would be taken for a lone one and
        // escaped.
        const bool pairStart = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                               text[i + 1] <= 0xDFFF;
        if (pairStart) {
            ++i;
            continue;
        }
        const char* escape = nullptr;
        switch (c) {
            case TEXT('"'):
                escape = "\\\"";
                break;
            case TEXT('\\'):
                escape = "\\\\";
                break;
            case TEXT('\n'):
                escape = "\\n";
                break;
            case TEXT('\r'):
                escape = "\\r";
                break;
            case TEXT('\t'):
                escape = "\\t";
                break;
            default:
                break;
        }
        if (escape == nullptr && c >= 0x20 && c != 0x7F && !IsSurrogate(c)) continue;
        flush(i);
        if (escape != nullptr) {
            out += escape;
        } else {
            AppendEscapedUnit(out, c);
        }
        runStart = i + 1;
    }
    flush(text.size());
    out += '"';
}

void AppendName(std::string& out, WideView name)
{
    // An empty name needs its quotes, or the line would begin with ':' or '{' and ReadName would
    // find no name there.
    bool bare = !name.empty();
    // The test against 0x80 must come before the cast, which would turn 0x0141 into 0x41, the
    // letter 'A'.
    for (WCHAR c : name) bare = bare && c < 0x80 && IsBareNameByte(static_cast<unsigned char>(c));
    if (bare) {
        for (WCHAR c : name) out += static_cast<char>(c);
    } else {
        AppendQuoted(out, name);
    }
}

void AppendLines(std::string& out, const std::vector<std::string>& lines, std::string_view end)
{
    for (const std::string& line : lines) {
        out += line;
        out += end;
    }
}

// Writes what is inside `element`; the braces around it come from the call for its parent. The
// root therefore has none, and its items stand at depth 0.
void WriteItems(std::string& out, const XElement* element, size_t depth, std::string_view end)
{
    const std::string indent(depth * 4, ' ');
    const auto& data = XElementAccess::DataOf(element);
    for (const auto& item : data.items) {
        // These lines were stored whole, with their own white space, so they get no indent.
        AppendLines(out, item->linesBefore, end);
        out += indent;
        AppendName(out, item->name);
        if (item->element) {
            out += " {";
            out += item->comment;
            out += end;
            WriteItems(out, item->element.get(), depth + 1, end);
            out += indent;
            out += '}';
            // The comment after '{' is kept with the item, the one after '}' with the child
            // element's own data.
            out += XElementAccess::DataOf(item->element.get()).closingComment;
            out += end;
            continue;
        }
        out += " : ";
        if (item->value.kind == ValueKind::Text) {
            AppendQuoted(out, item->value.text);
        } else {
            // A number as it was read, or as it was set.
            out += ToUtf8(item->value.text);
        }
        out += item->comment;
        out += end;
    }
    // Lines below the last item have no item to hang on, so the element itself holds them.
    AppendLines(out, data.linesAtEnd, end);
}

// One line of the file, read from left to right. Every reader returns null
// (and sets `error`) when the text does not fit.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line(line) {}

    std::string error;

    void SkipSpace()
    {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    }
    bool AtEnd() const { return pos >= line.size(); }
    char Peek() const { return AtEnd() ? '\0' : line[pos]; }
    void Advance() { ++pos; }
    // Only white space or a comment is left.
    bool RestIsEmpty()
    {
        // Saved before the skip so that Comment can give the spacing back; white space with no '#'
        // after it is dropped.
        restStart = pos;
        SkipSpace();
        return AtEnd() || Peek() == '#';
    }
    // After RestIsEmpty: the comment with the white space before it, or "".
    std::string Comment() const { return AtEnd() ? std::string() : std::string(line.substr(restStart)); }

    std::optional<WideString> ReadName()
    {
        if (Peek() == '"') return ReadQuoted();
        const size_t start = pos;
        while (!AtEnd() && IsBareNameByte(static_cast<unsigned char>(line[pos]))) ++pos;
        // The writer quotes every other name; a bare one is not this file's.
        if (!AtEnd() && static_cast<unsigned char>(line[pos]) >= 0x80)
            return Fail(
                "a name of other characters than ASCII letters, digits and _.-$ is written in quotes");
        if (pos == start) return Fail("expected a name, '}' or a comment");
        return Widen(line.substr(start, pos - start));
    }

    std::optional<Value> ReadValue()
    {
        if (Peek() == '"') {
            auto text = ReadQuoted();
            if (!text) return std::nullopt;
            return MakeText(std::move(*text));
        }
        // An unquoted value ends at white space or '#', so `5#x` reads as 5 with the comment `#x`.
        const size_t start = pos;
        while (!AtEnd() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '#') ++pos;
        std::string_view token = line.substr(start, pos - start);
        if (token.empty()) {
            error = "expected a value after ':'";
            return std::nullopt;
        }
        // The number keeps the text it was written with.
        const std::string_view written = token;
        // Widening byte by byte is enough here, because a token that was read as a number holds
        // only ASCII.
        auto asWritten = [&](Value value) {
            value.text.assign(written.begin(), written.end());
            return value;
        };
        // from_chars accepts no leading '+', so one is taken off first. `+-5` keeps its plus and
        // so is refused below.
        if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
        const char* first = token.data();
        const char* last = token.data() + token.size();
        int whole = 0;
        // An int must use up the whole token. `12` does, but `1.5` stops at the dot and
        // `3000000000` is too large, so both go on to be read as floats.
        if (auto [end, status] = std::from_chars(first, last, whole); status == std::errc() && end == last) {
            return asWritten(MakeInt(whole));
        }
        float real = 0.0f;
        const auto [end, status] = std::from_chars(first, last, real);
        // A well-formed number such as `1e99` gets its own message, apart from the one for a token
        // that is no number at all.
        if (status == std::errc::result_out_of_range && end == last) {
            error = "the number is beyond the range of a float";
            return std::nullopt;
        }
        if (status != std::errc() || end != last) {
            error = "a value is a number or a quoted text";
            return std::nullopt;
        }
        return asWritten(MakeFloat(real));
    }

private:
    std::nullopt_t Fail(const char* message)
    {
        error = message;
        return std::nullopt;
    }

    std::optional<WideString> ReadQuoted()
    {
        // The caller has already seen the quote through Peek, so it is skipped without a test.
        Advance();  // the opening quote
        WideString text;
        size_t runStart = pos;
        auto flush = [&]() {
            auto run = FromUtf8(line.substr(runStart, pos - runStart));
            if (!run) return false;
            text += *run;
            return true;
        };
        while (!AtEnd()) {
            const char c = line[pos];
            if (c != '"' && c != '\\') {
                ++pos;
                continue;
            }
            // flush cuts the run at `pos`, so it has to run before `pos` moves past the quote or
            // backslash.
            if (!flush()) return Fail("the text is not valid UTF-8");
            ++pos;
            if (c == '"') return text;
            // A backslash at the end of the line has nothing to escape; leaving the loop reports
            // the missing closing quote.
            if (AtEnd()) break;
            const char escape = line[pos++];
            switch (escape) {
                case 'n':
                    text += TEXT('\n');
                    break;
                case 'r':
                    text += TEXT('\r');
                    break;
                case 't':
                    text += TEXT('\t');
                    break;
                case '"':
                    text += TEXT('"');
                    break;
                case '\\':
                    text += TEXT('\\');
                    break;
                case 'u': {
                    unsigned unit = 0;
                    const char* digits = line.data() + pos;
                    const size_t available = line.size() - pos;
                    const auto [end, status] =
                        std::from_chars(digits, digits + (available < 4 ? available : 4), unit, 16);
                    if (status != std::errc() || end != digits + 4) return Fail("\\u needs four hex digits");
                    pos += 4;
                    if (unit == 0) return Fail("a text can't hold \\u0000");
                    // Surrogates are taken as they come, so a lone one that AppendQuoted escaped
                    // is read back unchanged.
                    text += static_cast<WCHAR>(unit);
                    break;
                }
                default:
                    return Fail("unknown escape in a text (known: \\\" \\\\ \\n \\r \\t \\uXXXX)");
            }
            // The next run begins after the escape, whatever its length, so the escape's own
            // characters aren't copied as text.
            runStart = pos;
        }
        return Fail("the text has no closing quote");
    }

    std::string_view line;
    size_t pos = 0;
    size_t restStart = 0;
};

}  // namespace

std::string WriteSceneText(const XElement* root, SceneTextForm form)
{
    std::string out = form.byteOrderMark ? "\xEF\xBB\xBF" : "";
    const std::string_view end = form.crlf ? "\r\n" : "\n";
    WriteItems(out, root, 0, end);
    if (!form.finalLineEnd && out.ends_with(end)) out.resize(out.size() - end.size());
    return out;
}

std::string ReadSceneText(std::string_view text, XElement* root, SceneTextForm* form)
{
    SceneTextForm found;
    found.byteOrderMark = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (found.byteOrderMark) text.remove_prefix(3);
    // The first line's end is the file's.
    const size_t firstEnd = text.find('\n');
    found.crlf = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
    struct Open {
        XElement* element;
        size_t line;
    };
    std::vector<Open> open;
    XElement* current = root;
    size_t lineNumber = 0;
    // Blank and comment lines waiting for the item they stand above.
    std::vector<std::string> pending;
    auto failure = [&](const std::string& what) {
        return "line " + std::to_string(lineNumber) + ": " + what;
    };

    while (!text.empty()) {
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Every CR before the LF belongs to the line end.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A last line without its line end is written back without it (one
        // of nothing but CRs is read as a blank line, and written as one).
        if (newline == std::string_view::npos && !line.empty()) found.finalLineEnd = false;
        if (line.find('\0') != std::string_view::npos) return failure("the line holds a NUL byte");

        LineReader reader(line);
        if (reader.RestIsEmpty()) {
            pending.emplace_back(line);
            continue;
        }
        if (reader.Peek() == '}') {
            reader.Advance();
            if (!reader.RestIsEmpty()) return failure("unexpected text after '}'");
            if (open.empty()) return failure("'}' without an open element");
            auto& closed = XElementAccess::DataOf(current);
            closed.linesAtEnd = std::move(pending);
            pending.clear();
            closed.closingComment = reader.Comment();
            open.pop_back();
            current = open.empty() ? root : open.back().element;
            continue;
        }
        const auto name = reader.ReadName();
        if (!name) return failure(reader.error);
        reader.SkipSpace();
        if (reader.Peek() == '{') {
            reader.Advance();
            if (!reader.RestIsEmpty()) return failure("unexpected text after '{'");
            if (open.size() >= MaxSceneDepth) return failure("elements are nested too deeply");
            XElement* child = current->CreateElement(name->c_str());
            if (child == nullptr) return failure("out of memory");
            Item& item = *XElementAccess::DataOf(current).items.back();
            item.linesBefore = std::move(pending);
            pending.clear();
            item.comment = reader.Comment();
            open.push_back({child, lineNumber});
            current = child;
        } else if (reader.Peek() == ':') {
            reader.Advance();
            reader.SkipSpace();
            auto value = reader.ReadValue();
            if (!value) return failure(reader.error);
            if (!reader.RestIsEmpty()) return failure("unexpected text after the value");
            auto& data = XElementAccess::DataOf(current);
            data.SetValue(*name, std::move(*value));
            // A key written twice keeps its first place, the last value and
            // the lines around both.
            if (Item* item = data.FindKey(*name)) {
                item->linesBefore.insert(item->linesBefore.end(), pending.begin(), pending.end());
                item->comment = reader.Comment();
            }
            pending.clear();
        } else {
            return failure("expected ':' or '{' after the name");
        }
    }
    if (!open.empty()) {
        const Open& last = open.back();
        return "line " + std::to_string(lineNumber) + ": the element '" + ToUtf8(last.element->GetName()) +
               "' opened on line " + std::to_string(last.line) + " is not closed";
    }
    XElementAccess::DataOf(root).linesAtEnd = std::move(pending);
    if (form != nullptr) *form = found;
    return {};
}

}  // namespace obsapi
