#pragma once

#include <string>

// The text with the ASCII letters a-z upper-cased; every other byte (UTF-8
// sequences included) unchanged, so a localised label stays whole.
std::string toUpperLabel(const std::string &text);
