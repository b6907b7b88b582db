// Modules compiled from the shading language, programs built from them and
// their data-file loader.
#include <cstdio>
#include <fstream>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/program.h"
#include "gl/sl/errors.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"

using namespace std;
using namespace Qor;
using namespace Qor::GL;
using QorTest::error_text;

namespace {

using ModuleTest = QorTest::CheckedGLDeviceTest;

/** A collection that holds modules under their names and serves module sources. */
class ModuleCollection: public DataFile::Collection
{
public:
	// Tests add files after construction, and imports and module loads through this collection
	// find them by name.
	DataFile::BuiltinSource files;

	ModuleCollection()
	{
		add_type<Module>();
		add_source(files);
	}
};

// An array and not a pointer, because one test takes its length with sizeof. The function brighten
// is not defined here, so the text compiles only if the import of helpers is resolved.
const char shade_source[] =
	"import helpers;\n"
	"uniform vec4 tint;\n"
	"uniform sampler2D color_tex;\n"
	"#pragma QOR stage(vertex)\n"
	"layout(location=0) in vec4 position;\n"
	"out vec2 coord;\n"
	"void main()\n"
	"{\n"
	"  coord = position.xy;\n"
	"  gl_Position = position;\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"in vec2 coord;\n"
	"out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"  vec4 color = texture(color_tex, coord);\n"
	"  color *= tint;\n"
	"  frag_color = brighten(color);\n"
	"}\n";

const char helpers_source[] =
	"vec4 brighten(vec4 c)\n"
	"{\n"
	"  return c*2.0;\n"
	"}\n";

// The collection is what resolves imports, and the name becomes source 1 in the module's source
// map, which error messages quote.
unique_ptr<GlslModule> load_module(ModuleCollection& coll, const char* text, const string& name)
{
	auto module = make_unique<GlslModule>();
	IO::Memory io(text, strlen(text));
	module->load_source(io, &coll, name);
	return module;
}

// Works on the caller's program, so a test can inspect it after a failed load too. The parser name
// "shade.prog" is what errors are expected to begin with, and coll may be null.
Program& load_program(Program& program, DataFile::Collection* coll, const string& text)
{
	IO::Memory io(text.data(), text.size());
	DataFile::Parser parser(io, "shade.prog");
	Program::Loader loader(program, coll);
	loader.load(parser);
	return program;
}

} // namespace

TEST_F(ModuleTest, CompilerFeatures)
{
	// The result is a blend: language version and API come from the latest features, while the
	// constant, uniform and texture ranges come from the device.
	const SL::Features features = Module::get_compiler_features();
	const SL::Features latest = SL::Features::latest(device.get_info().api);
	const SL::Features& own = device.get_info().glsl_features;
	EXPECT_EQ(latest.target_api, features.target_api);
	EXPECT_EQ(latest.glsl_version, features.glsl_version);
	EXPECT_EQ(own.constant_id_range, features.constant_id_range);
	EXPECT_EQ(own.uniform_binding_range, features.uniform_binding_range);
	EXPECT_EQ(own.texture_binding_range, features.texture_binding_range);
	// The program's compile takes ES sources where the device does; so must the module's.
	EXPECT_EQ(own.arb_es2_compatibility, features.arb_es2_compatibility);
	EXPECT_EQ(own.arb_es3_compatibility, features.arb_es3_compatibility);
	// Unlike the ES compatibility flags above, these must be off whether or not the device itself
	// reports them.
	const bool flags[] = { features.arb_enhanced_layouts, features.arb_explicit_attrib_location,
		features.arb_explicit_uniform_location, features.arb_gpu_shader5, features.arb_separate_shader_objects,
		features.arb_uniform_buffer_object, features.arb_shader_storage_buffer_object, features.ext_gpu_shader4,
		features.ext_texture_array };
	for(bool f: flags)
		EXPECT_FALSE(f);
	EXPECT_EQ(8u, features.storage_texture_binding_range);
	EXPECT_EQ(8u, features.storage_buffer_binding_range);
}

TEST_F(ModuleTest, SourcesAndErrors)
{
	GlslModule module;
	EXPECT_EQ(Module::GLSL, module.get_format());
	module.set_source("#pragma QOR stage(vertex)\nvoid main() { gl_Position = vec4(1.0); }\n");
	// Text set without a file name is listed as "<string>", and the main source has number 1.
	EXPECT_EQ("<string>", module.get_source_map().get_name(1));
	EXPECT_NE(string::npos, module.get_source().find("#pragma QOR source(1, \"<string>\")")) << module.get_source();

	// A failed load leaves the module as it was.
	const string before = module.get_source();
	// The parameter list is left unclosed on the second line of the text, hence the ":2:" expected
	// in the message.
	const string errors = error_text<SL::invalid_shader_source>([&]{
		module.set_source("#pragma QOR stage(vertex)\nvoid main( { gl_Position = vec4(0.0); }\n");
	});
	EXPECT_NE(string::npos, errors.find("<string>:2:")) << errors;
	EXPECT_EQ(before, module.get_source());

	// Without a collection imports come from the built-in files only.
	ModuleCollection coll;
	// The file exists in this collection, but load_source below is not given the collection, so
	// the import must still fail.
	coll.files.add_object("helpers.glsl", helpers_source);
	GlslModule lost;
	// The -1 leaves out the terminating zero, which is not part of the source.
	IO::Memory io(shade_source, sizeof(shade_source)-1);
	EXPECT_EQ("shade.glsl:1: module helpers not found", error_text<runtime_error>([&]{ lost.load_source(io, "shade.glsl"); }));
	EXPECT_TRUE(lost.get_source().empty());
}

