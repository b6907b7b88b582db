#include <algorithm>
#include <functional>
#include <future>
#include <regex>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/error.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

const char program_text[] =
	"uniform Transform { mat4 mvp; };\n"
	"#pragma QOR stage(vertex)\n"
	"layout(location=1) in vec4 position;\n"
	"layout(binding=1) uniform sampler2D tex;\n"
	"void main()\n"
	"{\n"
	"  gl_Position = mvp*position+texture(tex, position.xy);\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"layout(binding=1) uniform sampler2D tex;\n"
	"layout(binding=3) uniform Light { vec4 color; };\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"  frag_color = texture(tex, vec2(0.5))*color;\n"
	"}\n";

const char storage_block_text[] =
	"#pragma QOR stage(fragment)\n"
	"layout(std430, binding=0) buffer Data { int ia[8]; int r[32]; };\n"
	"out vec4 c;\n"
	"void main() { r[int(gl_FragCoord.x)] = ia[1]; c = vec4(1.0); }\n";

/** A target and the version line its GLSL starts with. */
struct TargetHeader
{
	GraphicsApi api;
	Version api_version;
	const char* header;
};

std::string what_of(const std::function<void()>& call)
{
	try
	{
		call();
	}
	catch(const std::exception& e)
	{
		return e.what();
	}
	return "(no exception)";
}

/** Lines of a text without #line directives and empty lines. */
std::string strip_lines(const std::string& text)
{
	std::string result;
	std::string::size_type start = 0;
	while(start<text.size())
	{
		std::string::size_type end = text.find('\n', start);
		if(end==std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end-start);
		if(!line.empty() && line.compare(0, 6, "#line "))
			result += line+'\n';
		start = end+1;
	}
	return result;
}

/** A module and the target it is compiled for. */
struct ModuleTarget
{
	const std::string* module;
	GraphicsApi api;
	Version version;
};

std::string compile_stage_glsl(const ModuleTarget& c, Stage::Type stage, bool optimize = true)
{
	Compiler compiler(Features::from_api_version(c.api, c.version));
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	compiler.set_source(*c.module, "<string>");
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(stage);
}

std::vector<std::uint32_t> compile_spirv_words(const ModuleTarget& c, bool optimize = true)
{
	Compiler compiler(Features::from_api_version(c.api, c.version));
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	compiler.set_source(*c.module, "<string>");
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

/** A statement, what it uses and the versions that have it on ES and on
desktop GL (null for none). */
struct VersionRow
{
	const char* statement;
	const char* what;
	const char* es;
	const char* other;
};

/** Each statement on each target: where glslangValidator takes it in a
shader of that target's own version, the compiler's output of the module
takes it too; elsewhere the compiler refuses it at its line, naming the
version.  The body holds the statement and then what only the module's
stage adds. */
template<std::size_t N, std::size_t M>
void check_versions_with_glslang(Stage::Type stage, const std::string& module_head, const std::string& body,
	const std::string& module_tail, const VersionRow (&rows)[N], const TargetHeader (&targets)[M])
{
	const char* suffix = (stage==Stage::VERTEX ? ".vert" : stage==Stage::GEOMETRY ? ".geom" : ".frag");
	// glslangValidator is slow to start: the module's own text for every target at once.
	std::vector<std::future<GlslangResult>> own_runs;
	for(const auto& row: rows)
		for(const auto& target: targets)
		{
			std::string text = target.header+format(body, row.statement, "");
			own_runs.push_back(std::async(std::launch::async, [text, suffix]{ return run_glslang({ { suffix, text } }); }));
		}

	std::size_t run = 0;
	for(const auto& row: rows)
		for(const auto& target: targets)
		{
			SCOPED_TRACE(format("%s on %s %d.%d", row.statement, (target.api==OPENGL_ES ? "ES" : "GL"), target.api_version.major,
				target.api_version.minor));
			GlslangResult own = own_runs[run++].get();
			Compiler compiler(Features::from_api_version(target.api, target.api_version));
			std::string head = format("#pragma QOR stage(%s)\n", Stage::get_stage_name(stage))+module_head;
			compiler.set_source(head+format(body, row.statement, module_tail), "<string>");
			std::string report = what_of([&] { compiler.compile(Compiler::PROGRAM); });
			if(own.status==0)
			{
				EXPECT_EQ("(no exception)", report);
				if(report!="(no exception)")
					continue;
				std::string glsl = compiler.get_stage_glsl(stage);
				// The output's texture units reach the 96 of the later targets.
				static const ShaderFile limits = get_glslang_limits();
				GlslangResult result = run_glslang({ { suffix, glsl }, limits });
				EXPECT_EQ(0, result.status) << result.log << glsl;
			}
			else
			{
				auto statement = body.begin()+static_cast<std::ptrdiff_t>(body.find("%s"));
				auto line = 1+std::count(head.begin(), head.end(), '\n')+std::count(body.begin(), statement, '\n');
				const char* version = (target.api==OPENGL_ES ? row.es : row.other);
				EXPECT_EQ(version ? format("<string>:%d: %s requires GLSL %s", line, row.what, version) :
					format("<string>:%d: %s is not supported by GLSL ES", line, row.what), report) << own.log;
			}
		}
}

} // namespace

TEST(CompilerOutput, QueriesNeedASuccessfulCompile)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(program_text, "<string>");
	const struct
	{
		std::function<void()> call;
		const char* text;
	} rows[] =
	{
		{ [&] { compiler.get_vertex_attributes(); }, "Compiler::get_vertex_attributes" },
		{ [&] { compiler.get_fragment_outputs(); }, "Compiler::get_fragment_outputs" },
		{ [&] { compiler.get_texture_bindings(); }, "Compiler::get_texture_bindings" },
		{ [&] { compiler.get_uniform_block_bindings(); }, "Compiler::get_uniform_block_bindings" },
		{ [&] { compiler.get_n_clip_distances(); }, "Compiler::get_n_clip_distances" },
		{ [&] { compiler.get_stage_glsl(Stage::VERTEX); }, "Compiler::get_stage_glsl" },
		{ [&] { compiler.get_combined_glsl(); }, "Compiler::get_combined_glsl" }
	};
	for(const auto& row: rows)
	{
		EXPECT_THROW(row.call(), invalid_operation) << row.text;
		EXPECT_EQ(row.text, what_of(row.call));
	}
	EXPECT_EQ((std::vector<Stage::Type>{ Stage::VERTEX, Stage::FRAGMENT }), compiler.get_stages());
	EXPECT_EQ("<string>", compiler.get_source_map().get_name(1));

	compiler.compile(Compiler::PROGRAM);
	for(const auto& row: rows)
		EXPECT_NO_THROW(row.call()) << row.text;
	EXPECT_THROW(compiler.get_stage_glsl(Stage::GEOMETRY), key_error);
	EXPECT_EQ("\"geometry\"", what_of([&] { compiler.get_stage_glsl(Stage::GEOMETRY); }));
}

TEST(CompilerOutput, SharedDeclarationsOnly)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("float x;\n", "<string>");
	compiler.compile(Compiler::MODULE);
	EXPECT_TRUE(compiler.get_stages().empty());
	EXPECT_EQ(0U, compiler.get_n_clip_distances());
	EXPECT_EQ("Compiler::get_vertex_attributes", what_of([&] { compiler.get_vertex_attributes(); }));
	EXPECT_EQ("Compiler::get_fragment_outputs", what_of([&] { compiler.get_fragment_outputs(); }));
	EXPECT_EQ("#pragma QOR source(1, \"<string>\")\n", compiler.get_combined_glsl());
}

TEST(CompilerOutput, StoredSourceNamesKeepTheirQuotes)
{
	// A name with a quote or a backslash is written escaped, so the stored module reads back.
	const std::string name = "dir\\q\"uote's.glsl";
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("float x;\n", name);
	compiler.compile(Compiler::MODULE);
	EXPECT_EQ("#pragma QOR source(1, \"dir\\\\q\\\"uote\\'s.glsl\")\n", compiler.get_combined_glsl());
	Compiler again(Features::latest(OPENGL));
	again.set_source(compiler.get_combined_glsl(), "<module>");
	again.compile(Compiler::MODULE);
	EXPECT_EQ(name, again.get_source_map().get_name(1));
}

TEST(CompilerOutput, ClipDistancesCountOnlyWhenWritten)
{
	const struct
	{
		const char* declaration;
		const char* write;
		unsigned expected;
	} rows[] =
	{
		{ "", "", 0 },
		{ "", "gl_ClipDistance[1] = 0.5;", 2 },
		{ "out float gl_ClipDistance[4];", "gl_ClipDistance[0] = 0.5;", 4 },
		{ "out float gl_ClipDistance[4];", "", 0 }
	};
	for(const auto& row: rows)
	{
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(std::string("#pragma QOR stage(vertex)\n")+row.declaration+"\nvoid main() { gl_Position = vec4(1.0); "+row.write+" }\n", "<string>");
		compiler.compile(Compiler::PROGRAM);
		EXPECT_EQ(row.expected, compiler.get_n_clip_distances()) << row.declaration << row.write;
	}
}

TEST(CompilerOutput, SizedClipDistancesOnOlderTargets)
{
	/* Before GLSL 4.10 the output block can't be redeclared, but the size of
	gl_ClipDistance can be declared on its own from GLSL 1.30 on. */
	const struct
	{
		Version api_version;
		const char* expected;
	} rows[] =
	{
		{ Version(2, 1), "gl_ClipDistance requires GLSL 1.30" },
		{ Version(3, 0), "out float gl_ClipDistance[2];" },
		{ Version(3, 3), "out float gl_ClipDistance[2];" },
		{ Version(4, 1), "out gl_PerVertex" }
	};
	const std::string source = "#pragma QOR stage(vertex)\nout float gl_ClipDistance[2];\n"
		"layout(location=0) in vec4 position;\n"
		"void main() { gl_Position = position; gl_ClipDistance[0] = position.x; gl_ClipDistance[1] = position.y; }\n";
	for(const auto& row: rows)
	{
		SCOPED_TRACE(format("GL %d.%d", row.api_version.major, row.api_version.minor));
		Compiler compiler(Features::from_api_version(OPENGL, row.api_version));
		compiler.set_source(source, "<string>");
		std::string glsl;
		try
		{
			compiler.compile(Compiler::PROGRAM);
			glsl = compiler.get_stage_glsl(Stage::VERTEX);
		}
		catch(const invalid_shader_source& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find(row.expected)) << e.what();
			continue;
		}
		EXPECT_NE(std::string::npos, glsl.find(row.expected)) << glsl;
		EXPECT_EQ(2U, compiler.get_n_clip_distances());
		GlslangResult result = run_glslang({ { ".vert", glsl } });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	}

	// A redeclaration that leaves gl_ClipDistance out sizes nothing, whatever size the built-in array takes.
	for(const Version& api_version: { Version(2, 1), Version(3, 0) })
		for(const char* declaration: { "out gl_PerVertex\n{\n\tvec4 gl_Position;\n};\n", "out vec4 gl_Position;\n" })
		{
			SCOPED_TRACE(declaration);
			Compiler compiler(Features::from_api_version(OPENGL, api_version));
			compiler.set_source(std::string("#pragma QOR stage(vertex)\n")+declaration+"void main() { gl_Position = vec4(1.0); }\n", "<string>");
			compiler.compile(Compiler::PROGRAM);
			std::string glsl = compiler.get_stage_glsl(Stage::VERTEX);
			EXPECT_EQ(std::string::npos, glsl.find("gl_ClipDistance")) << glsl;
			GlslangResult result = run_glslang({ { ".vert", glsl } });
			EXPECT_EQ(0, result.status) << result.log << glsl;
		}
}

