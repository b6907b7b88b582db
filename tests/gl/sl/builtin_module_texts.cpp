/*
 * Turns a module name into the text and the source name that the compiler tests hand to the
 * compiler. The text comes from the built-in files, from the coverage file in the source folder,
 * or is generated as a list of imports for a module that needs a host. The table of hosted modules
 * steers both the text and the source name, so the two stay in step.
 */
#include "tests/gl/sl/builtin_module_texts.h"
#include <fstream>
#include <memory>
#include <sstream>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"

namespace QorTest {

const std::vector<std::string>& get_builtin_module_names()
{
	static const std::vector<std::string> names =
	{
		"qor_interface", "flat_effect", "cubemap_effect", "lighting", "shadow", "environment", "common",
		"cooktorrance", "phong", "pbr_material", "splat", "unlit", "occluder", "occluder_thsm", "_bloom",
		"_bloom_blur", "_bloom_combine", "_colorcurve", "_ambientocclusion", "_ambientocclusion_occlude",
		"_ambientocclusion_combine", "_sky", "_sky_transmittance", "_sky_distant", "_sky_backdrop",
		"_pbr_prefilter", "_pbr_fresnel_lookup", "_envmap_irradiance", "_envmap_specular"
	};
	return names;
}

const std::map<std::string, std::vector<std::string>>& get_hosted_modules()
{
	static const std::map<std::string, std::vector<std::string>> hosted =
	{
		{ "cooktorrance", { "common", "cooktorrance" } }
	};
	return hosted;
}

std::string read_builtin(const std::string& file_name)
{
	std::unique_ptr<Qor::IO::Seekable> in = Qor::GL::Resources::get_builtins().open(file_name);
	if(!in)
		return std::string();
	std::string text;
	char buf[1024];
	while(std::size_t n = in->read(buf, sizeof(buf)))
		text.append(buf, n);
	return text;
}

std::string read_coverage_module()
{
	std::ifstream in(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/coverage.glsl");
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

std::string get_compiled_text(const std::string& name)
{
	if(name=="coverage")
		return read_coverage_module();
	// For cooktorrance the loop below gives "import common;" and then "import cooktorrance;", in
	// the order of the table, since the host has to import common first.
	auto i = get_hosted_modules().find(name);
	if(i==get_hosted_modules().end())
		return read_builtin(name+".glsl");
	std::string text;
	for(const std::string& m: i->second)
		text += "import "+m+";\n";
	return text;
}

std::string get_source_name(const std::string& name)
{
	return name+(get_hosted_modules().count(name) ? "_host.glsl" : ".glsl");
}

std::string get_module_test_name(const testing::TestParamInfo<std::string>& info)
{
	const std::string& n = info.param;
	// "_sky" becomes "effect_sky", while "phong" stays as it is.
	return (n[0]=='_' ? "effect"+n : n);
}

} // namespace QorTest