TEST_F(ModuleTest, ProgramFromModule)
{
	ModuleCollection coll;
	coll.files.add_object("helpers.glsl", helpers_source);
	unique_ptr<GlslModule> module = load_module(coll, shade_source, "shade.glsl");

	Program program(*module, {});
	EXPECT_TRUE(program.is_linked());
	EXPECT_EQ(FLOAT_VEC4, program.get_uniform_info(Tag("tint")).type);
	EXPECT_EQ(SAMPLER_2D, program.get_uniform_info(Tag("color_tex")).type);
	EXPECT_EQ(0, program.get_attribute_location("position"));
	// The constructor has already added the stages, and adding them a second time is refused.
	EXPECT_THROW(Program(*module, {}).add_stages(*module, {}), invalid_operation);

	// A glslangValidator log of the stored text names the module's sources.
	const SL::SourceMap& map = module->get_source_map();
	// Sources are numbered as they are met: the module itself is 1 and its import 2.
	EXPECT_EQ("shade.glsl", map.get_name(1));
	EXPECT_EQ("helpers.glsl", map.get_name(2));
	const string path = testing::TempDir()+"module_log.frag";
	{
		ofstream out(path);
		out << "#version 450\n#line 3 2\nout vec4 color;\nvoid main() { color = undeclared; }\n";
	}
	string log;
	// Needs glslangValidator on the path. popen starts a shell, so it succeeds even if the tool is
	// absent; that case shows up later as a log without the expected error.
	FILE* p = popen(("glslangValidator "+path+" 2>&1").c_str(), "r");
	ASSERT_NE(nullptr, p);
	char buffer[256];
	while(size_t n = fread(buffer, 1, sizeof(buffer), p))
		log.append(buffer, n);
	// The shader is wrong on purpose, so a zero exit status would mean that the tool did not check
	// it.
	EXPECT_NE(0, pclose(p));
	// Removed before the assertion below, which would otherwise leave the file behind on failure.
	remove(path.c_str());
	ASSERT_NE(string::npos, log.find("ERROR: 2:4:")) << log;
	EXPECT_NE(string::npos, map.translate_errors(log).find("helpers.glsl:4: ")) << map.translate_errors(log);
}

// A module whose stage sections were lost (a file cut to its first comment, only shared
// declarations) is a fault of the data: named, in words, and of the source error family.
TEST_F(ModuleTest, ModuleWithoutStage)
{
	ModuleCollection coll;
	const string expected = "No shader stage: a program needs at least one \"#pragma QOR stage\" section";
	const pair<const char*, const char*> cases[] =
	{
		{ "// Plasma background: a full-screen quad.", "cut.glsl" },
		{ "import helpers;\nuniform vec4 tint;\n", "shared_only.glsl" },
	};
	coll.files.add_object("helpers.glsl", helpers_source);
	for(const auto& c: cases)
	{
		// Loading such a module works; the fault appears only when a program is built from it.
		unique_ptr<GlslModule> module = load_module(coll, c.first, c.second);
		EXPECT_EQ(string(c.second)+": "+expected,
			error_text<SL::invalid_shader_source>([&]{ Program program(*module, {}); }));
		// The collection takes ownership, leaving the local pointer null, so from here the module
		// is reached by name through the loader.
		coll.add<Module>(c.second, unique_ptr<Module>(move(module)));
		Program program;
		// The same message again, now wrapped in a data_error that puts the position in the
		// program file and the exception type in front.
		EXPECT_EQ("shade.prog:1: Qor::GL::SL::invalid_shader_source ("+string(c.second)+": "+expected+")",
			error_text<DataFile::data_error>([&]{ load_program(program, &coll, format("module \"%s\";", c.second)); }));
		EXPECT_FALSE(program.has_stages());
	}
}

TEST_F(ModuleTest, ProgramLoader)
{
	ModuleCollection coll;
	coll.files.add_object("helpers.glsl", helpers_source);
	// Converted to the base type first, since Module is the type the collection has registered.
	coll.add<Module>("shade.glsl", unique_ptr<Module>(load_module(coll, shade_source, "shade.glsl")));

	Program program;
	// Neither constant occurs in the shader, and the load still succeeds. One value is a boolean
	// and the other an integer, the two kinds specialize accepts here.
	load_program(program, &coll, "module \"shade.glsl\" { specialize \"use_tint\" true; specialize \"count\" 3; };");
	EXPECT_EQ(FLOAT_VEC4, program.get_uniform_info(Tag("tint")).type);

	struct Case
	{
		DataFile::Collection* coll;
		string text;
		string error;
	};
	// The first two cases both lack a collection. The number 2 passes as a specialize argument, so
	// the missing collection is reported; the string "yes" fails on its signature before that. The
	// other two have a collection but ask for an unknown name or give a number as the name.
	const Case cases[] =
	{
		// Substatements are read before the missing collection shows.
		{ nullptr, "module \"shade.glsl\" { specialize \"use_tint\" 2; };", "no_collection" },
		{ nullptr, "module \"shade.glsl\" { specialize \"use_tint\" \"yes\"; };", "invalid_signature (specialize ss)" },
		{ &coll, "module \"absent.glsl\";", "key_error" },
		{ &coll, "module 1;", "invalid_signature (module i)" }
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.text);
		// A fresh program for each case, so has_stages below tells about this load alone.
		Program p;
		const string message = error_text<DataFile::data_error>([&]{ load_program(p, c.coll, c.text); });
		EXPECT_NE(string::npos, message.find("shade.prog:1")) << message;
		// The error field is only a part of the message, so it is searched for and not compared
		// whole.
		EXPECT_NE(string::npos, message.find(c.error)) << message;
		EXPECT_FALSE(p.has_stages());
	}
}
