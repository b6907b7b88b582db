#include "core/io/base.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/sl/compiler.h"

using namespace std;

namespace Qor {
namespace GL {

void SpirVModule::load_code(IO::Base& io)
{
	vector<uint32_t> words;
	char buffer[4096];
	while(size_t n = io.read(buffer, sizeof(buffer)))
	{
		// A broken tail of one to three bytes is dropped.
		const size_t first = words.size();
		words.resize(first+n/4);
		copy(buffer, buffer+n/4*4, reinterpret_cast<char*>(words.data()+first));
	}
	code = move(words);
	reflect();
}

void SpirVModule::compile(SL::Compiler& compiler)
{
	compiler.compile(SL::Compiler::SPIRV);
	code = compiler.get_combined_spirv();
	reflect();
}

} // namespace GL
} // namespace Qor