TEST(CompilerOutput, TargetMapsAndTheBindingMerge)
{
	/* GLSL 3.30 has no binding qualifiers; 1.30 has no attribute locations
	either, nor uniform blocks, which become loose uniforms. */
	struct Row
	{
		Version api_version;
		std::map<std::string, std::int32_t> attributes;
		std::map<std::string, std::int32_t> outputs;
		std::map<std::string, std::int32_t> textures;
		std::map<std::string, std::int32_t> blocks;
	};
	const Row rows[] =
	{
		{ Version(3, 0), { { "position", 1 } }, { { "frag_color", 0 } }, { { "tex", 1 } }, { } },
		// The final allocation binds the block declared without a binding.
		{ Version(3, 3), { }, { }, { { "tex", 1 } }, { { "Light", 3 }, { "Transform", 24 } } },
		{ Version(4, 6), { }, { }, { }, { } }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.api_version.major*10+row.api_version.minor);
		Compiler compiler(Features::from_api_version(OPENGL, row.api_version));
		compiler.set_source(program_text, "<string>");
		compiler.compile(Compiler::PROGRAM);
		EXPECT_EQ(row.attributes, compiler.get_vertex_attributes());
		EXPECT_EQ(row.outputs, compiler.get_fragment_outputs());
		EXPECT_EQ(row.textures, compiler.get_texture_bindings());
		EXPECT_EQ(row.blocks, compiler.get_uniform_block_bindings());
	}
}

// A vertex stage that writes its point size, and the start of a geometry stage's main.
#define POINT_SIZE_STAGES "#pragma QOR stage(vertex)\nvoid main() { gl_Position = vec4(0.0); gl_PointSize = 2.0; }\n" \
	"#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\nvoid main()\n{\n"

