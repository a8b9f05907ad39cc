#pragma once

#include <exception>
#include <string>

// What a caught exception says: its what(), or "unknown failure" for one that is no
// std::exception. The reason a catch-all records.
std::string ExceptionText(const std::exception_ptr& error);
