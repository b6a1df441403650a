#pragma once
// The text matching of the account folder's search box: both lists compare
// case-folded text, so "ABC" finds "abc" and the same holds beyond ASCII.
#include <string>
#include <string_view>

namespace Lumoba::Frame {

// `text` (UTF-8) case-folded.
std::string CaseFold(std::string_view text);

// What the search box's text searches for: case-folded, without the blanks around it.
std::string SearchKey(std::string_view typed);

}  // namespace Lumoba::Frame
