/*
 * Tests what happens to shader names that collide with words GLSL reserves. A name that stays
 * inside the shader must come out in a form the reference compiler takes, for each listed target;
 * a name through which the program binds something must be refused with an exact message if the
 * target version reserves it. For the first kind, a Place generates shader text around the words,
 * get_accepted_words keeps those our own compiler takes, and compile_program gives the GLSL that
 * run_glslang judges. The other tests compare error messages and search the output.
 */
#include <algorithm>
#include <functional>
#include <sstream>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glsl_target.h"
#include "tests/gl/sl/glslang.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/* Every keyword and reserved word of the GLSL versions we write, in one
list: which version takes which is the reference compiler's to judge. */
const char glsl_words[] =
	"attribute const uniform varying layout centroid flat smooth noperspective patch sample subroutine "
	"break continue do for while switch case default if else in out inout float double int void bool "
	"true false invariant precise discard return mat2 mat3 mat4 dmat2 dmat3 dmat4 mat2x2 mat2x3 mat2x4 "
	"dmat2x2 dmat2x3 dmat2x4 mat3x2 mat3x3 mat3x4 dmat3x2 dmat3x3 dmat3x4 mat4x2 mat4x3 mat4x4 dmat4x2 "
	"dmat4x3 dmat4x4 vec2 vec3 vec4 ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 dvec2 dvec3 dvec4 uint uvec2 uvec3 "
	"uvec4 lowp mediump highp precision sampler1D sampler2D sampler3D samplerCube sampler1DShadow "
	"sampler2DShadow samplerCubeShadow sampler1DArray sampler2DArray sampler1DArrayShadow sampler2DArrayShadow "
	"isampler1D isampler2D isampler3D isamplerCube isampler1DArray isampler2DArray usampler1D usampler2D "
	"usampler3D usamplerCube usampler1DArray usampler2DArray sampler2DRect sampler2DRectShadow isampler2DRect "
	"usampler2DRect samplerBuffer isamplerBuffer usamplerBuffer sampler2DMS isampler2DMS usampler2DMS "
	"sampler2DMSArray isampler2DMSArray usampler2DMSArray samplerCubeArray samplerCubeArrayShadow "
	"isamplerCubeArray usamplerCubeArray struct coherent volatile restrict readonly writeonly atomic_uint "
	"shared buffer image1D image2D image3D imageCube image2DRect image1DArray image2DArray imageCubeArray "
	"imageBuffer image2DMS image2DMSArray iimage1D iimage2D iimage3D iimageCube iimage2DRect iimage1DArray "
	"iimage2DArray iimageCubeArray iimageBuffer iimage2DMS iimage2DMSArray uimage1D uimage2D uimage3D "
	"uimageCube uimage2DRect uimage1DArray uimage2DArray uimageCubeArray uimageBuffer uimage2DMS "
	"uimage2DMSArray image1DShadow image2DShadow image1DArrayShadow image2DArrayShadow common partition "
	"active asm class union enum typedef template this packed resource goto inline noinline public static "
	"extern external interface long short half fixed unsigned superp input output hvec2 hvec3 hvec4 fvec2 "
	"fvec3 fvec4 sampler3DRect filter sizeof cast namespace using row_major "
	"gl_name two__underscores";

std::vector<std::string> get_words()
{
	// Extraction splits at blanks, so each piece of glsl_words but the last needs its trailing
	// space; without it the last word of one piece would join the first of the next.
	std::istringstream in(glsl_words);
	std::vector<std::string> words;
	for(std::string w; in>>w; )
		words.push_back(w);
	return words;
}

using Target = QorTest::GlslTarget;

