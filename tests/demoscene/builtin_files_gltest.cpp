// The framework's built-in files: their order, bytes and sizes, the samplers and the
// quad as the engine loads them, and each shader module built on Mesa with its
// GLSL passing the reference compiler.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "demoscene/detail/builtin_table.h"
#include "demoscene/resources.h"
#include "gl/mesh.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/sl/compiler.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/sl/glslang.h"

using namespace Qor;
using namespace Qor::GL;

namespace {

// Reads a built-in file through the framework's own source, in pieces of up to 1024 bytes, until a
// read returns 0. When the source opens nothing the text stays empty, so a missing file shows up
// as a failed comparison and not as a null dereference.
std::string read_file(const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = DemoScene::Resources::get_builtins().open(name);
	std::string text;
	char buf[1024];
	while(std::size_t n = (in ? in->read(buf, sizeof(buf)) : 0))
		text.append(buf, n);
	return text;
}

} // namespace

class BuiltinFilesTest: public QorTest::GLDeviceTest
{
protected:
	// Runs before the base fixture's destructor, so the framework's global resources are gone
	// before the base takes down what it set up. Each test therefore begins with resources of its
	// own.
	~BuiltinFilesTest() override { DemoScene::Resources::release_global(); }
};

TEST_F(BuiltinFilesTest, OrderSizesAndLoadedForms)
{
	std::vector<std::string> names;
	// The table has no count: an entry whose name is null ends it.
	for(const DemoScene::Internal::BuiltinFile* f=DemoScene::Internal::builtin_data_files; f->name; ++f)
	{
		SCOPED_TRACE(f->name);
		names.push_back(f->name);
		// The embedded bytes are the source file's, followed by a zero that the size leaves out.
		std::ifstream file(std::string(QOR_SOURCE_DIR "/demoscene/builtin/")+f->name, std::ios::binary);
		std::string disk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		EXPECT_EQ(disk, std::string(f->data, f->size));
		EXPECT_EQ('\0', f->data[f->size]);
		EXPECT_EQ(disk, read_file(f->name));
	}
	EXPECT_EQ((std::vector<std::string>{ "vignette.glsl", "fade.glsl", "linear.samp", "ui.glsl", "linear_clamp.samp",
		"filmgrain.glsl", "nearest_clamp.samp", "ui_quad.mesh" }), names);

	// The sizes include each line's newline: linear.samp has 15 bytes for its filter line and 13
	// for its wrap line, 28 together.
	const struct
	{
		const char* name;
		std::size_t size;
		TextureFilter filter;
		TextureWrap wrap;
	} samplers[] = {
		{ "linear.samp", 28, LINEAR, REPEAT },
		{ "linear_clamp.samp", 35, LINEAR, CLAMP_TO_EDGE },
		{ "nearest_clamp.samp", 36, NEAREST, CLAMP_TO_EDGE },
	};
	DemoScene::Resources& res = DemoScene::Resources::get_global();
	for(const auto& row: samplers)
	{
		EXPECT_EQ(row.size, read_file(row.name).size()) << row.name;
		const Sampler& samp = res.get<Sampler>(row.name);
		EXPECT_EQ(row.filter, samp.get_min_filter()) << row.name;
		EXPECT_EQ(row.wrap, samp.get_wrap_s()) << row.name;
		EXPECT_EQ(row.wrap, samp.get_wrap_t()) << row.name;
	}
	EXPECT_EQ("filter LINEAR;\nwrap REPEAT;\n", read_file("linear.samp"));

	EXPECT_EQ(236u, read_file("ui_quad.mesh").size());
	const Mesh& quad = res.get<Mesh>("ui_quad.mesh");
	ASSERT_EQ(4u, quad.get_vertex_count());
	// Fatal on failure, because batch 0 is taken from the list right after.
	ASSERT_EQ(1u, quad.get_batches().size());
	const Batch& batch = quad.get_batches()[0];
	std::vector<unsigned> indices;
	for(std::size_t i=0; i<batch.size(); ++i)
		indices.push_back(batch.get_index(i));
	// Read as triangles, 0 1 2 and 2 1 3 share the edge between vertices 1 and 2. They run along
	// it in opposite directions, so both have the same winding.
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, 2, 1, 3 }), indices);

	// The engine's built-in files stay in front of the framework's.
	EXPECT_EQ(&res.get<Mesh>("_fullscreen_quad.mesh"), &GL::Resources::get_global().get<Mesh>("_fullscreen_quad.mesh"));
}

TEST_F(BuiltinFilesTest, ModulesBuildAndPassTheReferenceCompiler)
{
	DemoScene::Resources& res = DemoScene::Resources::get_global();
	// Made once for the four modules, from the texture binding range of the current device, so
	// that glslang judges the GLSL by that range.
	const SL::ShaderFile limits = SL::get_glslang_limits(Module::get_compiler_features().texture_binding_range);
	for(const char* name: { "filmgrain", "vignette", "fade", "ui" })
	{
		SCOPED_TRACE(name);
		std::string module = std::string(name)+".glsl";
		// The module's name with ".shader" added, such as fade.glsl.shader, asks the resources for
		// a program built from that module.
		EXPECT_NO_THROW(res.get<Program>(module+".shader"));

		// Compiles the same source again by hand, with no specialization values, because the
		// generated GLSL of each stage is needed as text.
		SL::Compiler compiler(Module::get_compiler_features());
		compiler.set_source(read_file(module), module);
		compiler.specialize({});
		compiler.compile(SL::Compiler::PROGRAM);
		std::vector<SL::ShaderFile> files;
		for(SL::Stage::Type type: compiler.get_stages())
			files.push_back({ (type==SL::Stage::VERTEX ? ".vert" : ".frag"), compiler.get_stage_glsl(type) });
		// The limits are added only after this check, so the count covers the stages alone and
		// files[0] and files[1] in the failure message are theirs. It also catches a third stage,
		// which the suffix choice above would have called ".frag".
		ASSERT_EQ(2u, files.size());
		files.push_back(limits);
		SL::GlslangResult result = SL::run_glslang(files);
		EXPECT_EQ(0, result.status) << result.log << files[0].text << files[1].text;
	}
}
