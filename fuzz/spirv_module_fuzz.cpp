// Reads arbitrary bytes as SPIR-V code, then specialises the module with no values and with every
// boolean constant set: bad code must only ever be refused with invalid_module.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include "core/io/memory.h"
#include "gl/pipeline/spirv_module.h"

using namespace Qor::GL;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory io(reinterpret_cast<const char*>(data), size);
	SpirVModule module;
	try
	{
		module.load_code(io);
	}
	catch(const invalid_module&)
	{
		return 0;
	}

	std::map<std::string, int> all_set;
	for(const SpirVModule::Constant& c: module.get_spec_constants())
		if(c.type==BOOL)
			all_set[c.name] = 1;
	try
	{
		module.specialize(std::map<std::string, int>());
		module.specialize(all_set);
	}
	catch(const invalid_module&)
	{
	}
	return 0;
}
