// Programs from driver GLSL: reflection against GL's own interface queries,
// lookups, misuse and the driver's errors.
#include <algorithm>
#include <functional>
#include "core/exceptions.h"
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/error.h"
#include "gl/extensions/arb_program_interface_query.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/pipeline/module.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"
#include "tests/gl/pipeline/glsl_program.h"

using namespace std;
using namespace Qor::GL;
using QorTest::error_text;
using QorTest::GlslProgram;

namespace {

using ProgramTest = QorTest::CheckedGLDeviceTest;

// Has no inputs, so it links with any vertex shader that writes just gl_Position.
const char plain_fragment[] =
	"#version 450 core\n"
	"out vec4 color;\n"
	"void main() { color = vec4(1.0); }\n";

// 148 characters in all, so a name cut short on its way through the reflection shows up as a
// mismatch.
const string long_name = "a_uniform_name_that_goes_on_" + string(120, 'x');

// Loose uniforms with arrays, array-of-struct members, samplers, a
// buffer-backed block with a named instance, one without and a storage block.
const string reflect_vertex =
	"#version 450 core\n"
	"struct Light { vec3 color; float power; };\n"
	"uniform Light lights[2];\n"
	"uniform float weights[4];\n"
	"uniform mat3x2 skew;\n"
	"uniform float " + long_name + ";\n"
	"uniform sampler2D tex;\n"
	"uniform sampler2DShadow shadow_tex;\n"
	"layout(std140) uniform Params { vec3 points[4]; mat3 basis; mat4 transform; float tail; } params;\n"
	"layout(std140) uniform Globals { vec4 fog; ivec2 size; };\n"
	"layout(std430) buffer Storage { vec4 items[]; };\n"
	"in vec4 position;\n"
	"in vec2 " + long_name + "_in;\n"
	"in mat2 frame;\n"
	"out vec4 shade;\n"
	"void main()\n"
	"{\n"
	"  vec4 sum = position + vec4(" + long_name + "_in, frame[1]);\n"
	"  for(int i=0; i<2; ++i) sum.xyz += lights[i].color*lights[i].power;\n"
	"  for(int i=0; i<4; ++i) sum += vec4(params.points[i], weights[i]);\n"
	"  sum.xyz += params.basis*vec3(skew*vec3(1.0), params.tail);\n"
	"  sum += params.transform*fog + vec4(size, 0.0, " + long_name + ");\n"
	"  sum += texture(tex, sum.xy) + texture(shadow_tex, sum.xyz);\n"
	"  shade = sum + items[0];\n"
	"  gl_Position = sum;\n"
	"}\n";

// Reads shade because the storage block feeds that output alone. If nothing read it, the linker
// could drop the block from the active interface.
const char reflect_fragment[] =
	"#version 450 core\n"
	"in vec4 shade;\n"
	"out vec4 color;\n"
	"void main() { color = shade; }\n";

// Asks for a single property; the result stays 0 if the query fails and writes nothing.
GLint resource_property(GLuint program, GLenum interface, GLuint index, GLenum property)
{
	GLint value = 0;
	glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
	return value;
}

/** GL's resource names of an interface, with "[0]" cut as the reflection does. */
vector<string> resource_names(GLuint program, GLenum interface)
{
	GLint count = 0;
	glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
	vector<string> names;
	for(GLint i=0; i<count; ++i)
	{
		// The size comes from the driver, so long names fit, and the extra byte keeps the buffer
		// from being empty.
		vector<char> buffer(resource_property(program, interface, i, GL_NAME_LENGTH)+1);
		GLsizei length = 0;
		glGetProgramResourceName(program, interface, i, buffer.size(), &length, buffer.data());
		string name(buffer.data(), length);
		// Built-ins such as gl_VertexID may be listed as inputs and are left out of the
		// comparison.
		if(!name.compare(0, 3, "gl_"))
			continue;
		// Cuts only at the end of the name: "weights[0]" becomes "weights", while
		// "lights[0].color" keeps its index.
		if(name.size()>3 && !name.compare(name.size()-3, 3, "[0]"))
			name.erase(name.size()-3);
		names.push_back(name);
	}
	sort(names.begin(), names.end());
	return names;
}

// Tries the plain name first and, for arrays, the name of the first element. That undoes the
// cutting of "[0]" when a driver knows the array only by its full name.
GLuint resource_index(GLuint program, GLenum interface, const string& name, unsigned array_size)
{
	GLuint index = glGetProgramResourceIndex(program, interface, name.c_str());
	if(index==GL_INVALID_INDEX && array_size>1)
		index = glGetProgramResourceIndex(program, interface, (name+"[0]").c_str());
	return index;
}

} // namespace

