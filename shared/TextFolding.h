// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The one normal form under which texts that a person would call the same compare equal: case
// and width folded (NFKC_Casefold: "ＡＢＣ", "abc" and "ABC" agree, half-width katakana become
// ordinary katakana), every run of Unicode white space one space, none at either end. The same
// function serves storing and looking up. Ill-formed UTF-8 is read with U+FFFD in its place.
std::string foldedText(std::string_view utf8);
