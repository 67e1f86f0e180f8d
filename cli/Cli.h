// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "FollowControl.h"

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes: 0 success, 1 a failed parse or a failed write, 2 a usage or configuration error
// or an input that cannot be read.
// follow: what keeps a following command running (tests pass their own); none means the
// process's signals and standard output.
int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
           std::ostream& err, const Environment& environment, FollowControl* follow = nullptr);
