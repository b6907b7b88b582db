// Feeds arbitrary bytes to the mesh loader (text form) on a GL device of a private X server.
#include <cstddef>
#include <cstdint>
#include <exception>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "fuzz/gl_fuzz_context.h"
#include "gl/mesh.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QorFuzz::open_gl_fuzz_context();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	Qor::GL::Mesh mesh;
	try
	{
		Qor::DataFile::Parser parser(mem, "fuzz.mesh");
		Qor::GL::Mesh::Loader loader(mesh);
		loader.load(parser);
		mesh.allocate_buffers();
	}
	catch(const std::exception&)
	{ }
	return 0;
}
