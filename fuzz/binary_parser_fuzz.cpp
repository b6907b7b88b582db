// Feeds arbitrary bytes to the binary data-file form, after a preamble that declares the
// keywords of the fuzz loader so that direct loading is reached at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include "fuzz/datafile_fuzz.h"

namespace {

/// A "__kwd" or "__str" statement; every number here fits one byte.
std::string definition(char keyword, unsigned index, const std::string& name, const char* signature)
{
	std::string out;
	out += keyword;
	out += static_cast<char>(index);
	out += static_cast<char>(name.size());
	out += name;
	if(signature)
	{
		out += static_cast<char>(std::string(signature).size());
		out += signature;
	}
	out += '\0';
	return out;
}

const std::string& preamble()
{
	static std::string text;
	if(text.empty())
	{
		text = "__bin;\n";
		const char* keywords[][2] =
		{
			{ "count", "i" }, { "scale", "f" }, { "name", "s" }, { "mode", "e" },
			{ "values", "fif" }, { "pair", "si" }, { "node", "" }, { "__src", "s" },
		};
		for(unsigned i=0; i<sizeof(keywords)/sizeof(keywords[0]); ++i)
			text += definition('\x7F', i+1, keywords[i][0], keywords[i][1]);
		text += definition('\x7E', 1, "ON", nullptr);
		text += definition('\x7E', 2, "OFF", nullptr);
	}
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	QorFuzz::parse_and_load(preamble()+std::string(reinterpret_cast<const char*>(data), size));
	return 0;
}
