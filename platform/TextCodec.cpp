/*
 * Converts text between character sets with iconv: a scoped converter owns one descriptor and
 * pushes the input through a fixed 512-byte buffer; decoding puts a replacement in place of
 * unreadable bytes, while encoding fails on them.
 */
#include "platform/TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// One iconv descriptor, closed when the conversion ends.
class TConverter {
public:
    TConverter(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~TConverter()
    {
        if (IsOpen())
            iconv_close(handle_);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of text; a sequence the source cannot read is replaced by replacement and
    // conversion goes on at its next byte, or, with no replacement, fails.
    std::optional<std::string> Convert(const std::string& text, const char* replacement)
    {
        std::string result;
        // iconv takes a non-const char** but only reads the input it advances through.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char buffer[512];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t converted = iconv(handle_, &in, &inLeft, &out, &outLeft);
            result.append(buffer, static_cast<size_t>(out - buffer));
            // E2BIG only means the buffer filled; its contents were already appended, so the next
            // round goes on from where iconv stopped.
            if (converted != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            if (replacement == nullptr)
                return std::nullopt;
            result += replacement;
            // Skips one byte of the unreadable sequence, then resets the shift state so the next
            // byte is read afresh.
            ++in;
            --inLeft;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // A null input asks iconv to write any bytes that return the output to its initial state.
        iconv(handle_, nullptr, nullptr, &out, &outLeft);  // closing shift sequence, if any
        result.append(buffer, static_cast<size_t>(out - buffer));
        return result;
    }

private:
    iconv_t handle_;
};

}  // namespace

std::optional<std::string> DecodeToUtf8(const std::string& bytes, const std::string& charset)
{
    TConverter converter("UTF-8", charset);
    if (!converter.IsOpen())
        return std::nullopt;
    return converter.Convert(bytes, kReplacement);
}

std::optional<std::string> EncodeFromUtf8(const std::string& utf8, const std::string& charset)
{
    TConverter converter(charset, "UTF-8");
    if (!converter.IsOpen())
        return std::nullopt;
    return converter.Convert(utf8, nullptr);
}
