// The host side of the configuration tree: the scene file (XConfig) and the
// walking and editing that the plug-in's interface does not offer.
//
// Values. Every value is stored with its kind (int, float or text) and its text
// form, and any of them can be read with any getter:
// - GetString: the text form. An int gives its signed decimal; a float gives
//   the shortest text that reads back as exactly that float, with ".0" added
//   when it would otherwise look like an integer ("2.0", "-0.0", "2.5", "1e+10",
//   "inf", "nan").
// - GetInt: an int as it is; a float truncated toward zero and saturated to
//   32 bits (NaN gives the default); a text that is a number (white space
//   around it allowed) the same way: "48" gives 48, "2.5" gives 2, "-2.5"
//   gives -2, "1e3" gives 1000, "99999999999" gives INT32_MAX; any other
//   text ("abc", "12px", "") gives the default.
// - GetFloat: an int converted to float; a float exactly as it was set; a
//   text that is a number parsed to the nearest float; any other text, or a
//   number beyond the float range, gives the default.
//
// The scene file is UTF-8 text, one item a line, children indented by four
// spaces, in the order the items were made:
//
//     # comment
//     scenes {
//         "Scene 1" {
//             cx : 320.5
//             font : "宋体"
//             color : -16777216
//         }
//     }
//
// A name is written bare when it consists of ASCII letters, digits and
// "_.-$", quoted otherwise; a bare name of other characters ("ключ : 1") is
// refused. A text value is always quoted; inside quotes
// \" \\ \n \r \t and \uXXXX (one UTF-16 unit) are the escapes, other
// characters are as they are. A bare value is a number: an integer in 32 bits
// reads back as an int, any other number as a float; either keeps the text it
// was written with ("4294967295", "1.50", "+7") until it is set anew. A file
// that breaks these rules is refused with a message naming the line.
//
// A file read and written again keeps its comments and blank lines (each
// with the item it stands above, or at the end of its element), a comment
// after an item on its line, the byte-order mark, the line ends of its
// first line (CRLF or LF) for every line, and a last line without a line
// end. Items are written anew: indented by four spaces, " : " and " {"
// between name and value, names and texts quoted and escaped as above; a key
// written twice is kept once, at its first place, with the last value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/obsapi.h"

struct OBSAPI XElementAccess {
    static size_t ChildCount(const XElement* element);
    // The child at that position among the children, or null.
    static XElement* Child(const XElement* element, size_t index);
    static size_t KeyCount(const XElement* element);
    // The name of the key at that position among the keys, or null.
    static const WCHAR* KeyName(const XElement* element, size_t index);
    static bool HasKey(const XElement* element, const WCHAR* name);
    // Deletes the child (and its subtree); false when it is not a child.
    static bool RemoveElement(XElement* parent, XElement* child);
    static bool RemoveKey(XElement* element, const WCHAR* name);

    // For the library itself.
    static XElement* NewRoot();
    static XElement::Data& DataOf(const XElement* element);
};

class OBSAPI XConfig {
public:
    XConfig();
    ~XConfig();
    XConfig(const XConfig&) = delete;
    XConfig& operator=(const XConfig&) = delete;

    // The root element, named "root"; never null.
    XElement* GetRootElement() const { return root; }
    void Clear();

    // Replace the tree with the file's (or the text's) content. On failure the
    // tree is left as it was and GetError names the problem.
    bool Open(const WCHAR* path);
    bool Parse(std::string_view utf8);
    // Writes the tree; false (and GetError) when the file can't be written.
    // The file is replaced whole: the new text is written beside it, then
    // put in its place, keeping the file's permissions. A path that is a
    // symbolic link writes the file the link leads to, and the link stays.
    bool Save(const WCHAR* path);
    std::string Serialize() const;

    // The last failure's message ("line 3: ..."), "" after a success.
    const WCHAR* GetError() const { return error.c_str(); }

private:
    XElement* root;
    String error;
    // How the file read had its lines.
    bool byteOrderMark = false;
    bool crlf = false;
    bool finalLineEnd = true;
};
