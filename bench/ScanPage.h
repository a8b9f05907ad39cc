#pragma once

#include <string>

// A page of about totalBytes bytes with `references` picture references of every kind the
// collector meets: quoted and bare src values, capitals, absolute addresses, "../" and
// "/" paths, background attributes, query strings holding "=", and repeats.
std::string MakeScanPage(int references, size_t totalBytes);
