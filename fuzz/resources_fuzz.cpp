// Feeds arbitrary bytes to the resource collection's loader as a collection file (text form), on a
// GL device of a private X server; every input starts from fresh resources.
#include <cstddef>
#include <cstdint>
#include <exception>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "fuzz/gl_fuzz_context.h"
#include "gl/resources/resources.h"
#include "gl/resources/resources_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QorFuzz::open_gl_fuzz_context();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	Qor::GL::Resources resources(false);
	try
	{
		Qor::DataFile::Parser parser(mem, "fuzz.qdc");
		Qor::GL::Resources::Loader loader(resources);
		loader.load(parser);
	}
	catch(const std::exception&)
	{ }
	return 0;
}
