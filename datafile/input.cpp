#include "datafile/input.h"
#include "core/io/base.h"
#include "core/io/zlib_compressed.h"

namespace Qor {
namespace DataFile {

Input::Input(IO::Base& s):
	stream(&s)
{ }

Input::~Input()
{
	// Outer layers read from inner ones, so they go first.
	while(!decompressors.empty())
		decompressors.pop_back();
}

int Input::read_byte()
{
	return stream->get();
}

bool Input::has_data() const
{
	return lookahead>=0 || !stream->eof();
}

void Input::enable_zlib()
{
	decompressors.push_back(std::make_unique<IO::ZlibCompressed>(*stream, IO::READ));
	stream = decompressors.back().get();
}

} // namespace DataFile
} // namespace Qor
