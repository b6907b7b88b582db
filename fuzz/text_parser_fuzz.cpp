// Feeds arbitrary bytes to the data-file parser, once statement by statement and once through a loader.
#include <cstddef>
#include <cstdint>
#include "fuzz/datafile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	QorFuzz::parse_and_load(std::string(reinterpret_cast<const char*>(data), size));
	return 0;
}
