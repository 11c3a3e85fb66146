// The text of a notification: its length rule for every cbData (2^31 bytes
// and more included) and its conversion in pieces.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/payload_text.h"
#include "tests/support/text.h"

namespace {

// `size` readable bytes of 'a' (NULs where asked) with an unreadable page
// right after them, taking little memory: the same 64 MiB of 'a' is mapped
// again and again. A read past the end faults.
class BigText {
public:
    static constexpr std::size_t kSection = std::size_t{64} << 20;

    BigText(std::size_t size, const std::vector<std::size_t>& nuls)
    {
        const std::size_t sections = (size + kSection - 1) / kSection;
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        reserved_ = sections * kSection + page;
        base_ = static_cast<char*>(mmap(nullptr, reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) {
            base_ = nullptr;
            return;
        }
        // The text ends exactly at a section end, so the guard page follows it.
        start_ = base_ + sections * kSection - size;
        std::vector<bool> withNul(sections, false);
        for (std::size_t nul : nuls) withNul[(start_ + nul - base_) / kSection] = true;
        for (std::size_t i = 0; i < sections; ++i) {
            char* at = base_ + i * kSection;
            void* mapped = withNul[i]
                               ? mmap(at, kSection, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                               : mmap(at, kSection, PROT_READ, MAP_SHARED | MAP_FIXED, SharedLetters(), 0);
            if (mapped == MAP_FAILED) {
                Release();
                return;
            }
            if (withNul[i]) std::memset(at, 'a', kSection);
        }
        for (std::size_t nul : nuls) start_[nul] = '\0';
    }
    ~BigText() { Release(); }
    BigText(const BigText&) = delete;
    BigText& operator=(const BigText&) = delete;

    const char* Bytes() const { return start_; }
    bool Made() const { return base_ != nullptr; }

private:
    // A file of kSection bytes of 'a', made once.
    static int SharedLetters()
    {
        static const int fd = [] {
            const int made = memfd_create("letters", 0);
            if (made < 0 || ftruncate(made, kSection) != 0) return -1;
            void* p = mmap(nullptr, kSection, PROT_READ | PROT_WRITE, MAP_SHARED, made, 0);
            if (p == MAP_FAILED) return -1;
            std::memset(p, 'a', kSection);
            munmap(p, kSection);
            return made;
        }();
        return fd;
    }
    void Release()
    {
        if (base_ != nullptr) munmap(base_, reserved_);
        base_ = nullptr;
    }

    std::size_t reserved_ = 0;
    char* base_ = nullptr;
    char* start_ = nullptr;
};

TEST(PayloadText, EndsAtTheFirstNulAndNeverBeyondCbData)
{
    const struct {
        const char* name;
        const char* bytes;
        DWORD cbData;
        std::size_t expected;
    } cases[] = {
        {"terminated", "abc", 4, 3},
        {"no NUL within cbData", "abcdef", 3, 3},
        {"NUL inside", "ab\0cd", 5, 2},
        {"NUL first", "\0abc", 4, 0},
        {"cbData 0", "abc", 0, 0},
        {"null lpData", nullptr, 5, 0},
        {"null lpData, cbData 0xFFFFFFFF", nullptr, 0xFFFFFFFFu, 0},
        {"one byte, no NUL", "x", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(payload::TextLength(c.bytes, c.cbData), c.expected);
    }
}

TEST(PayloadText, TakesEveryCountUpTo0xFFFFFFFF)
{
    // Each count from 2^31 on (an int would turn it negative) with the text's
    // first NUL at, or beyond, every side of it.
    const struct {
        const char* name;
        std::size_t mapped;  // readable bytes
        DWORD cbData;
        std::vector<std::size_t> nuls;
        std::size_t expected;
    } cases[] = {
        {"2^31, no NUL", 0x80000000u, 0x80000000u, {}, 0x80000000u},
        {"0xFFFFFFFF, no NUL", 0xFFFFFFFFu, 0xFFFFFFFFu, {}, 0xFFFFFFFFu},
        {"0xFFFFFFFF, NUL early", 0xFFFFFFFFu, 0xFFFFFFFFu, {3}, 3},
        {"0xFFFFFFFF, NUL past 2^31", 0xFFFFFFFFu, 0xFFFFFFFFu, {0x80000005u}, 0x80000005u},
        {"0xFFFFFFFF, NUL last", 0xFFFFFFFFu, 0xFFFFFFFFu, {0xFFFFFFFEu}, 0xFFFFFFFEu},
        // The NUL just beyond cbData is never reached.
        {"2^31, NUL just beyond", 0x80000001u, 0x80000000u, {0x80000000u}, 0x80000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BigText text(c.mapped, c.nuls);
        ASSERT_TRUE(text.Made()) << "could not map the text";
        EXPECT_EQ(payload::TextLength(text.Bytes(), c.cbData), c.expected);
    }
}

TEST(PayloadText, PiecesEndAfterAnAsciiByte)
{
    const struct {
        const char* name;
        std::string bytes;
        std::size_t limit;
        std::size_t expected;
    } cases[] = {
        {"fits", "abc", 3, 3},
        {"fits with room", "abc", 10, 3},
        {"after the last ASCII byte within the limit", "ab\xD6\xD0\xCE\xC4", 5, 2},
        {"an ASCII trail byte ends a character too", "\x81\x40\x81\x40\x81", 4, 4},
        {"never after a lead byte", "a\x81\x40\x81\x40", 4, 3},
        {"no ASCII byte: the limit", "\xD6\xD0\xCE\xC4\xD6\xD0", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(payload::ConversionPieceLength(c.bytes.data(), c.bytes.size(), c.limit), c.expected);
    }
}

std::u16string Convert(const std::string& bytes, std::size_t pieceLimit)
{
    const std::size_t units = payload::ConvertFromAnsi(bytes.data(), bytes.size(), nullptr, 0, pieceLimit);
    std::u16string text(units, u'\0');
    const std::size_t made =
        payload::ConvertFromAnsi(bytes.data(), bytes.size(), text.data(), units, pieceLimit);
    text.resize(made);
    return text;
}

TEST(PayloadText, ConversionInPiecesGivesTheWholeText)
{
    // 正在播放: 晴天 - 周杰伦, 1 in each ANSI code page the tests run with,
    // ending in an incomplete character.
    const struct {
        UINT codePage;
        std::string bytes;
        std::size_t longestNonAscii;  // the longest run of bytes 0x80 and above
    } texts[] = {
        {936, "\xD5\xFD\xD4\xDA\xB2\xA5\xB7\xC5: \xC7\xE7\xCC\xEC - \xD6\xDC\xBD\xDC\xC2\xD7, 1\x81", 8},
        {65001, "\u6B63\u5728\u64AD\u653E: \u6674\u5929 - \u5468\u6770\u4F26, 1\xE6\x99", 12},
        {1252, "Now playing: \xC9t\xE9 \x80 \x93\x94\x95 - Caf\xE9, 1", 3},
    };
    const UINT codePage = GetACP();
    const auto text = std::find_if(std::begin(texts), std::end(texts),
                                   [codePage](const auto& t) { return t.codePage == codePage; });
    ASSERT_NE(text, std::end(texts)) << "no text for ANSI code page " << codePage;
    SCOPED_TRACE("ANSI code page " + std::to_string(codePage));

    const std::u16string whole = Convert(text->bytes, payload::kMaxConversionBytes);
    ASSERT_FALSE(whole.empty());
    // Every limit that lets a piece reach past the longest run of non-ASCII
    // bytes: the same text, however many pieces it took.
    for (std::size_t limit = text->longestNonAscii + 1; limit < text->bytes.size(); ++limit) {
        SCOPED_TRACE("piece limit " + std::to_string(limit));
        EXPECT_EQ(Convert(text->bytes, limit), whole);
    }
    // The output never outgrows the room given.
    std::vector<char16_t> small(3);
    EXPECT_EQ(payload::ConvertFromAnsi(text->bytes.data(), text->bytes.size(), small.data(), small.size()),
              0u)
        << "a piece that does not fit is not written";
}

}  // namespace