// Compares in both directions: each reflected entry is looked up in GL and its properties checked,
// then the complete name lists are compared, which catches resources that the reflection left out.
TEST_F(ProgramTest, ReflectionMatchesTheDriversInterface)
{
	ASSERT_TRUE(GL_ARB_program_interface_query);
	GlslProgram program(reflect_vertex, reflect_fragment);
	const GLuint id = program.get_id();
	const ReflectData& data = program.get_reflect_data();

	vector<string> names;
	for(const ReflectData::UniformInfo& u: data.uniforms)
	{
		names.push_back(u.name);
		SCOPED_TRACE(u.name);
		const GLuint index = resource_index(id, GL_UNIFORM, u.name, u.array_size);
		ASSERT_NE(GL_INVALID_INDEX, index);
		EXPECT_EQ(from_gl_type(resource_property(id, GL_UNIFORM, index, GL_TYPE)), u.type);
		EXPECT_EQ(resource_property(id, GL_UNIFORM, index, GL_ARRAY_SIZE), static_cast<GLint>(u.array_size));
		EXPECT_EQ(resource_property(id, GL_UNIFORM, index, GL_LOCATION), u.location);
		ASSERT_NE(nullptr, u.block);
		// A negative binding marks the default block. GL has no buffer offset or strides for loose
		// uniforms, so there is nothing to compare further.
		if(u.block->binding<0)
			continue;
		// Buffer-backed members: the driver's std140 layout.
		EXPECT_EQ(resource_property(id, GL_UNIFORM, index, GL_OFFSET), static_cast<GLint>(u.offset));
		// GL reports a stride of 0 for what is not an array, whereas the reflection can give one
		// there too, as DefaultBlockPacking shows for a single mat4.
		if(u.array_size>1)
		{
			EXPECT_EQ(resource_property(id, GL_UNIFORM, index, GL_ARRAY_STRIDE), static_cast<GLint>(u.array_stride));
		}
		// Matrix strides count for matrices alone. In std140 the columns of the mat3 basis are 16
		// bytes apart, not 12.
		if(get_type_columns(u.type)>1)
		{
			EXPECT_EQ(resource_property(id, GL_UNIFORM, index, GL_MATRIX_STRIDE), static_cast<GLint>(u.matrix_stride));
		}
	}
	sort(names.begin(), names.end());
	EXPECT_EQ(resource_names(id, GL_UNIFORM), names);
	// These pin the forms of names: members of struct arrays keep their index, members of a block
	// with an instance are prefixed with the block's name (Params, not params), and those of a
	// block without one stand bare.
	EXPECT_NE(names.end(), find(names.begin(), names.end(), long_name));
	EXPECT_NE(names.end(), find(names.begin(), names.end(), "lights[1].color"));
	EXPECT_NE(names.end(), find(names.begin(), names.end(), "Params.points"));
	EXPECT_NE(names.end(), find(names.begin(), names.end(), "fog"));

	vector<string> attr_names;
	for(const ReflectData::AttributeInfo& a: data.attributes)
	{
		attr_names.push_back(a.name);
		SCOPED_TRACE(a.name);
		const GLuint index = resource_index(id, GL_PROGRAM_INPUT, a.name, a.array_size);
		ASSERT_NE(GL_INVALID_INDEX, index);
		EXPECT_EQ(from_gl_type(resource_property(id, GL_PROGRAM_INPUT, index, GL_TYPE)), a.type);
		EXPECT_EQ(resource_property(id, GL_PROGRAM_INPUT, index, GL_LOCATION), a.location);
		EXPECT_EQ(resource_property(id, GL_PROGRAM_INPUT, index, GL_ARRAY_SIZE), static_cast<GLint>(a.array_size));
	}
	// Has to come before the sort, since it checks the order in which the reflection itself lists
	// the attributes.
	EXPECT_TRUE(is_sorted(attr_names.begin(), attr_names.end()));
	sort(attr_names.begin(), attr_names.end());
	EXPECT_EQ(resource_names(id, GL_PROGRAM_INPUT), attr_names);
	EXPECT_EQ(3u, attr_names.size());

	// Blocks: the default block first, the others by tag; storage blocks are empty.
	ASSERT_EQ(4u, data.uniform_blocks.size());
	EXPECT_EQ("", data.uniform_blocks[0].name);
	EXPECT_EQ(-1, data.uniform_blocks[0].binding);
	// The strict comparison also rules out two blocks with the same tag.
	for(unsigned i=1; i<data.uniform_blocks.size(); ++i)
		EXPECT_LT(data.uniform_blocks[i-1].tag.id, data.uniform_blocks[i].tag.id);
	for(const ReflectData::UniformBlockInfo& b: data.uniform_blocks)
	{
		SCOPED_TRACE(b.name);
		// The links must agree both ways: a block lists its uniforms and each of them points back
		// to that same block.
		for(const ReflectData::UniformInfo* u: b.uniforms)
			EXPECT_EQ(&b, u->block);
		if(b.name=="Storage")
		{
			EXPECT_EQ(0u, b.data_size);
			EXPECT_TRUE(b.uniforms.empty());
			EXPECT_TRUE(b.is_storage());
		}
		else if(!b.name.empty())
		{
			// The size and the number of members must match the driver's for the std140 blocks
			// Params and Globals.
			const GLuint index = glGetProgramResourceIndex(id, GL_UNIFORM_BLOCK, b.name.c_str());
			EXPECT_EQ(resource_property(id, GL_UNIFORM_BLOCK, index, GL_BUFFER_DATA_SIZE), static_cast<GLint>(b.data_size));
			EXPECT_EQ(resource_property(id, GL_UNIFORM_BLOCK, index, GL_NUM_ACTIVE_VARIABLES), static_cast<GLint>(b.uniforms.size()));
		}
	}
}

