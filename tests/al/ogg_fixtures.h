/*
 * Makes the inputs for the Ogg tests: sine samples are computed, written to a scratch directory,
 * encoded by oggenc and read back as a string. File names within the directory are fixed, so
 * make_ogg returns contents, and a later call may overwrite its files.
 */
#ifndef QOR_TESTS_AL_OGG_FIXTURES_H
#define QOR_TESTS_AL_OGG_FIXTURES_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace QorTest {

/// A private directory for the files one test makes, removed afterwards.
class ScratchDir
{
private:
	std::filesystem::path path;

public:
	ScratchDir()
	{
		std::string pattern = (std::filesystem::temp_directory_path()/"qor-al-XXXXXX").string();
		// mkdtemp replaces the X's in pattern itself, so pattern holds the real name afterwards.
		if(!mkdtemp(pattern.data()))
			throw std::runtime_error("mkdtemp");
		path = pattern;
	}

	// The error_code overload keeps a failed removal from throwing out of the destructor.
	~ScratchDir() { std::error_code ec; std::filesystem::remove_all(path, ec); }

	std::string operator/(const std::string& name) const { return (path/name).string(); }
};

inline std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary);
	out.write(data.data(), data.size());
}

inline void run(const std::string& command)
{
	// A non-zero status throws, so a test stops here instead of comparing with missing or stale
	// output.
	if(std::system(command.c_str())!=0)
		throw std::runtime_error("failed: "+command);
}

/// Signed 16-bit little-endian sines, channel c at freq*(c+1) Hz, half amplitude.
inline std::string make_pcm(unsigned rate, unsigned channels, double seconds, double freq = 440.0)
{
	std::string pcm;
	// A fraction of a frame is dropped; 0.5 s at 22050 Hz gives 11025.
	unsigned frames = static_cast<unsigned>(rate*seconds);
	for(unsigned i = 0; i<frames; ++i)
		for(unsigned c = 0; c<channels; ++c)
		{
			double v = 0.5*std::sin(2*M_PI*freq*(c+1)*i/rate);
			auto s = static_cast<std::int16_t>(std::lround(v*32767));
			pcm += static_cast<char>(s&0xFF);
			pcm += static_cast<char>((s>>8)&0xFF);
		}
	return pcm;
}

/// Ogg Vorbis of such sines, made by oggenc in dir.
inline std::string make_ogg(const ScratchDir& dir, unsigned rate, unsigned channels, double seconds, double freq = 440.0)
{
	std::string raw = dir/"in.raw";
	std::string ogg = dir/"out.ogg";
	write_file(raw, make_pcm(rate, channels, seconds, freq));
	run("oggenc -Q -q 3 -r -B 16 -C "+std::to_string(channels)+" -R "+std::to_string(rate)+" -o "+ogg+" "+raw);
	return read_file(ogg);
}

} // namespace QorTest

#endif
