// Prints everything the shader compiler makes of the built-in modules and
// the coverage module: the MODULE text, every stage's GLSL for each target,
// the SPIR-V words for the latest OpenGL and the report of each refused
// compile.  Speed work compares two dumps, which must be byte-identical.
// With a module name, compiles only that module COUNT times in PROGRAM mode
// for the latest OpenGL and prints nothing, for a profiler.
//   sl_output_dump > out.txt
//   sl_output_dump MODULE [COUNT]
#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "core/format.h"
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"

using namespace Qor::GL;

namespace {

// Every compile goes through a new SL::Compiler, so no compiler object carries state from one
// result to the next. Without arguments, main sends each module from get_modules through dump:
// first in MODULE and SPIRV mode for one target, then in PROGRAM mode for each target in table
// order. dump turns an exception into a line of output, so one refused compile doesn't end the
// run. With a module name, main repeats the PROGRAM steps itself, outside dump.
struct Target
{
	const char* name;
	SL::Features features;
};

std::string read_file(const std::string& path)
{
	// A file that can't be opened gives an empty string, not an error.
	std::ifstream in(path);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

std::vector<std::pair<std::string, std::string>> get_modules()
{
	std::vector<std::pair<std::string, std::string>> modules;
	std::string dir = QOR_SOURCE_DIR "/gl/builtin";
	// If opendir fails, the loop condition yields null at once and the deleter isn't called, which
	// leaves only the coverage module.
	std::unique_ptr<DIR, int(*)(DIR*)> d(opendir(dir.c_str()), closedir);
	while(dirent* e = (d ? readdir(d.get()) : nullptr))
	{
		std::string file = e->d_name;
		// The length test must come first, since size()-5 would wrap on a shorter name. It also
		// skips a bare ".glsl", which has five characters.
		if(file.size()<6 || file.compare(file.size()-5, 5, ".glsl") || file=="_builtin.glsl")
			continue;
		std::string name = file.substr(0, file.size()-5);
		modules.emplace_back(name, (name=="cooktorrance" ? "import common;\n" : "")+read_file(dir+"/"+file));
	}
	// readdir promises no order, so sorting is what makes two dumps comparable. Coverage is added
	// afterwards and stays last.
	std::sort(modules.begin(), modules.end());
	modules.emplace_back("coverage", read_file(QOR_SOURCE_DIR "/tests/gl/sl/data/coverage.glsl"));
	return modules;
}

void dump(const std::string& name, const std::string& text, const Target& target, SL::Compiler::Mode mode)
{
	std::cout << "=== " << name << ' ' << target.name << " mode " << mode << '\n';
	SL::Compiler compiler(target.features);
	try
	{
		compiler.set_source(text, name);
		if(mode==SL::Compiler::PROGRAM)
			compiler.specialize({});
		compiler.compile(mode);
		if(mode==SL::Compiler::MODULE)
			std::cout << compiler.get_combined_glsl();
		else if(mode==SL::Compiler::PROGRAM)
		{
			for(SL::Stage::Type type: compiler.get_stages())
				std::cout << "--- stage " << type << '\n' << compiler.get_stage_glsl(type);
			using Query = const std::map<std::string, std::int32_t>& (SL::Compiler::*)() const;
			// Each query has its own try block, so one that throws prints its "no" line and the
			// remaining ones still run.
			for(Query q: { &SL::Compiler::get_vertex_attributes, &SL::Compiler::get_fragment_outputs, &SL::Compiler::get_texture_bindings, &SL::Compiler::get_uniform_block_bindings })
			{
				try
				{
					for(const auto& i: (compiler.*q)())
						std::cout << i.first << '=' << i.second << '\n';
				}
				catch(const std::exception& e)
				{
					std::cout << "no " << e.what() << '\n';
				}
			}
		}
		else
		{
			std::vector<std::uint32_t> words = compiler.get_combined_spirv();
			// Eight words to a line: with ten words, the break follows index 7 and the last two
			// share a line, ended by the newline after the loop.
			for(std::size_t i=0; i<words.size(); ++i)
				std::cout << Qor::format("%08x", words[i]) << (i%8==7 ? '\n' : ' ');
			std::cout << '\n';
		}
	}
	catch(const std::exception& e)
	{
		std::cout << "refused: " << e.what() << '\n';
	}
}

}

int main(int argc, char** argv)
{
	if(argc>1)
	{
		unsigned count = (argc>2 ? std::stoul(argv[2]) : 20);
		for(const auto& m: get_modules())
			if(m.first==argv[1])
				for(unsigned i=0; i<count; ++i)
				{
					SL::Compiler compiler(SL::Features::latest(OPENGL));
					compiler.set_source(m.second, m.first);
					compiler.specialize({});
					compiler.compile(SL::Compiler::PROGRAM);
					// The text is discarded, but asking for it puts GLSL generation into the
					// profile.
					for(SL::Stage::Type type: compiler.get_stages())
						compiler.get_stage_glsl(type);
				}
		return 0;
	}

	// The code below picks "latest" as targets[10], so an entry added before it shifts that index.
	const Target targets[] =
	{
		{ "gl20", SL::Features::from_api_version(OPENGL, Version(2, 0)) },
		{ "gl21", SL::Features::from_api_version(OPENGL, Version(2, 1)) },
		{ "gl30", SL::Features::from_api_version(OPENGL, Version(3, 0)) },
		{ "gl32", SL::Features::from_api_version(OPENGL, Version(3, 2)) },
		{ "gl33", SL::Features::from_api_version(OPENGL, Version(3, 3)) },
		{ "gl41", SL::Features::from_api_version(OPENGL, Version(4, 1)) },
		{ "gl46", SL::Features::from_api_version(OPENGL, Version(4, 6)) },
		{ "es20", SL::Features::from_api_version(OPENGL_ES, Version(2, 0)) },
		{ "es30", SL::Features::from_api_version(OPENGL_ES, Version(3, 0)) },
		{ "es32", SL::Features::from_api_version(OPENGL_ES, Version(3, 2)) },
		{ "latest", SL::Features::latest(OPENGL) }
	};
	for(const auto& m: get_modules())
	{
		dump(m.first, m.second, targets[10], SL::Compiler::MODULE);
		dump(m.first, m.second, targets[10], SL::Compiler::SPIRV);
		for(const Target& t: targets)
			dump(m.first, m.second, t, SL::Compiler::PROGRAM);
	}
	return 0;
}
