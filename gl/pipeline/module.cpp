#include "gl/device.h"
#include "gl/pipeline/module.h"
#include "gl/sl/compiler.h"

using namespace std;

namespace Qor {
namespace GL {

void Module::load_source(IO::Base& io, DataFile::Collection* coll, const string& name)
{
	SL::Compiler compiler(get_compiler_features());
	compiler.load_source(io, coll, name);
	compile(compiler);
}

void Module::load_source(IO::Base& io, const string& name)
{
	load_source(io, nullptr, name);
}

void Module::set_source(const string& text)
{
	SL::Compiler compiler(get_compiler_features());
	compiler.set_source(text, "<string>");
	compile(compiler);
}

SL::Features Module::get_compiler_features()
{
	const DeviceInfo& info = Device::get_current().get_info();
	const SL::Features& device_features = info.glsl_features;
	const SL::Features latest = SL::Features::latest(info.api);
	// Everything else keeps the defaults: no extensions, storage ranges of 8.
	SL::Features features;
	features.target_api = latest.target_api;
	features.glsl_version = latest.glsl_version;
	features.constant_id_range = device_features.constant_id_range;
	features.uniform_binding_range = device_features.uniform_binding_range;
	features.texture_binding_range = device_features.texture_binding_range;
	// ES sources are the device's to accept, as the program's compile accepts them.
	features.arb_es2_compatibility = device_features.arb_es2_compatibility;
	features.arb_es3_compatibility = device_features.arb_es3_compatibility;
	return features;
}

} // namespace GL
} // namespace Qor
