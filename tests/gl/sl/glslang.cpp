/*
 * Runs the glslangValidator program as a child process and hands back its exit status and printed
 * text. The entry points that check or compile shaders write the texts into a temporary directory,
 * build an argument string and pass it to one shared function. The directory lives until they
 * return, so that the tool's output file can still be read. The limits query needs no files: it
 * reads the tool's printed defaults from a pipe and changes one value in them.
 */
#include "tests/gl/sl/glslang.h"
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <sys/wait.h>

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** A fresh directory for the tool's files, removed with what is in it. */
class GlslangDir
{
public:
	GlslangDir()
	{
		char dir_template[] = "/tmp/qor_glslang_XXXXXX";
		if(!mkdtemp(dir_template))
			throw std::runtime_error("mkdtemp");
		path = dir_template;
	}

	~GlslangDir()
	{
		// rmdir takes only an empty directory, so the files go first. A listed file that the tool
		// never wrote just makes unlink fail.
		for(const std::string& f: files)
			unlink(f.c_str());
		rmdir(path.c_str());
	}

	std::string add(const std::string& name)
	{
		files.push_back(path+"/"+name);
		return files.back();
	}

	std::string write(const ShaderFile& f)
	{
		// The tool takes the stage from the suffix, so "shader.vert" is a vertex shader. Files
		// written to one directory need different suffixes to get different names.
		std::string file = add("shader"+f.suffix);
		std::ofstream(file) << f.text;
		return file;
	}

private:
	std::string path;
	std::vector<std::string> files;
};

GlslangResult run_glslang_command(const std::string& arguments)
{
	GlslangResult result;
	// The shell joins the error stream to the output, so the log holds both. A missing tool shows
	// as the shell's status 127, not as a null pipe.
	FILE* pipe = popen(("glslangValidator"+arguments+" 2>&1").c_str(), "r");
	if(!pipe)
		throw std::runtime_error("popen");
	char buffer[4096];
	while(size_t n = fread(buffer, 1, sizeof(buffer), pipe))
		result.log.append(buffer, n);
	int status = pclose(pipe);
	result.status = (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
	return result;
}

} // namespace

GlslangResult run_glslang(const std::vector<ShaderFile>& files)
{
	GlslangDir dir;
	std::string arguments;
	if(files.size()>1)
		arguments += " -l";
	for(const ShaderFile& f: files)
		arguments += " "+dir.write(f);
	return run_glslang_command(arguments);
}

GlslangResult compile_glslang_spirv(const ShaderFile& file, std::vector<std::uint32_t>& words)
{
	GlslangDir dir;
	std::string output = dir.add("out.spv");
	std::string input = dir.write(file);
	GlslangResult result = run_glslang_command(" --target-env opengl -o "+output+" "+input);
	words.clear();
	if(result.status==0)
	{
		std::ifstream in(output, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		// Only whole 32-bit words are kept.
		words.resize(bytes.size()/4);
		bytes.copy(reinterpret_cast<char*>(words.data()), words.size()*4);
	}
	return result;
}

ShaderFile get_glslang_limits(unsigned texture_units)
{
	ShaderFile limits{ ".conf", std::string() };
	if(FILE* pipe = popen("glslangValidator -c", "r"))
	{
		char buf[4096];
		while(std::size_t n = std::fread(buf, 1, sizeof(buf), pipe))
			limits.text.append(buf, n);
		pclose(pipe);
	}
	const std::string key = "MaxCombinedTextureImageUnits ";
	std::string::size_type pos = limits.text.find(key);
	// Only the text between the key and the line's end is replaced; without the key the text stays
	// as it was.
	if(pos!=std::string::npos)
		limits.text.replace(pos+key.size(), limits.text.find('\n', pos)-pos-key.size(), std::to_string(texture_units));
	return limits;
}

} // namespace SL
} // namespace GL
} // namespace Qor
