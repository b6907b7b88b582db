// Writes our compiler's SPIR-V of each shading-language file given as FILE.glsl to DIR/FILE.spv, as
// seeds for spirv_module_fuzz.  Usage: spirv_seed_writer DIR FILE.glsl...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include "gl/sl/compiler.h"

int main(int argc, char** argv)
{
	if(argc<3)
	{
		std::cerr << "usage: " << argv[0] << " DIR FILE.glsl...\n";
		return 2;
	}
	for(int i=2; i<argc; ++i)
	{
		std::ifstream in(argv[i]);
		std::stringstream text;
		text << in.rdbuf();
		Qor::GL::SL::Compiler compiler(Qor::GL::SL::Features::latest(Qor::GL::OPENGL));
		compiler.set_source(text.str(), argv[i]);
		compiler.compile(Qor::GL::SL::Compiler::SPIRV);
		const std::vector<std::uint32_t> words = compiler.get_combined_spirv();
		std::string name = argv[i];
		name = name.substr(name.rfind('/')+1);
		std::ofstream(std::string(argv[1])+"/"+name+".spv", std::ios::binary)
			.write(reinterpret_cast<const char*>(words.data()), words.size()*4);
	}
	return 0;
}
