#include <memory>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/error.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/** Imported modules served from memory. */
struct ModuleFiles
{
	DataFile::BuiltinSource source;
	DataFile::Collection collection;

	ModuleFiles()
	{
		source.add_object("a.glsl", "import b;\nfloat a_shared;\n#pragma QOR stage(vertex)\n#version 330\nfloat a_vertex;\n");
		source.add_object("b.glsl", "float b_shared;\n#pragma QOR stage(vertex)\nfloat b_vertex;\n");
		source.add_object("c.glsl", "import b;\nfloat c_shared;\n#pragma QOR stage(fragment)\nfloat c_fragment;\n");
		collection.add_source(source);
	}
};

const char main_text[] = "#version 150\nimport a;\nimport c;\nfloat m_shared;\n#pragma QOR stage(vertex)\nfloat m_vertex;\nvoid main() { }\n";

/** Names of the top-level variables and functions of parsed sources. */
std::vector<std::string> get_names(const Stage& stage)
{
	std::vector<std::string> names;
	for(const auto& s: stage.content.body)
	{
		EXPECT_FALSE(dynamic_cast<const Import*>(s.get()));
		if(s->source<0)
			continue;
		if(auto* var = dynamic_cast<const VariableDeclaration*>(s.get()))
			names.push_back(var->name);
		else if(auto* func = dynamic_cast<const FunctionDeclaration*>(s.get()))
			names.push_back(func->name+"()");
	}
	return names;
}

}

TEST(Compiler, ModulesMergeOnceDepthFirst)
{
	ModuleFiles files;
	IO::Memory io(main_text, sizeof(main_text)-1);
	Compiler compiler(Features::latest(OPENGL));
	compiler.load_source(io, &files.collection, "main.glsl");

	EXPECT_EQ((std::vector<std::string>{ "main.glsl", "a", "b", "c" }), CompilerTestPeer::get_imported(compiler));
	SL::Module& module = CompilerTestPeer::get_module(compiler);
	EXPECT_EQ((std::vector<std::string>{ "b_shared", "a_shared", "c_shared", "m_shared" }), get_names(module.shared));
	ASSERT_EQ((std::vector<Stage::Type>{ Stage::VERTEX, Stage::FRAGMENT }), compiler.get_stages());
	Stage& vertex = module.stages.front();
	Stage& fragment = module.stages.back();
	EXPECT_EQ((std::vector<std::string>{ "b_vertex", "a_vertex", "m_vertex", "main()" }), get_names(vertex));
	EXPECT_EQ((std::vector<std::string>{ "c_fragment" }), get_names(fragment));
	EXPECT_EQ(nullptr, vertex.previous);
	EXPECT_EQ(&vertex, fragment.previous);
	EXPECT_EQ(Version(3, 30), vertex.required_features.glsl_version);
	EXPECT_EQ("<generated>", compiler.get_source_map().get_name(0));
	EXPECT_EQ("main.glsl", compiler.get_source_map().get_name(1));
	EXPECT_EQ(1, module.shared.content.body.back()->source);

	// Generation puts the built-in and shared declarations in front; the
	// optimiser would remove all of it, as nothing here is used.
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::MODULE);
	EXPECT_EQ((std::vector<std::string>{ "b_shared", "a_shared", "c_shared", "m_shared", "b_vertex", "a_vertex", "m_vertex", "main()" }), get_names(vertex));
	EXPECT_EQ(-1, vertex.content.body.front()->source);
	EXPECT_EQ("void", static_cast<TypeDeclaration&>(*vertex.content.body.front()).name);
	EXPECT_EQ(Version(3, 30), vertex.required_features.glsl_version);
	EXPECT_EQ(Version(1, 50), fragment.required_features.glsl_version);
	EXPECT_EQ(OPENGL, fragment.required_features.target_api);

	// An empty main is removed like any uncalled function, and then the
	// stages left without functions.
	IO::Memory again_io(main_text, sizeof(main_text)-1);
	Compiler optimized(Features::latest(OPENGL));
	optimized.load_source(again_io, &files.collection, "main.glsl");
	optimized.compile(Compiler::MODULE);
	EXPECT_TRUE(optimized.get_stages().empty());
}

