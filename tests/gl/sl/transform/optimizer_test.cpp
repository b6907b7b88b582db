// The optimiser's inlining, splitting and removal passes: single runs show
// what each pass does, whole compiles what the loop leaves, and every whole
// output goes through glslangValidator.
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/stage.h"
#include "gl/sl/transform/aggregate_dismantler.h"
#include "gl/sl/transform/body_record.h"
#include "gl/sl/transform/constant_condition_eliminator.h"
#include "gl/sl/transform/constant_folder.h"
#include "gl/sl/transform/expression_inliner.h"
#include "gl/sl/transform/function_inliner.h"
#include "gl/sl/transform/inlineable_function_locator.h"
#include "gl/sl/transform/unused_function_remover.h"
#include "gl/sl/transform/unused_type_remover.h"
#include "gl/sl/transform/unused_variable_remover.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/spirv/spirv_tools.h"
#include "tests/gl/sl/transform/program_glsl.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

const char* const optimizer_prologue =
	"uniform float a;\n"
	"uniform float b;\n"
	"uniform int n;\n"
	"out vec4 frag_color;\n";

/** The text on one line without spaces or line directives. */
std::string flatten(const std::string& glsl)
{
	std::string result;
	std::size_t start = 0;
	while(start<glsl.size())
	{
		std::size_t end = glsl.find('\n', start);
		if(end==std::string::npos)
			end = glsl.size();
		if(glsl.compare(start, 5, "#line"))
			result += squeeze(glsl.substr(start, end-start));
		start = end+1;
	}
	return result;
}

/** The flattened fragment GLSL after a program compile without the optimiser
loop and one given pass. */
std::string after_pass(const std::string& text, const std::function<void(Stage&)>& pass)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(fragment)\n"+std::string(optimizer_prologue)+text, "program.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::PROGRAM);
	for(Stage& s: CompilerTestPeer::get_module(compiler).stages)
		if(s.type==Stage::FRAGMENT)
			pass(s);
	return flatten(compiler.get_stage_glsl(Stage::FRAGMENT));
}

void inline_once(Stage& s)
{
	FunctionInliner().apply(s, Features::latest(OPENGL));
}

void dismantle_once(Stage& s)
{
	AggregateDismantler().apply(s);
}

/** The fragment GLSL of a program compile, which glslang must take. */
std::string compile_glsl_checked(Compiler& compiler, const std::string& text)
{
	compiler.set_source("#pragma QOR stage(fragment)\n"+std::string(optimizer_prologue)+text, "program.glsl");
	compiler.compile(Compiler::PROGRAM);
	const std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
	GlslangResult result = run_glslang({ { ".frag", glsl } });
	EXPECT_EQ(0, result.status) << result.log << glsl;
	return glsl;
}

std::string compile_checked(const std::string& text)
{
	Compiler compiler(Features::latest(OPENGL));
	return flatten(compile_glsl_checked(compiler, text));
}

struct GoldenCase
{
	const char* source;
	const char* present;
	const char* absent;
};

void check_cases(const GoldenCase* begin, const GoldenCase* end, const std::function<std::string(const std::string&)>& compile)
{
	for(const GoldenCase* c=begin; c!=end; ++c)
	{
		SCOPED_TRACE(c->source);
		const std::string glsl = compile(c->source);
		if(*c->present)
		{
			EXPECT_NE(std::string::npos, glsl.find(c->present)) << glsl;
		}
		if(*c->absent)
		{
			EXPECT_EQ(std::string::npos, glsl.find(c->absent)) << glsl;
		}
	}
}

} // namespace

TEST(FunctionInlinerTest, OneRunCopiesQualifyingCalls)
{
	const GoldenCase cases[] =
	{
		// Parameters and locals become locals, the return a declaration.
		{ "float f(float p) { float t = p*2.0; return t+1.0; }\n"
			"void main() { frag_color = vec4(f(a)); }\n",
			"floatp=a;floatt=p*2.0;float_return=t+1.0;frag_color=vec4(_return);", "" },
		// A callee local named like a caller variable gets the counter suffix.
		{ "float f(float p) { float t = p*2.0; return t; }\n"
			"void main() { float t = b; frag_color = vec4(f(a)+t); }\n",
			"floatt_1=p*2.0;float_return=t_1;frag_color=vec4(_return+t);", "" },
		// A caller local named like a global the callee reads is renamed instead.
		{ "const float g = 2.0;\nfloat f(float p) { return p*g; }\n"
			"void main() { float g = b; frag_color = vec4(f(a)+g); }\n",
			"floatg_1=b;", "" },
		// Past the renamed local's scope the name means the global again.
		{ "float g;\nfloat f(float p) { g += p; return g; }\n"
			"void main() { float x = a; if(a>b) { float g = b; x += f(a)+g; } frag_color = vec4(x+g); }\n",
			"frag_color=vec4(x+g);", "" },
		{ "float g;\nfloat f(float p) { g += p; return g; }\n"
			"void main() { float x = a; for(int g=0; g<n; ++g) { x += f(a); } frag_color = vec4(x+g); }\n",
			"frag_color=vec4(x+g);", "" },
		{ "float f(float p) { return p*2.0; }\n"
			"void main() { frag_color = vec4(f(a), f(b), 0.0, 1.0); }\n",
			"vec4(f(a),f(b),", "_return" },
		{ "float f(float p) { if(p>0.0) { return p; } return -p; }\n"
			"void main() { frag_color = vec4(f(a)); }\n",
			"vec4(f(a))", "_return" },
		{ "float f(float p) { float s = 0.0; for(int i=0; i<n; ++i) { s += p; } return s; }\n"
			"void main() { frag_color = vec4(f(a)); }\n",
			"vec4(f(a))", "_return" },
		{ "void f(out float p) { p = a; }\n"
			"void main() { float x; f(x); frag_color = vec4(x); }\n",
			"f(x);", "_qor_unused" },
		// The write-back of an inout argument would be lost.
		{ "void f(inout float p) { p *= 2.0; }\n"
			"void main() { float x = a; f(x); frag_color = vec4(x); }\n",
			"f(x);", "_qor_unused" },
		// A return without a value would end the caller.
		{ "void f() { frag_color = vec4(b); return; }\n"
			"void main() { frag_color = vec4(a); f(); }\n",
			"f();", "_qor_unused" },
		// A void call leaves a reference for the removal of unused code.
		{ "void f() { frag_color = vec4(b); }\n"
			"void main() { f(); }\n",
			"frag_color=vec4(b);_qor_unused_from_inline;", "" },
		// The init statement runs once; the condition and the loop expression don't.
		{ "int first() { return n; }\n"
			"void main() { for(int i=first(); i<10; ++i) { frag_color += vec4(a); } }\n",
			"int_return=n;for(inti=_return;", "" },
		{ "int last() { return n; }\n"
			"void main() { for(int i=0; i<last(); ++i) { frag_color += vec4(a); } }\n",
			"i<last()", "_return" },
		// Only one call per function body in a run.
		{ "float f(float p) { return p*2.0; }\nfloat g(float p) { return p+1.0; }\n"
			"void main() { float x = f(a); float y = g(b); frag_color = vec4(x, y, 0.0, 1.0); }\n",
			"floaty=g(b);", "" },
		// Only one branch of a conditional expression runs.
		{ "float f(float p) { frag_color = vec4(p); return p; }\n"
			"void main() { float x = (a>b ? f(a) : b); frag_color += vec4(x); }\n",
			"?f(a):b", "_return" }
	};
	check_cases(std::begin(cases), std::end(cases), [](const std::string& s){ return after_pass(s, inline_once); });
}

