// Feeds arbitrary text to the shader compiler: it is parsed, then compiled
// through resolution, interface generation and the validators.  Source errors,
// validation reports and missing modules are expected; anything else (another
// exception, a crash, a hang in a resolve loop) is a finding.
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// Parse the built-in declarations once, outside the measured inputs.
	Qor::GL::SL::get_builtins(Qor::GL::SL::Stage::SHARED);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	run_compiler(Qor::GL::SL::Features::latest(Qor::GL::OPENGL), text, [](Qor::GL::SL::Compiler& compiler){
		compiler.compile(Qor::GL::SL::Compiler::MODULE);
	});
	return 0;
}