TEST(CompilerOutput, ConverterErrorsFailTheCompile)
{
	const char per_vertex_text[] = "#pragma QOR stage(vertex)\nout gl_PerVertex\n{\n\tvec4 gl_Position;\n\tfloat gl_ClipDistance[2];\n};\n"
		"void main()\n{\n\tgl_Position = vec4(0.0);\n\tgl_ClipDistance[0] = 1.0;\n}\n";
	struct Row
	{
		GraphicsApi api;
		Version api_version;
		const char* text;
		const char* report;
	};
	const Row rows[] =
	{
		{ OPENGL, Version(3, 2), "#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nbuffer B { uint n; };\nvoid main() { n = 1u; }\n",
			"<string>:1: Stage compute is not supported" },
		// What a passthrough hands on links, so only the stage is refused.
		{ OPENGL, Version(3, 1), "#pragma QOR stage(vertex)\nout vec4 c;\nvoid main() { gl_Position = vec4(0.0); c = vec4(1.0); }\n"
			"#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\nin vec4 c[];\n"
			"void main() { passthrough[0]; EmitVertex(); }\n#pragma QOR stage(fragment)\nin vec4 c;\nout vec4 o;\nvoid main() { o = c; }\n",
			"<string>:4: Stage geometry is not supported" },
		{ OPENGL, Version(2, 0), "#pragma QOR stage(fragment)\nuniform sampler2D t;\nout vec4 c;\nvoid main() { c = vec4(textureSize(t, 0), 0.0, 1.0); }\n",
			"<string>:4: textureSize requires GLSL 1.30" },
		{ OPENGL, Version(2, 0), "#pragma QOR stage(fragment)\nuniform uint n;\nout vec4 c;\nvoid main() { c = vec4(float(n)); }\n",
			"<string>:2: uint requires GLSL 1.30" },
		// No extension gives ES 3.0 blocks between stages: the block and its place are named.
		{ OPENGL_ES, Version(3, 0), "#pragma QOR stage(vertex)\nout Varyings { vec2 uv; } v_out;\nvoid main() { v_out.uv = vec2(0.0); gl_Position = vec4(0.0); }\n"
			"#pragma QOR stage(fragment)\nin Varyings { vec2 uv; } v_out;\nout vec4 c;\nvoid main() { c = vec4(v_out.uv, 0.0, 1.0); }\n",
			"<string>:2: Interface block 'Varyings': GLSL ES 3.00 has no interface blocks between stages\n"
			"<string>:5: Interface block 'Varyings': GLSL ES 3.00 has no interface blocks between stages" },
		// Nor without an instance name, where the members would escape what loose values are checked for.
		{ OPENGL, Version(2, 1), "#pragma QOR stage(vertex)\nout VS { flat float k; };\nvoid main() { gl_Position = vec4(0.0); k = 0.5; }\n"
			"#pragma QOR stage(fragment)\nin VS { flat float k; };\nout vec4 c;\nvoid main() { c = vec4(k); }\n",
			"<string>:2: Interface block 'VS': GLSL 1.20 has no interface blocks between stages\n"
			"<string>:5: Interface block 'VS': GLSL 1.20 has no interface blocks between stages" },
		// An input block made for the output is refused with it.
		{ OPENGL, Version(3, 0), "struct Pair { vec2 a; float b; };\n#pragma QOR stage(vertex)\nout VS { Pair p; };\n"
			"void main() { gl_Position = vec4(0.0); p = Pair(vec2(1.0), 0.5); }\n#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(p.a, p.b, 1.0); }\n",
			"<string>:3: Interface block 'VS': GLSL 1.30 has no interface blocks between stages" },
		{ OPENGL_ES, Version(3, 1), "#pragma QOR stage(vertex)\nout VS { vec4 c; } vs;\nvoid main() { gl_Position = vec4(0.0); vs.c = vec4(1.0); }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vs.c; }\n",
			"<string>:2: Interface block 'VS': GLSL ES 3.10 has no interface blocks between stages" },
		// A block member is refused at its own line as a loose value is.
		{ OPENGL_ES, Version(3, 2), "#pragma QOR stage(vertex)\nout VS\n{\n\tvec4 a;\n\tnoperspective vec4 b;\n} vs;\n"
			"void main() { gl_Position = vec4(0.0); vs.a = vec4(1.0); vs.b = vec4(0.5); }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vs.a+vs.b; }\n",
			"<string>:5: noperspective output b of type vec4 is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 0), "struct R { vec2 s[2]; float t; };\n#pragma QOR stage(vertex)\nout R r;\n"
			"void main() { gl_Position = vec4(0.0); r.s[0] = vec2(1.0); r.s[1] = vec2(0.0); r.t = 0.5; }\n"
			"#pragma QOR stage(fragment)\nin R r;\nout vec4 c;\nvoid main() { c = vec4(r.s[1], r.t, 1.0); }\n",
			"<string>:3: output r of type R holding an array is not supported by GLSL ES\n"
			"<string>:6: input r of type R holding an array is not supported by GLSL ES" },
		// Nor a struct holding a struct out of a vertex stage or into any, nor arrays of structs between vertex and fragment.
		{ OPENGL_ES, Version(3, 2), "struct T { float a; };\nstruct S { T t; float b; };\n#pragma QOR stage(vertex)\nout S s;\n"
			"void main() { gl_Position = vec4(0.0); s.t.a = 1.0; s.b = 0.5; }\n"
			"#pragma QOR stage(fragment)\nin S s;\nout vec4 c;\nvoid main() { c = vec4(s.t.a, s.b, 0.0, 1.0); }\n",
			"<string>:4: output s of type S holding a struct is not supported by GLSL ES\n"
			"<string>:7: input s of type S holding a struct is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 0), "struct S { vec2 a; float b; };\n#pragma QOR stage(vertex)\nout S s[2];\n"
			"void main() { gl_Position = vec4(0.0); s[0] = S(vec2(1.0), 0.5); s[1] = S(vec2(0.0), 1.0); }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(s[1].a, s[0].b, 1.0); }\n",
			"<string>:3: output array s of type S is not supported by GLSL ES" },
		// An input the compiler makes for a later stage is refused at the output it reads.
		{ OPENGL_ES, Version(3, 2), "struct T { float a; };\nstruct S { T t; float b; };\n#pragma QOR stage(vertex)\n"
			"void main() { gl_Position = vec4(0.0); }\n#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"out S s;\nvoid main() { gl_Position = gl_in[0].gl_Position; s.t.a = 1.0; s.b = 0.5; EmitVertex(); }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(s.t.a, s.b, 0.0, 1.0); }\n",
			"<string>:8: output s of type S holding a struct is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 2), "struct T { float a; };\nstruct S { T t; float b; };\n#pragma QOR stage(vertex)\n"
			"void main() { gl_Position = vec4(0.0); }\n#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\n"
			"void main() { gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position; gl_TessLevelOuter[0] = 1.0; }\n"
			"#pragma QOR stage(tess_eval)\nlayout(triangles) in;\nvoid main()\n{\n\tgl_Position = gl_in[0].gl_Position;\n"
			"\tout S s = S(T(1.0), 0.5);\n}\n#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(s.t.a, s.b, 0.0, 1.0); }\n",
			"<string>:13: output s of type S holding a struct is not supported by GLSL ES" },
		// Between later stages only the input is refused.
		{ OPENGL_ES, Version(3, 2), "struct T { float a; };\nstruct S { T t; float b; };\n#pragma QOR stage(vertex)\n"
			"void main() { gl_Position = vec4(0.0); }\n#pragma QOR stage(tess_control)\nlayout(vertices=1) out;\nout S s[];\n"
			"void main() { gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position; s[gl_InvocationID].t.a = 1.0; "
			"s[gl_InvocationID].b = 0.5; gl_TessLevelOuter[0] = 1.0; gl_TessLevelOuter[1] = 1.0; gl_TessLevelOuter[2] = 1.0; "
			"gl_TessLevelInner[0] = 1.0; }\n#pragma QOR stage(tess_eval)\nlayout(triangles) in;\nin S s[];\n"
			"void main() { gl_Position = vec4(s[0].t.a, s[1].b, 0.0, 1.0); }\n",
			"<string>:11: input s of type S[] holding a struct is not supported by GLSL ES" },
		// An index that is no constant expression in the source, though the optimiser makes one of it.
		{ OPENGL, Version(3, 3), "layout(std140) uniform U { vec4 v; } us[2];\n#pragma QOR stage(vertex)\nuniform int i;\n"
			"void main() { gl_Position = us[i].v; }\n",
			"<string>:4: Indexing an array of uniform blocks with a non-constant expression requires GLSL 4.00" },
		{ OPENGL, Version(3, 3), "#pragma QOR stage(fragment)\nuniform sampler2D ts[2];\nout vec4 c;\nvec4 f(int n)\n{\n"
			"\treturn texture(ts[n], vec2(0.5));\n}\nvoid main() { c = f(1); }\n",
			"<string>:6: Indexing an array of samplers with a non-constant expression requires GLSL 4.00" },
		// The size of an image came a version after the image.
		{ OPENGL, Version(4, 2), "#pragma QOR stage(fragment)\nlayout(rgba32f) uniform image2D im;\nout vec4 c;\n"
			"void main() { c = vec4(imageSize(im), 0.0, 1.0); }\n", "<string>:4: imageSize requires GLSL 4.30" },
		// GLSL ES loads and stores one image only of a 32-bit single-component format, in any stage of the program, through a helper too.
		{ OPENGL_ES, Version(3, 1), "layout(rgba32f, binding=0) uniform image2D im;\n#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\n"
			"void main() { imageStore(im, ivec2(0), imageLoad(im, ivec2(1))); }\n",
			"<string>:1: Image 'im' of format rgba32f is both loaded and stored, which GLSL ES allows only for r32f, r32i and r32ui" },
		{ OPENGL_ES, Version(3, 2), "layout(rgba8, binding=0) uniform image2D im;\n#pragma QOR stage(vertex)\n"
			"void main() { gl_Position = vec4(0.0); imageStore(im, ivec2(0), vec4(1.0)); }\n#pragma QOR stage(fragment)\nout vec4 c;\n"
			"vec4 at(image2D i, int x) { return imageLoad(i, ivec2(x)); }\nvoid main() { c = at(im, 0)+at(im, 1); }\n",
			"<string>:1: Image 'im' of format rgba8 is both loaded and stored, which GLSL ES allows only for r32f, r32i and r32ui" },
		// Nor storage blocks: their members are no loose variables, as a uniform block's are.
		{ OPENGL, Version(3, 3), storage_block_text, "<string>:2: Storage block 'Data' requires GLSL 4.30" },
		{ OPENGL, Version(2, 1), storage_block_text, "<string>:2: Storage block 'Data' requires GLSL 4.30" },
		{ OPENGL_ES, Version(3, 0), storage_block_text, "<string>:2: Storage block 'Data' requires GLSL 3.10" },
		{ OPENGL_ES, Version(2, 0), storage_block_text, "<string>:2: Storage block 'Data' requires GLSL 3.10" },
		{ OPENGL, Version(3, 3), "layout(std430, binding=0) buffer Data { int ia[8]; } d;\n#pragma QOR stage(vertex)\n"
			"void main() { gl_Position = vec4(float(d.ia[0])); }\n",
			"<string>:1: Storage block 'Data' requires GLSL 4.30" },
		// What the user declared is refused at its line; a parameter is no output.
		{ OPENGL, Version(2, 1), "#pragma QOR stage(fragment)\nvoid f(out float a) { a = 0.5; }\nvoid main()\n{\n\tfloat x;\n\tf(x);\n\tout float c = x;\n}\n",
			"<string>:7: fragment output of type float requires GLSL 1.30" },
		{ OPENGL, Version(2, 1), "#pragma QOR stage(fragment)\nout vec4 c;\nout vec4 d;\nvoid main() { c = vec4(1.0); d = vec4(0.5); }\n",
			"<string>:3: more than one fragment output requires GLSL 1.30" },
		// The input made for the output is refused with it.
		{ OPENGL_ES, Version(2, 0), "#pragma QOR stage(vertex)\nvoid main()\n{\n\tgl_Position = vec4(0.0);\n\tout ivec2 n = ivec2(1, 2);\n}\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { ivec2 m = n; c = vec4(m, 0.0, 1.0); }\n",
			"<string>:5: output n of type ivec2 requires GLSL 3.00" },
		// Integers pass flat, which only their type tells a target without flat.
		{ OPENGL, Version(2, 1), "#pragma QOR stage(vertex)\nout int k;\nvoid main() { gl_Position = vec4(0.0); k = 1; }\n"
			"#pragma QOR stage(fragment)\nin int k;\nout vec4 c;\nvoid main() { c = vec4(float(k)); }\n",
			"<string>:2: output k of type int requires GLSL 1.30\n<string>:5: input k of type int requires GLSL 1.30" },
		{ OPENGL, Version(3, 0), "struct Pair { vec2 a; float b; };\n#pragma QOR stage(vertex)\nout Pair p;\nvoid main() { gl_Position = vec4(0.0); p = Pair(vec2(1.0), 0.5); }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { Pair q = p; c = vec4(q.a, q.b, 1.0); }\n",
			"<string>:3: output p of type Pair requires GLSL 1.50" },
		// One refusal, one message: the type is not refused again, nor the input or output made from it.
		{ OPENGL, Version(2, 1), "#pragma QOR stage(vertex)\nout uint k;\nvoid main() { gl_Position = vec4(0.0); k = 1u; }\n"
			"#pragma QOR stage(fragment)\nin uint k;\nout vec4 c;\nvoid main() { c = vec4(float(k)); }\n",
			"<string>:2: output k of type uint requires GLSL 1.30\n<string>:5: input k of type uint requires GLSL 1.30" },
		{ OPENGL_ES, Version(2, 0), "#pragma QOR stage(vertex)\nvoid main()\n{\n\tgl_Position = vec4(0.0);\n\tout uvec2 n = uvec2(3u);\n}\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(vec2(n), 0.0, 1.0); }\n",
			"<string>:5: output n of type uvec2 requires GLSL 3.00" },
		{ OPENGL, Version(2, 1), "#pragma QOR stage(vertex)\nlayout(location=0) in uvec2 a;\nvoid main()\n{\n\tgl_Position = vec4(0.0);\n\tpassthrough;\n}\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(vec2(a), 0.0, 1.0); }\n",
			"<string>:2: input a of type uvec2 requires GLSL 1.30" },
		{ OPENGL_ES, Version(3, 0), "#pragma QOR stage(vertex)\nout Varyings { vec2 uv; } v_out;\nvoid main() { v_out.uv = vec2(0.0); gl_Position = vec4(0.0); }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(v_out.uv, 0.0, 1.0); }\n",
			"<string>:2: Interface block 'Varyings': GLSL ES 3.00 has no interface blocks between stages" },
		// A redeclared built-in block is refused at the user's lines.
		{ OPENGL_ES, Version(3, 0), per_vertex_text,
			"<string>:2: gl_PerVertex requires GLSL 3.20\n<string>:5: gl_ClipDistance is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 2), per_vertex_text, "<string>:5: gl_ClipDistance is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 0), "#pragma QOR stage(vertex)\nout float gl_ClipDistance[2];\nvoid main() { gl_Position = vec4(0.0); gl_ClipDistance[0] = 1.0; }\n",
			"<string>:2: gl_ClipDistance is not supported by GLSL ES" },
		{ OPENGL, Version(2, 1), per_vertex_text, "<string>:5: gl_ClipDistance requires GLSL 1.30" },
		{ OPENGL_ES, Version(3, 0), "#pragma QOR stage(vertex)\nout gl_PerVertex\n{\n\tvec4 gl_Position;\n};\nvoid main() { gl_Position = vec4(0.0); }\n",
			"<string>:2: gl_PerVertex requires GLSL 3.20" },
		{ OPENGL_ES, Version(3, 0), "#pragma QOR stage(vertex)\nnoperspective out float f;\nvoid main() { gl_Position = vec4(0.0); f = 0.5; }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(f); }\n",
			"<string>:2: noperspective output f of type float is not supported by GLSL ES" },
		// What the target lacks is refused at the user's line that brings it in.
		{ OPENGL_ES, Version(3, 0), "#pragma QOR stage(vertex)\nlayout(location=0) in vec4 a[2];\nvoid main() { gl_Position = a[1]; }\n",
			"<string>:2: vertex input array a is not supported by GLSL ES" },
		{ OPENGL, Version(3, 0), "layout(binding=1) uniform Params { vec4 tint; } params;\n#pragma QOR stage(vertex)\nvoid main() { gl_Position = params.tint; }\n",
			"<string>:1: ARB_uniform_buffer_object required for interface block instances\n<string>:1: Layout qualifiers require GLSL 1.40" },
		{ OPENGL_ES, Version(2, 0), "layout(binding=1) uniform Params { vec4 tint; } params;\n#pragma QOR stage(vertex)\nvoid main() { gl_Position = params.tint; }\n",
			"<string>:1: Interface block instances require GLSL 3.00\n<string>:1: Layout qualifiers require GLSL 3.00" },
		{ OPENGL, Version(3, 3), "#pragma QOR stage(vertex)\nvoid main() { gl_Position = vec4(0.0); }\n#pragma QOR stage(geometry)\n"
			"layout(points) in;\nlayout(points, max_vertices=1) out;\nvoid main()\n{\n\tgl_Position = vec4(float(gl_InvocationID));\n\tEmitVertex();\n}\n",
			"<string>:8: gl_InvocationID requires GLSL 4.00" },
		// GLSL ES has the geometry stage's gl_PointSize only with an extension; the vertex stage's is kept.
		{ OPENGL_ES, Version(3, 2), POINT_SIZE_STAGES "\tgl_Position = gl_in[0].gl_Position;\n\tgl_PointSize = 2.0;\n\tEmitVertex();\n}\n",
			"<string>:9: gl_PointSize in a geometry stage is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 2), POINT_SIZE_STAGES "\tgl_Position = gl_in[0].gl_Position*gl_in[0].gl_PointSize;\n\tEmitVertex();\n}\n",
			"<string>:8: gl_PointSize in a geometry stage is not supported by GLSL ES" },
		{ OPENGL_ES, Version(3, 2), "#pragma QOR stage(vertex)\nvoid main() { gl_Position = vec4(0.0); }\n#pragma QOR stage(tess_control)\n"
			"layout(vertices=3) out;\nvoid main()\n{\n\tgl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
			"\tgl_out[gl_InvocationID].gl_PointSize = 2.0;\n\tgl_TessLevelOuter[0] = 1.0;\n}\n#pragma QOR stage(tess_eval)\n"
			"layout(triangles) in;\nvoid main()\n{\n\tgl_Position = gl_in[0].gl_Position;\n\tgl_PointSize = 2.0;\n}\n",
			"<string>:8: gl_PointSize in a tess_control stage is not supported by GLSL ES\n"
			"<string>:16: gl_PointSize in a tess_eval stage is not supported by GLSL ES" }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.text);
		Compiler compiler(Features::from_api_version(row.api, row.api_version));
		compiler.set_source(row.text, "<string>");
		EXPECT_EQ(row.report, what_of([&] { compiler.compile(Compiler::PROGRAM); }));
		EXPECT_EQ("Compiler::get_combined_glsl", what_of([&] { compiler.get_combined_glsl(); }));

		// A module is target-neutral: nothing to refuse yet.
		Compiler module(Features::from_api_version(row.api, row.api_version));
		module.set_source(row.text, "<string>");
		EXPECT_NO_THROW(module.compile(Compiler::MODULE));
	}
}