TEST(Compiler, MissingImportAndSpecialization)
{
	Compiler missing(Features::latest(OPENGL));
	EXPECT_THROW(missing.set_source("import nowhere;\n", "<string>"), std::runtime_error);

	Compiler compiler(Features::latest(OPENGL));
	EXPECT_TRUE(compiler.get_stages().empty());
	compiler.set_source("float x;\n", "<string>");
	EXPECT_TRUE(compiler.get_stages().empty());
	EXPECT_EQ("<string>", compiler.get_source_map().get_name(1));
	compiler.specialize({ { "N", 3 } });
	for(Compiler::Mode mode: { Compiler::MODULE, Compiler::SPIRV })
	{
		try
		{
			compiler.compile(mode);
			ADD_FAILURE() << "compile accepted mode " << mode;
		}
		catch(const invalid_operation& e)
		{
			EXPECT_STREQ("Compiler::compile", e.what());
		}
	}
	EXPECT_NO_THROW(compiler.compile(Compiler::PROGRAM));
	EXPECT_TRUE(compiler.get_stages().empty());
}

TEST(Compiler, DiagnosticsAreSortedAndFormatted)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(vertex)\nvoid main() { }\n#pragma QOR stage(fragment)\nvoid main() { }\n", "<main>");
	SL::Module& module = CompilerTestPeer::get_module(compiler);
	module.source_map.set_name(2, "lib");
	Stage& vertex = module.stages.front();
	Stage& fragment = module.stages.back();
	vertex.diagnostics = {
		Diagnostic(Diagnostic::ERR, 1, 9, "first"),
		Diagnostic(Diagnostic::WARN, 2, 3, "second"),
		Diagnostic(Diagnostic::INFO, -2, 4, "internal"),
		Diagnostic(Diagnostic::WARN, 1, 2, "earlier line"),
		Diagnostic(Diagnostic::INFO, -1, 5, "builtin")
	};
	fragment.diagnostics = { Diagnostic(Diagnostic::WARN, 0, 7, "generated") };

	EXPECT_FALSE(CompilerTestPeer::check_errors(compiler, vertex));
	EXPECT_TRUE(CompilerTestPeer::check_errors(compiler, fragment));
	EXPECT_EQ("<builtin>:5: builtin\nlib:3: second\n<main>:2: earlier line\n<main>:9: first\n<generated>:7: generated",
		CompilerTestPeer::format_diagnostics(compiler));
	EXPECT_EQ(-2, vertex.diagnostics.front().source);
}

TEST(Compiler, ResolveThatDoesNotSettleIsAnError)
{
	// The int initializer gets a conversion, which a second expression pass types.
	const char* text = "#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { float x = 1; c = vec4(x); }\n";
	for(bool reference: { false, true })
		for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM })
		{
			SCOPED_TRACE(reference);
			Compiler stuck(Features::latest(OPENGL));
			stuck.set_source(text, "main.glsl");
			CompilerTestPeer::set_reference(stuck, reference);
			CompilerTestPeer::set_expression_repeat_limit(stuck, 0);
			try
			{
				stuck.compile(mode);
				ADD_FAILURE() << "compiled with the stage unsettled, mode " << mode;
			}
			catch(const invalid_shader_source& e)
			{
				EXPECT_STREQ("<generated>:0: Internal error: resolving the fragment stage did not settle", e.what());
			}

			// One repeat is all this stage needs.
			Compiler settled(Features::latest(OPENGL));
			settled.set_source(text, "main.glsl");
			CompilerTestPeer::set_reference(settled, reference);
			CompilerTestPeer::set_expression_repeat_limit(settled, 1);
			EXPECT_NO_THROW(settled.compile(mode));
		}
}

TEST(Compiler, FailedSourceWithTwoInputsOnOneOutputIsLetGo)
{
	/* Interfaces that fail to link can leave two variables linked to one
	partner.  Under the address sanitizer: tearing the module down must not
	follow a link to a variable already freed. */
	const char* text = "#pragma QOR stage(vertex)\nin int Instan;\n"
		"#pragma QOR stage(tess_control)\nin gl_PerVertex\n{\n\tvec4 ce[];\n} gl;\n";
	auto compiler = std::make_unique<Compiler>(Features::latest(OPENGL));
	compiler->set_source(text, "main.glsl");
	EXPECT_THROW(compiler->compile(Compiler::SPIRV), invalid_shader_source);
	compiler.reset();
}

