#include "tests/gl/sl/glslang.h"
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <sys/wait.h>

namespace Qor {
namespace GL {
namespace SL {

GlslangResult run_glslang(const std::vector<ShaderFile>& files)
{
	char dir_template[] = "/tmp/qor_glslang_XXXXXX";
	if(!mkdtemp(dir_template))
		throw std::runtime_error("mkdtemp");
	std::string dir = dir_template;

	std::string command = "glslangValidator";
	if(files.size()>1)
		command += " -l";
	std::vector<std::string> paths;
	for(const ShaderFile& f: files)
	{
		std::string path = dir+"/shader"+f.suffix;
		std::ofstream(path) << f.text;
		paths.push_back(path);
		command += " "+path;
	}
	command += " 2>&1";

	GlslangResult result;
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		throw std::runtime_error("popen");
	char buffer[4096];
	while(size_t n = fread(buffer, 1, sizeof(buffer), pipe))
		result.log.append(buffer, n);
	int status = pclose(pipe);
	result.status = (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

	for(const std::string& p: paths)
		unlink(p.c_str());
	rmdir(dir.c_str());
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
	if(pos!=std::string::npos)
		limits.text.replace(pos+key.size(), limits.text.find('\n', pos)-pos-key.size(), std::to_string(texture_units));
	return limits;
}

} // namespace SL
} // namespace GL
} // namespace Qor