// The API version picks the compiler's features and glsl_version the #version number, and the two
// must agree. In OpenGL the numbers run apart up to 3.2, which goes with 150; from 3.3 on they
// match, as 4.5 does with 450.
const Target targets[] =
{
	{ "GLSL 1.10", OPENGL, Version(2, 0), 110 },
	{ "GLSL 1.20", OPENGL, Version(2, 1), 120 },
	{ "GLSL 1.30", OPENGL, Version(3, 0), 130 },
	{ "GLSL 1.40", OPENGL, Version(3, 1), 140 },
	{ "GLSL 1.50", OPENGL, Version(3, 2), 150 },
	{ "GLSL 3.30", OPENGL, Version(3, 3), 330 },
	{ "GLSL 4.00", OPENGL, Version(4, 0), 400 },
	{ "GLSL 4.10", OPENGL, Version(4, 1), 410 },
	{ "GLSL 4.20", OPENGL, Version(4, 2), 420 },
	{ "GLSL 4.30", OPENGL, Version(4, 3), 430 },
	{ "GLSL 4.40", OPENGL, Version(4, 4), 440 },
	{ "GLSL 4.50", OPENGL, Version(4, 5), 450 },
	{ "GLSL 4.60", OPENGL, Version(4, 6), 460 },
	{ "GLSL ES 1.00", OPENGL_ES, Version(2, 0), 100 },
	{ "GLSL ES 3.00", OPENGL_ES, Version(3, 0), 300 },
	{ "GLSL ES 3.10", OPENGL_ES, Version(3, 1), 310 },
	{ "GLSL ES 3.20", OPENGL_ES, Version(3, 2), 320 }
};

/** A vertex stage that gives each word the kind of place the test is about
and uses it, so that the output keeps it. */
struct Place
{
	const char* name;
	// Gives the text that stands before main, or an empty string if the place needs none. The
	// index keeps helper names apart: word 3 as a parameter sits in function p3.
	std::string (*declare)(const std::string& word, unsigned index);
	// Gives statements for the body of main that read and write its variable r. The index must be
	// the one given to declare, or the helper names would not match.
	std::string (*use)(const std::string& word, unsigned index);
};

// Lambdas without captures convert to the function pointers of Place. For the word half at index
// 2, the struct member row declares S2 with the member half, and main then creates s2 from r and
// adds s2.half to r.
const Place places[] =
{
	{ "local", [](const std::string&, unsigned) { return std::string(); },
		[](const std::string& w, unsigned) { return "  int "+w+" = r; r += "+w+";\n"; } },
	{ "parameter", [](const std::string& w, unsigned i) { return "int p"+std::to_string(i)+"(int "+w+") { return "+w+"+1; }\n"; },
		[](const std::string&, unsigned i) { return "  r += p"+std::to_string(i)+"(r);\n"; } },
	{ "function", [](const std::string& w, unsigned) { return "int "+w+"(int a) { return a+1; }\n"; },
		[](const std::string& w, unsigned) { return "  r += "+w+"(r);\n"; } },
	{ "struct type", [](const std::string& w, unsigned) { return "struct "+w+" { int m; };\n"; },
		[](const std::string& w, unsigned i) { std::string v = "v"+std::to_string(i); return "  "+w+" "+v+" = "+w+"(r); r += "+v+".m;\n"; } },
	{ "struct member", [](const std::string& w, unsigned i) { return "struct S"+std::to_string(i)+" { int "+w+"; };\n"; },
		[](const std::string& w, unsigned i) { std::string n = std::to_string(i); return "  S"+n+" s"+n+" = S"+n+"(r); r += s"+n+"."+w+";\n"; } },
	{ "global", [](const std::string& w, unsigned) { return "int "+w+";\n"; },
		[](const std::string& w, unsigned) { return "  "+w+" = r; r += "+w+";\n"; } }
};

// Puts all the words in one module, so that a single compile covers them. Version 0 leaves out the
// #version line.
std::string make_module(const Place& place, const std::vector<std::string>& words, int version)
{
	std::string declarations, uses;
	for(unsigned i=0; i<words.size(); ++i)
	{
		declarations += place.declare(words[i], i);
		uses += place.use(words[i], i);
	}
	std::string text = (version ? "#version "+std::to_string(version)+"\n" : std::string());
	// r starts from gl_VertexID, which is not known at compile time, and ends in gl_Position, so
	// the uses in between form one chain that reaches an output.
	return text+"#pragma QOR stage(vertex)\n"+declarations+"void main()\n{\n  int r = gl_VertexID;\n"+uses
		+"  gl_Position = vec4(float(r));\n}\n";
}

/** The words our own language lets the place have as a name. */
std::vector<std::string> get_accepted_words(const Place& place)
{
	std::vector<std::string> accepted;
	for(const std::string& w: get_words())
	{
		// Each word gets its own module and compiler, so that a refused word does not take the
		// others with it.
		Compiler compiler(Features::latest(OPENGL));
		try
		{
			compiler.set_source(make_module(place, { w }, 0), "words.glsl");
			compiler.compile(Compiler::MODULE);
			// Reached only if compile did not throw. A refused shader skips the word, while an
			// exception of an unrelated type would leave the function.
			accepted.push_back(w);
		}
		catch(const invalid_shader_source&)
		{ }
	}
	return accepted;
}