// Operators of integers and the vertex and instance numbers came with later versions.
TEST(CompilerOutput, IntegerOperatorsAndVertexNumbersAgreeWithGlslang)
{
	const VersionRow rows[] =
	{
		{ "i = i%u;", "Operator '%'", "3.00", "1.30" },
		{ "i %= u;", "Operator '%='", "3.00", "1.30" },
		{ "i = i&u;", "Operator '&'", "3.00", "1.30" },
		{ "i |= u;", "Operator '|='", "3.00", "1.30" },
		{ "i = i^u;", "Operator '^'", "3.00", "1.30" },
		{ "i = i<<u;", "Operator '<<'", "3.00", "1.30" },
		{ "i >>= u;", "Operator '>>='", "3.00", "1.30" },
		{ "i = ~i;", "Operator '~'", "3.00", "1.30" },
		{ "i += gl_VertexID;", "gl_VertexID", "3.00", "1.30" },
		{ "i += gl_InstanceID;", "gl_InstanceID", "3.00", "1.40" },
		{ "gl_ClipDistance[0] = float(i);", "gl_ClipDistance", nullptr, "1.30" }
	};
	const TargetHeader targets[] =
	{
		{ OPENGL, Version(2, 1), "#version 120\n" },
		{ OPENGL, Version(3, 0), "#version 130\n" },
		{ OPENGL, Version(3, 1), "#version 140\n" },
		{ OPENGL_ES, Version(2, 0), "#version 100\n" },
		{ OPENGL_ES, Version(3, 0), "#version 300 es\n" }
	};
	check_versions_with_glslang(Stage::VERTEX, "",
		"uniform int u;\nvoid main()\n{\n\tint i = u;\n\t%s\n\tgl_Position = vec4(float(i));\n%s}\n", "", rows, targets);
}