// Loose uniforms are packed in tag order; a bool still leaves the next value on 4 bytes.
TEST_F(ProgramTest, DefaultBlockPacking)
{
	// Offsets follow from sizes alone, without std140 alignment. In the first case offset takes
	// bytes 0 to 3, tint 4 to 15 and model 16 to 79, 80 in all. In the second, base takes bytes 4
	// to 7, so tint starts at 8, model at 20, and the end is 84.
	struct Case
	{
		const char* declarations;
		const char* use;
		vector<pair<string, unsigned>> offsets;
		unsigned data_size;
	};
	// Tags sort as offset < base < tint < model.
	const Case cases[] =
	{
		{ "uniform float offset; uniform vec3 tint; uniform mat4 model;",
			"model*vec4(tint, offset)", { { "offset", 0 }, { "tint", 4 }, { "model", 16 } }, 80 },
		{ "uniform float offset; uniform bool base; uniform vec3 tint; uniform mat4 model;",
			"model*vec4(tint, base ? offset : 0.0)", { { "offset", 0 }, { "base", 4 }, { "tint", 8 }, { "model", 20 } }, 84 }
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.declarations);
		// The expression goes into gl_Position so that the declared uniforms stay active; an
		// unused one would be missing from the reflection.
		GlslProgram program(string("#version 450 core\n")+c.declarations+"\nvoid main() { gl_Position = "+c.use+"; }\n", plain_fragment);
		const ReflectData::UniformBlockInfo& block = program.get_reflect_data().uniform_blocks.at(0);
		EXPECT_EQ(c.data_size, block.data_size);
		for(const auto& o: c.offsets)
			EXPECT_EQ(o.second, program.get_uniform_info(Tag(o.first)).offset) << o.first;
		const ReflectData::UniformInfo& model = program.get_uniform_info(Tag("model"));
		// Four tightly packed columns of 16 bytes. The array stride is the full 64 bytes even
		// though model is not an array.
		EXPECT_EQ(16u, model.matrix_stride);
		EXPECT_EQ(64u, model.array_stride);
	}
}

