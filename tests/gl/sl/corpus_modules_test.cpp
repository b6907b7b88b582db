// The modules of tests/gl/sl/corpus, written as a user of the language would:
// each compiles as a module and for every target, the reference compiler
// accepts the GLSL of every target and spirv-val the SPIR-V.
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/module_files.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
namespace fs = std::filesystem;

namespace {

// The name is more than a label for traces: it is half of the key into refusals, so both tables
// must spell it alike.
struct GlslTarget
{
	const char* name;
	GraphicsApi api;
	Version version;
};

const GlslTarget glsl_targets[] =
{
	{ "GL 3.3", OPENGL, Version(3, 3) },
	{ "GL 4.5", OPENGL, Version(4, 5) },
	{ "ES 3.0", OPENGL_ES, Version(3, 0) }
};

/** Stages a target cannot have: such a module is refused there, and the
refusal must name the reason. */
const std::map<std::pair<std::string, std::string>, std::string> refusals =
{
	{ { "compute_stage.glsl", "GL 3.3" }, "compute" },
	{ { "compute_stage.glsl", "ES 3.0" }, "compute" },
	{ { "geometry_stage.glsl", "ES 3.0" }, "geometry" },
	{ { "interface_block_between_stages.glsl", "ES 3.0" }, "interface block" }
};

// The stage type is the index, so the entries must stay in the order of Stage::Type. The suffix
// goes into the ShaderFile given to run_glslang.
const char* get_suffix(Stage::Type type)
{
	static const char* const suffixes[] = { "", ".vert", ".tesc", ".tese", ".geom", ".frag", ".comp" };
	return suffixes[type];
}

std::vector<std::string> list_corpus()
{
	std::vector<std::string> files;
	for(const fs::path& path: QorTest::list_files(QOR_SOURCE_DIR "/tests/gl/sl/corpus", { ".glsl" }))
		files.push_back(path.filename().string());
	return files;
}

// Compiles one module for one target. A refusal ends the check, good or bad; otherwise the GLSL of
// the stages goes to the reference compiler, in up to two runs.
void check_glsl(const std::string& name, const std::string& text, const GlslTarget& target)
{
	SCOPED_TRACE(name+" for "+target.name);
	Compiler compiler(Features::from_api_version(target.api, target.version));
	compiler.set_source(text, name);
	// As a program build does, also without values.
	compiler.specialize({});
	auto refusal = refusals.find({ name, target.name });
	try
	{
		compiler.compile(Compiler::PROGRAM);
	}
	catch(const invalid_shader_source& e)
	{
		// A refusal that is not in the table fails the test with its report; a listed one must
		// contain the listed reason somewhere in its text.
		if(refusal==refusals.end())
			ADD_FAILURE() << e.what();
		else
			EXPECT_NE(std::string::npos, std::string(e.what()).find(refusal->second)) << e.what();
		return;
	}
	// A failed ASSERT returns from this function alone, so the caller still goes on to the
	// remaining targets.
	ASSERT_TRUE(refusal==refusals.end()) << "compiled although refused";

	// A program's stages link; compute stands alone.
	std::vector<ShaderFile> program;
	std::vector<ShaderFile> compute;
	for(Stage::Type type: compiler.get_stages())
		(type==Stage::COMPUTE ? compute : program).push_back({ get_suffix(type), compiler.get_stage_glsl(type) });
	static const ShaderFile limits = get_glslang_limits();
	for(std::vector<ShaderFile>* files: { &program, &compute })
	{
		if(files->empty())
			continue;
		// Added only after the check for an empty group; put in earlier, the limits would make a
		// group without stages look worth a run.
		files->push_back(limits);
		GlslangResult result = run_glslang(*files);
		std::string texts;
		// The limits file is kept out of the failure message, which shows the shader texts alone.
		for(const ShaderFile& f: *files)
			if(f.suffix!=".conf")
				texts += "--- "+f.suffix+"\n"+f.text+"\n";
		EXPECT_EQ(0, result.status) << result.log << texts;
	}
}

class CorpusModules: public testing::TestWithParam<std::string> { };

TEST_P(CorpusModules, CompileForEveryTarget)
{
	const std::string& name = GetParam();
	std::string text = QorTest::read_file(QOR_SOURCE_DIR "/tests/gl/sl/corpus/"+name);
	{
		// The braces end the trace here, so later failures are not reported as those of the module
		// compile.
		SCOPED_TRACE("as a module");
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(text, name);
		EXPECT_NO_THROW(compiler.compile(Compiler::MODULE));
	}
	for(const GlslTarget& target: glsl_targets)
		check_glsl(name, text, target);

	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, name);
	try
	{
		compiler.compile(Compiler::SPIRV);
	}
	catch(const invalid_shader_source& e)
	{
		// FAIL leaves the test, so the validator never runs on the output of a compile that threw.
		FAIL() << e.what();
	}
	ToolResult val = run_spirv_val(compiler.get_combined_spirv(), "spv1.5");
	EXPECT_EQ(0, val.status) << val.output;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusModules, testing::ValuesIn(list_corpus()),
	[](const testing::TestParamInfo<std::string>& info){
		// Cuts the five characters of ".glsl": "compute_stage.glsl" has 18, which leaves the 13 of
		// "compute_stage". GoogleTest takes only letters, digits and underscores in such names, so
		// the corpus files must keep to them.
		return info.param.substr(0, info.param.size()-5);
	});

} // namespace
