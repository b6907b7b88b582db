// Feeds arbitrary bytes to the object or the font loader (the first byte chooses) as a file of the
// text form, on a GL device of a private X server, with fresh global resources for every input.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "fuzz/gl_fuzz_context.h"
#include "gl/device.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/resources/resources.h"

namespace {

template<typename T>
void load(const char* data, std::size_t size, const char* name)
{
	Qor::IO::Memory mem(data, size);
	Qor::GL::Resources resources(true);
	T item;
	try
	{
		Qor::DataFile::Parser parser(mem, name);
		typename T::Loader loader(item, resources);
		loader.load(parser);
	}
	catch(const std::exception&)
	{ }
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
	const char* text = reinterpret_cast<const char*>(data+1);
	if(data[0]&1)
		load<Qor::GL::Font>(text, size-1, "fuzz.font");
	else
		load<Qor::GL::Object>(text, size-1, "fuzz.object");
	return 0;
}
