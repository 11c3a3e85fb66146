// The scene file's reader and writer: any bytes are read; what is read is
// written, read again, and must give the same tree (names, order, value kinds,
// values, texts, comments) and, written once more, the same bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/obsapi/xconfig.h"
#include "platform/obsapi/xelement_data.h"

namespace {

using fuzz::Check;

bool SameValue(const obsapi::Value& a, const obsapi::Value& b)
{
    // Name and text are settled before the number: two Int values that both hold 5 but differ in
    // text are different, and for the Text kind nothing is left to compare.
    if (a.kind != b.kind || a.text != b.text) return false;
    switch (a.kind) {
        case obsapi::ValueKind::Int:
            return a.intValue == b.intValue;
        case obsapi::ValueKind::Float:
            // Bit for bit: -0.0 and NaN included.
            return std::memcmp(&a.floatValue, &b.floatValue, sizeof a.floatValue) == 0;
        case obsapi::ValueKind::Text:
            return true;
    }
    return false;
}

// Walks both trees in step, pairing items by position, so the same keys in another order count as
// a difference. Recursion ends at elements whose items are all plain values.
bool SameTree(const XElement* a, const XElement* b)
{
    if (WideView(a->GetName()) != WideView(b->GetName())) return false;
    const auto& x = XElementAccess::DataOf(a);
    const auto& y = XElementAccess::DataOf(b);
    // Equal item counts must be established here, because the loop below indexes both lists with
    // the first one's size.
    if (x.items.size() != y.items.size() || x.linesAtEnd != y.linesAtEnd ||
        x.closingComment != y.closingComment)
        return false;
    for (size_t i = 0; i < x.items.size(); ++i) {
        const obsapi::Item& p = *x.items[i];
        const obsapi::Item& q = *y.items[i];
        if (p.name != q.name || p.linesBefore != q.linesBefore || p.comment != q.comment) return false;
        // Both items must be elements or both values; otherwise the next comparison could
        // dereference a null element of the second tree.
        if ((p.element != nullptr) != (q.element != nullptr)) return false;
        if (p.element ? !SameTree(p.element.get(), q.element.get()) : !SameValue(p.value, q.value))
            return false;
    }
    return true;
}

// The lookups agree with the items, in order: the keys and the children by
// position, a key by its name, the first child of a name by that name.
void LookupsAgree(XElement* element)
{
    const auto& data = XElementAccess::DataOf(element);
    size_t keys = 0, children = 0;
    for (size_t i = 0; i < data.items.size(); ++i) {
        const obsapi::Item& item = *data.items[i];
        if (item.element) {
            Check(XElementAccess::Child(element, children++) == item.element.get(),
                  "a child by its position");
            bool first = true;
            for (size_t j = 0; j < i && first; ++j)
                first = !(data.items[j]->element && data.items[j]->name == item.name);
            if (first)
                Check(element->GetElement(item.name.c_str()) == item.element.get(), "a child by its name");
            LookupsAgree(item.element.get());
        } else {
            Check(XElementAccess::KeyName(element, keys++) == item.name.c_str(), "a key by its position");
            Check(element->GetString(item.name.c_str()) == item.value.text.c_str(), "a key by its name");
        }
    }
    Check(XElementAccess::KeyCount(element) == keys && XElementAccess::ChildCount(element) == children,
          "the counts of keys and children");
}

// Every key reads the same through the getters in both trees.
void SameReads(XElement* a, XElement* b)
{
    // Keys and children of the second tree are reached through the first tree's counts and names,
    // so SameTree has to come first. Each key goes through all three getters whatever its kind,
    // which also compares the conversions between kinds.
    for (size_t i = 0; i < XElementAccess::KeyCount(a); ++i) {
        const WCHAR* key = XElementAccess::KeyName(a, i);
        Check(WideView(a->GetString(key)) == WideView(b->GetString(key)), "GetString reads the same");
        Check(a->GetInt(key, -7) == b->GetInt(key, -7), "GetInt reads the same");
        const float fa = a->GetFloat(key, -7.0f);
        const float fb = b->GetFloat(key, -7.0f);
        // Compared as bytes because a NaN is unequal to itself under ==.
        Check(std::memcmp(&fa, &fb, sizeof fa) == 0, "GetFloat reads the same");
    }
    for (size_t i = 0; i < XElementAccess::ChildCount(a); ++i)
        SameReads(XElementAccess::Child(a, i), XElementAccess::Child(b, i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    XConfig first;
    first.GetRootElement()->SetInt(TEXT("before"), 1);
    if (!first.Parse(input)) {
        Check(WideView(first.GetError()).substr(0, 5) == WideView(TEXT("line ")), "a refusal names its line");
        Check(first.GetRootElement()->GetInt(TEXT("before"), 0) == 1, "a refused text leaves the tree");
        return 0;
    }
    Check(WideView(first.GetError()).empty(), "no error after a success");
    const std::string written = first.Serialize();
    XConfig second;
    Check(second.Parse(written), "what was written reads again");
    Check(SameTree(first.GetRootElement(), second.GetRootElement()), "the same tree");
    LookupsAgree(first.GetRootElement());
    SameReads(first.GetRootElement(), second.GetRootElement());
    Check(second.Serialize() == written, "written again, the same bytes");
    return 0;
}