std::string format_version(int version)
{
	bool es = (version==100 || version==300 || version==310 || version==320);
	// ES 1.00 has a bare version line, whereas from 3.00 on it ends in es: 100 gives "#version
	// 100" and 300 gives "#version 300 es".
	return "#version "+std::to_string(version)+(es && version>=300 ? " es" : "")+"\n";
}

std::string compile_program(const Target& target, const std::string& text, bool optimize)
{
	Compiler compiler(Features::from_api_version(target.api, target.api_version));
	// This has to be set before compile. The test of names in place passes false, as an optimiser
	// could remove the very names it is about.
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	compiler.set_source(text, "words.glsl");
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(Stage::VERTEX);
}

} // namespace

// The parameter is an index into places.
class ReservedNamesInPlace: public testing::TestWithParam<unsigned>
{ };

TEST_P(ReservedNamesInPlace, RenamedWhereTheProgramNeverSeesThem)
{
	const Place& place = places[GetParam()];
	// The words are found without a target version, so that each target is tried with the same
	// list.
	std::vector<std::string> words = get_accepted_words(place);
	// Words that only GLSL reserves stay names in every place of ours.
	for(const char* w: { "input", "output", "filter", "common", "active", "half", "fixed", "cast", "precise", "gl_name" })
		EXPECT_NE(words.end(), std::find(words.begin(), words.end(), w)) << place.name << ": " << w;
	for(const Target& target: targets)
	{
		// Each target starts from a fresh text, because for GLSL 1.10, 1.20 and ES 1.00 the eleven
		// characters of gl_VertexID are overwritten, leaving int r = 0. make_module writes that
		// name once, so one replacement is enough.
		std::string text = make_module(place, words, target.glsl_version);
		// Before GLSL 1.30 and in ES 1.00 there is no gl_VertexID.
		if(target.glsl_version<=120)
			text.replace(text.find("gl_VertexID"), 11, "0");
		std::string glsl;
		try
		{
			glsl = compile_program(target, text, false);
		}
		catch(const std::exception& e)
		{
			// The failure is recorded without ending the test, and the loop goes on to the next
			// target because there is no output to check for this one.
			ADD_FAILURE() << place.name << ", " << target.name << ": our compiler refused it: " << e.what();
			continue;
		}
		// Position 0 means that the output begins with the version line; finding it further down
		// is not enough.
		EXPECT_EQ(0U, glsl.find(format_version(target.glsl_version))) << place.name << ", " << target.name;
		// The extension tells the reference compiler which stage the text belongs to.
		GlslangResult result = run_glslang({ { ".vert", glsl } });
		EXPECT_EQ(0, result.status) << place.name << ", " << target.name << ":\n" << result.log << "\n" << glsl;
	}
}

// A test per place keeps each within the time a test may take.
INSTANTIATE_TEST_SUITE_P(Places, ReservedNamesInPlace, testing::Range(0U, static_cast<unsigned>(std::size(places))),
	[](const testing::TestParamInfo<unsigned>& info)
	{
		std::string name = places[info.param].name;
		// GoogleTest takes only letters, digits and underscores in these names, so "struct type"
		// becomes struct_type.
		std::replace(name.begin(), name.end(), ' ', '_');
		return name;
	});