TEST_F(ProgramTest, Lookups)
{
	OpenGLProgram::GlslStages stages;
	// No shader declares "dropped"; such an entry must be passed over without an error, and its
	// lookup below gives -1.
	stages.texture_bindings = { { "tex", 3 }, { "dropped", 5 } };
	stages.uniform_block_bindings = { { "Params", 2 }, { "Storage", 4 } };
	GlslProgram program(reflect_vertex, reflect_fragment, stages);

	EXPECT_GE(program.get_uniform_location("weights"), 0);
	EXPECT_EQ(program.get_uniform_location("weights"), program.get_uniform_location(Tag("weights")));
	EXPECT_EQ(-1, program.get_uniform_location("nothing"));
	// Members of buffer-backed blocks have no location but are found.
	EXPECT_EQ(-1, program.get_uniform_location("fog"));
	EXPECT_EQ(FLOAT_VEC4, program.get_uniform_info(Tag("fog")).type);
	EXPECT_EQ(4u, program.get_uniform_info(Tag("Params.points")).array_size);

	EXPECT_EQ(3, program.get_uniform_binding(Tag("tex")));
	// Declared in the shader but absent from the bindings given, so it stays at unit 0. A uniform
	// that is no sampler gives -1 instead.
	EXPECT_EQ(0, program.get_uniform_binding(Tag("shadow_tex")));
	EXPECT_EQ(-1, program.get_uniform_binding(Tag("weights")));
	EXPECT_EQ(-1, program.get_uniform_binding(Tag("dropped")));
	GLint unit = -1;
	// Asks GL itself, because the binding has to reach the program object and not just the
	// reflection data.
	glGetUniformiv(program.get_id(), program.get_uniform_location("tex"), &unit);
	EXPECT_EQ(3, unit);

	EXPECT_EQ(2, program.get_uniform_block_binding(Tag("Params")));
	EXPECT_EQ(4, program.get_uniform_block_binding(Tag("Storage")));
	EXPECT_EQ(-1, program.get_uniform_block_binding(Tag("Absent")));
	GLint binding = -1;
	glGetActiveUniformBlockiv(program.get_id(), glGetUniformBlockIndex(program.get_id(), "Params"), GL_UNIFORM_BLOCK_BINDING, &binding);
	EXPECT_EQ(2, binding);

	// Textures are kept apart from blocks by adding 0x1000000 to the unit: 0x1000003 is tex on
	// unit 3 and 0x1000000 is shadow_tex on unit 0. Plain 2 is the block Params and -1 the default
	// block. Plain 3 is unused, as 3 is taken only as a texture unit.
	EXPECT_TRUE(program.uses_binding(0x1000003));
	EXPECT_TRUE(program.uses_binding(0x1000000));
	EXPECT_TRUE(program.uses_binding(2));
	EXPECT_TRUE(program.uses_binding(-1));
	EXPECT_FALSE(program.uses_binding(3));

	EXPECT_GE(program.get_attribute_location("position"), 0);
	EXPECT_EQ(-1, program.get_attribute_location("absent"));
	EXPECT_EQ(FLOAT_MAT2, program.get_attribute_info("frame").type);
	EXPECT_EQ("\"absent\"", error_text<Qor::key_error>([&]{ program.get_attribute_info("absent"); }));
	// Checks only that a key_error is thrown, not its text, unlike the attribute lookup above,
	// whose message is the quoted name.
	EXPECT_NE("<no error>", error_text<Qor::key_error>([&]{ program.get_uniform_info(Tag("absent")); }));
}

TEST_F(ProgramTest, AttributeAndOutputLocationsFromTheCompiler)
{
	OpenGLProgram::GlslStages stages;
	// A mat2 input takes one location per column, so frame fills 5 and 6 and the reported location
	// is the first. The vec2 input is not listed and gets its place from the linker.
	stages.vertex_attributes = { { "position", 3 }, { "frame", 5 } };
	stages.fragment_outputs = { { "color", 0 } };
	GlslProgram program(reflect_vertex, reflect_fragment, stages);
	EXPECT_EQ(3, program.get_attribute_location("position"));
	EXPECT_EQ(5, program.get_attribute_info("frame").location);
}

TEST_F(ProgramTest, EmptyInterface)
{
	GlslProgram program("#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n", plain_fragment);
	const ReflectData& data = program.get_reflect_data();
	// The default block is present even without uniforms, with an empty name, tag 0 and binding
	// -1, so code may rely on the first element.
	ASSERT_EQ(1u, data.uniform_blocks.size());
	EXPECT_EQ("", data.uniform_blocks[0].name);
	EXPECT_EQ(0u, data.uniform_blocks[0].tag.id);
	EXPECT_TRUE(data.uniform_blocks[0].uniforms.empty());
	EXPECT_EQ(vector<int>{ -1 }, data.used_bindings);
	EXPECT_TRUE(program.get_uniform_calls().empty());
	EXPECT_TRUE(program.is_linked());
}

