// The statements the order normaliser splits, as a program compile without
// the optimiser writes them; each output also goes through glslangValidator.
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/transform/program_glsl.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

const char normalizer_prologue[] =
	"#pragma QOR stage(fragment)\n"
	"uniform float a;\n"
	"uniform int n;\n"
	"layout(rgba32f, binding=0) uniform image2D img;\n"
	"out vec4 frag_color;\n"
	"int x;\n"
	"int y[2];\n"
	"int once() { x = 100; return 5; }\n"
	"int sety() { y[0] = 7; return 1; }\n"
	"void add(inout int v, int w) { v += w; }\n"
	"float put() { imageStore(img, ivec2(0), vec4(2.0)); return 1.0; }\n"
	"float cut() { if(a>1.0) discard; return 1.0; }\n";

/** The body of main, squeezed, without line directives. */
std::string normalized_main(const std::string& glsl)
{
	std::istringstream in(glsl.substr(glsl.find("void main()")));
	std::string line, body;
	while(std::getline(in, line))
		if(line.compare(0, 5, "#line"))
			body += squeeze(line);
	return body;
}

struct NormalizedCase
{
	const char* main;
	const char* body;
};

/** Compiles a program, without the optimiser unless asked; main's body
must start with the text given, and glslang must take the GLSL. */
std::string expect_main_body(const Features& features, const std::string& source, const char* body, bool optimise = false)
{
	Compiler compiler(features);
	compiler.set_source(source, "normalize.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, optimise);
	compiler.compile(Compiler::PROGRAM);
	const std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
	EXPECT_EQ(0u, normalized_main(glsl).find(body)) << glsl;
	GlslangResult result = run_glslang({ { ".frag", glsl } });
	EXPECT_EQ(0, result.status) << result.log << glsl;
	return glsl;
}

const char array_prologue[] =
	"#pragma QOR stage(fragment)\n"
	"uniform int n;\n"
	"uniform float a;\n"
	"out vec4 frag_color;\n";

struct ArrayCase
{
	const char* declarations;
	const char* main;
	/** Main's start for GL 2.0 and ES 2.0, and for GL 2.1. */
	const char* pieces;
	const char* whole;
	bool optimised;
};

/** GL 2.0 and ES 2.0 copy in pieces and keep their own versions; GL 2.1
copies whole in GLSL 1.20, which glslang refuses the copies in 1.10. */
void expect_array_copies(const ArrayCase& c)
{
	SCOPED_TRACE(c.main);
	const std::string source = std::string(array_prologue)+c.declarations+"void main() { "+c.main+" }\n";
	for(const Features& features: { Features::from_api_version(OPENGL, Version(2, 0)), Features::from_api_version(OPENGL_ES, Version(2, 0)) })
	{
		SCOPED_TRACE(features.glsl_version.major*100+features.glsl_version.minor);
		std::string glsl = expect_main_body(features, source, c.pieces, c.optimised);
		EXPECT_EQ(0u, glsl.find(features.target_api==OPENGL_ES ? "#version 100\n" : "#version 110\n")) << glsl;
	}
	std::string glsl = expect_main_body(Features::from_api_version(OPENGL, Version(2, 1)), source, c.whole, c.optimised);
	EXPECT_EQ(0u, glsl.find("#version 120\n")) << glsl;
}

} // namespace