TEST(ReservedNames, RefusedWhereTheProgramBindsThem)
{
	const struct
	{
		const char* declarations;
		// An expression that becomes the argument of vec4 in main, so that the shader uses the
		// declared name.
		const char* use;
		const char* error;
		// Text that follows the vertex main, empty unless a row needs a further stage, as the
		// fragment output does.
		const char* after = "";
	} rows[] =
	{
		{ "uniform float sample;", "sample", "words.glsl:3: Uniform 'sample': the name is reserved in GLSL 4.50" },
		{ "in float input;", "input", "words.glsl:3: Input 'input': the name is reserved in GLSL 4.50" },
		// Drivers keep these past the versions that reserve them.
		{ "uniform float packed;", "packed", "words.glsl:3: Uniform 'packed': the name is reserved in GLSL 4.50" },
		{ "uniform float row_major;", "row_major", "words.glsl:3: Uniform 'row_major': the name is reserved in GLSL 4.50" },
		{ "uniform common { float c; };", "c", "words.glsl:3: Interface block 'common': the name is reserved in GLSL 4.50" },
		{ "uniform Lights\n{\n  float active;\n};", "active", "words.glsl:5: Block member 'active': the name is reserved in GLSL 4.50" },
		{ "buffer Data { int n; int resource[]; };", "float(resource[n])", "words.glsl:3: Block member 'resource': the name is reserved in GLSL 4.50" },
		{ "struct L { float filter; };\nuniform L light;", "light.filter", "words.glsl:3: Struct member 'filter': the name is reserved in GLSL 4.50" },
		{ "struct L { float half; };\nstruct M { L l[2]; };\nuniform Data { M m; };", "m.l[1].half",
			"words.glsl:3: Struct member 'half': the name is reserved in GLSL 4.50" },
		{ "", "0.0", "words.glsl:6: Output 'output': the name is reserved in GLSL 4.50",
			"#pragma QOR stage(fragment)\nout vec4 output;\nvoid main() { output = vec4(1.0); }\n" }
	};
	for(const auto& row: rows)
	{
		std::string text = std::string("#version 450\n#pragma QOR stage(vertex)\n")+row.declarations
			+"\nvoid main() { gl_Position = vec4("+row.use+"); }\n"+row.after;
		Compiler compiler(Features::from_api_version(OPENGL, Version(4, 5)));
		compiler.set_source(text, "words.glsl");
		try
		{
			compiler.compile(Compiler::PROGRAM);
			ADD_FAILURE() << row.declarations << ": accepted";
		}
		catch(const invalid_shader_source& e)
		{
			// The whole message is compared, so a change to its wording, line number or GLSL
			// version must be made in the rows as well.
			EXPECT_EQ(row.error, std::string(e.what())) << row.declarations;
		}

		// SPIR-V names nothing by its GLSL words.
		Compiler spirv(Features::latest(OPENGL));
		// The same text goes to a new compiler, as the first one has already stopped with an
		// exception.
		spirv.set_source(text, "words.glsl");
		EXPECT_NO_THROW(spirv.compile(Compiler::SPIRV)) << row.declarations;
	}
}

TEST(ReservedNames, RefusedOnlyWhereTheOutputVersionReservesThem)
{
	const Target es20 = { "GLSL ES 1.00", OPENGL_ES, Version(2, 0), 100 };
	const Target gl33 = { "GLSL 3.30", OPENGL, Version(3, 3), 330 };
	const std::string body = "#pragma QOR stage(vertex)\nuniform float sample;\nuniform float two__words;\n"
		"void main() { gl_Position = vec4(sample+two__words); }\n";

	// Before GLSL 4.00 sample is a name like any other, and "__" warns only.
	std::string glsl = compile_program(gl33, "#version 330\n"+body, true);
	// The optimiser is on for this case, and both uniforms must still come out under their own
	// names, since a program looks uniforms up by name.
	EXPECT_NE(std::string::npos, glsl.find("uniform float sample;")) << glsl;
	EXPECT_NE(std::string::npos, glsl.find("uniform float two__words;")) << glsl;
	EXPECT_EQ(0, run_glslang({ { ".vert", glsl } }).status) << glsl;

	// What the program never sees is renamed whatever the version, as drivers reserve longer.
	glsl = compile_program(gl33, "#version 330\n#pragma QOR stage(vertex)\nuniform int n;\n"
		"void main() { int resource = n; for(int i = 0; i < n; ++i) resource += i; gl_Position = vec4(float(resource)); }\n", false);
	// The blank after the name matters: without it the search would also match the renamed "int
	// resource_" and the check would fail on the expected output.
	EXPECT_EQ(std::string::npos, glsl.find("int resource ")) << glsl;
	EXPECT_NE(std::string::npos, glsl.find("int resource_ ")) << glsl;

	try
	{
		compile_program(es20, body, true);
		ADD_FAILURE() << "accepted";
	}
	catch(const invalid_shader_source& e)
	{
		// sample is declared one line earlier, yet the message is about two__words alone, so
		// sample has to pass as a name in ES 1.00.
		EXPECT_EQ("words.glsl:3: Uniform 'two__words': the name is reserved in GLSL ES 1.00", std::string(e.what()));
	}
}
