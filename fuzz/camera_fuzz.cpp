// Feeds arbitrary bytes to the camera loader; no GL needed.
#include <cstddef>
#include <cstdint>
#include <exception>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/render/camera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	Qor::GL::Camera camera;
	try
	{
		Qor::DataFile::Parser parser(mem, "fuzz.camera");
		Qor::GL::Camera::Loader loader(camera);
		loader.load(parser);
	}
	catch(const std::exception&)
	{ }
	// Whatever was read, the camera answers its queries.
	camera.project(Qor::GL::Vector3(1, 2, -3));
	return 0;
}
