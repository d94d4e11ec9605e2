// Key codes in failure messages: each BIOS word in four hex digits and a
// blank, "1C0D 011B ", so that two lists compare at a glance.
#pragma once

#include <string>
#include <vector>

#include "common/kit/keys.h"

namespace vantorel::test {

std::string describe(const std::vector<kit::KeyCode>& keys);

}  // namespace vantorel::test
