// What an XElement holds. Internal to the library.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/obsapi.h"

namespace obsapi {

enum class ValueKind { Int, Float, Text };

struct Value {
    ValueKind kind = ValueKind::Text;
    int intValue = 0;
    float floatValue = 0.0f;
    std::u16string text;  // the text form of every kind
};

Value MakeInt(int value);
Value MakeFloat(float value);
Value MakeText(std::u16string text);
// The value read as an int or a float by the rules in xconfig.h; null where
// the getter gives its default.
std::optional<int> ValueAsInt(const Value& value);
std::optional<float> ValueAsFloat(const Value& value);

// A key with its value, or a child element (then `element` is set). Items are
// kept in the order they were made; each lives in its own allocation so that
// texts handed out stay put while other items come and go.
struct Item {
    std::u16string name;
    Value value;
    std::unique_ptr<XElement> element;
};

}  // namespace obsapi

struct XElement::Data {
    std::u16string name;
    XElement* parent = nullptr;
    std::vector<std::unique_ptr<obsapi::Item>> items;

    obsapi::Item* FindKey(std::u16string_view key) const;
    void SetValue(std::u16string_view key, obsapi::Value value);
    XElement* AddChild(XElement* self, std::u16string_view childName);
};