TEST(EvaluationOrderNormalizerTest, SplitsOnlyStatementsWhoseOrderMatters)
{
	const NormalizedCase cases[] =
	{
		// Left to right: x is read before once() writes it.
		{ "x = n; x += once(); frag_color = vec4(float(x));",
			"voidmain(){x=n;int_eval=x;int_eval_1=once();x=_eval+_eval_1;frag_color=vec4(float(x));}" },
		// The inout value is copied in where it stands, before sety() runs.
		{ "y[0] = n; add(y[0], sety()); frag_color = vec4(float(y[0]));",
			"voidmain(){y[0]=n;int_eval=y[0];int_eval_1=sety();add(_eval,_eval_1);y[0]=_eval;frag_color=vec4(float(y[0]));}" },
		// The condition runs in the body, after the increment on every round
		// but the first, so that continue still reaches both.
		{ "int s = 0; for(int k=0; y[x]+once()<9; x += once()) { if(x==1) continue; s += 1; } frag_color = vec4(float(s));",
			"voidmain(){ints=0;bool_eval=true;for(intk=0;true;){if(_eval)_eval=false;else{int_eval_1=x;int_eval_2=once();x=_eval_1+_eval_2;}"
			"int_eval_3=y[x];int_eval_4=once();if(!(_eval_3+_eval_4<9))break;if(x==1)continue;s+=1;}frag_color=vec4(float(s));}" },
		// The right side of && runs only when the left leaves the result open.
		{ "x = n; if(x>0 && once()>1) x = 2; frag_color = vec4(float(x));",
			"voidmain(){x=n;bool_eval=x>0;if(_eval){int_eval_1=once();_eval=_eval_1>1;}if(_eval)x=2;frag_color=vec4(float(x));}" },
		{ "x = n; int r = x>0 ? x+once()*10 : 0; frag_color = vec4(float(r));",
			"voidmain(){x=n;int_eval;if(x>0){int_eval_1=x;int_eval_2=once();_eval=_eval_1+_eval_2*10;}else_eval=0;intr=_eval;" },
		// A store through a call is opaque: the image is read before it.
		{ "frag_color = vec4(imageLoad(img, ivec2(0)).x+put());",
			"voidmain(){float_eval=imageLoad(img,ivec2(0)).x;float_eval_1=put();frag_color=vec4(_eval+_eval_1);}" },
		// So is one that may discard.
		{ "frag_color = vec4(float(x)+cut());",
			"voidmain(){float_eval=float(x);float_eval_1=cut();frag_color=vec4(_eval+_eval_1);}" },
		// Nothing here reads what once() writes.
		{ "frag_color = vec4(a+float(once()));",
			"voidmain(){frag_color=vec4(a+float(once()));}" }
	};
	for(const NormalizedCase& c: cases)
	{
		SCOPED_TRACE(c.main);
		expect_main_body(Features::latest(OPENGL), std::string(normalizer_prologue)+"void main() { "+c.main+" }\n", c.body);
	}
}

// In an ES fragment stage a held value keeps the precision its operation
// computes at, the highest of its operands', not the stage's mediump.  An
// operand without a qualifier has its type's default, where the stage has
// one: a fragment stage's int is mediump, its float as declared.
TEST(EvaluationOrderNormalizerTest, HeldValuesKeepTheirPrecision)
{
	struct PrecisionCase
	{
		unsigned es_major;
		const char* defaults;
		const char* main;
		const char* body;
	};
	const PrecisionCase cases[] =
	{
		{ 3, "", "g = small; frag_color = vec4(big*big+g+grow());",
			"voidmain(){g=small;highpfloat_eval=big*big+g;float_eval_1=grow();frag_color=vec4(_eval+_eval_1);}" },
		{ 3, "", "m = small; frag_color = vec4(l*2.0+m+setm());",
			"voidmain(){m=small;mediumpfloat_eval=l*2.0+m;float_eval_1=setm();frag_color=vec4(_eval+_eval_1);}" },
		{ 3, "", "frag_color = vec4(small>0.0 ? (m = l) : m);",
			"voidmain(){mediumpfloat_eval;if(small>0.0){" },
		// No default float: only highp is sure to hold g.
		{ 3, "", "g = small; frag_color = vec4(m+g+grow());",
			"voidmain(){g=small;highpfloat_eval=m+g;float_eval_1=grow();" },
		{ 3, "", "k = 1; frag_color = vec4(float(lk+k+setk()));",
			"voidmain(){k=1;mediumpint_eval=lk+k;int_eval_1=setk();" },
		{ 2, "precision mediump float;\n", "g = small; frag_color = vec4(pair(m+g, setm()));",
			"voidmain(){g=small;mediumpfloat_eval=m+g;float_eval_1=setm();" },
		{ 3, "precision lowp float;\n", "g = small; frag_color = vec4(m+g+grow());",
			"voidmain(){g=small;mediumpfloat_eval=m+g;float_eval_1=grow();" }
	};
	for(const PrecisionCase& c: cases)
	{
		SCOPED_TRACE(c.main);
		expect_main_body(Features::from_api_version(OPENGL_ES, Version(c.es_major, 0)), std::string("#pragma QOR stage(fragment)\n")+c.defaults+
			"uniform highp float big;\n"
			"uniform mediump float small;\n"
			"uniform lowp float l;\n"
			"out vec4 frag_color;\n"
			"float g;\n"
			"mediump float m;\n"
			"int k;\n"
			"lowp int lk;\n"
			"float grow() { g = 2.0; return 1.0; }\n"
			"float setm() { m = 2.0; return 1.0; }\n"
			"int setk() { k = 2; return 1; }\n"
			"float pair(float a, float b) { return a+b; }\n"
			"void main() { "+c.main+" }\n", c.body);
	}
}

