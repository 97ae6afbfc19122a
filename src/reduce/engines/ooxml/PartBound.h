#pragma once

#include <cstdint>

namespace ooxml {

// The most that any one part may inflate to. A worksheet of a million rows of twenty cells is
// well under a gigabyte; a part past this bound is taken for a zip bomb.
inline constexpr std::uint64_t kDefaultPartBound = std::uint64_t{4} << 30;

}  // namespace ooxml
