#ifndef QOR_DATAFILE_RAW_DATA_H
#define QOR_DATAFILE_RAW_DATA_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "core/non_copyable.h"

namespace Qor {
namespace IO {
class Base;
class Seekable;
class ZlibCompressed;
}

namespace DataFile {

class Collection;

/**
A blob of unstructured bytes behind a 14-byte header: "QDR", a byte 1, the data size as a
big-endian 64-bit number and big-endian 16-bit flags whose bit 0 marks zlib-compressed data.
A blob is opened once and read once; the data stays until the object is destroyed.
*/
class RawData: private NonCopyable
{
private:
	std::string src_name;
	std::unique_ptr<IO::Seekable> owned_stream;
	IO::Base* in = nullptr;
	std::unique_ptr<IO::ZlibCompressed> decompressor;
	std::uint64_t size = 0;
	const char* data = nullptr;
	bool has_data = false;
	std::vector<char> owned_data;

public:
	RawData();
	~RawData();

	/// Whether a four-byte signature is the blob magic.
	static bool detect(const std::string& sig);

	/// Reads the header from a stream that stays the caller's.
	void open_io(IO::Base& stream, const std::string& name);
	/// Opens the named file from the collection's sources and reads its header.
	void open_file(Collection& coll, const std::string& name);

	std::uint64_t get_size() const { return size; }

	/// Reads the data into a buffer of the blob's own.
	void load();
	/// Reads the data straight into the caller's buffer of capacity bytes; data_error when the
	/// data would not fit.
	void load_into(char* buffer, std::uint64_t capacity);

	const char* get_data() const { return data; }

	/// Gives the blob a copy of bytes to write.
	void set_data(const char* bytes, std::uint64_t n_bytes);
	/// Writes the header and the data; compressed at level 9 when asked.
	void write(IO::Base& stream, bool compress) const;

private:
	void check_input() const;
	/// An upper bound of the data bytes the input can still give.
	std::uint64_t get_max_available() const;
	/// Reads exactly n bytes; "Truncated data" when the input ends first.
	void read_data(char* buffer, std::uint64_t n);
	void close_input();
};

} // namespace DataFile
} // namespace Qor

#endif
