#include "obs-studio/control_rules.h"

namespace controls {

bool TakesId(Verb verb)
{
    return verb == Verb::Remove || verb == Verb::Front || verb == Verb::BlockUser || verb == Verb::BlockSong;
}

bool ValidId(std::int64_t id)
{
    return id >= 1 && id <= kMaxId;
}

namespace {

const char16_t* VerbWord(Verb verb)
{
    switch (verb) {
        case Verb::Skip:
            return u"skip";
        case Verb::Pause:
            return u"pause";
        case Verb::Resume:
            return u"resume";
        case Verb::Clear:
            return u"clear";
        case Verb::Remove:
            return u"remove";
        case Verb::Front:
            return u"front";
        case Verb::BlockUser:
            return u"blockuser";
        case Verb::BlockSong:
            return u"blocksong";
    }
    return u"";
}

}  // namespace

std::u16string CommandFor(Verb verb, std::int64_t id)
{
    std::u16string command = u"Control:";
    command += VerbWord(verb);
    if (TakesId(verb)) {
        command += u' ';
        for (char digit : std::to_string(id)) command += static_cast<char16_t>(digit);
    }
    return command;
}

Result ResultOf(std::int32_t code, bool delivered)
{
    if (!delivered) return Result::NotSupported;
    switch (code) {
        case kDone:
            return Result::Done;
        case kUnknownVerb:
            return Result::NotSupported;
        case kBadArgument:
            return Result::BadArguments;
        case kNoRoom:
            return Result::NoRoom;
        case kUnknownRequest:
            return Result::UnknownRequest;
        case kNothingPlaying:
            return Result::NothingPlaying;
        default:
            return Result::Failed;
    }
}

const char* ResultName(Result result)
{
    switch (result) {
        case Result::Done:
            return "Done";
        case Result::NoRoom:
            return "NoRoom";
        case Result::UnknownRequest:
            return "UnknownRequest";
        case Result::NothingPlaying:
            return "NothingPlaying";
        case Result::BadArguments:
            return "BadArguments";
        case Result::NotSupported:
            return "NotSupported";
        case Result::Busy:
            return "Busy";
        case Result::Failed:
            return "Failed";
    }
    return "Failed";
}

}  // namespace controls
