// Feeds arbitrary text to the whole shader compiler: a program compile for
// a target chosen by the first byte, then the GLSL of every stage and the
// combined text.  Source errors and missing modules are expected; anything
// else (another exception, a crash, a hang in a resolve or optimise loop) is
// a finding.  Every input is compiled twice, with the compiler's shortcuts and
// in its reference mode: a difference in output or report aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include "gl/sl/builtins.h"
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "fuzz/sl_fuzz.h"
#include "tests/gl/sl/compiler_test_peer.h"

namespace {

Qor::GL::SL::Features get_target(std::uint8_t choice)
{
	using Qor::GL::Version;
	static const struct { Qor::GL::GraphicsApi api; Version version; } targets[] =
	{
		{ Qor::GL::OPENGL, Version(4, 6) },
		{ Qor::GL::OPENGL, Version(3, 3) },
		{ Qor::GL::OPENGL, Version(2, 0) },
		{ Qor::GL::OPENGL_ES, Version(3, 2) },
		{ Qor::GL::OPENGL_ES, Version(2, 0) }
	};
	const auto& t = targets[choice%(sizeof(targets)/sizeof(targets[0]))];
	return Qor::GL::SL::Features::from_api_version(t.api, t.version);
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
	// Seeds are plain modules: a first byte that is text picks the latest target.
	std::uint8_t choice = (size && data[0]<8 ? data[0] : 0);
	std::string text(reinterpret_cast<const char*>(data)+(choice ? 1 : 0), size-(choice ? 1 : 0));
	std::string results[2];
	for(int reference=0; reference<2; ++reference)
	{
		std::string& result = results[reference];
		run_compiler(get_target(choice), text, [reference, &result](Qor::GL::SL::Compiler& compiler){
			Qor::GL::SL::CompilerTestPeer::set_reference(compiler, reference);
			try
			{
				compiler.compile(Qor::GL::SL::Compiler::PROGRAM);
			}
			catch(const Qor::GL::SL::invalid_shader_source& e)
			{
				result = e.what();
				throw;
			}
			for(Qor::GL::SL::Stage::Type type: compiler.get_stages())
				result += compiler.get_stage_glsl(type);
			result += compiler.get_combined_glsl();
		});
	}
	if(results[0]!=results[1])
		std::abort();
	return 0;
}