// A fragment stage's built-in variables came with later versions than the stage.
TEST(CompilerOutput, FragmentVariablesAgreeWithGlslang)
{
	const VersionRow rows[] =
	{
		{ "x = gl_PointCoord.x;", "gl_PointCoord", "1.00", "1.20" },
		{ "x = float(gl_PrimitiveID);", "gl_PrimitiveID", "3.20", "1.50" },
		{ "x = float(gl_SampleID);", "gl_SampleID", "3.20", "4.00" },
		{ "x = gl_SamplePosition.y;", "gl_SamplePosition", "3.20", "4.00" },
		{ "x = float(gl_Layer);", "gl_Layer", "3.20", "4.30" },
		{ "gl_FragDepth = x;", "gl_FragDepth", "3.00", "1.10" }
	};
	const TargetHeader targets[] =
	{
		{ OPENGL, Version(2, 0), "#version 110\n" },
		{ OPENGL, Version(2, 1), "#version 120\n" },
		{ OPENGL, Version(3, 1), "#version 140\n" },
		{ OPENGL, Version(3, 2), "#version 150\n" },
		{ OPENGL, Version(3, 3), "#version 330\n" },
		{ OPENGL, Version(4, 0), "#version 400\n" },
		{ OPENGL, Version(4, 2), "#version 420\n" },
		{ OPENGL, Version(4, 3), "#version 430\n" },
		{ OPENGL_ES, Version(2, 0), "#version 100\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 0), "#version 300 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nprecision mediump float;\n" }
	};
	// The module's stage writes its colour, so that the statement stays.
	check_versions_with_glslang(Stage::FRAGMENT, "out vec4 c;\n", "void main()\n{\n\tfloat x = 0.5;\n\t%s\n%s}\n",
		"\tc = vec4(x);\n", rows, targets);
}

// A geometry stage's built-in variables, some of which GLSL ES has only with extensions.
TEST(CompilerOutput, GeometryVariablesAgreeWithGlslang)
{
	const VersionRow rows[] =
	{
		{ "gl_PointSize = 2.0;", "gl_PointSize in a geometry stage", nullptr, "1.50" },
		{ "x = gl_in[0].gl_PointSize;", "gl_PointSize in a geometry stage", nullptr, "1.50" },
		{ "x = float(gl_InvocationID);", "gl_InvocationID", "3.20", "4.00" }
	};
	const char layouts[] = "layout(points) in;\nlayout(points, max_vertices=1) out;\n";
	const TargetHeader targets[] =
	{
		{ OPENGL, Version(3, 2), "#version 150\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n" },
		{ OPENGL, Version(4, 0), "#version 400\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n" }
	};
	check_versions_with_glslang(Stage::GEOMETRY, layouts, "void main()\n{\n\tfloat x = 0.5;\n\t%s\n\tgl_Position = vec4(x);\n%s}\n",
		"\tEmitVertex();\n", rows, targets);
}

// The queries of textures and images came with later versions than the types they read.
TEST(CompilerOutput, TextureAndImageQueriesAgreeWithGlslang)
{
	const VersionRow texture_rows[] =
	{
		{ "x = float(textureQueryLevels(t));", "textureQueryLevels", nullptr, "4.30" },
		{ "x = float(textureSamples(ms));", "textureSamples", nullptr, "4.50" }
	};
	const TargetHeader texture_targets[] =
	{
		{ OPENGL, Version(3, 3), "#version 330\n" },
		{ OPENGL, Version(4, 0), "#version 400\n" },
		{ OPENGL, Version(4, 3), "#version 430\n" },
		{ OPENGL, Version(4, 5), "#version 450\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nprecision mediump float;\n" }
	};
	check_versions_with_glslang(Stage::FRAGMENT, "", "uniform sampler2D t;\nuniform highp sampler2DMS ms;\nout vec4 c;\n"
		"void main()\n{\n\tfloat x = 0.5;\n\t%s\n%s}\n", "\tc = vec4(x);\n", texture_rows, texture_targets);

	const VersionRow image_rows[] =
	{
		{ "x = float(imageSize(im).x);", "imageSize", "3.10", "4.30" },
		{ "x = imageLoad(im, ivec2(0)).x;", "imageLoad", "3.10", "4.20" }
	};
	const TargetHeader image_targets[] =
	{
		{ OPENGL, Version(4, 2), "#version 420\n" },
		{ OPENGL, Version(4, 3), "#version 430\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nprecision mediump float;\n" }
	};
	check_versions_with_glslang(Stage::FRAGMENT, "", "layout(r32f) uniform highp image2D im;\nout vec4 c;\n"
		"void main()\n{\n\tfloat x = 0.5;\n\t%s\n%s}\n", "\tc = vec4(x);\n", image_rows, image_targets);
}

/* Arrays of samplers, images and blocks are indexed by what is no constant
expression in the source only from later versions, whatever the optimiser
folds the index to. */
TEST(CompilerOutput, VariableIndicesOfOpaqueArraysAgreeWithGlslang)
{
	const char samplers[] = "Indexing an array of samplers with a non-constant expression";
	const char uniform_blocks[] = "Indexing an array of uniform blocks with a non-constant expression";
	const VersionRow uniform_rows[] =
	{
		{ "c = texture(ts[i], p);", samplers, "3.20", "4.00" },
		{ "int j = 1; c = texture(ts[j], p);", samplers, "3.20", "4.00" },
		{ "c = texture(ts[k+1], p)+texture(ts[int(sqrt(4.0))-1], p);", samplers, "3.20", "4.00" },
		{ "c = us[k].v;", uniform_blocks, "3.20", "4.00" }
	};
	const TargetHeader uniform_targets[] =
	{
		{ OPENGL, Version(3, 2), "#version 150\n" },
		{ OPENGL, Version(3, 3), "#version 330\n" },
		{ OPENGL, Version(4, 0), "#version 400\n" },
		{ OPENGL, Version(4, 3), "#version 430\n" },
		{ OPENGL_ES, Version(3, 0), "#version 300 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nprecision mediump float;\n" }
	};
	check_versions_with_glslang(Stage::FRAGMENT, "", "uniform sampler2D ts[2];\nlayout(std140) uniform U { vec4 v; } us[2];\n"
		"uniform int i;\nconst int k = 0;\nout vec4 c;\nvoid main()\n{\n\tvec2 p = gl_FragCoord.xy;\n\t%s\n%s}\n", "",
		uniform_rows, uniform_targets);
	// The reference compiler takes an array of blocks so indexed on desktop targets before 4.00, which the driver refuses.
	const VersionRow block_rows[] = { { "c = us[i].v;", uniform_blocks, "3.20", "4.00" } };
	const TargetHeader block_targets[] =
	{
		{ OPENGL, Version(4, 0), "#version 400\n" },
		{ OPENGL_ES, Version(3, 0), "#version 300 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nprecision mediump float;\n" }
	};
	check_versions_with_glslang(Stage::FRAGMENT, "", "layout(std140) uniform U { vec4 v; } us[2];\nuniform int i;\nout vec4 c;\n"
		"void main()\n{\n\t%s\n%s}\n", "", block_rows, block_targets);

	// GLSL ES indexes arrays of storage blocks by constants alone, even at 3.20.
	const VersionRow storage_rows[] =
	{
		{ "x = bs[i].f;", "Indexing an array of storage blocks with a non-constant expression", nullptr, "4.00" },
		{ "x = imageLoad(ims[i], ivec2(0)).x;", "Indexing an array of images with a non-constant expression", "3.20", "4.00" }
	};
	const TargetHeader storage_targets[] =
	{
		{ OPENGL, Version(4, 3), "#version 430\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\nprecision mediump float;\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\nprecision mediump float;\n" }
	};
	check_versions_with_glslang(Stage::FRAGMENT, "", "layout(std430, binding=0) buffer B { float f; } bs[2];\n"
		"layout(r32f, binding=0) uniform highp image2D ims[2];\nuniform int i;\nout vec4 c;\n"
		"void main()\n{\n\tfloat x = 0.5;\n\t%s\n%s}\n", "\tc = vec4(x);\n", storage_rows, storage_targets);

	/* A driver of GLSL 3.30 with GL_ARB_gpu_shader5 takes the index through
	the extension (Mesa's does), which the reference compiler knows only in part. */
	Features features = Features::from_api_version(OPENGL, Version(3, 3));
	features.arb_gpu_shader5 = true;
	Compiler compiler(features);
	compiler.set_source("#pragma QOR stage(fragment)\nuniform sampler2D ts[2];\nlayout(std140) uniform U { vec4 v; } us[2];\n"
		"uniform int i;\nout vec4 c;\nvoid main() { c = texture(ts[i], gl_FragCoord.xy)+us[i].v; }\n", "<string>");
	compiler.compile(Compiler::PROGRAM);
	std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
	EXPECT_EQ(0U, glsl.find("#version 330\n#extension GL_ARB_gpu_shader5: require\n")) << glsl;
}

/* The structs of uniforms that two stages read, in a block or loose, nested
too, have one precision in both stages, which GLSL ES defaults differently. */
TEST(CompilerOutput, SharedUniformStructsHaveOnePrecision)
{
	const char text[] = "struct Gain { float scale; int steps; };\nstruct Tone { vec4 tint; Gain gain; };\n"
		"uniform Params { Tone tone; };\nuniform Tone loose;\n#pragma QOR stage(vertex)\nlayout(location=0) in vec2 position;\n"
		"void main() { gl_Position = vec4(position, tone.gain.scale, loose.gain.scale*float(loose.gain.steps)); }\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\nvoid main() { frag_color = tone.tint*loose.tint; }\n";
	for(Version version: { Version(2, 0), Version(3, 0), Version(3, 2) })
	{
		SCOPED_TRACE(format("ES %d.%d", version.major, version.minor));
		Compiler compiler(Features::from_api_version(OPENGL_ES, version));
		compiler.set_source(text, "<string>");
		compiler.compile(Compiler::PROGRAM);
		std::string fragment = compiler.get_stage_glsl(Stage::FRAGMENT);
		for(const char* member: { "highp vec4 tint;", "highp float scale;", "highp int steps;" })
			EXPECT_NE(std::string::npos, fragment.find(member)) << member << '\n' << fragment;
		std::vector<ShaderFile> files = { { ".vert", compiler.get_stage_glsl(Stage::VERTEX) }, { ".frag", fragment } };
		GlslangResult result = run_glslang(files);
		EXPECT_EQ(0, result.status) << result.log << files[0].text << '\n' << fragment;
	}
}

/* GLSL ES takes a float, an int or an opaque type only where a default
precision is in force, in a function's return type, parameters and locals as
in any variable.  Each helper is declared before the stage's variables, and
loops keep it from being inlined. */
TEST(CompilerOutput, DefaultPrecisionsComeBeforeHelpersOnGlslEs)
{
	const char helpers[] = "vec4 shade(int x);\nint count(int x);\nvec4 fetch(sampler3D t, int x);\n";
	const char bodies[] = "vec4 shade(int x) { vec4 r = vec4(0.0); for(int i=0; i<x; ++i) r += vec4(float(i)); return r; }\n"
		"int count(int x) { float y = 0.25; for(int i=0; i<x; ++i) y += y; return int(y); }\n"
		"vec4 fetch(sampler3D t, int x) { vec4 r = vec4(0.0); for(int i=0; i<x; ++i) r += texture(t, vec3(float(i))); return r; }\n";
	struct Row
	{
		Stage::Type stage;
		const char* suffix;
		const char* head;
		const char* output;
	};
	const Row rows[] =
	{
		{ Stage::VERTEX, ".vert", "", "gl_Position" },
		{ Stage::FRAGMENT, ".frag", "layout(location=0) out vec4 c;\n", "c" },
		{ Stage::COMPUTE, ".comp", "layout(local_size_x=1) in;\nlayout(std430, binding=0) buffer B { vec4 o[]; };\n",
			"o[gl_GlobalInvocationID.x]" }
	};
	for(const Row& row: rows)
		for(Version version: { Version(3, 0), Version(3, 1), Version(3, 2) })
		{
			if(row.stage==Stage::COMPUTE && version<Version(3, 1))
				continue;
			SCOPED_TRACE(format("%s on ES %d.%d", Stage::get_stage_name(row.stage), version.major, version.minor));
			Compiler compiler(Features::from_api_version(OPENGL_ES, version));
			compiler.set_source(format("#pragma QOR stage(%s)\n%s%suniform sampler3D tex;\nuniform int n;\nvoid main()\n{\n"
				"\t%s = shade(n)*shade(n+1)+fetch(tex, n)*fetch(tex, n+1)+vec4(float(count(n)+count(n+1)));\n}\n%s",
				Stage::get_stage_name(row.stage), helpers, row.head, row.output, bodies), "<string>");
			compiler.compile(Compiler::PROGRAM);
			std::string glsl = compiler.get_stage_glsl(row.stage);
			for(const char* helper: { "vec4 shade(int x);", "int count(int x);", "vec4 fetch(sampler3D t, int x);" })
				EXPECT_NE(std::string::npos, glsl.find(helper)) << helper << '\n' << glsl;
			GlslangResult result = run_glslang({ { row.suffix, glsl } });
			EXPECT_EQ(0, result.status) << result.log << glsl;
		}
}

/* GLSL ES reads or writes an image of a format other than r32f only with
readonly or writeonly, and gives images no default precision: highp holds
every format.  Desktop GLSL needs neither. */
TEST(CompilerOutput, ImagesOnGlslEsTakeMemoryQualifiersAndHighp)
{
	const char head[] = "layout(rgba32f, binding=0) uniform image2D src;\nlayout(rgba32f, binding=1) uniform image2D dst;\n"
		"layout(r32f, binding=2) uniform image2D acc;\nlayout(rgba16f, binding=3) uniform image2D sized;\n";
	const char body[] = "\timageStore(dst, p, imageLoad(src, p));\n\timageStore(acc, p, imageLoad(acc, p)+vec4(imageSize(sized), 0.0, 0.0));\n";
	const std::string modules[] =
	{
		format("%s#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nvoid main()\n{\n"
			"\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n%s}\n", head, body),
		format("%s#pragma QOR stage(vertex)\nlayout(location=0) in vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n"
			"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 c;\nvoid main()\n{\n\tivec2 p = ivec2(gl_FragCoord.xy);\n%s"
			"\tc = vec4(1.0);\n}\n", head, body)
	};
	const char* lines[] = { "precision highp image2D;\n", "layout(rgba32f, binding=0) readonly uniform image2D src;",
		"layout(rgba32f, binding=1) writeonly uniform image2D dst;", "layout(r32f, binding=2) uniform image2D acc;",
		"layout(rgba16f, binding=3) readonly uniform image2D sized;" };
	for(const std::string& module: modules)
	{
		for(Version version: { Version(3, 1), Version(3, 2) })
		{
			SCOPED_TRACE(format("ES %d.%d %s", version.major, version.minor, module));
			Compiler compiler(Features::from_api_version(OPENGL_ES, version));
			compiler.set_source(module, "<string>");
			compiler.compile(Compiler::PROGRAM);
			std::vector<ShaderFile> files;
			for(Stage::Type type: compiler.get_stages())
				files.push_back({ (type==Stage::COMPUTE ? ".comp" : type==Stage::VERTEX ? ".vert" : ".frag"), compiler.get_stage_glsl(type) });
			for(const char* line: lines)
				EXPECT_NE(std::string::npos, files.back().text.find(line)) << line << '\n' << files.back().text;
			GlslangResult result = run_glslang(files);
			EXPECT_EQ(0, result.status) << result.log << files.back().text;
		}
		Compiler desktop(Features::from_api_version(OPENGL, Version(4, 3)));
		desktop.set_source(module, "<string>");
		desktop.compile(Compiler::PROGRAM);
		std::string glsl = desktop.get_stage_glsl(desktop.get_stages().back());
		for(const char* word: { "readonly", "writeonly", "precision" })
			EXPECT_EQ(std::string::npos, glsl.find(word)) << glsl;
	}
}

/* A parameter carries no format: glslang refuses an image of a format passed
to a helper, and in SPIR-V the parameter's type is not the argument's.  Each
image passed gets a copy of the helper; an element of an image array with a
constant index too, as GLSL ES indexes image arrays only with constants, and
one with another index passes the index instead. */
TEST(CompilerOutput, ImagesOfAFormatPassedToHelpersKeepTheirFormat)
{
	const char head[] = "layout(rgba32f, binding=0) uniform image2D src;\nlayout(r32f, binding=1) uniform image2D acc;\n"
		"layout(rgba32f, binding=2) uniform image2D dst;\nlayout(rgba32f, binding=3) uniform image2D arr[2];\n"
		"vec4 get(image2D i, ivec2 p);\nvec4 twice(image2D i, ivec2 p) { return get(i, p)+get(i, p+ivec2(1, 0)); }\n"
		"void put(image2D i, ivec2 p, vec4 v) { imageStore(i, p, v); }\n"
		"#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\n";
	const std::string literal_module = format("%sconst int last = 1;\nvoid main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
		"\tput(dst, p, twice(src, p)+get(arr[last], p)+get(acc, p).xxxx);\n\tput(dst, p+ivec2(0, 1), get(arr[0], p));\n}\n"
		"vec4 get(image2D i, ivec2 p) { return imageLoad(i, p); }\n", head);
	const std::string dynamic_module = format("%svoid main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
		"\tint k = int(gl_WorkGroupID.x)&1;\n\tput(dst, p, twice(arr[k], p)+get(arr[1-k], p));\n}\n"
		"vec4 get(image2D i, ivec2 p) { return imageLoad(i, p); }\n", head);
	// A local of the image's name is renamed in the copy, lest it hide the image.
	const std::string hiding_module = "layout(rgba32f, binding=0) uniform image2D src;\nlayout(rgba32f, binding=1) uniform image2D dst;\n"
		"vec4 get(image2D i, ivec2 p) { vec4 src = vec4(2.0); if(p.x>0) { float dst = 0.5; src *= dst; } return imageLoad(i, p)*src; }\n"
		"void copy(image2D a, image2D b, ivec2 p) { imageStore(b, p, imageLoad(a, p)); }\n#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\n"
		"void main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n\tcopy(src, dst, p);\n\tcopy(src, dst, p+1);\n"
		"\timageStore(dst, p+2, get(src, p)+get(src, p+1));\n}\n";
	const ModuleTarget cases[] =
	{
		{ &literal_module, OPENGL, Version(4, 3) },
		{ &literal_module, OPENGL, Version(4, 6) },
		{ &literal_module, OPENGL_ES, Version(3, 1) },
		{ &literal_module, OPENGL_ES, Version(3, 2) },
		{ &dynamic_module, OPENGL, Version(4, 3) },
		{ &dynamic_module, OPENGL, Version(4, 6) },
		{ &hiding_module, OPENGL, Version(4, 3) },
		{ &hiding_module, OPENGL_ES, Version(3, 1) }
	};
	for(const ModuleTarget& c: cases)
		for(bool optimize: { true, false })
		{
			SCOPED_TRACE(format("%s %d.%d, %s\n%s", (c.api==OPENGL_ES ? "ES" : "GL"), c.version.major, c.version.minor,
				(optimize ? "optimised" : "unoptimised"), *c.module));
			std::string glsl = compile_stage_glsl(c, Stage::COMPUTE, optimize);
			EXPECT_EQ(std::string::npos, glsl.find("image2D i")) << glsl;
			GlslangResult result = run_glslang({ { ".comp", glsl } });
			EXPECT_EQ(0, result.status) << result.log << glsl;
			if(c.api==OPENGL)
			{
				ToolResult val = run_spirv_val(compile_spirv_words(c, optimize), "spv1.5");
				EXPECT_EQ(0, val.status) << val.output;
			}
		}
}

/* GLSL takes no local of a sampler type, so a helper given a sampler keeps
its parameter: an element at a constant index or at a run-time one, and a
plain sampler that the helper reads again after a call that may change what
is outside, past which its value would not be copied. */
TEST(CompilerOutput, SamplersPassedToHelpersStayArguments)
{
	const char helpers[] = "vec4 pair(sampler2D s, vec2 p) { return texture(s, p)+texture(s, p.yx); }\n"
		"vec4 faces(samplerCube s, vec3 d) { return texture(s, d)+texture(s, -d); }\n";
	const std::string constant_module = format("#pragma QOR stage(fragment)\nuniform sampler2D ts[3];\nuniform samplerCube cs[2];\n"
		"const int last = 2;\nout vec4 c;\n%svoid main() { c = pair(ts[last], gl_FragCoord.xy)+faces(cs[0], gl_FragCoord.xyz); }\n", helpers);
	const std::string dynamic_module = format("#pragma QOR stage(fragment)\nuniform sampler2D ts[3];\nuniform samplerCube cs[2];\n"
		"uniform int k;\nint n;\nout vec4 c;\n%sint next() { return n++; }\n"
		"void main() { n = k; c = pair(ts[k], gl_FragCoord.xy)+faces(cs[next()&1], gl_FragCoord.xyz); }\n", helpers);
	const std::string stored_module = "#pragma QOR stage(fragment)\nuniform sampler2D t;\nlayout(r32f) uniform image2D im;\nout vec4 c;\n"
		"vec4 kept(sampler2D s, vec2 p) { vec4 a = texture(s, p); imageStore(im, ivec2(p), a); return a+texture(s, p.yx); }\n"
		"void main() { c = kept(t, gl_FragCoord.xy); }\n";
	const ModuleTarget cases[] =
	{
		{ &constant_module, OPENGL, Version(2, 1) },
		{ &constant_module, OPENGL, Version(3, 3) },
		{ &constant_module, OPENGL_ES, Version(2, 0) },
		{ &constant_module, OPENGL_ES, Version(3, 0) },
		{ &dynamic_module, OPENGL, Version(4, 0) },
		{ &dynamic_module, OPENGL, Version(4, 6) },
		{ &dynamic_module, OPENGL_ES, Version(3, 2) },
		{ &stored_module, OPENGL, Version(4, 3) },
		{ &stored_module, OPENGL_ES, Version(3, 1) }
	};
	const std::regex opaque_local("sampler\\w* \\w+ =");
	for(const ModuleTarget& c: cases)
	{
		SCOPED_TRACE(format("%s %d.%d\n%s", (c.api==OPENGL_ES ? "ES" : "GL"), c.version.major, c.version.minor, *c.module));
		std::string glsl = compile_stage_glsl(c, Stage::FRAGMENT);
		EXPECT_FALSE(std::regex_search(glsl, opaque_local)) << glsl;
		if(glsl.compare(0, 9, "#version "))
			glsl = "#version 110\n"+glsl;
		// The bindings reach the 96 texture units of the later targets.
		static const ShaderFile limits = get_glslang_limits();
		GlslangResult result = run_glslang({ { ".frag", glsl }, limits });
		EXPECT_EQ(0, result.status) << result.log << glsl;
		if(c.api==OPENGL && c.version>=Version(3, 3))
		{
			std::vector<std::uint32_t> words = compile_spirv_words(c);
			ToolResult val = run_spirv_val(words, "spv1.5");
			EXPECT_EQ(0, val.status) << val.output;
			// Nor a variable of the function holding one.
			std::string text = run_spirv_dis(words);
			for(const std::string& line: find_lines(text, "%\\d+ = OpTypeSampledImage %\\d+"))
				EXPECT_EQ(0U, count_lines(text, "%\\d+ = OpTypePointer Function "+line.substr(0, line.find(' ')))) << text;
		}
	}
}

// GLSL for OpenGL has no specialisation constants: unspecialised, they are the constants they are declared as.
TEST(CompilerOutput, UnspecialisedConstantsAreGlslConstants)
{
	const char text[] = "#pragma QOR stage(vertex)\nlayout(constant_id=3) const int K = 2;\nlayout(constant_id=auto) const bool B = true;\n"
		"uniform int u;\nvoid main()\n{\n\tfloat w[K];\n\tw[0] = float(u);\n\tw[1] = float(u*K);\n"
		"\tgl_Position = vec4(float(K), B ? 1.0 : 0.0, w[1], 1.0);\n}\n";
	for(GraphicsApi api: { OPENGL, OPENGL_ES })
	{
		SCOPED_TRACE(api==OPENGL_ES ? "ES" : "GL");
		Compiler compiler(Features::from_api_version(api, Version(3, api==OPENGL ? 3 : 0)));
		compiler.set_source(text, "<string>");
		compiler.compile(Compiler::PROGRAM);
		std::string glsl = compiler.get_stage_glsl(Stage::VERTEX);
		EXPECT_EQ(std::string::npos, glsl.find("constant_id")) << glsl;
		GlslangResult result = run_glslang({ { ".vert", glsl } });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	}
}

TEST(CompilerOutput, StorageBlocksWhereTheTargetHasThem)
{
	const TargetHeader rows[] =
	{
		{ OPENGL, Version(4, 2), "#version 420\n#extension GL_ARB_shader_storage_buffer_object: require\n" },
		{ OPENGL, Version(4, 3), "#version 430\n" },
		{ OPENGL, Version(4, 6), "#version 430\n" },
		{ OPENGL_ES, Version(3, 1), "#version 310 es\n" },
		{ OPENGL_ES, Version(3, 2), "#version 310 es\n" }
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(format("%s %d.%d", (row.api==OPENGL_ES ? "ES" : "GL"), row.api_version.major, row.api_version.minor));
		Compiler compiler(Features::from_api_version(row.api, row.api_version));
		compiler.set_source(storage_block_text, "<string>");
		compiler.compile(Compiler::PROGRAM);
		std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
		EXPECT_EQ(0U, glsl.find(row.header)) << glsl;
		EXPECT_NE(std::string::npos, glsl.find("buffer Data")) << glsl;
		GlslangResult result = run_glslang({ { ".frag", glsl }, get_glslang_limits() });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	}
	Compiler spirv(Features::latest(OPENGL));
	spirv.set_source(storage_block_text, "<string>");
	EXPECT_NO_THROW(spirv.compile(Compiler::SPIRV));

	// A stage that leaves the block unused needs none; the uniform block stays loose uniforms.
	Compiler unused(Features::from_api_version(OPENGL, Version(3, 0)));
	unused.set_source("layout(std430, binding=0) buffer Data { int ia[8]; };\nuniform U { vec4 k; };\n"
		"#pragma QOR stage(vertex)\nvoid main() { gl_Position = k; }\n", "<string>");
	unused.compile(Compiler::PROGRAM);
	std::string glsl = unused.get_stage_glsl(Stage::VERTEX);
	EXPECT_EQ(std::string::npos, glsl.find("buffer")) << glsl;
	EXPECT_NE(std::string::npos, glsl.find("uniform vec4 k;")) << glsl;
}

TEST(CompilerOutput, DepthConversionOnlyForPrograms)
{
	const char conversion[] = "gl_Position.z = gl_Position.z*2.0-gl_Position.w;";
	for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
	{
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(program_text, "<string>");
		compiler.compile(mode);
		std::string vertex = compiler.get_stage_glsl(Stage::VERTEX);
		EXPECT_EQ(mode==Compiler::PROGRAM, vertex.find(conversion)!=std::string::npos) << vertex;
		EXPECT_EQ(std::string::npos, compiler.get_stage_glsl(Stage::FRAGMENT).find("gl_Position")) << mode;
	}
}

TEST(CompilerOutput, StageRemovalAndBindingMerge)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(vertex)\nvoid main() { }\n#pragma QOR stage(geometry)\n"
		"layout(points) in;\nlayout(points, max_vertices=1) out;\nvoid main() { }\n"
		"#pragma QOR stage(fragment)\nvoid main() { }\n", "<string>");
	// Unoptimised, so the empty stages stay for the steps under test.
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::MODULE);
	SL::Module& module = CompilerTestPeer::get_module(compiler);
	Stage& geometry = *std::next(module.stages.begin());
	ASSERT_EQ(Stage::GEOMETRY, geometry.type);
	// What the optimiser leaves of a stage without a function of its own.
	geometry.functions.clear();
	CompilerTestPeer::set_run_optimizer(compiler, true);
	CompilerTestPeer::remove_empty_stages(compiler);

	EXPECT_EQ((std::vector<Stage::Type>{ Stage::VERTEX, Stage::FRAGMENT }), compiler.get_stages());
	EXPECT_EQ(&module.stages.front(), module.stages.back().previous);
	EXPECT_EQ(nullptr, module.stages.front().previous);

	// The lowest stage that binds a name decides its binding.
	module.stages.front().texture_bindings = { { "t", 1 } };
	module.stages.back().texture_bindings = { { "t", 2 }, { "u", 3 } };
	module.stages.back().uniform_block_bindings = { { "B", 4 } };
	CompilerTestPeer::merge_bindings(compiler);
	EXPECT_EQ((std::map<std::string, std::int32_t>{ { "t", 1 }, { "u", 3 } }), compiler.get_texture_bindings());
	EXPECT_EQ((std::map<std::string, std::int32_t>{ { "B", 4 } }), compiler.get_uniform_block_bindings());
}

