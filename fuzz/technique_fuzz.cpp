// Feeds arbitrary text to the technique, material and lighting loaders (the first byte picks one)
// on a GL device of a private X server, with fresh global resources for every input.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include "core/io/memory.h"
#include "datafile/collection_item_type.h"
#include "datafile/parser.h"
#include "fuzz/gl_fuzz_context.h"
#include "gl/device.h"
#include "gl/material/lighting.h"
#include "gl/material/material.h"
#include "gl/material/technique.h"
#include "gl/resources/resources.h"

namespace {

void load(std::uint8_t kind, Qor::DataFile::Parser& parser, Qor::GL::Resources& resources)
{
	switch(kind%3)
	{
	case 0:
		{
			Qor::GL::Technique technique;
			Qor::GL::Technique::Loader loader(technique, resources);
			loader.load(parser);
			break;
		}
	case 1:
		{
			Qor::GL::Material::GenericLoader loader(resources);
			loader.load(parser);
			loader.store_object(resources, "fuzz.mat");
			break;
		}
	default:
		{
			Qor::GL::Lighting lighting;
			Qor::GL::Lighting::Loader loader(lighting, resources);
			loader.load(parser);
			lighting.get_shader_data();
			break;
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QorFuzz::open_gl_fuzz_context();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	if(!size)
		return 0;
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data+1), size-1);
	Qor::GL::Resources resources(true);
	try
	{
		Qor::DataFile::Parser parser(mem, "fuzz.tech");
		load(data[0], parser, resources);
	}
	catch(const std::exception&)
	{ }
	return 0;
}