TEST(FunctionInlinerTest, GlobalsOfTheCalleeMoveBeforeTheCaller)
{
	const std::string glsl = after_pass(
		"float f(float p);\n"
		"void main() { frag_color = vec4(f(a)); }\n"
		"const float k = 3.0;\n"
		"float f(float p) { return p*k; }\n", inline_once);
	EXPECT_NE(std::string::npos, glsl.find("float_return=p*k;")) << glsl;
	EXPECT_LT(glsl.find("constfloatk=3.0;"), glsl.find("voidmain()")) << glsl;
}

namespace {

FunctionDeclaration& find_definition(Stage& s, const std::string& name)
{
	for(NodePtr<Statement>& st: s.content.body)
		if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()); func && func->name==name && !func->body.body.empty())
			return *func;
	throw std::runtime_error("no definition of "+name);
}

std::set<std::string> find_inlineable(Stage& s, BodyRecord* record)
{
	InlineableFunctionLocator locator;
	locator.record = record;
	s.content.visit(locator);
	std::set<std::string> names;
	for(FunctionDeclaration* f: locator.inlineable)
		names.insert(f->name);
	return names;
}

} // namespace

TEST(FunctionInlinerTest, KeptSearchReplaysUnchangedBodiesAndForgetsChangedOnes)
{
	// f is called from two bodies, so it does not qualify until g stops calling it.
	after_pass(
		"float f(float p) { return p*2.0; }\n"
		"float g(float p) { return f(p)+1.0; }\n"
		"void main() { frag_color = vec4(f(a)+g(b)); }\n", [](Stage& s)
	{
		auto find = [&s](BodyRecord* record) { return find_inlineable(s, record); };
		BodyRecord record;
		const std::set<std::string> without_f = { "g", "main" };
		EXPECT_EQ(without_f, find(&record));
		EXPECT_EQ(without_f, find(&record));

		FunctionDeclaration& g = find_definition(s, "g");
		auto& ret = static_cast<Return&>(*g.body.body.back());
		ret.expression = std::move(static_cast<BinaryExpression&>(*ret.expression).right);
		record.changed(&g);
		const std::set<std::string> with_f = { "f", "g", "main" };
		EXPECT_EQ(with_f, find(nullptr));
		EXPECT_EQ(with_f, find(&record));
	});
}

TEST(FunctionInlinerTest, KeptSearchWalksAgainTheChangedStatementsAndDropsDeletedOnes)
{
	// f is called twice in main, so it does not qualify until a call goes.
	const char* const source =
		"float f(float p) { return p*2.0; }\n"
		"void main() { float x = f(a); float y = f(b); frag_color = vec4(x, y, 0.0, 1.0); }\n";
	for(bool delete_statement: { false, true })
		after_pass(source, [delete_statement](Stage& s)
		{
			BodyRecord record;
			const std::set<std::string> without_f = { "main" };
			EXPECT_EQ(without_f, find_inlineable(s, &record));
			EXPECT_EQ(without_f, find_inlineable(s, &record));

			FunctionDeclaration& main_func = find_definition(s, "main");
			NodeList<Statement>& body = main_func.body.body;
			auto second = std::next(body.begin());
			FunctionScope functions;
			functions.insert(&main_func);
			StatementSet statements;
			if(delete_statement)
				body.erase(second);
			else
			{
				auto& var = static_cast<VariableDeclaration&>(**second);
				var.init_expression = std::move(static_cast<FunctionCall&>(*var.init_expression).arguments[0]);
				statements.insert(second->get());
			}
			record.changed(functions, statements);
			const std::set<std::string> with_f = { "f", "main" };
			EXPECT_EQ(with_f, find_inlineable(s, nullptr));
			EXPECT_EQ(with_f, find_inlineable(s, &record));
			EXPECT_EQ(with_f, find_inlineable(s, &record));
		});
}

TEST(FunctionInlinerTest, KeptSettledStatementsForgetTouchedAndDeletedOnes)
{
	after_pass(
		"float f(float p) { return p*2.0; }\n"
		"float g(float p) { return p+1.0; }\n"
		"void main() { float x = f(a); float y = g(b); frag_color = vec4(x, y, 0.0, 1.0); }\n", [](Stage& s)
	{
		FunctionDeclaration* main_func = nullptr;
		for(NodePtr<Statement>& st: s.content.body)
			if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()); func && func->name=="main")
				main_func = func;
		ASSERT_TRUE(main_func);
		NodeList<Statement>& body = main_func->body.body;
		const Statement* call_g = std::next(body.begin())->get();

		BodyRecord record;
		FunctionInliner first;
		ASSERT_TRUE(first.apply(s, Features::latest(OPENGL), &record));
		EXPECT_TRUE(first.get_settled_statements().count(call_g));
		record.changed(main_func);

		// Deleted between the runs; a later node may take its address.
		body.pop_back();
		std::set<const Statement*> before;
		for(const NodePtr<Statement>& st: body)
			before.insert(st.get());

		FunctionInliner second;
		ASSERT_TRUE(second.apply(s, Features::latest(OPENGL), &record));
		const StatementSet& settled = second.get_settled_statements();
		std::size_t expected = 0;
		for(const NodePtr<Statement>& st: body)
		{
			bool kept = (before.count(st.get()) && st.get()!=call_g);
			EXPECT_EQ(kept, settled.count(st.get())>0);
			expected += kept;
		}
		EXPECT_EQ(expected, settled.size());
	});
}