namespace {

/** A module of a kind this backend does not build from. */
class OtherModule: public Module
{
	Format format;

public:
	explicit OtherModule(Format f): format(f) { }
	// The format is whatever the constructor was given, so a module can report GLSL without being
	// of the kind the backend builds from.
	Format get_format() const override { return format; }

private:
	void compile(SL::Compiler&) override { }
};

} // namespace

TEST_F(ProgramTest, Misuse)
{
	const string vertex = "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n";
	// Already has its stages, so adding more must fail as an invalid operation, even with a module
	// of the wrong kind. The empty program gets as far as the module and refuses it as an
	// argument.
	GlslProgram built(vertex, plain_fragment);
	GlslProgram empty;
	OtherModule spirv(Module::SPIRV);
	OtherModule glsl(Module::GLSL);
	// One has no stages at all and the other just a shared one, and the two must fail with
	// different exceptions.
	OpenGLProgram::GlslStages none, shared;
	shared.stages.emplace_back(SL::Stage::SHARED, vertex);

	// The call is wrapped in a function so that it runs in the loop below and not while the table
	// is built. The expected text is the name of the function that refuses the call.
	struct Case
	{
		string expected;
		function<string()> run;
	};
	// Stage 6 fails as an argument but stage 0 as an operation, though both go to the built
	// program: the range is checked before the state. Names with an index in brackets are refused
	// by the location lookups.
	const Case cases[] =
	{
		{ "Program::add_stages", [&]{ return error_text<invalid_operation>([&]{ built.add_stages(spirv, {}); }); } },
		{ "Program::add_stages", [&]{ return error_text<invalid_argument>([&]{ empty.add_stages(spirv, {}); }); } },
		{ "Program::add_stages", [&]{ return error_text<invalid_argument>([&]{ empty.add_stages(glsl, {}); }); } },
		{ "Program::get_uniform_location", [&]{ return error_text<invalid_argument>([&]{ built.get_uniform_location("colors[0]"); }); } },
		{ "Program::get_attribute_location", [&]{ return error_text<invalid_argument>([&]{ built.get_attribute_location("a[1]"); }); } },
		{ "OpenGLProgram::add_stage", [&]{ return error_text<invalid_argument>([&]{ built.add_stage(6); }); } },
		{ "OpenGLProgram::add_stage", [&]{ return error_text<invalid_operation>([&]{ built.add_stage(0); }); } },
		{ "OpenGLProgram::add_glsl_stages", [&]{ return error_text<invalid_argument>([&]{ GlslProgram().add_stages(none, SL::SourceMap()); }); } },
		{ "OpenGLProgram::add_glsl_stages", [&]{ return error_text<invalid_operation>([&]{ GlslProgram().add_stages(shared, SL::SourceMap()); }); } }
	};
	for(const Case& c: cases)
		EXPECT_EQ(c.expected, c.run());

	// A refused module leaves the program empty and buildable.
	EXPECT_FALSE(empty.has_stages());
	OpenGLProgram::GlslStages stages;
	stages.stages.emplace_back(SL::Stage::VERTEX, vertex);
	empty.add_stages(stages, SL::SourceMap());
	EXPECT_TRUE(empty.is_linked());
}

TEST_F(ProgramTest, DriverErrors)
{
	OpenGLProgram::GlslStages stages;
	stages.stages.emplace_back(SL::Stage::VERTEX, "#version 450 core\nvoid main()\n{\n  gl_Position = undeclared;\n}\n");
	// The wording of compiler messages differs between drivers, so the test looks only for the
	// undeclared identifier in the log.
	const string log = error_text<compile_error>([&]{ GlslProgram().add_stages(stages, SL::SourceMap()); });
	EXPECT_NE(string::npos, log.find("undeclared")) << log;

	// Past the compiler but over the driver's default-block capacity: the link fails.
	GLint components = 0;
	glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
	// A vec4 uses four components, so this is 16 vectors more than fit. With 4096 components it
	// would be 1024+16 = 1040 vectors, or 4160 components.
	const string big = to_string(components/4+16);
	const string link_log = error_text<compile_error>([&]{
		// The index is itself a uniform, so the array cannot be trimmed to the elements in use and
		// its full size counts at link time.
		GlslProgram("#version 450 core\nuniform vec4 big["+big+"];\nuniform int i;\nvoid main() { gl_Position = big[i]; }\n", plain_fragment);
	});
	EXPECT_NE("<no error>", link_log);
	EXPECT_NE(string::npos, link_log.find("uniform")) << link_log;
}