TEST(CompilerOutput, UnoptimisedStagesWithoutFunctionsStay)
{
	// The fragment stage reaches no function at all, not even a built-in one.
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(vertex)\nvoid main() { }\n#pragma QOR stage(fragment)\nfloat unused_value;\n", "<string>");
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::MODULE);
	EXPECT_EQ((std::vector<Stage::Type>{ Stage::VERTEX, Stage::FRAGMENT }), compiler.get_stages());

	Compiler optimized(Features::latest(OPENGL));
	optimized.set_source("#pragma QOR stage(vertex)\nvoid main() { }\n#pragma QOR stage(fragment)\nfloat unused_value;\n", "<string>");
	optimized.compile(Compiler::MODULE);
	EXPECT_TRUE(optimized.get_stages().empty());
}

TEST(CompilerOutput, CombinedTextNamesSourcesAndStages)
{
	DataFile::BuiltinSource files;
	files.add_object("a.glsl", "import b;\nfloat a(float x) { return b(x)*2.0; }\n");
	files.add_object("b.glsl", "float b(float x)\n{\n  return x+1.0;\n}\n");
	DataFile::Collection collection;
	collection.add_source(files);
	const char text[] =
		"import a;\n"
		"#pragma QOR stage(vertex)\n"
		"void main()\n"
		"{\n"
		"  gl_Position = vec4(a(1.0));\n"
		"}\n"
		"#pragma QOR stage(fragment)\n"
		"out vec4 color;\n"
		"void main()\n"
		"{\n"
		"  color = vec4(b(0.5));\n"
		"}\n";
	IO::Memory io(text, sizeof(text)-1);
	Compiler compiler(Features::latest(OPENGL));
	compiler.load_source(io, &collection, "main.glsl");
	compiler.compile(Compiler::MODULE);
	std::string combined = compiler.get_combined_glsl();
	EXPECT_EQ(0U, combined.find("#pragma QOR source(1, \"main.glsl\")\n#pragma QOR source(2, \"a.glsl\")\n"
		"#pragma QOR source(3, \"b.glsl\")\n#pragma QOR stage(vertex)\n")) << combined;
	std::string::size_type fragment = combined.find("\n#pragma QOR stage(fragment)\n");
	ASSERT_NE(std::string::npos, fragment) << combined;
	EXPECT_EQ(compiler.get_stage_glsl(Stage::FRAGMENT)+"\n", combined.substr(fragment+29));

	// The stored module compiles to the same program as the original source.
	Compiler direct(Features::latest(OPENGL));
	IO::Memory io2(text, sizeof(text)-1);
	direct.load_source(io2, &collection, "main.glsl");
	direct.compile(Compiler::PROGRAM);
	Compiler again(Features::latest(OPENGL));
	again.set_source(combined, "<module>");
	again.compile(Compiler::PROGRAM);
	ASSERT_EQ(direct.get_stages(), again.get_stages());
	for(Stage::Type type: direct.get_stages())
		EXPECT_EQ(strip_lines(direct.get_stage_glsl(type)), strip_lines(again.get_stage_glsl(type)));
	EXPECT_EQ("b.glsl", again.get_source_map().get_name(3));
}

