/*
 * Serves one fixture page and its pictures from a local test server, reading the page, its
 * address, its routes and its expected results from tab-separated files in a fixture folder. The
 * constructor fills page_, routes_ and truth_ and only then starts the server. The server's
 * handler, Answer, turns each request into a host-path-query key and records it under mutex_. It
 * then answers with the page, an override's answer, a generated picture or 404. The counting
 * methods read what Answer recorded under that same lock, while SizesOf and Originals read only
 * the route table.
 */
#include "FullSizeSite.h"

#include "TestFixtures.h"
#include "platform/AsciiText.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::vector<std::string>> TsvRows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(FileText(path));
    std::string line;
    // The first line is dropped unread and blank lines are skipped. A cell left empty at a line's
    // end yields no cell, because getline fails on the empty remainder, so such a row comes out
    // one cell short.
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

std::string AsHttp(std::string text)
{
    for (size_t at = 0; (at = text.find("https://", at)) != std::string::npos; at += 7)
        text.erase(at + 4, 1);
    return text;
}

}  // namespace

std::string SizedPicture(const std::string& address, int width, int height)
{
    // The six signature bytes are followed by width and height as little-endian 16-bit values and
    // three zero bytes, making the 13-byte header after which AddressInPicture reads. For example,
    // width 300 gives the bytes 0x2C then 0x01.
    std::string bytes = "GIF89a";
    for (const int side : {width, height}) {
        bytes += static_cast<char>(side & 0xFF);
        bytes += static_cast<char>((side >> 8) & 0xFF);
    }
    bytes += std::string("\0\0\0", 3);
    // The run of 0xFE bytes marks where the address ends for AddressInPicture.
    return bytes + address + std::string(64, '\xFE');
}

std::string AddressInPicture(const std::string& bytes)
{
    if (bytes.size() < 13 || bytes.compare(0, 6, "GIF89a") != 0)
        return {};
    return bytes.substr(13, bytes.find('\xFE', 13) - 13);
}

std::string RouteKeyOf(const std::string& address)
{
    const size_t scheme = address.find("://");
    return scheme == std::string::npos ? address : address.substr(scheme + 3);
}

TFullSizeSite::TFullSizeSite(const std::string& folder, TOverride override)
    : override_(std::move(override))
{
    const std::string base = std::string(IMGARNER_TEST_FIXTURES) + "/fullsize/" + folder + "/";
    const auto manifest = TsvRows(base + "MANIFEST.tsv");
    if (manifest.empty() || manifest[0].size() < 2)
        throw std::runtime_error("no page in " + base);
    page_ = AsHttp(FileText(base + manifest[0][0]));
    pageUrl_ = AsHttp(manifest[0][1]);
    pageKey_ = RouteKeyOf(pageUrl_);
    // Only rows with at least seven cells count. Column 0 is the route's key, column 2 its content
    // type, column 4 the key shared by its sizes, and columns 5 and 6 its width and height.
    for (const auto& row : TsvRows(base + "routes.tsv"))
        if (row.size() >= 7)
            routes_[row[0]] = {row[2], row[4], std::stoi(row[5]), std::stoi(row[6])};
    for (const auto& row : TsvRows(base + "truth.tsv")) {
        // Column 3 holds width and height joined by "x", so "640x480" gives 640 and 480. Column 7
        // is the shown address and column 1 the largest one.
        const size_t x = row[3].find('x');
        truth_.push_back({AsHttp(row[7]), AsHttp(row[1]), std::stoi(row[3].substr(0, x)),
                          std::stoi(row[3].substr(x + 1))});
    }
    // Made last so that Answer, which the server may call at once, finds the tables filled. As the
    // last member, server_ is also destroyed first, before those tables.
    server_ = std::make_unique<TTestHttpServer>(
        [this](const TRecordedRequest& request) { return Answer(request); });
}

std::string TFullSizeSite::ConnectTo() const
{
    return "::127.0.0.1:" + std::to_string(server_->Port());
}

TScriptedResponse TFullSizeSite::Answer(const TRecordedRequest& request)
{
    // The port is cut from Host, so "a.test:8080" and "a.test" give the same key, matching the
    // host-and-path form of routes.tsv.
    std::string host = request.Header("Host");
    host = host.substr(0, host.find(':'));
    const size_t query = request.target.find('?');
    // Only the path goes through PercentDecoded, while the query is appended as sent, with its
    // "?".
    const std::string key = host + PercentDecoded(request.target.substr(0, query)) +
                            (query == std::string::npos ? "" : request.target.substr(query));
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(key);
    // The page is matched before the override and the routes, so neither can change it, yet its
    // request is still recorded.
    if (key == pageKey_)
        return TScriptedResponse::Ok(page_, "text/html; charset=utf-8");
    TScriptedResponse answer;
    // Returning true sends whatever the override wrote into answer, and false falls through to the
    // routes.
    if (override_ && override_(key, answer))
        return answer;
    const auto route = routes_.find(key);
    // A route whose type does not start with "image/" is answered with 404, just like an unknown
    // address.
    if (route == routes_.end() || route->second.type.rfind("image/", 0) != 0) {
        ++notFound_;
        return TScriptedResponse::NotFound();
    }
    return TScriptedResponse::Ok(SizedPicture(key, route->second.width, route->second.height),
                                 route->second.type);
}

std::vector<std::string> TFullSizeSite::SizesOf(const std::string& address) const
{
    const auto found = routes_.find(address);
    std::vector<std::string> sizes;
    if (found == routes_.end())
        return sizes;
    // Collects every route sharing the found route's key, the asked address included. No lock is
    // taken because routes_ is only written by the constructor.
    for (const auto& [other, route] : routes_)
        if (route.key == found->second.key)
            sizes.push_back(other);
    return sizes;
}

std::vector<std::string> TFullSizeSite::Originals() const
{
    std::vector<std::string> originals;
    // An original is a route whose key is its own address and that has at least one other size.
    for (const auto& [address, route] : routes_)
        if (route.key == address && SizesOf(address).size() > 1)
            originals.push_back(address);
    return originals;
}

int TFullSizeSite::RequestsFor(const std::string& address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (const std::string& asked : asked_)
        count += asked == address;
    return count;
}

int TFullSizeSite::PictureRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    // Everything but the page counts, including 404s and override answers.
    for (const std::string& asked : asked_)
        count += asked != pageKey_;
    return count;
}

int TFullSizeSite::NotFoundAnswers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return notFound_;
}
