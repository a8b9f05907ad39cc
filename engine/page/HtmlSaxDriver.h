#pragma once

#include <string>
#include <string_view>
#include <vector>

// One attribute of an element, as the page writes it.
struct TAttribute {
    std::string name;  // the parser gives names in small letters
    std::string value;
};

// What takes the elements of a page, in document order, as libxml2's HTML parser reads them.
// Names and values come as libxml2 gives them (see PageBytes); the parser gives tag and
// attribute names in small letters.
class IHtmlElementReader {
public:
    virtual ~IHtmlElementReader() = default;

    // Whether an element's start matters, asked before anything is copied: most do not.
    // attributes holds name, value pairs and ends at a null name; it may be null.
    virtual bool WantsStart(const unsigned char* name, const unsigned char** attributes) = 0;
    virtual bool WantsEnd(const unsigned char* name) = 0;
    virtual void StartElement(const std::string& name,
                              const std::vector<TAttribute>& attributes) = 0;
    virtual void EndElement(const std::string& name) = 0;
    // Text and CDATA, as libxml2 gives them.
    virtual void Text(const unsigned char* text, int length) = 0;
};

// Reads page with libxml2's HTML parser, as a browser would, into reader; throws
// std::bad_alloc when no parser can be made.
void ReadHtmlElements(std::string_view page, IHtmlElementReader& reader);
