#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/obsapi/wide_string.h"
#include "platform/obsapi/xconfig.h"
#include "platform/obsapi/xelement_data.h"

namespace obsapi {

namespace {

// A null text counts as the empty one: CreateElement(nullptr) makes a child with an empty name,
// and SetString with a null value stores "".
WideView ViewOf(const WCHAR* text)
{
    return text ? WideView(text) : WideView();
}

WideString Widen(std::string_view ascii)
{
    return WideString(ascii.begin(), ascii.end());
}

// The text without surrounding white space, as ASCII; null when it holds any
// other character (so it can't be a number).
std::optional<std::string> NumberCandidate(WideView text)
{
    auto isSpace = [](WCHAR c) { return c == TEXT(' ') || (c >= TEXT('\t') && c <= TEXT('\r')); };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::string ascii;
    for (WCHAR c : text) {
        if (c >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    // from_chars takes no leading '+'.
    if (ascii[0] == '+') ascii.erase(0, 1);
    // A lone '+' has become empty by now, and a second '+' is still there; both are refused, so
    // "+7" gives "7" but "+" and "++7" give null.
    if (ascii.empty() || ascii[0] == '+') return std::nullopt;
    return ascii;
}

// The whole text must be consumed: "12px" gives null although from_chars reads 12 from it. A
// number outside the type's range gives null too, and TextAsInt then goes on to its next attempt.
template <typename Number>
std::optional<Number> ParseWhole(const std::string& ascii)
{
    Number value{};
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// Casting an out-of-range double to int is undefined in C++, so both ends are cut off first. NaN
// fails both comparisons and would reach the cast, so callers must sort it out beforehand.
int SaturateToInt(double value)
{
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);  // truncates toward zero
}

// Tries three readings in turn. "99999999999" fits long long and is cut to the int limit; "1e3" is
// no whole integer to from_chars and goes through double, giving 1000; an integer of 400 digits
// overflows both, and its sign picks the limit. "1e999" overflows double as well but fails the
// digits-only test, so it gives null.
std::optional<int> TextAsInt(WideView text)
{
    const auto ascii = NumberCandidate(text);
    if (!ascii) return std::nullopt;
    if (const auto whole = ParseWhole<long long>(*ascii)) {
        if (*whole > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (*whole < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(*whole);
    }
    const auto real = ParseWhole<double>(*ascii);
    if (real) {
        if (std::isnan(*real)) return std::nullopt;
        return SaturateToInt(*real);
    }
    // Digits beyond the range of both: the sign tells the side.
    const bool digitsOnly = ascii->find_first_not_of("-0123456789") == std::string::npos &&
                            ascii->find_first_of("0123456789") != std::string::npos;
    if (digitsOnly)
        return (*ascii)[0] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return std::nullopt;
}

}  // namespace

Value MakeInt(int value)
{
    char digits[16];
    // to_chars writes no terminator, so the length comes from result.ptr. The longest text,
    // "-2147483648", takes 11 of the 16 places.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return Value{ValueKind::Int, value, static_cast<float>(value),
                 Widen(std::string_view(digits, result.ptr - digits))};
}

Value MakeFloat(float value)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    // Only a text of nothing but digits and '-' gets the suffix; the '.' in "2.5", the 'e' in
    // "1e+10" and the letters of "inf" and "nan" each prevent it.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return Value{ValueKind::Float, 0, value, Widen(text)};
}

Value MakeText(WideString text)
{
    return Value{ValueKind::Text, 0, 0.0f, std::move(text)};
}

std::optional<int> ValueAsInt(const Value& value)
{
    switch (value.kind) {
        case ValueKind::Int:
            return value.intValue;
        case ValueKind::Float:
            if (std::isnan(value.floatValue)) return std::nullopt;
            return SaturateToInt(value.floatValue);
        case ValueKind::Text:
            return TextAsInt(value.text);
    }
    return std::nullopt;
}

std::optional<float> ValueAsFloat(const Value& value)
{
    switch (value.kind) {
        case ValueKind::Int:
            return static_cast<float>(value.intValue);
        case ValueKind::Float:
            return value.floatValue;
        case ValueKind::Text:
            // Parsed straight to float, because a detour through double could round twice.
            if (const auto ascii = NumberCandidate(value.text)) return ParseWhole<float>(*ascii);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace obsapi

using obsapi::Item;
using obsapi::ViewOf;

namespace {

// Takes the item out of the list of its kind and out of the items.
void Erase(std::vector<std::unique_ptr<Item>>& items, std::vector<Item*>& ofItsKind, const Item* item)
{
    ofItsKind.erase(std::find(ofItsKind.begin(), ofItsKind.end(), item));
    items.erase(std::find_if(items.begin(), items.end(),
                             [item](const std::unique_ptr<Item>& each) { return each.get() == item; }));
}

}  // namespace

Item* XElement::Data::FindKey(WideView key) const
{
    const auto found = keyByName.find(key);
    return found == keyByName.end() ? nullptr : found->second;
}

XElement* XElement::Data::FindChild(WideView childName) const
{
    const auto found = firstChildByName.find(childName);
    return found == firstChildByName.end() ? nullptr : found->second->element.get();
}

void XElement::Data::SetValue(WideView key, obsapi::Value value)
{
    try {
        if (Item* existing = FindKey(key)) {
            existing->value = std::move(value);
            return;
        }
        auto item = std::make_unique<Item>();
        item->name = key;
        item->value = std::move(value);
        Item* added = item.get();
        // All three or none.
        items.push_back(std::move(item));
        try {
            keys.push_back(added);
            try {
                keyByName.emplace(WideView(added->name), added);
            } catch (...) {
                keys.pop_back();
                throw;
            }
        } catch (...) {
            items.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        // No memory: the key keeps its old value (or stays absent).
    }
}

XElement* XElement::Data::AddChild(XElement* self, WideView childName)
{
    try {
        auto item = std::make_unique<Item>();
        item->name = childName;
        const WideString nameText(childName);
        item->element.reset(new XElement(self, nameText.c_str()));
        Item* added = item.get();
        items.push_back(std::move(item));
        try {
            children.push_back(added);
            try {
                // Only the first child of a name is found by it.
                firstChildByName.emplace(WideView(added->name), added);
            } catch (...) {
                children.pop_back();
                throw;
            }
        } catch (...) {
            items.pop_back();
            throw;
        }
        return added->element.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool XElement::Data::RemoveKey(WideView key)
{
    const auto found = keyByName.find(key);
    if (found == keyByName.end()) return false;
    const Item* item = found->second;
    keyByName.erase(found);
    Erase(items, keys, item);
    return true;
}

bool XElement::Data::RemoveChild(const XElement* child)
{
    if (child == nullptr) return false;
    const auto at = std::find_if(children.begin(), children.end(),
                                 [child](const Item* item) { return item->element.get() == child; });
    if (at == children.end()) return false;
    const Item* item = *at;
    const auto first = firstChildByName.find(item->name);
    if (first != firstChildByName.end() && first->second == item) {
        // The next child of that name, if any, is now the first; the entry
        // moves to it and views its name, which outlives the removed one's.
        // Put back in a map of the size it had, it needs no memory.
        const auto next = std::find_if(at + 1, children.end(),
                                       [item](const Item* other) { return other->name == item->name; });
        auto entry = firstChildByName.extract(first);
        if (next != children.end()) {
            entry.key() = WideView((*next)->name);
            entry.mapped() = *next;
            firstChildByName.insert(std::move(entry));
        }
    }
    Erase(items, children, item);
    return true;
}

XElement::XElement(XElement* parent, const WCHAR* name) : data(new Data)
{
    data->name = ViewOf(name);
    data->parent = parent;
}

XElement::~XElement()
{
    // Destroys the items, whose unique_ptrs delete the child elements in turn, so pointers to any
    // descendant end here too.
    delete data;
}

XElement* XElement::GetElement(const WCHAR* name)
{
    return data->FindChild(ViewOf(name));
}

XElement* XElement::CreateElement(const WCHAR* name)
{
    return data->AddChild(this, ViewOf(name));
}

int XElement::GetInt(const WCHAR* name, int def) const
{
    const Item* item = name ? data->FindKey(name) : nullptr;
    if (item == nullptr) return def;
    return obsapi::ValueAsInt(item->value).value_or(def);
}

float XElement::GetFloat(const WCHAR* name, float def) const
{
    const Item* item = name ? data->FindKey(name) : nullptr;
    if (item == nullptr) return def;
    return obsapi::ValueAsFloat(item->value).value_or(def);
}

// The result points into the stored item: setting the key anew or removing it ends its validity.
// `def` is handed back as it came, null included.
const WCHAR* XElement::GetString(const WCHAR* name, const WCHAR* def) const
{
    const Item* item = name ? data->FindKey(name) : nullptr;
    return item ? item->value.text.c_str() : def;
}

void XElement::SetInt(const WCHAR* name, int value)
{
    if (name != nullptr) data->SetValue(name, obsapi::MakeInt(value));
}

void XElement::SetFloat(const WCHAR* name, float value)
{
    if (name != nullptr) data->SetValue(name, obsapi::MakeFloat(value));
}

void XElement::SetString(const WCHAR* name, const WCHAR* value)
{
    if (name == nullptr) return;
    // The text is copied before SetValue and its own try block are entered, so a failed allocation
    // is caught here; the key then stays as it was.
    try {
        data->SetValue(name, obsapi::MakeText(WideString(ViewOf(value))));
    } catch (const std::bad_alloc&) {
    }
}

const WCHAR* XElement::GetName() const
{
    return data->name.c_str();
}

XElement* XElement::GetParent() const
{
    return data->parent;
}

// ---------------------------------------------------------------------------

size_t XElementAccess::ChildCount(const XElement* element)
{
    return element->data->children.size();
}

XElement* XElementAccess::Child(const XElement* element, size_t index)
{
    const auto& children = element->data->children;
    return index < children.size() ? children[index]->element.get() : nullptr;
}

size_t XElementAccess::KeyCount(const XElement* element)
{
    return element->data->keys.size();
}

const WCHAR* XElementAccess::KeyName(const XElement* element, size_t index)
{
    const auto& keys = element->data->keys;
    return index < keys.size() ? keys[index]->name.c_str() : nullptr;
}

bool XElementAccess::HasKey(const XElement* element, const WCHAR* name)
{
    return name != nullptr && element->data->FindKey(name) != nullptr;
}

bool XElementAccess::RemoveElement(XElement* parent, XElement* child)
{
    return parent->data->RemoveChild(child);
}

bool XElementAccess::RemoveKey(XElement* element, const WCHAR* name)
{
    return name != nullptr && element->data->RemoveKey(name);
}

// The caller owns the result and must delete it.
XElement* XElementAccess::NewRoot()
{
    return new XElement(nullptr, TEXT("root"));
}

// Gives write access even through a const element, since constness does not extend to what its
// data pointer points at.
XElement::Data& XElementAccess::DataOf(const XElement* element)
{
    return *element->data;
}
