#pragma once

#include <string>

// A page of about totalBytes bytes with `references` picture references of every kind the
// collector meets: quoted and bare src values, capitals, absolute addresses, "../" and
// "/" paths, background attributes, query strings holding "=", lazy attributes beside a
// data: stand-in, srcset, style url() pictures, tags split over lines, and repeats.
std::string MakeScanPage(int references, size_t totalBytes);