TEST(UnusedRemoverTest, KeptUsesReplayUnchangedBodiesAndForgetChangedOnes)
{
	// g's body is the only user of f and of S; once it changes, both go.
	const std::string glsl = after_pass(
		"struct S { float v; };\n"
		"float f(float p) { return p*2.0; }\n"
		"float g(float p) { S s = S(p); return f(p)+1.0; }\n"
		"void main() { frag_color = vec4(g(b)); }\n", [](Stage& s)
	{
		BodyRecord record;
		for(int i=0; i<2; ++i)
		{
			EXPECT_FALSE(UnusedFunctionRemover().apply(s, &record));
			UnusedTypeRemover().apply(s, &record);
			EXPECT_TRUE(s.types.count("S"));
		}

		FunctionDeclaration& g = find_definition(s, "g");
		g.body.body.pop_front();
		g.body.variables.clear();
		auto& ret = static_cast<Return&>(*g.body.body.back());
		ret.expression = std::move(static_cast<BinaryExpression&>(*ret.expression).right);
		record.changed(&g);
		UnusedFunctionRemover function_remover;
		EXPECT_TRUE(function_remover.apply(s, &record));
		for(Node* node: function_remover.get_removed())
			record.changed(node);
		UnusedTypeRemover().apply(s, &record);
		EXPECT_FALSE(s.types.count("S"));
	});
	EXPECT_EQ(std::string::npos, glsl.find("floatf(")) << glsl;
	EXPECT_EQ(std::string::npos, glsl.find("structS")) << glsl;
	EXPECT_NE(std::string::npos, glsl.find("floatg(floatp){return1.0;}")) << glsl;
}

TEST(UnusedRemoverTest, CallChainsOfRemovedFunctionsGoInOneRun)
{
	// Only top calls mid, only mid calls low, through a prototype whose
	// definition comes after them; main keeps keep alone.
	const std::string text =
		"float low(float p);\n"
		"float keep(float p) { return p+3.0; }\n"
		"float mid(float p) { return low(p)*2.0; }\n"
		"float top(float p) { return mid(p)+keep(p); }\n"
		"float low(float p) { return p-1.0; }\n"
		"void main() { frag_color = vec4(keep(a)); }\n";
	for(bool with_record: { true, false })
	{
		const std::string glsl = after_pass(text, [with_record](Stage& s)
		{
			BodyRecord record;
			auto remove_unused = [&s, &record, with_record]()
			{
				UnusedFunctionRemover remover;
				bool removed = remover.apply(s, (with_record ? &record : nullptr));
				for(Node* node: remover.get_removed())
					record.changed(node);
				return removed;
			};
			EXPECT_TRUE(remove_unused());
			EXPECT_FALSE(remove_unused());
		});
		for(const char* gone: { "floatlow(", "floatmid(", "floattop(" })
			EXPECT_EQ(std::string::npos, glsl.find(gone)) << glsl;
		EXPECT_NE(std::string::npos, glsl.find("floatkeep(floatp)")) << glsl;
	}
}

TEST(OptimizerTest, StatementPassesWalkWhatChangedSinceTheyLastFoundNothing)
{
	// Every statement of main holds work, so a statement walked shows.
	after_pass(
		"void main() { float x = 2.0*3.0; float y = true ? a : b; frag_color = vec4(x, y, 2.0*4.0, 1.0); }\n", [](Stage& s)
	{
		FunctionDeclaration& main = find_definition(s, "main");
		auto& x = static_cast<VariableDeclaration&>(*main.body.body.front());
		auto& y = static_cast<VariableDeclaration&>(**std::next(main.body.body.begin()));
		const Statement* last = main.body.body.back().get();
		auto is_literal = [](const VariableDeclaration& v){ return dynamic_cast<const Literal*>(v.init_expression.get())!=nullptr; };
		FunctionScope functions;
		functions.insert(&main);
		auto change = [&functions](BodyRecord& record, const Statement* st)
		{
			StatementSet statements;
			statements.insert(st);
			record.changed(functions, statements);
		};

		BodyRecord record;
		record.set_clean(BodyRecord::CONDITION_ELIMINATOR, main);
		change(record, last);
		ConstantConditionEliminator().apply(s, &record);
		EXPECT_NE(nullptr, dynamic_cast<const TernaryExpression*>(y.init_expression.get()));
		change(record, &y);
		ConstantConditionEliminator().apply(s, &record);
		EXPECT_NE(nullptr, dynamic_cast<const VariableReference*>(y.init_expression.get()));

		record.set_clean(BodyRecord::CONSTANT_FOLDER, main);
		change(record, last);
		ConstantFolder folder;
		folder.record = &record;
		s.content.visit(folder);
		EXPECT_TRUE(folder.r_any_folded);
		EXPECT_FALSE(is_literal(x));
		// What the folder changed itself it walks whole next time.
		ConstantFolder again;
		again.record = &record;
		s.content.visit(again);
		EXPECT_TRUE(is_literal(x));
	});
}

