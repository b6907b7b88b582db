// Feeds arbitrary text to the whole shader compiler: a compile in the mode
// and for the target chosen by the first byte, then everything the compile
// gives out.  Source errors and missing modules are expected; anything else
// (another exception, a crash, a hang in a resolve or optimise loop) is a
// finding.  Every input is compiled twice, with the compiler's shortcuts and
// in its reference mode: a difference in output or report aborts, and so does
// an answer of the kept walks of definitions that a fresh walk gives otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/sl/builtins.h"
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "fuzz/sl_fuzz.h"
#include "tests/gl/sl/compiler_test_peer.h"

namespace {

using Qor::GL::SL::Compiler;

struct Target
{
	Compiler::Mode mode;
	Qor::GL::GraphicsApi api;
	Qor::GL::Version version;
};

/* Programs for the oldest and newest versions of both APIs, modules and
SPIR-V for the latest OpenGL, as the differential tests compile them. */
const Target& get_target(std::uint8_t choice)
{
	using Qor::GL::Version;
	static const Target targets[] =
	{
		{ Compiler::PROGRAM, Qor::GL::OPENGL, Version(4, 6) },
		{ Compiler::PROGRAM, Qor::GL::OPENGL, Version(3, 3) },
		{ Compiler::PROGRAM, Qor::GL::OPENGL, Version(2, 0) },
		{ Compiler::PROGRAM, Qor::GL::OPENGL_ES, Version(3, 2) },
		{ Compiler::PROGRAM, Qor::GL::OPENGL_ES, Version(2, 0) },
		{ Compiler::MODULE, Qor::GL::OPENGL, Version(4, 6) },
		{ Compiler::SPIRV, Qor::GL::OPENGL, Version(4, 6) }
	};
	return targets[choice%(sizeof(targets)/sizeof(targets[0]))];
}

void append_map(std::string& out, const std::map<std::string, std::int32_t>& m)
{
	for(const auto& kv: m)
		out += kv.first+"="+std::to_string(kv.second)+"\n";
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// Parse the built-in declarations once, outside the measured inputs.
	Qor::GL::SL::get_builtins(Qor::GL::SL::Stage::SHARED);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	// Seeds are plain modules: a first byte that is text picks the latest program target.
	std::uint8_t choice = (size && data[0]<8 ? data[0] : 0);
	const Target& target = get_target(choice);
	std::string text(reinterpret_cast<const char*>(data)+(choice ? 1 : 0), size-(choice ? 1 : 0));
	std::string results[2];
	unsigned disagreements = 0;
	for(int reference=0; reference<2; ++reference)
	{
		std::string& result = results[reference];
		run_compiler(Qor::GL::SL::Features::from_api_version(target.api, target.version), text,
			[reference, &target, &result, &disagreements](Compiler& compiler){
			using Qor::GL::SL::CompilerTestPeer;
			CompilerTestPeer::set_reference(compiler, reference);
			CompilerTestPeer::set_check_walks(compiler, !reference);
			try
			{
				compiler.compile(target.mode);
			}
			catch(const Qor::GL::SL::invalid_shader_source& e)
			{
				result = e.what();
				disagreements += CompilerTestPeer::get_shortcut_counts(compiler).walk_disagreements;
				throw;
			}
			disagreements += CompilerTestPeer::get_shortcut_counts(compiler).walk_disagreements;
			if(target.mode==Compiler::SPIRV)
			{
				std::vector<std::uint32_t> code = compiler.get_combined_spirv();
				result.assign(reinterpret_cast<const char*>(code.data()), code.size()*4);
			}
			else
			{
				for(Qor::GL::SL::Stage::Type type: compiler.get_stages())
					result += compiler.get_stage_glsl(type);
				result += compiler.get_combined_glsl();
			}
			append_map(result, compiler.get_texture_bindings());
			append_map(result, compiler.get_uniform_block_bindings());
		});
	}
	if(results[0]!=results[1] || disagreements)
		std::abort();
	return 0;
}
