#pragma once

#include <QString>

#include <string>

// Engine bytes as display text: valid UTF-8 as UTF-8, anything else as GB18030, the
// code page that Chinese pages and servers use when they are not UTF-8.
QString DisplayText(const std::string& bytes);