TEST(UnusedRemoverTest, KeptUsesOfStatementsForgetOnlyTheChangedOnes)
{
	// Each of main's first two statements is the only user of a function.
	const std::string glsl = after_pass(
		"float f(float p) { return p*2.0; }\n"
		"float g(float p) { return p+1.0; }\n"
		"float h(float p) { return p-1.0; }\n"
		"void main() { float x = f(a); g(b); frag_color = vec4(h(x)); }\n", [](Stage& s)
	{
		BodyRecord record;
		EXPECT_FALSE(UnusedFunctionRemover().apply(s, &record));
		FunctionDeclaration& main = find_definition(s, "main");
		FunctionScope functions;
		functions.insert(&main);
		auto remove_unused = [&s, &record]()
		{
			UnusedFunctionRemover remover;
			bool removed = remover.apply(s, &record);
			for(Node* node: remover.get_removed())
				record.changed(node);
			return removed;
		};

		// The first statement loses its call, reported as the one changed.
		auto& var = static_cast<VariableDeclaration&>(*main.body.body.front());
		var.init_expression = std::move(static_cast<FunctionCall&>(*var.init_expression).arguments.front());
		StatementSet statements;
		statements.insert(&var);
		record.changed(functions, statements);
		EXPECT_TRUE(remove_unused());
		EXPECT_THROW(find_definition(s, "f"), std::runtime_error);
		find_definition(s, "g");

		// A statement deleted without being named takes its uses with it.
		main.body.body.erase(std::next(main.body.body.begin()));
		record.changed(functions, StatementSet());
		EXPECT_TRUE(remove_unused());
		EXPECT_FALSE(remove_unused());
	});
	EXPECT_EQ(std::string::npos, glsl.find("floatf(")) << glsl;
	EXPECT_EQ(std::string::npos, glsl.find("floatg(")) << glsl;
	EXPECT_NE(std::string::npos, glsl.find("floath(floatp)")) << glsl;
}

TEST(ExpressionInlinerTest, KeptFindingsSkipUnchangedBodiesUntilTheyOrTheirCalleesChange)
{
	// The call writes g, which main writes before reading x: it stays put
	// until h loses its write.
	const std::string glsl = after_pass(
		"float g;\n"
		"float h(float p) { g += p; return p; }\n"
		"void main() { float x = h(a); g = b; frag_color = vec4(x, g, 0.0, 1.0); }\n", [](Stage& s)
	{
		BodyRecord record;
		unsigned reused = 0;
		record.reuse_count = &reused;
		EXPECT_FALSE(ExpressionInliner().apply(s, &record));
		EXPECT_EQ(0U, reused);
		EXPECT_FALSE(ExpressionInliner().apply(s, &record));
		EXPECT_EQ(2U, reused);

		// Only h is reported changed; main calls it, so it is walked again.
		FunctionDeclaration& h = find_definition(s, "h");
		h.body.body.pop_front();
		record.changed(&h);
		ExpressionInliner inliner;
		EXPECT_TRUE(inliner.apply(s, &record));
		EXPECT_TRUE(inliner.get_changed_functions().count(&find_definition(s, "main")));
	});
	EXPECT_NE(std::string::npos, glsl.find("frag_color=vec4(h(a),g,")) << glsl;
}

TEST(AggregateDismantlerTest, SplitsOnlyWhatIsSelectedByConstants)
{
	const char* const structs =
		"struct S { vec3 p; float w; };\n"
		"struct L { float v[2]; float w; };\n";
	const GoldenCase cases[] =
	{
		{ "void main() { S s = S(vec3(a), b); frag_color = vec4(s.p*s.w, 1.0); }\n",
			"vec3s_p=vec3(a);floats_w=b;Ss;frag_color=vec4(s_p*s_w,1.0);", "" },
		{ "void main() { float arr[2]; arr[0] = a; arr[1] = b; frag_color = vec4(arr[0], arr[1], 0.0, 1.0); }\n",
			"floatarr_0;floatarr_1;floatarr[2];arr_0=a;arr_1=b;", "" },
		{ "void main() { float arr[2]; arr[0] = a; arr[1] = b; frag_color = vec4(arr[n]); }\n",
			"arr[0]=a;", "arr_0" },
		// Used whole, the aggregate keeps every member together.
		{ "void main() { S s = S(vec3(a), b); S t = s; frag_color = vec4(s.p*t.w, 1.0); }\n",
			"s.p*t.w", "s_p" },
		// A member array can't be carried by its type name.
		{ "void main() { L l; l.v[0] = a; l.w = b; frag_color = vec4(l.v[0]*l.w); }\n",
			"l.v[0]*l.w", "l_w" }
	};
	check_cases(std::begin(cases), std::end(cases), [structs](const std::string& s){ return after_pass(structs+s, dismantle_once); });
}

// Functions whose calls have (or lack) effects beyond their results.
const char* const effect_functions =
	"layout(rgba8, binding=0) uniform image2D img;\n"
	"float g;\n"
	"float bump() { g += 1.0; return g; }\n"
	"float bump_twice() { return bump()+bump(); }\n"
	"float peek() { return g; }\n"
	"float half_of(float v) { return v*0.5; }\n"
	"float stop() { if(a<0.0) { discard; } return 1.0; }\n"
	"float get(out float v) { v = 3.0; return 1.0; }\n";

std::string after_effect_pass(const std::string& body, const std::function<void(Stage&)>& pass)
{
	return after_pass(std::string(effect_functions)+"void main() { "+body+" }\n", pass);
}

