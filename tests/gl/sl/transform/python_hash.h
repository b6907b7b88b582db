#ifndef QOR_TESTS_GL_SL_TRANSFORM_PYTHON_HASH_H
#define QOR_TESTS_GL_SL_TRANSFORM_PYTHON_HASH_H

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

/** FNV-1a of each name as python3 computes it: 32 bits, or 64 bits folded
to 32 by xoring the halves.  One python3 run for all names. */
inline std::vector<std::uint32_t> python_fnv1a(const std::vector<std::string>& names, bool folded64)
{
	std::string hex_names;
	for(const std::string& name: names)
	{
		hex_names += "\"";
		for(unsigned char c: name)
		{
			char buf[3];
			std::snprintf(buf, sizeof(buf), "%02x", c);
			hex_names += buf;
		}
		hex_names += "\",";
	}
	std::string hash = folded64 ?
		"  h=14695981039346656037\n  for b in n: h=((h^b)*1099511628211)%2**64\n  print((h&0xffffffff)^(h>>32))" :
		"  h=2166136261\n  for b in n: h=((h^b)*16777619)%2**32\n  print(h)";
	std::string command = "python3 -S -c 'for x in ["+hex_names+"]:\n  n=bytes.fromhex(x)\n"+hash+"'";
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		throw std::runtime_error("cannot run python3");
	std::vector<std::uint32_t> hashes;
	unsigned long long value = 0;
	while(std::fscanf(pipe, "%llu", &value)==1)
		hashes.push_back(static_cast<std::uint32_t>(value));
	if(pclose(pipe)!=0 || hashes.size()!=names.size())
		throw std::runtime_error("python3 failed");
	return hashes;
}

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
