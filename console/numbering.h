// How a sector and a list selection become the block or page number sent to
// the reader.
#pragma once

#include <cstdint>

namespace console {

// Classic: sector * 4 + index. Ultralight: the page is the index itself.
int32_t ReadNumber(bool ultralight, int32_t sector, int32_t index);
// Classic: sector * 4 + index. Ultralight: page index + 4.
int32_t WriteNumber(bool ultralight, int32_t sector, int32_t index);
// The value commands ignore the card mode: sector * 4 + index.
int32_t ValueBlockNumber(int32_t sector, int32_t index);

}  // namespace console
