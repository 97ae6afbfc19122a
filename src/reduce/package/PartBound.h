#pragma once

#include <cstdint>

namespace package {

// The most that any one part may inflate to. A worksheet of a million rows of twenty cells is
// well under a gigabyte; a part past this bound is taken for a zip bomb.
inline constexpr std::uint64_t kDefaultPartBound = std::uint64_t{4} << 30;

// The most that any single piece of XML (a name, an attribute value, a run of text, a comment)
// may hold. No workbook comes near it (a cell holds at most 32,767 characters); a larger one is
// taken for a damaged or hostile package, so that the parser's buffer, which may grow to twice
// the piece it holds, stays small whatever a file claims.
inline constexpr std::uint64_t kTokenBound = std::uint64_t{16} << 20;

}  // namespace package
