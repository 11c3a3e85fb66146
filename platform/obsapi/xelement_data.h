// What an XElement holds. Internal to the library.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/obsapi/wide_string.h"
#include "host/obsapi.h"

namespace obsapi {

enum class ValueKind { Int, Float, Text };

struct Value {
    ValueKind kind = ValueKind::Text;
    int intValue = 0;
    float floatValue = 0.0f;
    WideString text;  // the text form of every kind
};

Value MakeInt(int value);
Value MakeFloat(float value);
Value MakeText(WideString text);
// The value read as an int or a float by the rules in xconfig.h; null where
// the getter gives its default.
std::optional<int> ValueAsInt(const Value& value);
std::optional<float> ValueAsFloat(const Value& value);

// A key with its value, or a child element (then `element` is set). Items are
// kept in the order they were made; each lives in its own allocation so that
// texts handed out stay put while other items come and go.
//
// The scene file's comments stay with the items they stand next to: the blank
// and comment lines above an item (verbatim, without their line ends), and
// what follows the item on its own line from the white space before its '#'.
struct Item {
    WideString name;
    Value value;
    std::unique_ptr<XElement> element;
    std::vector<std::string> linesBefore;
    std::string comment;
};

}  // namespace obsapi

struct XElement::Data {
    WideString name;
    XElement* parent = nullptr;
    // Every item, in order. Items are added and removed only through the
    // members below, which keep the lookups that follow in step; an item's
    // name never changes once it is in.
    std::vector<std::unique_ptr<obsapi::Item>> items;
    // The keys and the children, each in their order among the items.
    std::vector<obsapi::Item*> keys;
    std::vector<obsapi::Item*> children;
    // A key by its name (names match exactly; an element never holds two keys
    // of one name), and the first child of each name. The views are of the
    // items' own names.
    std::unordered_map<WideView, obsapi::Item*> keyByName;
    std::unordered_map<WideView, obsapi::Item*> firstChildByName;
    // The blank and comment lines after the last item (before the closing
    // '}', or at the end of the file for the root), and the comment on the
    // line of the closing '}'.
    std::vector<std::string> linesAtEnd;
    std::string closingComment;

    obsapi::Item* FindKey(WideView key) const;
    XElement* FindChild(WideView childName) const;
    // Sets the key's value in its place, or adds the key at the end.
    void SetValue(WideView key, obsapi::Value value);
    XElement* AddChild(XElement* self, WideView childName);
    bool RemoveKey(WideView key);
    bool RemoveChild(const XElement* child);
};
