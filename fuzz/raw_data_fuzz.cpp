// Feeds arbitrary bytes to the raw blob reader: loaded into its own buffer, into a fixed buffer,
// and from a stream whose length it cannot know.
#include <cstddef>
#include <cstdint>
#include "core/io/memory.h"
#include "core/io/zlib_compressed.h"
#include "datafile/raw_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	try
	{
		Qor::IO::Memory mem(bytes, size);
		Qor::DataFile::RawData blob;
		blob.open_io(mem, "fuzz");
		blob.load();
	}
	catch(const std::exception&) { }

	try
	{
		Qor::IO::Memory mem(bytes, size);
		Qor::DataFile::RawData blob;
		blob.open_io(mem, "fuzz");
		char buf[4096];
		blob.load_into(buf, sizeof(buf));
	}
	catch(const std::exception&) { }

	try
	{
		// The whole input as a zlib stream holding a blob.
		Qor::IO::Memory mem(bytes, size);
		Qor::IO::ZlibCompressed z(mem, Qor::IO::READ);
		Qor::DataFile::RawData blob;
		blob.open_io(z, "fuzz");
		blob.load();
	}
	catch(const std::exception&) { }
	return 0;
}
