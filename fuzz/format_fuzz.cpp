// Feeds arbitrary texts to the format parser and the text-to-value conversions.
#include <cstddef>
#include <cstdint>
#include <string>
#include "core/lexical_cast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	try { Qor::format(text, 42, 2.5, "s"); } catch(const std::exception&) { }
	try { Qor::lexical_cast<double>(text); } catch(const std::exception&) { }
	try
	{
		Qor::FormatSpec spec;
		spec.parse("i");
		Qor::lexical_cast<long>(text, spec);
	}
	catch(const std::exception&) { }
	return 0;
}
