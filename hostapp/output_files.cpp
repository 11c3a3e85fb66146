/*
 * Builds plain file names without a folder, from a frame number or a source name.
 */
#include "hostapp/output_files.h"

#include <cstdio>

std::filesystem::path FrameFileName(long number)
{
    // Room for the longest 64-bit number: 6 + 20 + 4 characters and the terminator make 31.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", number);
    return name;
}

std::filesystem::path TextureFileName(const std::u16string& sourceName)
{
    std::u16string name = u"texture-";
    for (char16_t c : sourceName) {
        const bool reserved = c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' ||
                              c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == 0x7F;
        // Replaced one for one: "a/b:c" gives "texture-a_b_c.png".
        name += reserved ? u'_' : c;
    }
    name += u".png";
    return std::filesystem::path(name);
}
