#ifndef QOR_TESTS_GRAPHICS_IMAGE_TEST_SUPPORT_H
#define QOR_TESTS_GRAPHICS_IMAGE_TEST_SUPPORT_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include "core/io/memory.h"
#include "graphics/image.h"
#include "graphics/image_loader.h"

namespace QorTest {

inline std::string image_path(const std::string& name)
{
	return std::string(QOR_TEST_IMAGES)+"/"+name;
}

/// The bytes of a fixture file.
inline std::string read_fixture(const std::string& name)
{
	std::ifstream in(image_path(name), std::ios::binary);
	if(!in)
		throw std::runtime_error("missing fixture "+name);
	std::ostringstream out;
	out<<in.rdbuf();
	return out.str();
}

/// Decodes bytes through the registry, as a file would be.
inline Qor::Graphics::Image decode(const std::string& bytes)
{
	Qor::IO::Memory mem(bytes.data(), bytes.size());
	Qor::Graphics::Image image;
	image.load_io(mem);
	return image;
}

inline std::string pixels(const Qor::Graphics::Image& image)
{
	return std::string(image.get_pixels(), std::size_t(image.get_stride())*image.get_height());
}

/// The message of the exception of type E that f throws; a test failure otherwise.
template<typename E, typename F>
std::string error_of(F&& f)
{
	try
	{
		f();
	}
	catch(const E& e)
	{
		return e.what();
	}
	catch(const std::exception& e)
	{
		return std::string("wrong exception: ")+e.what();
	}
	return "no exception";
}

/// A memory stream whose reads fail once a number of bytes has been read.
class FailingMemory: public Qor::IO::Memory
{
private:
	std::size_t budget;

public:
	FailingMemory(const std::string& data, std::size_t fail_after):
		Memory(data.data(), data.size()),
		budget(fail_after)
	{ }

protected:
	std::size_t do_read(char* buf, std::size_t size) override
	{
		if(size>budget)
			throw std::runtime_error("device gone");
		budget -= size;
		return Memory::do_read(buf, size);
	}
};

} // namespace QorTest

#endif