// GLSL 1.10 and ES 1.00 have no array initialisers: a held array, or a held
// struct with an array in it, is copied piece by piece there.
TEST(EvaluationOrderNormalizerTest, HeldArraysWithoutInitialisers)
{
	const ArrayCase cases[] =
	{
		{ "struct S { int a[2]; int x; };\n"
			"int g[2];\n"
			"int f() { g[0] = 10; return 1; }\n",
			"g[0] = n; g[1] = 2; int s = S(g, f()).a[0]; frag_color = vec4(float(s));",
			"voidmain(){g[0]=n;g[1]=2;int_eval[2];_eval[0]=g[0];_eval[1]=g[1];int_eval_1=f();ints=S(_eval,_eval_1).a[0];",
			"voidmain(){g[0]=n;g[1]=2;int_eval[2]=g;int_eval_1=f();ints=S(_eval,_eval_1).a[0];", false },
		{ "struct Pal { vec3 c[3]; float w; };\n"
			"Pal pal;\n"
			"float bump() { pal.c[1] = vec3(4.0); return 1.0; }\n"
			"float pair(Pal p, float f) { return p.c[1].x+p.w+f; }\n",
			"pal.c[1] = vec3(float(n)); pal.w = 2.0; frag_color = vec4(pair(pal, bump()));",
			"voidmain(){pal.c[1]=vec3(float(n));pal.w=2.0;Pal_eval;_eval.c[0]=pal.c[0];_eval.c[1]=pal.c[1];_eval.c[2]=pal.c[2];_eval.w=pal.w;float_eval_1=bump();",
			"voidmain(){pal.c[1]=vec3(float(n));pal.w=2.0;Pal_eval=pal;float_eval_1=bump();", false },
		// A size the optimiser has yet to fold is split after it.
		{ "const int N = 2;\n"
			"struct Pal { vec3 c[N]; float w; };\n"
			"Pal pal;\n"
			"float bump() { pal.c[1] = vec3(4.0); return 1.0; }\n"
			"float pair(Pal p, float f) { return p.c[1].x+p.w+f; }\n",
			"pal.c[1] = vec3(float(n)); pal.w = 2.0; frag_color = vec4(pair(pal, bump()));",
			"voidmain(){pal.c[1]=vec3(float(n));pal.w=2.0;Palp;p.c[0]=pal.c[0];p.c[1]=pal.c[1];p.w=pal.w;",
			"voidmain(){pal.c[1]=vec3(float(n));pal.w=2.0;gl_FragColor=vec4(pal.c[1].x+pal.w+1.0);", true },
		// The value of a branch is stored the same way.
		{ "struct Pal { vec3 c[3]; float w; };\n"
			"Pal pal;\n"
			"Pal pal2;\n"
			"float bump() { pal.c[1] = vec3(4.0); return 1.0; }\n"
			"float pair(Pal p, float f) { return p.c[1].x+p.w+f; }\n",
			"frag_color = vec4(pair(n>0 ? pal : bump()>0.0 ? pal : pal2, 1.0));",
			"voidmain(){Pal_eval;if(n>0){_eval.c[0]=pal.c[0];_eval.c[1]=pal.c[1];_eval.c[2]=pal.c[2];_eval.w=pal.w;}"
				"else{float_eval_1=bump();_eval.c[0]=(_eval_1>0.0?pal:pal2).c[0];",
			"voidmain(){Pal_eval;if(n>0)_eval=pal;else{float_eval_1=bump();_eval=_eval_1>0.0?pal:pal2;}", false },
		// So is a parameter of an inlined call.
		{ "struct Path { vec2 pts[2]; float w; };\n"
			"Path path;\n"
			"float len(Path p, float s) { p.pts[0] *= s; return p.pts[0].x+p.pts[1].y+p.w; }\n",
			"path.pts[0] = vec2(float(n)); path.pts[1] = vec2(2.0); path.w = float(n+1); frag_color = vec4(len(path, a));",
			"voidmain(){path.pts[0]=vec2(float(n));path.pts[1]=vec2(2.0);path.w=float(n+1);Pathp;p.pts[0]=path.pts[0];p.pts[1]=path.pts[1];p.w=path.w;p.pts[0]*=a;",
			"voidmain(){path.pts[0]=vec2(float(n));path.pts[1]=vec2(2.0);path.w=float(n+1);Pathp=path;p.pts[0]*=a;", true },
		// And its result.
		{ "struct Path { vec2 pts[2]; float w; };\n"
			"vec2 ends[2];\n"
			"Path fitted(float s) { return Path(ends, s*2.0); }\n"
			"float len(Path p) { return p.pts[n].x+p.w; }\n",
			"ends[0] = vec2(float(n)); ends[1] = vec2(a); frag_color = vec4(len(fitted(a)));",
			"voidmain(){ends[0]=vec2(float(n));ends[1]=vec2(a);Path_return;_return.pts[0]=Path(ends,a*2.0).pts[0];_return.pts[1]=Path(ends,a*2.0).pts[1];_return.w=Path(ends,a*2.0).w;",
			"voidmain(){ends[0]=vec2(float(n));ends[1]=vec2(a);Pathp=Path(ends,a*2.0);", true }
	};
	for(const ArrayCase& c: cases)
		expect_array_copies(c);
}

