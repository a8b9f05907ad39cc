/*
 * Writes a TRenderResult in the line format of RenderOutput.h. OneLine leaves out any address that
 * is empty or holds a byte IsControlByte flags.
 */
#include "render/RenderOutput.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace {

bool OneLine(const std::string& text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), IsControlByte);
}

}  // namespace

void WriteRenderOutput(std::ostream& out, const TRenderResult& result)
{
    out << "imgarner-render 1\n";
    if (OneLine(result.PageUrl))
        out << "page " << result.PageUrl << '\n';
    out << "screens " << result.Screens << '\n';
    for (const std::string& picture : result.Pictures)
        if (OneLine(picture))
            out << "picture " << picture << '\n';
    // The byte count lets a reader take markup with newlines in it whole; no newline follows the
    // markup.
    out << "dom " << result.Html.size() << '\n' << result.Html;
}
