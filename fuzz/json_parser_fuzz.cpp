// Feeds arbitrary bytes to the JSON data-file form: input that does not start like JSON gets a '['.
#include <cstddef>
#include <cstdint>
#include <string>
#include "fuzz/datafile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	if(text.empty() || (text[0]!='[' && text[0]!='{'))
		text.insert(0, 1, '[');
	QorFuzz::parse_and_load(text);
	return 0;
}