// The source's own copies of such values go the same way, once the
// optimiser has made its copies too.
TEST(EvaluationOrderNormalizerTest, CopiedArraysWithoutInitialisers)
{
	const char path[] = "struct Path { vec2 pts[2]; float w; };\nPath path;\nPath path2;\n";
	const std::string bump = std::string(path)+"int k;\nfloat bump() { k += 1; return float(k); }\n";
	const ArrayCase cases[] =
	{
		{ path, "path.pts[0] = vec2(a); path.pts[1] = vec2(2.0); path.w = a; Path r = path; path2 = path; frag_color = vec4(r.pts[1].x+path2.w);",
			"voidmain(){path.pts[0]=vec2(a);path.pts[1]=vec2(2.0);path.w=a;Pathr;r.pts[0]=path.pts[0];r.pts[1]=path.pts[1];r.w=path.w;"
				"path2.pts[0]=path.pts[0];path2.pts[1]=path.pts[1];path2.w=path.w;",
			"voidmain(){path.pts[0]=vec2(a);path.pts[1]=vec2(2.0);path.w=a;Pathr=path;path2=path;", false },
		// Arrays, and arrays of such structs.
		{ "struct Path { vec2 pts[2]; float w; };\nPath paths[2];\nvec2 ends[2];\n",
			"ends[0] = vec2(a); ends[1] = vec2(2.0); vec2 e[2] = ends; paths[1].pts = e; Path ps[2] = paths; frag_color = vec4(ps[1].pts[0].x);",
			"voidmain(){ends[0]=vec2(a);ends[1]=vec2(2.0);vec2e[2];e[0]=ends[0];e[1]=ends[1];paths[1].pts[0]=e[0];paths[1].pts[1]=e[1];"
				"Pathps[2];ps[0].pts[0]=paths[0].pts[0];ps[0].pts[1]=paths[0].pts[1];ps[0].w=paths[0].w;ps[1].pts[0]=paths[1].pts[0];",
			"voidmain(){ends[0]=vec2(a);ends[1]=vec2(2.0);vec2e[2]=ends;paths[1].pts=e;Pathps[2]=paths;", false },
		// Each piece evaluates the value again: what it changes runs first, once.
		{ bump.c_str(), "k = n; path.pts[0] = vec2(a); path.pts[1] = vec2(2.0); Path r = Path(path.pts, bump()); frag_color = vec4(r.w);",
			"voidmain(){k=n;path.pts[0]=vec2(a);path.pts[1]=vec2(2.0);float_eval=bump();Pathr;r.pts[0]=Path(path.pts,_eval).pts[0];"
				"r.pts[1]=Path(path.pts,_eval).pts[1];r.w=Path(path.pts,_eval).w;",
			"voidmain(){k=n;path.pts[0]=vec2(a);path.pts[1]=vec2(2.0);Pathr=Path(path.pts,bump());", false },
		// A copy inside an expression leaves its place to be read.
		{ path, "path.pts[0] = vec2(a); path.pts[1] = vec2(2.0); path.w = a; Path q; q = (path2 = path); frag_color = vec4(q.w+path2.w);",
			"voidmain(){path.pts[0]=vec2(a);path.pts[1]=vec2(2.0);path.w=a;Pathq;path2.pts[0]=path.pts[0];path2.pts[1]=path.pts[1];path2.w=path.w;"
				"q.pts[0]=path2.pts[0];q.pts[1]=path2.pts[1];q.w=path2.w;",
			"voidmain(){path.pts[0]=vec2(a);path.pts[1]=vec2(2.0);path.w=a;Pathq;q=path2=path;", false },
		// A value that reads the place is held whole before any piece is stored.
		{ path, "path2.pts[0] = vec2(a); path2.pts[1] = vec2(2.0); path2.w = a; path2 = Path(path.pts, path2.pts[0].y); frag_color = vec4(path2.w);",
			"voidmain(){path2.pts[0]=vec2(a);path2.pts[1]=vec2(2.0);path2.w=a;Path_eval;_eval.pts[0]=Path(path.pts,path2.pts[0].y).pts[0];"
				"_eval.pts[1]=Path(path.pts,path2.pts[0].y).pts[1];_eval.w=Path(path.pts,path2.pts[0].y).w;path2.pts[0]=_eval.pts[0];path2.pts[1]=_eval.pts[1];path2.w=_eval.w;",
			"voidmain(){path2.pts[0]=vec2(a);path2.pts[1]=vec2(2.0);path2.w=a;path2=Path(path.pts,path2.pts[0].y);", false },
		// So is an index of the place that reads it.
		{ "struct Link { int next; float vals[2]; };\nLink links[2];\nLink link;\n",
			"links[0].next = n; link.next = 1; link.vals[0] = a; link.vals[1] = 2.0; links[links[0].next] = link; frag_color = vec4(links[0].vals[1]);",
			"voidmain(){links[0].next=n;link.next=1;link.vals[0]=a;link.vals[1]=2.0;int_eval=links[0].next;links[_eval].next=link.next;"
				"links[_eval].vals[0]=link.vals[0];links[_eval].vals[1]=link.vals[1];",
			"voidmain(){links[0].next=n;link.next=1;link.vals[0]=a;link.vals[1]=2.0;links[links[0].next]=link;", false },
		// A call's result is copied once the optimiser has inlined the call.
		{ "struct Path { vec2 pts[2]; float w; };\nvec2 ends[2];\nPath fitted(float s) { return Path(ends, s*2.0); }\n",
			"ends[0] = vec2(a); ends[1] = vec2(float(n)); Path f = fitted(a); f.w += 1.0; frag_color = vec4(f.pts[1].x+f.w);",
			"voidmain(){ends[0]=vec2(a);ends[1]=vec2(float(n));Path_return;_return.pts[0]=Path(ends,a*2.0).pts[0];_return.pts[1]=Path(ends,a*2.0).pts[1];"
				"_return.w=Path(ends,a*2.0).w;Pathf;f.pts[0]=_return.pts[0];f.pts[1]=_return.pts[1];f.w=_return.w;f.w+=1.0;",
			"voidmain(){ends[0]=vec2(a);ends[1]=vec2(float(n));Pathf=Path(ends,a*2.0);f.w+=1.0;", true }
	};
	for(const ArrayCase& c: cases)
		expect_array_copies(c);
}

