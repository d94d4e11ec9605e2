// Key codes in failure messages: each BIOS word in four hex digits and a
// blank, "1C0D 011B ", so that two lists compare at a glance.
#pragma once

#include <string>
#include <vector>

#include "common/screen/keys.h"

namespace vantorel::test {

std::string describe(const std::vector<kit::KeyCode>& keys);

// The keys of printable ASCII text typed key by key.
std::vector<kit::KeyCode> typed(const char* text);
// One list of keys after another (bring it in with a using-declaration).
std::vector<kit::KeyCode> operator+(std::vector<kit::KeyCode> first,
                                    const std::vector<kit::KeyCode>& second);

}  // namespace vantorel::test