TEST(UnusedVariableRemoverTest, SideEffectsOfUnreadValuesStay)
{
	const GoldenCase cases[] =
	{
		{ "float s = a; float v = (s += b); frag_color = vec4(s);", "floats=a;s+=b;frag_color", "floatv=" },
		{ "float s = a; float v = s++; frag_color = vec4(s);", "floats=a;s++;frag_color", "floatv=" },
		{ "float v = bump(); float w = bump(); frag_color = vec4(g);", "voidmain(){bump();bump();frag_color", "floatv=" },
		{ "float v = bump_twice(); frag_color = vec4(g);", "voidmain(){bump_twice();", "floatv=" },
		{ "float v = stop(); frag_color = vec4(a);", "voidmain(){stop();", "floatv=" },
		{ "float o = 0.0; float v = get(o); frag_color = vec4(o);", "get(o);frag_color", "floatv=" },
		{ "float x; x = bump(); frag_color = vec4(a);", "voidmain(){floatx;bump();frag_color", "x=bump" },
		{ "float x; x = a*bump(); frag_color = vec4(a);", "voidmain(){floatx;a*bump();frag_color", "x=" },
		// The initial value goes unread, the variable does not.
		{ "float v = bump(); v = a; frag_color = vec4(v);", "floatv=bump();", "" },
		// An effect in the target keeps the whole assignment.
		{ "float v[2]; int i = n; v[i++] = bump(); frag_color = vec4(float(i));", "v[i++]=bump();", "" },
		// What has no effect still goes.
		{ "float v = half_of(a); float w = peek(); float x; x = a*b; frag_color = vec4(b);", "voidmain(){floatx;frag_color=vec4(b);}", "" },
		{ "float x; x = half_of(a); x = b; frag_color = vec4(x);", "voidmain(){floatx;x=b;", "" },
		{ "peek(); half_of(a); frag_color = vec4(b);", "voidmain(){frag_color=vec4(b);}", "" },
		// An assignment in an operand that may be skipped leaves the earlier value read.
		{ "float y = a; b<a ? (y = 2.0) : 1.0; frag_color = vec4(y);", "floaty=a;", "" },
		{ "float y = a; b<a && (y = 2.0)>0.0; frag_color = vec4(y);", "floaty=a;", "" },
		// Every write defines: one inside an expression and an out argument.
		{ "float y = a; float z = (y = b); frag_color = vec4(y, z, 0.0, 1.0);", "voidmain(){floaty;floatz=y=b;", "" },
		{ "float o = a; get(o); frag_color = vec4(o);", "voidmain(){floato;get(o);", "" },
		// A return in a later round hands back what an earlier one assigned.
		{ "for(int i = 0; i < n; i++) { if(i == 1) return; frag_color = vec4(a); } frag_color = vec4(b);", "frag_color=vec4(a);", "" },
		// So does a call that may discard.
		{ "frag_color = vec4(a); stop(); frag_color = vec4(b);", "frag_color=vec4(a);stop();", "" },
		// The letters of a swizzle of a swizzle name the inner one's components.
		{ "vec2 v = vec2(a, b); v.yx.x = 1.0; v.xy.x = 2.0; frag_color = vec4(v, 0.0, 1.0);", "v.yx.x=1.0;", "" },
		{ "vec2 u = vec2(a); u.xy.x = 1.0; get(u.yx.x); frag_color = vec4(u, 0.0, 1.0);", "u.xy.x=1.0;", "" }
	};
	check_cases(std::begin(cases), std::end(cases), [](const std::string& s){
		return after_effect_pass(s, [](Stage& st){ UnusedVariableRemover().apply(st); });
	});
}

TEST(UnusedVariableRemoverTest, AStatementCutToItsValuesEffectsIsReportedChanged)
{
	/* The first run deletes y and what the stage declares unused, which
	leaves the first value of x unread; the second run deletes nothing, and
	the walks kept per statement learn of the cut only from its report. */
	const char* text =
		"float g;\n"
		"float bump() { g += 1.0; return g; }\n"
		"void main() { float x; x = bump(); float y = x; x = a*b; frag_color = vec4(x, g, 0.0, 1.0); }\n";
	std::string glsl = after_pass(text, [](Stage& s){
		UnusedVariableRemover().apply(s);
		FunctionDeclaration& main_func = find_definition(s, "main");
		const Statement* cut = std::next(main_func.body.body.begin())->get();
		UnusedVariableRemover remover;
		EXPECT_TRUE(remover.apply(s));
		EXPECT_TRUE(remover.get_changed_functions().count(&main_func));
		EXPECT_TRUE(remover.get_changed_statements().count(cut));
	});
	EXPECT_NE(std::string::npos, glsl.find("{floatx;bump();x=a*b;")) << glsl;
}

TEST(ExpressionInlinerTest, CallsMoveOnlyPastWhatTheyDoNotTouch)
{
	const GoldenCase cases[] =
	{
		// The call is moved, not copied.
		{ "float x = bump(); frag_color = vec4(x);", "floatx;frag_color=vec4(bump());", "" },
		{ "float x = bump(); float y = b; frag_color = vec4(x*y);", "frag_color=vec4(bump()*b);", "" },
		{ "float x = peek(); float y = a*b; frag_color = vec4(x, y, 0.0, 1.0);", "frag_color=vec4(peek(),a*b,0.0,1.0);", "" },
		{ "float x = half_of(a); g = b; frag_color = vec4(x);", "frag_color=vec4(half_of(a));", "" },
		// Refused: something between reads or writes what the call touches.
		{ "g = 0.0; float x = bump(); frag_color.x = g; frag_color.y = x;", "frag_color.y=x;", "" },
		{ "float x = bump(); g = a; frag_color = vec4(x);", "frag_color=vec4(x);", "" },
		{ "float x = bump(); frag_color = vec4(peek(), x, 0.0, 1.0);", "vec4(peek(),x,", "" },
		{ "float x = bump(); frag_color = vec4(bump_twice()-x);", "vec4(bump_twice()-x)", "" },
		{ "float x = peek(); g = a; frag_color = vec4(x);", "frag_color=vec4(x);", "" },
		{ "float x = peek(); bump(); frag_color = vec4(x);", "frag_color=vec4(x);", "" },
		{ "float s = a; float x = (s += b); frag_color = vec4(s, x, 0.0, 1.0);", "vec4(s,x,", "" },
		{ "float s = a; float x = (g = s+b); s = 1.0; frag_color = vec4(x);", "frag_color=vec4(x);", "" },
		{ "float s = a; float x = (g = s+b); ++s; frag_color = vec4(x, s, 0.0, 1.0);", "vec4(x,s,", "" },
		// The call moved into the value this run must not move further with it.
		{ "float s; float c = bump(); float x = (s = b+c); g = a; frag_color = vec4(x);", "frag_color=vec4(x);", "" },
		{ "float x = stop(); frag_color = vec4(a, x, 0.0, 1.0);", "vec4(a,x,", "" },
		{ "float o = 0.0; float x = get(o); frag_color = vec4(o, x, 0.0, 1.0);", "vec4(o,x,", "" },
		{ "vec4 x = imageLoad(img, ivec2(0)); imageStore(img, ivec2(0), vec4(a)); frag_color = x;", "frag_color=x;", "" },
		// Refused: the use may run when the call would not, or not at all.
		{ "float x = bump(); if(a<b) { frag_color = vec4(x); }", "frag_color=vec4(x);", "" },
		{ "float x = bump(); frag_color = vec4(a<b && x>0.0 ? 1.0 : 0.0);", "x>0.0", "" },
		{ "float x = bump(); frag_color = vec4(a<b ? x : 0.0);", "?x:", "" },
		{ "float x = bump(); if(a<b) { return; } frag_color = vec4(x);", "frag_color=vec4(x);", "" },
		// Refused: the value also reaches a read past a branch or an operand that may not run.
		{ "float x = bump(); if(x<a) { x = b; } frag_color = vec4(x);", "floatx=bump();if(x<a)", "" },
		{ "float x = bump(); if(a<b) { x = b; } else { g = a; } frag_color = vec4(x);", "floatx=bump();", "" },
		{ "float x = a; float y = (b<a ? (x = 2.0) : 1.0); frag_color = vec4(x, y, 0.0, 1.0);", "vec4(x,", "" },
		{ "float x = a; float y = (b<a || (x = 2.0)>0.0) ? 1.0 : 0.0; frag_color = vec4(x, y, 0.0, 1.0);", "vec4(x,", "" },
		// Refused: operands of one expression run in the driver's order.
		{ "float x = g; frag_color = vec4(x+bump());", "vec4(x+bump())", "" },
		{ "float x = bump(); frag_color = vec4(x+g);", "vec4(x+g)", "" },
		// An assignment writes after its own operands.
		{ "float x = g; g = x+1.0; frag_color = vec4(g);", "g=g+1.0;", "" },
		// Refused: a local there gives a name the value reads another meaning.
		{ "float x = g*a; if(a<b) { float g = b; frag_color = vec4(x, g, 0.0, 1.0); }", "vec4(x,b,", "" },
		// Refused: a value read twice would run the call twice.
		{ "float x = bump(); frag_color = vec4(x, x, 0.0, 1.0);", "vec4(x,x,", "" }
	};
	check_cases(std::begin(cases), std::end(cases), [](const std::string& s){
		return after_effect_pass(s, [](Stage& st){ ExpressionInliner().apply(st); });
	});
}

