#pragma once

#include <QString>

#include <string>

// Engine bytes as the window shows them: UTF-8 pieces as they are, others read as GB18030.
QString DisplayString(const std::string& bytes);