TEST(CompilerOutput, AliasConstructorsNameTheAliasedType)
{
	// GLSL has no typedef: a constructor must name the type an alias stands for.
	const char text[] =
		"typedef int whole;\n"
		"typedef whole count;\n"
		"typedef vec3 rgb;\n"
		"typedef mat2x2 square;\n"
		"struct Pair { float a; int b; };\n"
		"typedef Pair couple;\n"
		"uniform float fa[2];\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 frag_color;\n"
		"couple kept;\n"
		"void main()\n"
		"{\n"
		"  kept = couple(fa[0], whole(fa[1]));\n"
		"  rgb v = rgb(float(count(fa[0])), kept.a, float(kept.b));\n"
		"  frag_color = vec4(v, (square(fa[1])*vec2(mat2x2(fa[0])[1])).x);\n"
		"}\n";
	const struct
	{
		GraphicsApi api;
		Version api_version;
	} rows[] =
	{
		// mat2x2 itself is only GLSL from 1.20 on.
		{ OPENGL, Version(2, 0) },
		{ OPENGL, Version(3, 3) },
		{ OPENGL, Version(4, 5) },
		{ OPENGL_ES, Version(2, 0) },
		{ OPENGL_ES, Version(3, 0) }
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(format("%s %d.%d", row.api==OPENGL_ES ? "ES" : "GL", row.api_version.major, row.api_version.minor));
		Features features = Features::from_api_version(row.api, row.api_version);
		Compiler module(features);
		module.set_source(text, "<string>");
		module.compile(Compiler::MODULE);
		// A stored module is compiled again from its own text.
		for(const std::string& source: { std::string(text), module.get_combined_glsl() })
		{
			Compiler program(features);
			program.set_source(source, "<string>");
			program.specialize({});
			program.compile(Compiler::PROGRAM);
			std::string glsl = program.get_stage_glsl(Stage::FRAGMENT);
			for(const char* alias: { "whole(", "count(", "rgb(", "square(", "couple(", "mat2x2(" })
				EXPECT_EQ(std::string::npos, glsl.find(alias)) << glsl;
			GlslangResult result = run_glslang({ { ".frag", glsl } });
			EXPECT_EQ(0, result.status) << result.log << glsl;
		}
	}
}

// A struct local named gl becomes one variable per member; the module's text,
// which no renaming reaches, must not give them the built-ins' prefix.
TEST(CompilerOutput, MadeNamesNeverTakeTheBuiltinPrefix)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(vertex)\nuniform int n;\nstruct P { float x; float y; };\n"
		"void main()\n{\n  P gl;\n  gl.x = 1.0;\n  gl.y = 0.0;\n  for(int i = 0; i < n; ++i)\n    gl.y += gl.x;\n"
		"  gl_Position = vec4(gl.y);\n}\n", "<string>");
	compiler.compile(Compiler::MODULE);
	std::string combined = compiler.get_combined_glsl();
	EXPECT_NE(std::string::npos, combined.find("_gl_y")) << combined;
	EXPECT_EQ(std::string::npos, combined.find(" gl_y")) << combined;
}

// GLSL reserves names holding two underscores in a row.  Names the stages
// hand on through passthrough, block types, inlined and moved locals renamed
// beside the caller's, the parts of dismantled aggregates and temporaries are
// all made of the user's names, whose underscores may meet at the seams.
TEST(CompilerOutput, MadeNamesHoldNoDoubleUnderscore)
{
	const char text[] =
		"#pragma QOR stage(vertex)\n"
		"in vec3 position;\nin vec3 v_;\nout _B { vec3 c_; } _b;\n"
		"void main() { _b.c_ = v_; gl_Position = vec4(position, 1.0); passthrough; }\n"
		"#pragma QOR stage(geometry)\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n"
		"out vec3 _g;\n"
		"void main() { for(int i=0; i<3; ++i) { _g = _b[i].c_; passthrough[i]; EmitVertex(); } }\n"
		"#pragma QOR stage(fragment)\n"
		"uniform int n_;\nuniform int m_[3];\nout vec4 color;\n"
		"struct S { float _x; float y_; };\n"
		"float f_(float p) { float t_ = p*2.0; for(int i = 0; i < n_; ++i) t_ += p; return t_; }\n"
		"float g_(float p) { float t_ = p*3.0; t_ *= t_; return t_ + float(n_); }\n"
		"void main()\n{\n"
		"  float t_ = position.x;\n"
		"  if(true) { float t_ = v_.y; for(int i = 0; i < n_; ++i) t_ *= 2.0; color.x = t_; }\n"
		"  S s_;\n  s_._x = t_;\n  s_.y_ = _g.x;\n"
		"  float a_[2];\n  a_[0] = _b.c_.x;\n  a_[1] = _g.y;\n"
		"  for(int i = 0; i < n_; ++i) { a_[i&1] += s_._x; s_.y_ += a_[1]; }\n"
		"  mat2 m = mat2(float(m_[0]));\n  m[int(t_)][1] = 2.0;\n"
		"  color.yzw = vec3(f_(t_) + s_._x + s_.y_, a_[0] + a_[1], t_ + m[0][1] + g_(t_));\n"
		"}\n";
	const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
	for(const Features& features: { Features::latest(OPENGL), Features::latest(OPENGL_ES), Features::from_api_version(OPENGL, Version(3, 3)) })
		// The module's text has no renaming after the optimiser.
		for(Compiler::Mode mode: { Compiler::PROGRAM, Compiler::MODULE })
		{
			Compiler compiler(features);
			compiler.set_source(text, "<string>");
			std::vector<std::string> texts;
			if(mode==Compiler::PROGRAM)
			{
				compiler.specialize({});
				compiler.compile(mode);
				for(Stage::Type type: compiler.get_stages())
					texts.push_back(compiler.get_stage_glsl(type));
			}
			else
			{
				compiler.compile(mode);
				texts.push_back(compiler.get_combined_glsl());
			}
			for(const std::string& glsl: texts)
				for(auto i=std::sregex_iterator(glsl.begin(), glsl.end(), name); i!=std::sregex_iterator(); ++i)
					EXPECT_EQ(std::string::npos, i->str().find("__")) << i->str() << " in\n" << glsl;
		}
}