/* A stage between the vertex and fragment stages that the optimiser leaves
with an empty main emits nothing; without it, the vertex stage's primitives
would be drawn.  A fragment stage with an empty main still goes. */
TEST(Compiler, EmptiedStagesBetweenVertexAndFragmentStay)
{
	const char* text = "#pragma QOR stage(vertex)\nvoid main() { gl_Position = vec4(1.0); }\n"
		"#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\nvoid main() { }\n"
		"#pragma QOR stage(tess_eval)\nlayout(triangles) in;\nvoid main() { }\n"
		"#pragma QOR stage(geometry)\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n"
		"void main()\n{\n\tconst int copies = 0;\n"
		"\tfor(int i = 0; i < copies; i++) { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n}\n"
		"#pragma QOR stage(fragment)\nvoid main() { }\n";
	for(bool reference: { false, true })
		for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
		{
			SCOPED_TRACE(std::to_string(reference)+" "+std::to_string(mode));
			Compiler compiler(Features::latest(OPENGL));
			compiler.set_source(text, "main.glsl");
			CompilerTestPeer::set_reference(compiler, reference);
			compiler.compile(mode);
			EXPECT_EQ((std::vector<Stage::Type>{ Stage::VERTEX, Stage::TESS_CONTROL, Stage::TESS_EVAL, Stage::GEOMETRY }),
				compiler.get_stages());
			if(mode==Compiler::PROGRAM)
			{
				std::string geometry = compiler.get_stage_glsl(Stage::GEOMETRY);
				EXPECT_NE(std::string::npos, geometry.find("void main()\n{\n\n}")) << geometry;
			}
		}
}

/* GLSL ES links only stages of one version: every stage of a program has
the highest any of them needs (the vertex stage's output block needs 3.20). */
TEST(Compiler, StagesOfAnEsProgramShareOneVersion)
{
	const char* text = "#pragma QOR stage(vertex)\nvoid main() { gl_Position = vec4(float(gl_VertexID)); }\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";
	const struct
	{
		Qor::GL::GraphicsApi api;
		Version target;
		const char* version;
	} rows[] =
	{
		{ OPENGL_ES, Version(3, 0), "#version 300 es\n" },
		{ OPENGL_ES, Version(3, 2), "#version 320 es\n" },
		// Desktop GLSL links stages of any versions, and each keeps its own.
		{ OPENGL, Version(4, 6), nullptr }
	};
	for(const auto& r: rows)
	{
		SCOPED_TRACE(std::to_string(r.target.major)+"."+std::to_string(r.target.minor));
		Compiler compiler(Features::from_api_version(r.api, r.target));
		compiler.set_source(text, "main.glsl");
		compiler.compile(Compiler::PROGRAM);
		std::string vertex = compiler.get_stage_glsl(Stage::VERTEX);
		std::string fragment = compiler.get_stage_glsl(Stage::FRAGMENT);
		if(r.version)
		{
			EXPECT_EQ(0U, vertex.find(r.version)) << vertex;
			EXPECT_EQ(0U, fragment.find(r.version)) << fragment;
		}
		else
			EXPECT_NE(vertex.substr(0, vertex.find('\n')), fragment.substr(0, fragment.find('\n')));
	}
}

/* Interface generation gives a later stage inputs, and a geometry stage
outputs, of types its own text never names; their built-in declarations come
along on every road.  Stages that only read members and columns. */
TEST(Compiler, InterfaceTypesALaterStageNeverNames)
{
	const char* vertex = "#pragma QOR stage(vertex)\nvoid main()\n{\n\tgl_Position = vec4(1.0);\n"
		"\tflat out ivec2 i1 = ivec2(gl_VertexID);\n\tflat out uvec3 u1 = uvec3(2u);\n\tout mat2 m = mat2(3.0);\n"
		"\tflat out ivec4 a[2];\n\ta[0] = ivec4(4);\n\ta[1] = ivec4(5);\n}\n";
	const char* fragment = "#pragma QOR stage(fragment)\nlayout(location=0) out vec4 c;\n"
		"void main() { c = vec4(float(i1.x)+float(u1.z)+m[1].y+float(a[1].w)); }\n";
	const char* geometry = "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
		"void main()\n{\n\tgl_Position = gl_in[0].gl_Position;\n\tflat out int t = i1[0].y+int(u1[0].x);\n"
		"\tpassthrough[0];\n\tEmitVertex();\n}\n";
	const std::string texts[] =
	{
		std::string(vertex)+fragment,
		std::string(vertex)+geometry+"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 c;\n"
			"void main() { c = vec4(float(t)+m[1].y); }\n"
	};
	for(const std::string& text: texts)
		for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
		{
			SCOPED_TRACE(text+" "+std::to_string(mode));
			Compiler compiler(Features::latest(OPENGL));
			compiler.set_source(text, "main.glsl");
			EXPECT_NO_THROW(compiler.compile(mode));
		}
}
