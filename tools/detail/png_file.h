#ifndef QOR_TOOLS_DETAIL_PNG_FILE_H
#define QOR_TOOLS_DETAIL_PNG_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace QorTools {

/**
Writes an 8-bit PNG of 1 (grey) or 4 (RGBA) channels, rows top first, all or
nothing.  No time or text chunks are written, so equal pixels give equal bytes.
*/
void write_png(const std::string& path, unsigned width, unsigned height, unsigned channels,
	const std::vector<std::uint8_t>& pixels);

} // namespace QorTools

#endif
