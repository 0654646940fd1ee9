// White space as the C library's number conversions skip it, in any locale.
#pragma once

namespace console {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace console
