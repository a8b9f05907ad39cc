#include "utResolveUrl.h"

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

struct TUrlParts {
    std::string scheme;
    std::string authority;
    std::string path;
    std::string query;
    std::string fragment;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

TUrlParts SplitUrl(const std::string& url)
{
    TUrlParts parts;
    std::string rest = url;
    if (HasUrlScheme(rest)) {
        const size_t colon = rest.find(':');
        parts.scheme = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    const size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        parts.hasFragment = true;
        parts.fragment = rest.substr(hash + 1);
        rest.erase(hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest.erase(question);
    }
    if (rest.compare(0, 2, "//") == 0) {
        parts.hasAuthority = true;
        const size_t slash = rest.find('/', 2);
        parts.authority = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
        rest.erase(0, slash == std::string::npos ? rest.size() : slash);
    }
    parts.path = rest;
    return parts;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

void DropLastSegment(std::string& output)
{
    const size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
}

std::string RemoveDotSegments(std::string input)
{
    std::string output;
    while (!input.empty()) {
        if (StartsWith(input, "../")) {
            input.erase(0, 3);
        } else if (StartsWith(input, "./") || StartsWith(input, "/./")) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (StartsWith(input, "/../")) {
            input.erase(0, 3);
            DropLastSegment(output);
        } else if (input == "/..") {
            input = "/";
            DropLastSegment(output);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            const size_t next = input.find('/', 1);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

std::string MergePaths(const TUrlParts& base, const std::string& path)
{
    if (base.hasAuthority && base.path.empty())
        return "/" + path;
    const size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

std::string JoinUrl(const TUrlParts& parts)
{
    std::string url = parts.scheme + ":";
    if (parts.hasAuthority)
        url += "//" + parts.authority;
    url += parts.path;
    if (parts.hasQuery)
        url += "?" + parts.query;
    if (parts.hasFragment)
        url += "#" + parts.fragment;
    return url;
}

}  // namespace

bool HasUrlScheme(const std::string& text)
{
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':')
            return true;
        if (!IsSchemeChar(text[i]))
            return false;
    }
    return false;
}

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    if (HasUrlScheme(reference) || !HasUrlScheme(base))
        return reference;
    const TUrlParts from = SplitUrl(base);
    const TUrlParts ref = SplitUrl(reference);
    TUrlParts target;
    target.scheme = from.scheme;
    if (ref.hasAuthority) {
        target.hasAuthority = true;
        target.authority = ref.authority;
        target.path = RemoveDotSegments(ref.path);
        target.hasQuery = ref.hasQuery;
        target.query = ref.query;
    } else {
        target.hasAuthority = from.hasAuthority;
        target.authority = from.authority;
        if (ref.path.empty()) {
            target.path = from.path;
            target.hasQuery = ref.hasQuery || from.hasQuery;
            target.query = ref.hasQuery ? ref.query : from.query;
        } else {
            target.path = RemoveDotSegments(ref.path[0] == '/' ? ref.path
                                                               : MergePaths(from, ref.path));
            target.hasQuery = ref.hasQuery;
            target.query = ref.query;
        }
    }
    target.hasFragment = ref.hasFragment;
    target.fragment = ref.fragment;
    return JoinUrl(target);
}