// A module's text is compiled again later: at a GLSL version before in and
// out it must still be the language's own text, and its program the same
// program, lines included, that the module itself gives.
TEST(CompilerOutput, ModuleTextOfAnOldVersionReadsBack)
{
	const char body[] =
		"#pragma QOR stage(vertex)\n"
		"in vec3 position;\n"
		"out vec2 uv;\n"
		"uniform mat4 mvp;\n"
		"void main()\n"
		"{\n"
		"  uv = position.xy;\n"
		"  gl_Position = mvp*vec4(position, 1.0);\n"
		"}\n"
		"#pragma QOR stage(fragment)\n"
		"out vec4 color;\n"
		"void main()\n"
		"{\n"
		"  color = vec4(uv, 0.0, 1.0);\n"
		"}\n";
	const struct
	{
		const char* version;
		GraphicsApi api;
		Version api_version;
	} rows[] =
	{
		{ "110", OPENGL, Version(2, 0) },
		{ "120", OPENGL, Version(2, 1) },
		{ "120", OPENGL, Version(4, 5) },
		{ "100", OPENGL_ES, Version(2, 0) }
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(format("#version %s for %s %d.%d", row.version, row.api==OPENGL_ES ? "ES" : "GL",
			row.api_version.major, row.api_version.minor));
		Features features = Features::from_api_version(row.api, row.api_version);
		std::string source = format("#version %s\n%s", row.version, body);
		Compiler module(features);
		module.set_source(source, "<string>");
		module.compile(Compiler::MODULE);
		std::string text = module.get_combined_glsl();

		Compiler again(features);
		ASSERT_NO_THROW({ again.set_source(text, "<string>"); again.compile(Compiler::MODULE); }) << text;
		EXPECT_EQ(text, again.get_combined_glsl());

		Compiler direct(features);
		direct.set_source(source, "<string>");
		direct.compile(Compiler::PROGRAM);
		Compiler stored(features);
		ASSERT_NO_THROW({ stored.set_source(text, "<string>"); stored.compile(Compiler::PROGRAM); }) << text;
		// The fragment stage's input is generated in the module and source in its text, so its directive differs.
		auto without_directives = [](const std::string& glsl) {
			std::string kept;
			for(std::size_t start=0; start<glsl.size(); )
			{
				std::size_t end = std::min(glsl.find('\n', start), glsl.size());
				if(glsl.compare(start, 6, "#line ")!=0)
					kept.append(glsl, start, end+1-start);
				start = end+1;
			}
			return kept;
		};
		std::vector<ShaderFile> files;
		for(Stage::Type type: { Stage::VERTEX, Stage::FRAGMENT })
		{
			std::string glsl = stored.get_stage_glsl(type);
			if(type==Stage::VERTEX)
				EXPECT_EQ(direct.get_stage_glsl(type), glsl);
			else
				EXPECT_EQ(without_directives(direct.get_stage_glsl(type)), without_directives(glsl));
			files.push_back({ (type==Stage::VERTEX ? ".vert" : ".frag"), glsl });
		}
		GlslangResult result = run_glslang(files);
		EXPECT_EQ(0, result.status) << result.log << files[0].text << "\n" << files[1].text;
	}
}

/* Values nobody reads are dropped down to the calls they hold, which leaves
statements that start with a constructor; the stored text must compile again
as a program, and glslang takes both texts. */
TEST(CompilerOutput, ModuleTextWithConstructorStatementsReadsBack)
{
	const char source[] =
		"#version 450\n"
		"#pragma QOR stage(compute)\n"
		"layout(local_size_x=1) in;\n"
		"buffer B { int ia[4]; int r; };\n"
		"int g;\n"
		"int f(int x) { g += x; return g; }\n"
		"void main() { int a = f(ia[0]); ivec2 v = ivec2(f(ia[0]), 3); r = g; }\n";
	Features features = Features::from_api_version(OPENGL, Version(4, 5));
	Compiler module(features);
	module.set_source(source, "<string>");
	module.compile(Compiler::MODULE);
	std::string text = module.get_combined_glsl();
	ASSERT_NE(std::string::npos, text.find("ivec2(f(")) << text;

	Compiler stored(features);
	ASSERT_NO_THROW({ stored.set_source(text, "<string>"); stored.compile(Compiler::PROGRAM); }) << text;
	for(const Compiler* compiler: { &module, &stored })
	{
		std::string glsl = compiler->get_stage_glsl(Stage::COMPUTE);
		GlslangResult result = run_glslang({ { ".comp", glsl } });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	}
}

/* A loose uniform's location and a varying's need layout syntax, which GLSL
has from 1.40 on, and a uniform's the attribute location rule beside its own
extension; where a stage can't take one it is dropped, as the engine asks the
driver for loose uniforms' locations anyway. */
TEST(CompilerOutput, LocationsOnlyWhereTheStageVersionTakesThem)
{
	const struct
	{
		Version api_version;
		bool explicit_attrib;
		bool separate;
		Stage::Type stage;
		const char* expected;
	} rows[] =
	{
		{ Version(2, 1), false, false, Stage::VERTEX, "#version 110\nuniform float k;\nvarying float v;\n" },
		{ Version(2, 1), true, true, Stage::VERTEX, "#version 110\nuniform float k;\nvarying float v;\n" },
		{ Version(3, 0), true, true, Stage::VERTEX, "#version 130\nuniform float k;\nout float v;\n" },
		{ Version(3, 1), false, false, Stage::VERTEX, "#version 130\nuniform float k;\nout float v;\n" },
		{ Version(3, 1), true, false, Stage::VERTEX, "#version 140\n#extension GL_ARB_explicit_attrib_location: require\n"
			"#extension GL_ARB_explicit_uniform_location: require\nlayout(location=0) uniform float k;\nout float v;\n" },
		{ Version(3, 1), true, true, Stage::VERTEX, "#version 140\n#extension GL_ARB_explicit_attrib_location: require\n"
			"#extension GL_ARB_explicit_uniform_location: require\n#extension GL_ARB_separate_shader_objects: require\n"
			"layout(location=0) uniform float k;\nlayout(location=0) out float v;\n" },
		{ Version(3, 3), false, false, Stage::GEOMETRY, "#version 330\n#extension GL_ARB_explicit_uniform_location: require\n"
			"layout(location=0) uniform float k;\n" },
		{ Version(4, 3), false, false, Stage::GEOMETRY, "#version 430\nlayout(location=0) uniform float k;\n" }
	};
	const char text[] = "layout(location=0) uniform float k;\n#pragma QOR stage(vertex)\nout float v;\n"
		"void main() { v = k; gl_Position = vec4(k); }\n"
		"#pragma QOR stage(fragment)\nin float v;\nlayout(location=0) out vec4 colour;\nvoid main() { colour = vec4(v); }\n";
	const char geometry_text[] = "layout(location=0) uniform float k;\n#pragma QOR stage(vertex)\n"
		"void main() { gl_Position = vec4(k); }\n"
		"#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
		"void main() { gl_Position = vec4(k); EmitVertex(); }\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 colour;\nvoid main() { colour = vec4(k); }\n";
	for(const auto& row: rows)
	{
		SCOPED_TRACE(format("GL %d.%d, stage %d", row.api_version.major, row.api_version.minor, static_cast<int>(row.stage)));
		Features features = Features::from_api_version(OPENGL, row.api_version);
		features.arb_explicit_uniform_location = true;
		features.arb_explicit_attrib_location |= row.explicit_attrib;
		features.arb_separate_shader_objects |= row.separate;
		Compiler compiler(features);
		compiler.set_source(row.stage==Stage::GEOMETRY ? geometry_text : text, "<string>");
		try
		{
			compiler.compile(Compiler::PROGRAM);
		}
		catch(const invalid_shader_source& e)
		{
			ADD_FAILURE() << e.what();
			continue;
		}
		std::string glsl = compiler.get_stage_glsl(row.stage);
		std::string head = std::regex_replace(glsl, std::regex("(#line[^\n]*)?\n+"), "\n");
		head = std::regex_replace(head, std::regex("\n\n+"), "\n");
		head = head.substr(0, head.find(row.stage==Stage::GEOMETRY ? "layout(points)" : "void main"));
		EXPECT_EQ(row.expected, head) << glsl;
		GlslangResult result = run_glslang({ { row.stage==Stage::GEOMETRY ? ".geom" : ".vert", glsl } });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	}
}

// With GL_ARB_uniform_buffer_object below GLSL 1.40 a block could not say
// std140, which the engine's module text gives every block: it is lowered.
TEST(CompilerOutput, UniformBlockExtensionOnlyWithLayoutSyntax)
{
	Features features = Features::from_api_version(OPENGL, Version(2, 1));
	features.arb_uniform_buffer_object = true;
	Compiler compiler(features);
	compiler.set_source("#pragma QOR stage(vertex)\nlayout(std140, binding=3) uniform Shared { float k; };\n"
		"void main() { gl_Position = vec4(k); }\n", "<string>");
	compiler.compile(Compiler::PROGRAM);
	std::string glsl = std::regex_replace(compiler.get_stage_glsl(Stage::VERTEX), std::regex("(#line[^\n]*)?\n+"), "\n");
	glsl = std::regex_replace(glsl, std::regex("\n\n+"), "\n");
	EXPECT_EQ(0U, glsl.find("#version 110\nuniform float k;\nvoid main()")) << glsl;
}

/* A storage block's last member unsized keeps the buffer's size, whatever
constants index it; any other array declared without a size takes the
largest constant index of the text plus one, an initialiser's and a named
constant's too, and the index masked with a constant that the optimiser
folds. */
TEST(CompilerOutput, ArraysSizedByEveryConstantIndex)
{
	const char source[] =
		"#pragma QOR stage(compute)\n"
		"layout(local_size_x=1) in;\n"
		"struct S { int a; int b; };\n"
		"layout(std430, binding=0) buffer SB { int n; int t[]; };\n"
		"layout(std430, binding=1) buffer SC { int m; S tail[]; } sc;\n"
		"const int K = 27;\n"
		"int g[];\n"
		"void main()\n"
		"{\n"
		"\tg[1] = t[1];\n"
		"\tint x = g[2] & 0;\n"
		"\tg[K & 11] = n;\n"
		"\tint s = x;\n"
		"\tfor(int i=0; i<12; ++i)\n"
		"\t\ts += t[i]+sc.tail[i].b;\n"
		"\tn = s+g[1]+g[11]+sc.tail[1].a;\n"
		"}\n";
	Features features = Features::from_api_version(OPENGL, Version(4, 5));
	for(bool optimise: { false, true })
	{
		SCOPED_TRACE(optimise ? "optimised" : "not optimised");
		Compiler module(features);
		CompilerTestPeer::set_run_optimizer(module, optimise);
		module.set_source(source, "<string>");
		module.compile(Compiler::MODULE);
		std::string text = module.get_combined_glsl();
		Compiler stored(features);
		ASSERT_NO_THROW({ stored.set_source(text, "<string>"); stored.compile(Compiler::PROGRAM); }) << text;
		Compiler program(features);
		CompilerTestPeer::set_run_optimizer(program, optimise);
		program.set_source(source, "<string>");
		program.compile(Compiler::PROGRAM);
		for(const std::string& glsl: { text, stored.get_stage_glsl(Stage::COMPUTE), program.get_stage_glsl(Stage::COMPUTE) })
		{
			EXPECT_NE(std::string::npos, glsl.find("int t[];")) << glsl;
			EXPECT_NE(std::string::npos, glsl.find("S tail[];")) << glsl;
		}
		// The optimiser makes elements of g variables of their own.
		if(!optimise)
		{
			for(const std::string& glsl: { text, program.get_stage_glsl(Stage::COMPUTE) })
				EXPECT_NE(std::string::npos, glsl.find("int g[12];")) << glsl;
		}
		for(const Compiler* compiler: { &stored, &program })
		{
			std::string glsl = compiler->get_stage_glsl(Stage::COMPUTE);
			GlslangResult result = run_glslang({ { ".comp", glsl } });
			EXPECT_EQ(0, result.status) << result.log << glsl;
		}
	}
}
