/*
 * Decides whether a body is a picture from its first bytes and writes it to a part file. Take
 * buffers bytes in head_ until PictureFormatOf names a format, then writes the head once and every
 * later piece straight through, feeding the facts reader only with bytes that reached the file. A
 * body still unnamed at kPictureHeadBytes is marked as no picture and kept up to pageBytes_ so
 * that a page can be read from it. Finish judges a short body at its end.
 */
#include "engine/download/PictureBody.h"

#include "engine/download/PictureFormat.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <string_view>

namespace {

// "1,234"
std::string Grouped(int64_t number)
{
    std::string digits = std::to_string(number);
    // Inserting from the right keeps the earlier positions valid: "1234567" gets a comma at 4,
    // then at 1, giving "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

}  // namespace

TPictureBody::TPictureBody(std::string folder, bool wantFacts, int64_t pageBytes,
                           bool wantSha256)
    : folder_(std::move(folder)), pageBytes_(static_cast<size_t>(std::max<int64_t>(0, pageBytes)))
{
    if (wantFacts)
        facts_.emplace(wantSha256);
}

bool TPictureBody::Take(const char* data, size_t size)
{
    bytes_ += static_cast<int64_t>(size);
    if (!format_.empty())
        return Write(data, size);
    if (notPicture_)
        return KeepPage(data, size);
    head_.append(data, size);
    format_ = PictureFormatOf(head_);
    if (format_.empty()) {
        // While the head is below kPictureHeadBytes the transfer goes on; once it is no picture,
        // it goes on only while fewer than pageBytes_ bytes are kept, so a zero limit stops it at
        // once.
        notPicture_ = head_.size() >= kPictureHeadBytes;
        return !notPicture_ || head_.size() < pageBytes_;
    }
    return WriteHead();
}

bool TPictureBody::Finish()
{
    if (!format_.empty())
        return Open();
    format_ = PictureFormatOf(head_);
    notPicture_ = format_.empty();
    return !notPicture_ && WriteHead();
}

std::optional<TPictureFacts> TPictureBody::Facts()
{
    if (!facts_)
        return std::nullopt;
    return facts_->Finish();
}

bool TPictureBody::KeepPage(const char* data, size_t size)
{
    // The inner min keeps the subtraction from wrapping when the head already holds more than
    // pageBytes_.
    head_.append(data, std::min(size, pageBytes_ - std::min(pageBytes_, head_.size())));
    return head_.size() < pageBytes_;
}

bool TPictureBody::Open()
{
    // Once the file is open the stored failure decides, so after one failed write every later call
    // returns false.
    if (part_.IsOpen())
        return writeFailure_.empty();
    const TResult<void> created = part_.Create(folder_);
    if (!created)
        writeFailure_ = "创建文件失败：" + created.Error().reason;
    return writeFailure_.empty();
}

// The head goes out once; the bytes after it are written as they come, uncopied.
bool TPictureBody::WriteHead()
{
    const bool written = Write(head_.data(), head_.size());
    // Swapping with an empty string releases the head's memory, which clear would keep.
    std::string().swap(head_);
    return written;
}

bool TPictureBody::Write(const char* data, size_t size)
{
    if (!Open())
        return false;
    const TResult<void> written = part_.Write(data, size);
    if (!written) {
        writeFailure_ = WriteFailureReason(written.Error());
        return false;
    }
    if (facts_)
        facts_->Take(data, size);
    return true;
}

std::string WriteFailureReason(const TFailure& failure)
{
    return "写入文件失败：" + failure.reason;
}

std::string NotPictureReason(const std::string& type, int64_t announced, const TPictureBody& body)
{
    // A negative announced length counts as unknown, and the bytes actually received are reported
    // instead.
    const int64_t bytes = announced >= 0 ? announced : body.Bytes();
    return "not a picture (" + (type.empty() ? std::string("no type") : type) + ", " +
           Grouped(bytes) + (bytes == 1 ? " byte)" : " bytes)");
}

bool IsPageAnswer(const std::string& type, const std::string& bytes)
{
    if (FindIgnoringAsciiCase(type, "html") != std::string::npos)
        return true;
    // Markup is looked for only in the first 1024 bytes.
    const std::string_view head = std::string_view(bytes).substr(0, 1024);
    return FindIgnoringAsciiCase(head, "<html") != std::string::npos ||
           FindIgnoringAsciiCase(head, "<!doctype html") != std::string::npos;
}
