// Feeds arbitrary bytes to the resource collection's loader as a collection file (text form), on a
// GL device of a private X server; every input starts from fresh resources.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/device.h"
#include "gl/resources/resources.h"
#include "gl/resources/resources_loader.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace {

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Qor::GL::Device device{window};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// Needs DISPLAY; run it under tests/run-with-xvfb.
	static std::unique_ptr<Context> context = std::make_unique<Context>();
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
