// BufferedFile against stdio and ZlibCompressed against bare zlib on the same data, with their ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <zlib.h>
#include "core/io/buffered_file.h"
#include "core/io/memory.h"
#include "core/io/zlib_compressed.h"
#include "ratio_reporter.h"

namespace {

// Measures reading and inflating of one generated 16 MiB text through the Qor::IO classes and
// through the plain library calls. data_file and compressed_data build their input on the first
// call and keep it in a static, and the benchmarks call them before the timed loop, so the setup
// isn't measured. Throughput is counted in uncompressed bytes throughout, which keeps the figures
// comparable. main then names the pairs whose ratios are wanted.
const std::size_t file_size = 16<<20;
// Shared by read_buffered_file and read_fread, so both ask for the same amount per call.
const std::size_t chunk = 4096;

std::string make_data(std::size_t size)
{
	std::string data;
	data.reserve(size);
	unsigned x = 1;
	while(data.size()<size)
	{
		// Unsigned arithmetic wraps, and the fixed seed gives the same text on every call. The
		// first x is 1103527590, which makes the line "vertex 7590 635".
		x = x*1103515245+12345;
		data += "vertex "+std::to_string(x%10000)+" "+std::to_string((x>>8)%777)+"\n";
	}
	// The last line usually overshoots, so it is cut to give exactly the requested size.
	data.resize(size);
	return data;
}

/// The file read by the file benchmarks, removed at exit.
const std::string& data_file()
{
	static std::string path;
	if(path.empty())
	{
		// mkstemp writes the chosen name over the X characters, so this has to be a writable
		// array.
		char tmpl[] = "/tmp/qor-stream-bench-XXXXXX";
		int fd = mkstemp(tmpl);
		std::string data = make_data(file_size);
		// A short write also aborts, because the benchmarks report file_size bytes whatever the
		// file holds.
		if(fd<0 || write(fd, data.data(), data.size())!=static_cast<ssize_t>(data.size()))
			std::abort();
		close(fd);
		path = tmpl;
		// The lambda needs no capture because path is static.
		std::atexit([]{ unlink(path.c_str()); });
	}
	return path;
}

const std::string& compressed_data()
{
	static std::string packed;
	if(packed.empty())
	{
		std::string data = make_data(file_size);
		// len goes in as the buffer's capacity, the worst case for this input, and comes back as
		// the packed length, to which the string is then trimmed.
		uLongf len = compressBound(data.size());
		packed.resize(len);
		compress2(reinterpret_cast<Bytef*>(&packed[0]), &len, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
		packed.resize(len);
	}
	return packed;
}

void read_buffered_file(benchmark::State& state)
{
	const std::string& path = data_file();
	char buf[chunk];
	for(auto _: state)
	{
		// Opened anew in each iteration, so opening and closing count here as they do in
		// read_fread.
		Qor::IO::BufferedFile in(path);
		while(in.read(buf, sizeof(buf))) ;
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

void read_fread(benchmark::State& state)
{
	const std::string& path = data_file();
	char buf[chunk];
	for(auto _: state)
	{
		FILE* in = std::fopen(path.c_str(), "rb");
		while(std::fread(buf, 1, sizeof(buf), in)) ;
		std::fclose(in);
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

void get_buffered_file(benchmark::State& state)
{
	const std::string& path = data_file();
	for(auto _: state)
	{
		Qor::IO::BufferedFile in(path);
		unsigned sum = 0;
		for(int c; (c = in.get())>=0; )
			sum += c;
		// Keeps the sum in use, so the compiler can't drop the additions.
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

void get_getc(benchmark::State& state)
{
	const std::string& path = data_file();
	for(auto _: state)
	{
		FILE* in = std::fopen(path.c_str(), "rb");
		unsigned sum = 0;
		for(int c; (c = getc(in))>=0; )
			sum += c;
		benchmark::DoNotOptimize(sum);
		std::fclose(in);
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

void inflate_zlib_compressed(benchmark::State& state)
{
	const std::string& packed = compressed_data();
	std::string out(65536, '\0');
	for(auto _: state)
	{
		Qor::IO::Memory mem(packed.data(), packed.size());
		Qor::IO::ZlibCompressed z(mem, Qor::IO::READ);
		while(z.read(&out[0], out.size())) ;
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

void inflate_raw(benchmark::State& state)
{
	const std::string& packed = compressed_data();
	std::string out(65536, '\0');
	for(auto _: state)
	{
		// Zeroed allocator fields make zlib use its default allocation functions.
		z_stream z = { };
		inflateInit(&z);
		z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
		z.avail_in = packed.size();
		int ret = Z_OK;
		// Each pass reuses the same output buffer, overwriting the previous piece. The end of the
		// stream returns Z_STREAM_END, which stops the loop.
		while(ret==Z_OK)
		{
			z.next_out = reinterpret_cast<Bytef*>(&out[0]);
			z.avail_out = out.size();
			ret = inflate(&z, Z_NO_FLUSH);
		}
		inflateEnd(&z);
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

// Bare zlib under the layer's own constraint: compressed input handed over 1024 bytes at a time.
// Each call then ends with inflate's slow tail and copies all it produced into its window, which is
// most of what the layer costs over the one-call reference above.
void inflate_raw_chunked(benchmark::State& state)
{
	const std::string& packed = compressed_data();
	std::string out(65536, '\0');
	for(auto _: state)
	{
		z_stream z = { };
		inflateInit(&z);
		std::size_t pos = 0;
		int ret = Z_OK;
		// Z_BUF_ERROR only means that no progress was possible, so the loop goes on.
		while(ret==Z_OK || ret==Z_BUF_ERROR)
		{
			// Refills only once the last piece is used up, since a full output buffer can leave
			// input pending.
			if(!z.avail_in)
			{
				// The final piece may be shorter: 2500 bytes would go in as 1024, 1024 and 452. A
				// length of zero means the input ran out, and the break prevents endless looping.
				std::size_t len = std::min<std::size_t>(1024, packed.size()-pos);
				if(!len)
					break;
				z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()+pos));
				z.avail_in = len;
				pos += len;
			}
			z.next_out = reinterpret_cast<Bytef*>(&out[0]);
			z.avail_out = out.size();
			ret = inflate(&z, Z_NO_FLUSH);
		}
		inflateEnd(&z);
	}
	state.SetBytesProcessed(state.iterations()*file_size);
}

BENCHMARK(read_buffered_file)->Unit(benchmark::kMillisecond);
BENCHMARK(read_fread)->Unit(benchmark::kMillisecond);
BENCHMARK(get_buffered_file)->Unit(benchmark::kMillisecond);
BENCHMARK(get_getc)->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_zlib_compressed)->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(inflate_raw_chunked)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	// The second and third strings repeat the function names registered above, so renaming a
	// benchmark means changing them here too.
	return QorBench::run_with_ratios(argc, argv, {
		{ "BufferedFile::read / fread", "read_buffered_file", "read_fread" },
		{ "BufferedFile::get / getc", "get_buffered_file", "get_getc" },
		{ "ZlibCompressed inflate / raw inflate", "inflate_zlib_compressed", "inflate_raw" },
		{ "ZlibCompressed inflate / raw, 1 KB input", "inflate_zlib_compressed", "inflate_raw_chunked" },
	});
}
