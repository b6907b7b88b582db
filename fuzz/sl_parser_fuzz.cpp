// Feeds arbitrary text to the shading-language parser through a module cache
// without a collection, so imports reach the built-in files.  Source errors
// and missing modules are expected; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include "gl/sl/builtins.h"
#include "gl/sl/errors.h"
#include "gl/sl/module_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// Parse the built-in declarations once, outside the measured inputs.
	Qor::GL::SL::get_builtins(Qor::GL::SL::Stage::SHARED);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	try
	{
		Qor::GL::SL::ModuleCache cache(nullptr);
		cache.add_module(text, "fuzz.glsl");
	}
	catch(const Qor::GL::SL::invalid_shader_source& e)
	{
		// Every line of a gathered message starts with a position.
		if(!std::strchr(e.what(), ':'))
			std::abort();
	}
	catch(const Qor::GL::SL::module_not_found& e)
	{
		// Named where the import is written.
		if(!e.is_located())
			std::abort();
	}
	catch(const std::runtime_error&)
	{
		std::abort();
	}
	return 0;
}