TEST(UnusedTypeRemoverTest, OneRunTakesTypesThatOnlyUnusedOnesUse)
{
	const char* const types =
		"struct Inner { float v; };\n"
		"struct Middle { Inner i; };\n"
		"struct Outer { Middle m; };\n";
	const GoldenCase cases[] =
	{
		// A chain goes whole, not one link per run.
		{ "void main() { frag_color = vec4(a); }\n", "", "struct" },
		// A type that a kept one uses stays.
		{ "struct Kept { Inner k; };\n"
			"void main() { Kept k = Kept(Inner(a)); frag_color = vec4(k.k.v); }\n",
			"structInner{", "structMiddle" },
		{ "void main() { Inner n = Inner(a); frag_color = vec4(n.v); }\n", "structInner{", "structOuter" },
		// What a kept type uses stays down the whole chain.
		{ "void main() { Outer o; frag_color = vec4(a); }\n", "structInner{", "" }
	};
	check_cases(std::begin(cases), std::end(cases), [types](const std::string& s){
		return after_pass(types+s, [](Stage& st){ UnusedTypeRemover().apply(st); });
	});
}

TEST(OptimizerTest, WholeCompilesKeepWhatIsRead)
{
	const GoldenCase cases[] =
	{
		{ "float f(float p) { float t = p*2.0; return t+1.0; }\n"
			"void main() { frag_color = vec4(f(a)); }\n",
			"frag_color=vec4(a*2.0+1.0);", "floatf(" },
		{ "struct S { vec3 p; float w; };\n"
			"void main() { S s = S(vec3(a), b); frag_color = vec4(s.p*s.w, 1.0); }\n",
			"frag_color=vec4(vec3(a)*b,1.0);", "structS" },
		{ "void main() { frag_color = vec4(a); return; frag_color = vec4(b); }\n",
			"", "vec4(b)" },
		{ "void main() { if(a<b) { frag_color = vec4(a); return; } else { frag_color = vec4(b); return; } frag_color = vec4(n); }\n",
			"", "vec4(n)" },
		{ "void main() { if(a<b) { frag_color = vec4(a); return; } frag_color = vec4(b); }\n",
			"frag_color=vec4(b);", "" },
		{ "void main() { float x = 1.0; if(a<b) { x = 2.0; } frag_color = vec4(x); }\n",
			"x=2.0;", "" },
		{ "void main() { frag_color = vec4(a); a+b; }\n",
			"", "a+b" },
		{ "uniform float unused_value;\nvoid main() { frag_color = vec4(a); }\n",
			"", "unused_value" },
		// Two writes to an output keep the last.
		{ "void main() { frag_color = vec4(a); frag_color = vec4(b); }\n",
			"frag_color=vec4(b);", "vec4(a)" },
		// A value read in the condition and written at the end of the body.
		{ "void main() { int k = 0; frag_color = vec4(0.0); while(k<n) { frag_color += vec4(a); k = k+1; } }\n",
			"k=k+1;", "" },
		// An unknown element is not overwritten by a write to another unknown one.
		{ "void main() { float v[4]; v[n] = a; v[n+1] = b; frag_color = vec4(v[0], v[1], v[2], v[3]); }\n",
			"v[n]=a;", "" },
		// A global written in one function and read in another.
		{ "float g;\nvoid set_g() { if(a>0.0) { g = a; } else { g = b; } }\n"
			"void main() { set_g(); frag_color = vec4(g); }\n",
			"g=a;", "" },
		// The write-back of an inout parameter.
		{ "void twice(inout float v) { v = v*2.0; }\n"
			"void main() { float x = a; twice(x); frag_color = vec4(x); }\n",
			"v=v*2.0;", "" },
		{ "void twice(inout float v) { v = v*2.0; }\n"
			"void main() { float x = a; twice(x); frag_color = vec4(x); }\n",
			"twice(x);", "" },
		// A value left before a break is the one seen after the loop.
		{ "void main() { float x = 0.0; for(int i=0; i<n; ++i) { x = a; if(x>b) { break; } x = b; } frag_color = vec4(x); }\n",
			"x=a;", "" },
		// ... and likewise before a continue.
		{ "void main() { float x = 0.0; for(int i=0; i<n; ++i) { x = a; if(x>b) { continue; } x = b; } frag_color = vec4(x); }\n",
			"x=a;", "" },
		// A loop that never runs still runs its initializer.
		{ "void main() { float x = a; for(x = b; false; ) { frag_color = vec4(n); } frag_color = vec4(x); }\n",
			"frag_color=vec4(b);", "vec4(n)" },
		// The else branch reads what was there before the if, not what the other branch wrote.
		{ "void main() { float x = a*b; if(a<b) { x = b; frag_color = vec4(x); } else { frag_color = vec4(x); } }\n",
			"elsefrag_color=vec4(a*b);", "" },
		// Writes to a buffer are outputs in every stage.
		{ "layout(std430, binding=0) buffer Results { float values[]; };\n"
			"void main() { values[0] = a; frag_color = vec4(b); }\n",
			"values[0]=a;", "" },
		// The copy's result variable is renamed, as the caller has one of that name in a nested block.
		{ "float f(float p) { float t = p*p; return t+p; }\n"
			"float g(float p) { float t = p*a; return t-p; }\n"
			"float h(float p) { float t = p+b; return t*p; }\n"
			"void main() { float x = a*b; if(a<b) { x = f(x); } float y = g(x+b); frag_color = vec4(x, y, h(y), 1.0); }\n",
			"frag_color=vec4(x,y,(y+b)*y,1.0);", "_return" },
		/* One call is inlined per round; the later copies read variables
		declared by statements that earlier rounds did not touch, and by the
		copy of an earlier round. */
		{ "float f(float p) { float t = p*p; return t+p; }\n"
			"float g(float p) { float t = p*a; return t-p; }\n"
			"void main() { float x = a*b; if(a<b) { x = f(x); } float y = x+b; if(y>a) { y = g(y); } frag_color = vec4(x, y, 1.0, 1.0); }\n",
			"floaty=x+b;if(y>a)y=y*a-y;", "" }
	};
	check_cases(std::begin(cases), std::end(cases), compile_checked);
}

