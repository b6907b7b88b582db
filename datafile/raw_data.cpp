/*
 * Reads and writes blobs of bytes behind a fixed header. Opening checks the header and, if its
 * flag asks for it, puts a decompressor between the stream and read_data(). load() or load_into()
 * then fetches the data and closes the input. For writing, set_data() supplies the bytes and
 * write() emits them. Reading without an input or writing without data is a logic_error. After
 * load_into() the data pointer refers to the caller's buffer, which must outlive its use here.
 */
#include "datafile/raw_data.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include "core/format.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "core/io/zlib_compressed.h"
#include "datafile/collection.h"
#include "datafile/exceptions.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

const char MAGIC[4] = { 'Q', 'D', 'R', 1 };
const unsigned HEADER_SIZE = 14;
const uint64_t UNKNOWN = numeric_limits<uint64_t>::max();
/// The most a deflate stream can expand.
const uint64_t MAX_INFLATE_RATIO = 1032;

void write_all(IO::Base& stream, const char* bytes, uint64_t n)
{
	while(n)
	{
		// A write may take fewer bytes than offered, so the rest is offered again; zero progress
		// is an error, as the loop would never end.
		size_t done = stream.write(bytes, n);
		if(!done)
			throw runtime_error("RawData::write");
		bytes += done;
		n -= done;
	}
}

} // namespace

RawData::RawData() = default;

RawData::~RawData()
{
	// The decompressor reads from the owned stream, so it goes first.
	decompressor.reset();
	owned_stream.reset();
}

bool RawData::detect(const string& sig)
{
	return sig.size()==4 && !memcmp(sig.data(), MAGIC, 4);
}

void RawData::open_io(IO::Base& stream, const string& name)
{
	if(in)
		throw logic_error("input already exists");

	unsigned char header[HEADER_SIZE];
	if(stream.read(reinterpret_cast<char*>(header), HEADER_SIZE)<HEADER_SIZE)
		throw data_error(name, 0, "Missing header");
	if(memcmp(header, MAGIC, 4))
		throw data_error(name, 0, "Bad header");

	// The most significant byte comes first: six zero bytes followed by 1 and 2 give 258.
	uint64_t s = 0;
	for(unsigned i=4; i<12; ++i)
		s = (s<<8)|header[i];
	size = s;
	src_name = name;
	in = &stream;
	decompressor.reset();
	if(header[13]&1)
		decompressor = make_unique<IO::ZlibCompressed>(stream, IO::READ);
}

void RawData::open_file(Collection& coll, const string& name)
{
	if(in)
		throw logic_error("input already exists");

	unique_ptr<IO::Seekable> stream = coll.open_raw(name);
	if(!stream)
		throw IO::file_not_found(name);
	// The stream becomes the blob's own only once its header is accepted; until then the local
	// pointer closes it on an error.
	open_io(*stream, name);
	owned_stream = move(stream);
}

void RawData::check_input() const
{
	if(!in)
		throw logic_error("no input");
}

uint64_t RawData::get_max_available() const
{
	auto* seekable = dynamic_cast<IO::Seekable*>(in);
	if(!seekable)
		return UNKNOWN;

	IO::SeekOffset pos = seekable->tell();
	IO::SeekOffset end = seekable->seek(0, IO::SEEK_FROM_END);
	seekable->seek(pos, IO::SEEK_FROM_START);
	uint64_t left = (end>pos ? end-pos : 0);
	if(!decompressor)
		return left;
	// Ten compressed bytes left allow at most 10320 bytes of data. The division catches products
	// that would overflow, and UNKNOWN refuses nothing because no 64-bit size exceeds it.
	return (left>UNKNOWN/MAX_INFLATE_RATIO ? UNKNOWN : left*MAX_INFLATE_RATIO);
}

void RawData::load()
{
	check_input();
	if(has_data)
		throw logic_error("already loaded");
	// The header's size is only a claim: never allocate for more than the input can hold.
	if(size>get_max_available())
		throw data_error(src_name, 0, "Truncated data");

	owned_data.clear();
	if(!decompressor && dynamic_cast<IO::Seekable*>(in))
	{
		owned_data.resize(size);
		read_data(owned_data.data(), size);
	}
	else
	{
		// The length of the input is not known: grow with what actually arrives.
		uint64_t got = 0;
		// A size of 200000 is read up to 65536, then 131072, then 200000, so a false size costs
		// little memory before read_data() finds the end.
		while(got<size)
		{
			uint64_t cap = min<uint64_t>(size, max<uint64_t>(owned_data.size()*2, 65536));
			owned_data.resize(cap);
			read_data(owned_data.data()+got, cap-got);
			got = cap;
		}
	}

	data = owned_data.data();
	has_data = true;
	close_input();
}

void RawData::load_into(char* buffer, uint64_t capacity)
{
	check_input();
	// Checked before any byte is read, so a refused call leaves the buffer untouched.
	if(size>capacity)
		throw data_error(src_name, 0, format("Data of %d bytes does not fit a buffer of %d bytes", size, capacity));

	read_data(buffer, size);
	data = buffer;
	has_data = true;
	close_input();
}

void RawData::read_data(char* buffer, uint64_t n)
{
	IO::Base& source = (decompressor ? static_cast<IO::Base&>(*decompressor) : *in);
	while(n)
	{
		size_t got = source.read(buffer, n);
		if(!got)
			throw data_error(src_name, 0, "Truncated data");
		buffer += got;
		n -= got;
	}
}

void RawData::close_input()
{
	decompressor.reset();
	owned_stream.reset();
	in = nullptr;
}

void RawData::set_data(const char* bytes, uint64_t n_bytes)
{
	owned_data.assign(bytes, bytes+n_bytes);
	data = owned_data.data();
	size = n_bytes;
	has_data = true;
}

void RawData::write(IO::Base& stream, bool compress) const
{
	if(!has_data)
		throw logic_error("no data");

	char header[HEADER_SIZE] = { };
	memcpy(header, MAGIC, 4);
	// The shifts run from 56 down to 0, matching the order in which open_io() rebuilds the size.
	for(unsigned i=0; i<8; ++i)
		header[4+i] = static_cast<char>(size>>(56-8*i));
	header[13] = (compress ? 1 : 0);
	write_all(stream, header, HEADER_SIZE);

	if(compress)
	{
		IO::ZlibCompressed z(stream, IO::WRITE, 9);
		write_all(z, data, size);
	}
	else
		write_all(stream, data, size);
}

} // namespace DataFile
} // namespace Qor
