// Every built-in shader module and every stage of the coverage module, which
// calls each built-in overload, compiled to SPIR-V and checked by spirv-val.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "gl/sl/compiler.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

std::string read_builtin(const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = Resources::get_builtins().open(name);
	if(!in)
		return std::string();
	std::string text;
	char buf[1024];
	while(std::size_t n = in->read(buf, sizeof(buf)))
		text.append(buf, n);
	return text;
}

const std::vector<std::string> module_names =
{
	"qor_interface", "flat_effect", "cubemap_effect", "lighting", "shadow", "environment", "common",
	"cooktorrance", "phong", "pbr_material", "splat", "unlit", "occluder", "occluder_thsm", "_bloom",
	"_bloom_blur", "_bloom_combine", "_colorcurve", "_ambientocclusion", "_ambientocclusion_occlude",
	"_ambientocclusion_combine", "_sky", "_sky_transmittance", "_sky_distant", "_sky_backdrop",
	"_pbr_prefilter", "_pbr_fresnel_lookup", "_envmap_irradiance", "_envmap_specular"
};

void expect_valid_spirv(const std::string& text, const std::string& name)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, name);
	compiler.compile(Compiler::SPIRV);
	std::vector<std::uint32_t> code = compiler.get_combined_spirv();
	// A library module without a main function has no entry point to validate.
	if(!count_lines(run_spirv_dis(code), "OpEntryPoint .*"))
		return;
	ToolResult val = run_spirv_val(code, "spv1.5");
	EXPECT_EQ(0, val.status) << val.output << run_spirv_dis(code);
}

class SpirVCorpusTest: public testing::TestWithParam<std::string>
{ };

TEST_P(SpirVCorpusTest, BuiltinModuleValidates)
{
	std::string name = GetParam();
	std::string text = read_builtin(name+".glsl");
	ASSERT_FALSE(text.empty());
	// Cook-Torrance lighting needs the world position of the common vertex stage.
	if(name=="cooktorrance")
	{
		text = "import common;\nimport cooktorrance;\n";
		name += "_host";
	}
	expect_valid_spirv(text, name+".glsl");
}

INSTANTIATE_TEST_SUITE_P(Modules, SpirVCorpusTest, testing::ValuesIn(module_names),
	[](const testing::TestParamInfo<std::string>& info){
		std::string n = info.param;
		return (n[0]=='_' ? "effect"+n : n);
	});

TEST(SpirVCorpus, CoverageModuleValidates)
{
	std::ifstream in(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/coverage.glsl");
	std::ostringstream text;
	text << in.rdbuf();
	ASSERT_FALSE(text.str().empty());
	expect_valid_spirv(text.str(), "coverage.glsl");
}

}
