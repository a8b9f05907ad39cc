#pragma once

#include <string>
#include <string_view>
#include <vector>

// What one reference of a page is: a picture, a style sheet whose pictures count too, or a
// picture the page links to or names for sharing (an <a href> to a picture, og:image,
// twitter:image), which the page itself does not show.
enum class TReferenceKind { Picture, Stylesheet, Linked };

struct TPageReference {
    std::string value;  // as the page writes it, character references decoded
    TReferenceKind kind = TReferenceKind::Picture;
    // The page a thumbnail's link leads to, where its full-size picture may be; "" for none.
    std::string pageBehind;
    // The picture a thumbnail's link leads to (its href), the thumbnail's larger version;
    // "" for none.
    std::string linkedPicture;
    // A Linked reference that is an <a href>, which may answer with a page about the picture.
    bool link = false;

    bool operator==(const TPageReference& other) const
    {
        return value == other.value && kind == other.kind && pageBehind == other.pageBehind
               && linkedPicture == other.linkedPicture && link == other.link;
    }
};

struct TPageReferences {
    std::vector<TPageReference> references;  // in document order
    std::string baseHref;                    // the first <base href>, empty when none
};

// Every picture reference of an HTML page, read with libxml2's HTML parser: <img src>, the
// largest srcset / data-srcset candidate, lazy-loading attributes in place of the src they
// replace (only addresses: ids, words and JSON without pictures replace nothing), one
// address per <picture> (its widest <source> candidate and each <source> without widths),
// <input type=image>, <video poster>, SVG <image href>, background attributes,
// data- attributes holding a picture address (or JSON holding some), <link rel=preload
// as=image> (href, the largest imagesrcset candidate), url() and image-set() pictures of style
// attributes and <style> blocks, and the sheets of <link rel=stylesheet> and of a <style>
// block's @import (before the block's pictures), whose pictures the caller adds. Linked:
// an <a href> whose path ends in a picture extension (not a wiki's file description page,
// "/wiki/File:A.jpg"), and the <meta> og:image,
// og:image:url, og:image:secure_url, twitter:image and twitter:image:src contents; a link's
// href and its data- pictures come right after the first <img> the link wraps, else where
// the link opens. A link that holds no picture of its own and leads elsewhere than a
// fragment (a page, a wiki's file description page) gives the pictures of the first <img> it
// wraps (its <picture>'s sources too) its href as their pageBehind; a link to a picture
// gives them its href as their linkedPicture, and its href is a Linked reference marked link.
// Values keep the page's bytes; nothing is resolved, filtered by scheme or fetched.
// Reads WithoutInertMarkup(page), which gives the same references as the page itself.
TPageReferences FindPageReferences(std::string_view page);

// The same, parsing page exactly as given.
TPageReferences FindMarkupReferences(std::string_view page);