// A folded branch's local, a copy's result and the parts of an array take
// fresh names over several rounds, from one walk of the stage: each name made
// is held, as is a copy's result named without asking while nothing is in its
// way.
TEST(OptimizerTest, FreshNamesGatherTheStageOncePerCompile)
{
	Compiler compiler(Features::latest(OPENGL));
	const std::string glsl = compile_glsl_checked(compiler,
		"float f(float p) { float t = p*p; return t+p; }\n"
		"float g(float p) { float t = p*a; return t-p; }\n"
		"void main()\n{\n"
		"  float t = a*b;\n"
		"  if(true) { float t = b; for(int i = 0; i < n; ++i) t *= a; frag_color = vec4(t); }\n"
		"  if(a<b) { t = f(t); }\n"
		"  float y = g(t+b);\n"
		"  float v[2];\n  v[0] = f(y);\n  v[1] = f(v[0]);\n"
		"  frag_color += vec4(t, y, v[0]*v[1], 1.0);\n}\n");
	for(const char* made: { "t_1", "v_0", "_return" })
		EXPECT_NE(std::string::npos, glsl.find(made)) << made << " in\n" << glsl;
	for(const Stage& s: CompilerTestPeer::get_module(compiler).stages)
		if(s.type==Stage::FRAGMENT)
		{
			EXPECT_EQ(1U, s.fresh_names.gatherings);
		}
}

TEST(OptimizerTest, OutputsOfAVertexStageNeedAReader)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(
		"#pragma QOR stage(vertex)\n"
		"in vec4 position;\n"
		"out vec4 unread;\n"
		"out vec4 dropped;\n"
		"out vec4 color;\n"
		"void put(out vec4 v) { if(position.x>0.0) { v = position; } else { v = -position; } }\n"
		"void main() { unread = position; dropped = position; put(color); gl_Position = position; }\n"
		"#pragma QOR stage(fragment)\n"
		"in vec4 color;\n"
		"in vec4 dropped;\n"
		"out vec4 frag_color;\n"
		"void main() { frag_color = color; }\n", "program.glsl");
	compiler.compile(Compiler::PROGRAM);
	const std::string vertex = compiler.get_stage_glsl(Stage::VERTEX);
	const std::string fragment = compiler.get_stage_glsl(Stage::FRAGMENT);
	EXPECT_EQ(std::string::npos, vertex.find("unread")) << vertex;
	// The fragment stage drops its unread input after the vertex stage is done.
	EXPECT_EQ(std::string::npos, vertex.find("dropped")) << vertex;
	EXPECT_EQ(std::string::npos, fragment.find("dropped")) << fragment;
	// The out parameter's writes reach the linked output.
	EXPECT_NE(std::string::npos, flatten(vertex).find("v=position;")) << vertex;
	EXPECT_NE(std::string::npos, flatten(vertex).find("gl_Position=position;")) << vertex;
	GlslangResult result = run_glslang({ { ".vert", vertex }, { ".frag", fragment } });
	EXPECT_EQ(0, result.status) << result.log << vertex << fragment;
}

TEST(OptimizerTest, SpecializationPicksTheText)
{
	const std::string source =
		"#pragma QOR stage(fragment)\n"
		"layout(constant_id=0) const bool use_b = false;\n"
		"layout(constant_id=1) const int count = 1;\n"
		"uniform float a;\n"
		"uniform float b;\n"
		"out vec4 frag_color;\n"
		"void main() { frag_color = vec4(use_b ? b : a)*float(count); }\n";
	auto compile = [&source](const std::map<std::string, int>& values){
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(source, "program.glsl");
		compiler.specialize(values);
		compiler.compile(Compiler::PROGRAM);
		return flatten(compiler.get_stage_glsl(Stage::FRAGMENT));
	};
	const std::string first = compile({ { "use_b", 7 }, { "count", 3 } });
	const std::string second = compile({ { "use_b", 0 }, { "count", 2 } });
	EXPECT_NE(std::string::npos, first.find("frag_color=vec4(b)*3.0;")) << first;
	EXPECT_NE(std::string::npos, second.find("frag_color=vec4(a)*2.0;")) << second;
	EXPECT_NE(first, second);
}