// What no splitting reaches is refused where the target lacks whole copies,
// in the form of the target's other refusals.
TEST(EvaluationOrderNormalizerTest, ArrayCopiesTheTargetCannotSplit)
{
	const struct
	{
		const char* declarations;
		const char* main;
		const char* error;
	} rows[] =
	{
		// Without the optimiser nothing inlines the call.
		{ "struct Path { vec2 pts[2]; float w; };\nvec2 ends[2];\nPath fitted(float s) { return Path(ends, s*2.0); }\n",
			"ends[0] = vec2(a); ends[1] = vec2(1.0); frag_color = vec4(fitted(a).w);", "return type Path requires GLSL " },
		// The variable of a loop's initialiser is declared nowhere else.
		{ "struct Path { vec2 pts[2]; float w; };\nPath path;\n",
			"float s = 0.0; for(Path r = path; r.w < a; r.w += 1.0) s += r.w; frag_color = vec4(s);", "copy of Path requires GLSL " },
		// Pieces are counted in literal sizes only.
		{ "const int N = 2;\nfloat ends[N];\nfloat e[N];\n",
			"ends[0] = a; ends[1] = 1.0; e = ends; frag_color = vec4(e[1]);", "copy of float[] requires GLSL " }
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.main);
		const std::string source = std::string(array_prologue)+row.declarations+"void main() { "+row.main+" }\n";
		for(GraphicsApi api: { OPENGL, OPENGL_ES })
		{
			Compiler compiler(Features::from_api_version(api, Version(2, 0)));
			compiler.set_source(source, "normalize.glsl");
			CompilerTestPeer::set_run_optimizer(compiler, false);
			try
			{
				compiler.compile(Compiler::PROGRAM);
				ADD_FAILURE() << compiler.get_stage_glsl(Stage::FRAGMENT);
			}
			catch(const invalid_shader_source& e)
			{
				EXPECT_NE(std::string::npos, std::string(e.what()).find(std::string(row.error)+(api==OPENGL ? "1.20" : "3.00"))) << e.what();
			}
		}
		expect_main_body(Features::from_api_version(OPENGL, Version(2, 1)), source, "voidmain(){");
	}
}
