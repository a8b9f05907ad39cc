#include "engine/download/PictureList.h"
#include "platform/UrlParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The repeat test as a plain walk over the entries: the answer the list must keep giving.
bool LinearHasAddress(const std::vector<std::string>& added, size_t count,
                      const std::string& address)
{
    for (size_t i = 0; i < count; ++i)
        if (NormalizedUrl(added[i]) == NormalizedUrl(address))
            return true;
    return false;
}

// Adds each address in turn and, before the first and after every add, asks every probe.
void ExpectLinearAnswers(const std::vector<std::string>& added,
                         const std::vector<std::string>& probes)
{
    TPictureList list;
    for (size_t step = 0; step <= added.size(); ++step) {
        if (step > 0)
            list.AddPicture(added[step - 1], "/pictures/p=" + std::to_string(step) + ".jpg");
        for (const std::string& probe : probes)
            ASSERT_EQ(list.HasAddress(probe), LinearHasAddress(added, step, probe))
                << "probe \"" << probe << "\" after " << step << " entries";
    }
}

const std::string kNul("a\0b", 3);

TEST(PictureListLookup, AnswersAsTheLinearWalkOnTrickyAddresses)
{
    const std::vector<std::string> added = {
        "http://h/a.jpg",
        "HTTP://H/B.JPG",
        "http://h/show.php?id=1",   // "=" in the query
        "http://h/show.php?id=1",   // the same again
        "=starts.with.equals",
        "HTTP://Cs.H:80/aBc9%7e%2f.jpg",  // one picture of many spellings
        "http://h/x.jpg?v=2=3",
        "http://h/\xC4.jpg",        // non-ASCII capital stays as it is
        "http://h/@[\\]^_.gif",     // bytes 0x20 below their small-letter neighbours
        kNul,
        "http://h/a.jpg",           // a repeat added without the test
        "",
    };
    const std::vector<std::string> probes = {
        "", "http://h/a.jpg", "HTTP://H/A.JPG", "http://h/A.jpg", "http://h/a.jp",
        "http://h/a.jpg/", "http://h/a.jpgx", "http://h/b.jpg", "http://h/show.php?id",
        "http://h/show.php?id=1", "http://h/show.php?id=2", "=starts.with.equals",
        "starts.with.equals", "http://h/x.jpg?v", "http://h/x.jpg?v=2", "http://h/\xC4.jpg",
        "http://h/\xE4.jpg", "http://h/@[\\]^_.gif", "http://h/`{|}~_.gif", kNul,
        std::string("A\0B", 3), std::string("a\0c", 3), "a", "=",
        "http://cs.h/aBc9~%2F.jpg", "http://cs.h/aBc9%7E%2f.jpg", "http://cs.h/abc9~%2F.jpg",
        "http://cs.h:8080/aBc9~%2F.jpg", "http://cs.h/aBc9~/.jpg", "HTTP://H/B.JPG",
    };
    ExpectLinearAnswers(added, probes);
}

// Every text of up to three bytes from letters, their folded neighbours, "=" and escapes.
TEST(PictureListLookup, AnswersAsTheLinearWalkOnEveryShortText)
{
    const std::string alphabet = std::string("aAzZ@`[{=\xE4\xC4%7e") + '\0';
    std::vector<std::string> texts = {""};
    for (size_t begin = 0, length = 1; length <= 3; ++length) {
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        begin = end;
    }
    std::vector<std::string> added;
    for (size_t i = 0; i < texts.size(); i += 37)
        added.push_back(texts[i]);
    TPictureList list;
    for (const std::string& address : added)
        list.AddPicture(address, "/p.jpg");
    for (const std::string& probe : texts)
        ASSERT_EQ(list.HasAddress(probe), LinearHasAddress(added, added.size(), probe))
            << "probe of " << probe.size() << " bytes";
}

}  // namespace
