/*
 * Table tests for three attribute helpers. IsAddressValue decides whether an attribute value has
 * the shape of an address. JsonStrings pulls every string out of a JSON text, keys included.
 * IsIdAttributeName tells data attributes that name an id apart from those that hold a source.
 */
#include "engine/page/AttributeAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AttributeAddress, WhatHasTheShapeOfAnAddress)
{
    // Relative paths, a query alone and bare file names count, and padding is ignored. Numbers,
    // words with no extension, fragments, JSON, space-separated lists, script, mail and data
    // schemes, dot names, template braces and quotes do not.
    const struct {
        const char* value;
        bool address;
    } cases[] = {
        {"https://img.example/a.jpg", true}, {"HTTP://img.example/a", true},
        {"//img.example/a", true},           {"/a/b.jpg", true},
        {"img/b.jpg", true},                 {"./b", true},
        {"../b.png", true},                  {"?id=3", true},
        {"b.jpg", true},                     {"photo_1-2.large.webp?w=3", true},
        {" /padded.jpg ", true},             {"1*2KPmF3Qx9w_8H0yJ.jpeg", false},
        {"42", false},                       {"true", false},
        {"lazy", false},                     {"#slide2.jpg", false},
        {"{\"a\":\"/b.jpg\"}", false},       {"[\"/b.jpg\"]", false},
        {"a.jpg b.jpg", false},              {"javascript:a.png", false},
        {"mailto:x@h.jpg", false},           {"data:image/png;base64,iVBOR", false},
        {".hidden", false},                  {"", false},
        {"/x/{width}/a.jpg", false},         {"it's.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsAddressValue(c.value), c.address);
    }
}

TEST(AttributeAddress, StringsOfJson)
{
    EXPECT_EQ(JsonStrings("{\"default\":\"\\/\\/img.example\\/a.jpg\",\"n\":3,"
                          "\"q\":\"a\\u0026b=\\\"c\\\"\",\"u\":\"\\u00e9\\u4e2d\"}"),
              (std::vector<std::string>{"default", "//img.example/a.jpg", "n", "q",
                                        "a&b=\"c\"", "u", "\xC3\xA9\xE4\xB8\xAD"}));
    EXPECT_EQ(JsonStrings(" [\"/a.png\", [\"/b.png\"]] "),
              (std::vector<std::string>{"/a.png", "/b.png"}));
    EXPECT_TRUE(JsonStrings("/a.jpg").empty());
    EXPECT_EQ(JsonStrings("{\"open"), (std::vector<std::string>{"open"}));
    EXPECT_EQ(JsonStrings("{\"bad\\u12\":1}"), (std::vector<std::string>{"badu12"}));
}

TEST(AttributeAddress, IdsAreNamedSo)
{
    // Names ending in id, key, name or caption are ids in any case. data-thumbid is not, so id
    // must stand as its own part of the name.
    for (const char* name : {"data-id", "data-image-id", "data-photo_key", "data-file-name",
                             "data-caption", "DATA-MEDIA-ID"})
        EXPECT_TRUE(IsIdAttributeName(name)) << name;
    for (const char* name : {"data-src", "data-original", "data-full", "data-bg", "data-thumbid",
                             "data-hidden"})
        EXPECT_FALSE(IsIdAttributeName(name)) << name;
}

}  // namespace
