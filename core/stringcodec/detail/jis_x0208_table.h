#ifndef QOR_CORE_STRINGCODEC_DETAIL_JIS_X0208_TABLE_H
#define QOR_CORE_STRINGCODEC_DETAIL_JIS_X0208_TABLE_H

#include <cstdint>
#include "core/stringcodec/ustring.h"

namespace Qor {
namespace StringCodec {
namespace Internal {

/// Code points of the 94 × 94 cells, row (ku) by row; 0 marks an empty cell.
extern const std::uint16_t jis_x0208_grid[94*94];

/// The two bytes (0x21 to 0x7E each) of a code point, or false when JIS X 0208 lacks it.
bool find_jis_x0208(unichar ch, char& first, char& second);

} // namespace Internal
} // namespace StringCodec
} // namespace Qor

#endif
