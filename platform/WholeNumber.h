#pragma once

#include "platform/AsciiText.h"

#include <string>
#include <string_view>

// More than a day given in seconds is a typing slip, on any of the program's command lines.
constexpr int kMostGivenSeconds = 86400;

// The number text gives in decimal digits alone, when it lies from low to high; header only,
// for the render helper links no library of the program's.
inline bool ReadWholeNumber(std::string_view text, int low, int high, int& value)
{
    // Nine digits always fit an int.
    if (text.size() > 9 || !IsAsciiDigits(text))
        return false;
    value = std::stoi(std::string(text));
    return value >= low && value <= high;
}
