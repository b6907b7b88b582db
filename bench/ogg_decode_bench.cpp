// A minute of stereo Ogg Vorbis decoded by OggDecoder over a memory stream, and by plain ov_read
// over fmemopen, with the ratio.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>
#include "al/sound_decoder.h"
#include "core/io/memory.h"
#include "ratio_reporter.h"

namespace {

// One encoded minute is synthesised and compressed on first use, then kept in memory for both
// benchmarks. Each pass opens a fresh stream over those bytes and decodes to the end in blocks of
// the same size, so both timings include opening the decoder.
const unsigned rate = 44100;
const unsigned seconds = 60;
const unsigned read_size = 4096;

/// The encoded minute, made once with oggenc.
const std::string& ogg_data()
{
	static std::string ogg;
	if(ogg.empty())
	{
		char dir[] = "/tmp/qor-ogg-bench-XXXXXX";
		if(!mkdtemp(dir))
			std::abort();
		std::string raw = std::string(dir)+"/in.raw";
		std::string out = std::string(dir)+"/out.ogg";
		{
			// The inner scope closes the file, so all samples are flushed before the encoder reads
			// it.
			std::ofstream f(raw, std::ios::binary);
			unsigned x = 1;
			for(unsigned i = 0; i<rate*seconds; ++i)
				for(unsigned c = 0; c<2; ++c)
				{
					// A chord with a little noise, so that the encoder has work to keep.
					x = x*1103515245+12345;
					// The amplitudes add up to 0.55 at most, so the scaled sample stays near 18022
					// and fits 16 bits. The channels differ in their first tone, 220 and 330 Hz.
					double v = 0.3*std::sin(2*M_PI*(220.0+110*c)*i/rate)+0.2*std::sin(2*M_PI*1234.5*i/rate)
						+0.05*(((x>>16)&0xFFFF)/32768.0-1.0);
					auto s = static_cast<std::int16_t>(v*32767);
					f.put(static_cast<char>(s&0xFF));
					f.put(static_cast<char>((s>>8)&0xFF));
				}
		}
		// Raw samples carry no header, so the options must repeat the format written above,
		// including the value of rate.
		std::string cmd = "oggenc -Q -q 5 -r -B 16 -C 2 -R 44100 -o "+out+" "+raw;
		if(std::system(cmd.c_str())!=0)
			std::abort();
		std::ifstream in(out, std::ios::binary);
		ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		unlink(raw.c_str());
		unlink(out.c_str());
		// The directory has to be empty by now, hence the two unlinks first.
		rmdir(dir);
	}
	return ogg;
}

void decode_ogg_decoder(benchmark::State& state)
{
	const std::string& ogg = ogg_data();
	char buf[read_size];
	for(auto _: state)
	{
		Qor::IO::Memory mem(ogg.data(), ogg.size());
		std::unique_ptr<Qor::AL::SoundDecoder> decoder = Qor::AL::SoundDecoder::open_io(mem);
		std::size_t total = 0;
		while(unsigned n = decoder->read(buf, read_size))
			total += n;
		benchmark::DoNotOptimize(total);
	}
}

void decode_ov_read(benchmark::State& state)
{
	const std::string& ogg = ogg_data();
	char buf[read_size];
	for(auto _: state)
	{
		FILE* f = fmemopen(const_cast<char*>(ogg.data()), ogg.size(), "rb");
		OggVorbis_File vf;
		if(ov_open(f, &vf, nullptr, 0)<0)
			std::abort();
		std::size_t total = 0;
		int bitstream = 0;
		// Asks for little-endian, 16-bit, signed samples. Zero means the end, but errors are
		// negative and would keep the loop going, hence the check inside.
		while(long n = ov_read(&vf, buf, read_size, 0, 2, 1, &bitstream))
		{
			if(n<0)
				std::abort();
			total += n;
		}
		// Also closes f, which ov_open took over, so there is no fclose here.
		ov_clear(&vf);
		benchmark::DoNotOptimize(total);
	}
}

} // namespace

BENCHMARK(decode_ogg_decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_ov_read)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, { { "OggDecoder / ov_read over fmemopen", "decode_ogg_decoder", "decode_ov_read" } });
}