TEST(OptimizerTest, DeepAssignmentTargetsKeepEarlierWrites)
{
	// The last assignment writes v.y through a chain of steps; a count that wrapped to 0 would
	// take it for a write of the whole of v and drop the earlier write of v.x.
	for(unsigned steps: { 2U, 256U, 300U })
	{
		SCOPED_TRACE(steps);
		std::string target = "v";
		for(unsigned i=1; i<steps; ++i)
			target += ".xyzw";
		const std::string glsl = compile_checked("void main() { vec4 v = vec4(a); v.x = b; "+target+".y = 0.5; frag_color = v; }\n");
		EXPECT_NE(std::string::npos, glsl.find("v.x=b;")) << glsl;
		EXPECT_NE(std::string::npos, glsl.find("vec4v=vec4(a);")) << glsl;
	}
}

/* A helper whose discard folds to always keeps the return GLSL needs, which
never runs: what it read among the deleted statements must not be read by it.
Each helper is called twice, so that it stays a function of its own. */
TEST(UnreachableCodeRemoverTest, AReturnKeptAfterAFoldedDiscardReadsNothingDeleted)
{
	const struct
	{
		const char* helper;
		const char* call;
		// The kept return as the GL 4.5 program has it.
		const char* kept;
	} rows[] =
	{
		{ "int f(int x) { if(1<2) discard; int y = x*2; for(int j=0; j<4; j++) y += r[j]; r[x] = 5; return y; }\n",
			"f(x)+f(x+1)", "discard;return0;}" },
		// Called once, the helper is copied into main: the copy read the deleted declaration.
		{ "int f(int x) { if(1<2) discard; int y = x*2; for(int j=0; j<4; j++) y += r[j]; r[x] = 5; return y; }\n",
			"f(x)", "if(x>2)discard;else" },
		{ "int f(int x)\n{\n  for(int i=0; i<x; i++)\n  {\n    if(always) discard;\n"
			"    int y = x*2;\n    for(int j=0; j<4; j++) y += r[j];\n    r[x] = 5;\n    return y;\n  }\n  return 3;\n}\n",
			"f(x)+f(x+1)", "discard;return0;}return3;" },
		// An out parameter written from a deleted local, and a deleted const read by the return.
		{ "uint f(out int p, int x) { p = x; if(always) discard; const uint k = 3u; int y = x*2; p = y; return uint(y)*k; }\n",
			"int(f(q, x)+f(q, x+1))+q", "discard;return0u;}" },
		{ "vec4 f(int x) { if(always) discard; vec4 t = vec4(float(r[2])); r[x] = 5; return t*2.0; }\n",
			"int(f(x).x+f(x+1).y)", "discard;returnvec4(0.0);}" },
		{ "S f(int x) { if(always) discard; S s = S(x, vec2(r[1]), mat2(float(x)), x>1, uint(x)); r[x] = 5; return s; }\n",
			"f(x).k+f(x+1).k", "discard;returnS(0,vec2(0.0),mat2(0.0),false,0u);}" },
		// No constant of a struct that holds an array: its variables stay, without their values.
		{ "A make(int k) { A t; t.a[0] = float(k); t.a[1] = 1.0; t.k = k; return t; }\n"
			"A combine(A t, vec2 w) { t.a[1] += w.y; return t; }\n"
			"A f(int x) { if(always) discard; const vec2 w = vec2(1.0, 2.0); A t = make(r[x]); t.a[0] = w.x; return (x>2 ? combine(t, w) : combine(t, -w)); }\n",
			"f(x).k+f(x+1).k", "discard;vec2w;At;returnx>2?combine(t,w):combine(t,-w);}" }
	};
	const char* const storage = "layout(std430, binding=0) buffer Results { int r[8]; };\n";
	// GLSL ES 3.00 has no storage blocks.
	const char* const plain = "int r[8];\n";
	auto make_module = [](const char* prologue, const char* helper, const char* call){
		return std::string("#pragma QOR stage(fragment)\n")+prologue+
			"uniform int x;\n"
			"layout(location=0) out vec4 frag_color;\n"
			"const bool always = true;\n"
			"struct S { int k; vec2 v; mat2 m; bool b; uint u; };\n"
			"struct A { float a[2]; int k; };\n"
			+helper+
			"void main() { int q = 0; if(x>2) frag_color = vec4(float("+call+")); else frag_color = vec4(1.0); }\n";
	};
	auto check_glsl = [](const std::string& glsl){
		GlslangResult result = run_glslang({ { ".frag", glsl } });
		EXPECT_EQ(0, result.status) << result.log << glsl;
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.helper);
		const std::string module = make_module(storage, row.helper, row.call);
		for(const auto& target: { std::make_pair(OPENGL, Version(4, 5)), std::make_pair(OPENGL_ES, Version(3, 0)) })
		{
			Compiler compiler(Features::from_api_version(target.first, target.second));
			compiler.set_source(target.first==OPENGL_ES ? make_module(plain, row.helper, row.call) : module, "program.glsl");
			compiler.compile(Compiler::PROGRAM);
			const std::string glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
			check_glsl(glsl);
			EXPECT_NE(std::string::npos, flatten(glsl).find(row.kept)) << glsl;
		}

		Compiler stored(Features::latest(OPENGL));
		stored.set_source(module, "program.glsl");
		stored.compile(Compiler::MODULE);
		// A module is read as GLSL 4.50 whatever its version line says.
		std::string text = stored.get_stage_glsl(Stage::FRAGMENT);
		check_glsl("#version 450\n"+text.substr(text.find('\n')+1));

		Compiler spirv(Features::latest(OPENGL));
		spirv.set_source(module, "program.glsl");
		spirv.compile(Compiler::SPIRV);
		ToolResult val = run_spirv_val(spirv.get_combined_spirv(), "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
	}
}
