/*
 * Turns the argument words into host options or one error message, and builds the usage texts. The
 * first word picks the command; the rest are read left to right, options checked as they come and
 * positional words collected. Rules that span several words, such as how many positionals a
 * command takes or which options exclude each other, wait until all words are read. The frame
 * count is worked out by the same function that callers can use on the finished options, so the
 * limit tested here is the one that applies.
 */
#include "hostapp/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The whole text has to be a number: "30x" stops early and fails, as do an empty text, a leading
// space or plus sign, and a value too large for long. A minus sign parses, so callers check the
// range themselves.
bool ParseWhole(const std::string& text, long* value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseNumber(const std::string& text, double* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // Comparing with the full size rejects trailing characters. strtod also reads "inf" and "nan"
    // and returns infinity on overflow; isfinite turns these away, so the callers' range tests
    // never meet a NaN, which would slip through every comparison.
    return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Reads the value of an option; "--fps 30" and "--fps=30" both work.
class OptionReader {
public:
    explicit OptionReader(const std::vector<std::string>& args) : args(args) {}

    // Peek and Take index without a check, so Done must be false before either is called.
    bool Done() const { return next >= args.size(); }
    const std::string& Peek() const { return args[next]; }
    std::string Take() { return args[next++]; }

    // For "--name" or "--name=value": the value, or nullopt and an error.
    std::optional<std::string> Value(const std::string& word, std::string* error)
    {
        const auto eq = word.find('=');
        // Splits at the first equals sign: "--out=a=b" gives "a=b", and "--out=" gives an empty
        // value rather than a missing one. Callers that can't use an empty text test for it.
        if (eq != std::string::npos) return word.substr(eq + 1);
        if (Done()) {
            *error = word + " needs a value";
            return std::nullopt;
        }
        // The next word is the value whatever it looks like, so "--log --fps" names a log file
        // "--fps".
        return Take();
    }

private:
    // A reference, not a copy: the vector must outlive the reader.
    const std::vector<std::string>& args;
    size_t next = 0;
};

std::string OptionName(const std::string& word)
{
    return word.substr(0, word.find('='));
}

ParsedCommandLine Fail(std::string error)
{
    return {std::nullopt, std::move(error)};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    HostOptions o;
    // The command is expected at index 0, so the program's own name must not be in `args`.
    if (args.empty()) return Fail("no command given");
    OptionReader in(args);
    const std::string command = in.Take();
    if (command == "--help" || command == "-h" || command == "help") {
        o.command = HostCommand::Help;
        return {o, {}};
    }
    if (command == "info") {
        o.command = HostCommand::Info;
    } else if (command == "run") {
        o.command = HostCommand::Run;
    } else if (command == "configure") {
        o.command = HostCommand::Configure;
    } else {
        return Fail("unknown command \"" + command + "\"");
    }

    std::vector<std::string> positional;
    // Records that --every was written at all, since `every` alone can't tell an explicit value
    // from the default.
    bool everyGiven = false;
    while (!in.Done()) {
        std::string word = in.Take();
        // Help found here drops what was read so far and returns at once, so later mistakes go
        // unreported while earlier ones have already failed. The command is kept as the topic, so
        // "run --help" shows the usage of run.
        if (word == "--help" || word == "-h") {
            HostOptions help;
            help.command = HostCommand::Help;
            help.helpTopic = o.command;
            return {help, {}};
        }
        // Only words starting with two dashes are options; "-x" counts as positional.
        if (word.size() < 2 || word.compare(0, 2, "--") != 0 || word == "--") {
            // "--" makes the one word after it positional even if that starts with dashes, as in
            // "run -- --scene". At the very end it is itself the positional word.
            if (word == "--" && !in.Done()) word = in.Take();
            positional.push_back(word);
            continue;
        }
        const std::string name = OptionName(word);
        const bool runOption = name == "--frames" || name == "--seconds" || name == "--fps" ||
                               name == "--out" || name == "--every";
        // The name is checked before a value is fetched, so a misspelt last option is reported as
        // unknown rather than as lacking a value.
        if (name != "--log" && !runOption) return Fail("unknown option " + name);
        if (runOption && o.command != HostCommand::Run) return Fail(name + " belongs to the run command");
        std::string error;
        const std::optional<std::string> value = in.Value(word, &error);
        if (!value) return Fail(error);
        if (name == "--log") {
            if (value->empty()) return Fail("--log needs a file name");
            o.logFile = *value;
        } else if (name == "--out") {
            if (value->empty()) return Fail("--out needs a folder");
            o.outDir = *value;
        } else if (name == "--frames") {
            long frames = 0;
            if (!ParseWhole(*value, &frames) || frames < 1 || frames > MaxFrames)
                return Fail("--frames needs a whole number from 1 to " + std::to_string(MaxFrames) +
                            ", not \"" + *value + "\"");
            o.frames = frames;
        } else if (name == "--seconds") {
            double seconds = 0;
            if (!ParseNumber(*value, &seconds) || seconds <= 0 || seconds > 86400)
                return Fail("--seconds needs a number above 0 and at most 86400, not \"" + *value + "\"");
            o.seconds = seconds;
        } else if (name == "--fps") {
            double fps = 0;
            // The 240 in this message and in the run usage is plain text; change them together
            // with MaxFps.
            if (!ParseNumber(*value, &fps) || fps <= 0 || fps > MaxFps)
                return Fail("--fps needs a number above 0 and at most 240, not \"" + *value + "\"");
            o.fps = fps;
        } else if (name == "--every") {
            long every = 0;
            if (!ParseWhole(*value, &every) || every < 1 || every > MaxFrames)
                return Fail("--every needs a whole number of at least 1, not \"" + *value + "\"");
            o.every = every;
            everyGiven = true;
        }
    }

    const size_t wanted = o.command == HostCommand::Info ? 0 : o.command == HostCommand::Run ? 1 : 2;
    if (positional.size() < wanted) {
        return Fail(o.command == HostCommand::Run ? "run needs a scene file"
                                                  : "configure needs a scene file and a source name");
    }
    // The size exceeds `wanted`, so this index exists and names the first surplus word.
    if (positional.size() > wanted) return Fail("unexpected argument \"" + positional[wanted] + "\"");
    if (wanted >= 1) o.scene = positional[0];
    if (wanted >= 2) o.source = positional[1];
    if (o.frames && o.seconds) return Fail("give --frames or --seconds, not both");
    if (everyGiven && o.outDir.empty()) return Fail("--every needs --out");
    // --frames was held to the limit when read; this catches a product of seconds and rate. 86400
    // seconds at 240 a second would be 20736000 frames.
    if (o.command == HostCommand::Run && FramesToRender(o) > MaxFrames)
        return Fail("the run would render more than " + std::to_string(MaxFrames) + " frames");
    return {o, {}};
}

long FramesToRender(const HostOptions& options)
{
    if (options.frames) return *options.frames;
    const double seconds = options.seconds.value_or(DefaultSeconds);
    // 2.01 seconds at 30 a second is 60.3, so 60 frames.
    const double frames = std::round(seconds * options.fps);
    // Any excess comes back as one above the limit: enough for the parser to refuse it, and the
    // cast below never sees a huge value.
    if (frames > static_cast<double>(MaxFrames)) return MaxFrames + 1;
    // A very short run still renders a frame: 0.01 seconds at 30 a second rounds to 0 and becomes
    // 1.
    return frames < 1 ? 1 : static_cast<long>(frames);
}

namespace {

constexpr char kInfoUsage[] =
    "  info [--log FILE]\n"
    "      list the plug-ins in plugins/ and the source classes they register\n";

// The defaults and limits quoted here are literals, so they must be kept in step with the parser
// and its constants by hand.
constexpr char kRunUsage[] =
    "  run SCENE [--frames N | --seconds S] [--fps F] [--out DIR [--every K]] [--log FILE]\n"
    "      create the scene's sources, start them, render frames, stop and destroy them,\n"
    "      save the scene file\n"
    "      --frames N     render N frames\n"
    "      --seconds S    render S seconds of frames (default 5)\n"
    "      --fps F        frames per second (default 30, at most 240)\n"
    "      --out DIR      write frame-000001.png ... and texture-<source>.png there\n"
    "      --every K      with --out: only every K-th frame\n";

constexpr char kConfigureUsage[] =
    "  configure SCENE SOURCE [--log FILE]\n"
    "      run the configuration of the named source (the plug-in's settings form, which\n"
    "      needs a display: DISPLAY on Linux), print the result; the scene file is saved\n"
    "      only when the configuration was accepted\n";

constexpr char kCommonOptions[] =
    "options of every command:\n"
    "  --log FILE       the host log (default: mirovan-host.log in the host folder; when it\n"
    "                   can't be written, the log goes to stderr)\n"
    "  --help           this text (after a command: that command's usage)\n";

constexpr char kEnvironment[] =
    "environment:\n"
    "  MIROVAN_TIME_SCALE   simulated seconds per real second for the song-request\n"
    "                       component (for example 20; up to 10000; default real time)\n"
    "  MIROVAN_ACP          the ANSI code page of the Linux Win32 layer\n";

constexpr char kExitStatus[] =
    "exit status: 0 done; 1 the run or the configuration failed, or it was not accepted;\n"
    "2 bad arguments or input files.\n";

}  // namespace

// A command's topic gives its own section and the shared ones; info leaves out the environment
// section. Help falls out of the switch to the full text, which joins all three command sections.
std::string UsageText(HostCommand topic)
{
    std::string text = "usage: mirovan-host ";
    switch (topic) {
        case HostCommand::Info:
            return text + "info [--log FILE]\n\n" + kInfoUsage + "\n" + kCommonOptions + "\n" + kExitStatus;
        case HostCommand::Run:
            return text + "run SCENE [options]\n\n" + kRunUsage + "\n" + kCommonOptions + "\n" +
                   kEnvironment + "\n" + kExitStatus;
        case HostCommand::Configure:
            return text + "configure SCENE SOURCE [--log FILE]\n\n" + kConfigureUsage + "\n" +
                   kCommonOptions + "\n" + kEnvironment + "\n" + kExitStatus;
        case HostCommand::Help:
            break;
    }
    return text +
           "COMMAND [ARGUMENTS]\n"
           "\n"
           "The stand-in broadcasting host. It runs in its own folder, loads every plug-in in\n"
           "plugins/ and drives the sources of a scene file like the classic host.\n"
           "\n"
           "commands:\n" +
           kInfoUsage + kRunUsage + kConfigureUsage + "\n" + kCommonOptions + "\n" + kEnvironment + "\n" +
           kExitStatus;
}
