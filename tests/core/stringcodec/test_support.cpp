/*
 * Supplies the codec tests with hex conversion, with wrappers that turn decoding and encoding
 * errors into comparable strings, and with a way to run outside programs as a reference.
 * run_python stores its program in a temporary directory and hands over to run_filter, which
 * passes input and output through files in a directory of its own. Both directories are removed
 * when their functions return or throw.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include "core/format.h"
#include "tests/core/stringcodec/test_support.h"

namespace Qor {
namespace Test {

namespace {

class TempDir
{
private:
	std::string path;

public:
	TempDir()
	{
		char templ[] = "/tmp/qor-oracle-XXXXXX";
		// mkdtemp replaces the X's in place, so the template must be a writable array.
		if(!mkdtemp(templ))
			throw std::runtime_error("mkdtemp");
		path = templ;
	}

	~TempDir()
	{
		std::error_code ec;
		// The error_code overload does not report a failed removal by throwing, which matters in a
		// destructor that may run while another exception unwinds.
		std::filesystem::remove_all(path, ec);
	}

	std::string file(const std::string& name) const { return path+"/"+name; }
};

void write_file(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary);
	out<<data;
	// Flushing before the check reveals a failed write here, before a command runs on truncated
	// input.
	if(!out.flush())
		throw std::runtime_error("write "+path);
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream ss;
	ss<<in.rdbuf();
	return ss.str();
}

} // namespace

std::string from_hex(const std::string& hex)
{
	std::istringstream in(hex);
	std::string result;
	unsigned value;
	// Stops at the first token that is not hexadecimal; "C3 A4" gives two bytes.
	while(in>>std::hex>>value)
		result += static_cast<char>(value);
	return result;
}

std::string to_hex(const std::string& bytes)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string result;
	// Taking each byte as unsigned keeps b>>4 within 0 to 15, a valid index into digits.
	for(unsigned char b: bytes)
	{
		if(!result.empty())
			result += ' ';
		result += digits[b>>4];
		result += digits[b&15];
	}
	return result;
}

std::string decode_error(StringCodec::Codec::Decoder& dec, const std::string& bytes)
{
	try
	{
		dec.decode(bytes);
	}
	catch(const StringCodec::invalid_sequence& e)
	{
		return e.what();
	}
	return std::string();
}

std::string encode_error(StringCodec::Codec::Encoder& enc, const StringCodec::ustring& text)
{
	try
	{
		enc.encode(text);
	}
	catch(const StringCodec::invalid_character& e)
	{
		return e.what();
	}
	return std::string();
}

std::string decode_summary(StringCodec::Codec::Decoder& dec, const std::string& bytes)
{
	// The closing dot sets an empty result (".") apart from missing output, and a throw discards
	// what was collected. UTF-8 bytes C3 A4 give "e4.".
	std::string result;
	try
	{
		for(StringCodec::unichar ch: dec.decode(bytes))
			result += (result.empty() ? "" : " ")+format("%x", ch);
	}
	catch(const StringCodec::invalid_sequence&)
	{
		return "!";
	}
	return result+".";
}

std::string python_decode_lines(const std::string& python_codec)
{
	// The text passes through format first, so each %% reaches python as a single %.
	return format(
		"import sys\n"
		"for line in sys.stdin:\n"
		"    try: print(' '.join('%%x' %% ord(c) for c in bytes.fromhex(line).decode('%s')) + '.')\n"
		"    except UnicodeDecodeError: print('!')\n", python_codec);
}

std::string run_filter(const std::string& command, const std::string& input)
{
	TempDir dir;
	write_file(dir.file("in"), input);
	// The redirections are appended to the command text, so a compound command has to come in
	// parentheses.
	std::string cmd = command+" < '"+dir.file("in")+"' > '"+dir.file("out")+"'";
	if(std::system(cmd.c_str())!=0)
		throw std::runtime_error("command failed: "+command);
	return read_file(dir.file("out"));
}

std::string run_python(const std::string& program, const std::string& input)
{
	TempDir dir;
	write_file(dir.file("program.py"), program);
	return run_filter("python3 '"+dir.file("program.py")+"'", input);
}

} // namespace Test
} // namespace Qor
