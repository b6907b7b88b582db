#include <fstream>
#include <sstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor::GL::SL;

namespace {

/** What the resolvers left unlinked or untyped anywhere in the stage,
built-in declarations included. */
std::vector<std::string> find_unresolved(Stage& stage)
{
	std::vector<std::string> problems;
	for(Node* n: collect_nodes(stage.content))
	{
		std::string where = std::to_string(n->source)+":"+std::to_string(n->line);
		if(auto* expr = dynamic_cast<Expression*>(n); expr && !expr->type)
			problems.push_back(where+" untyped expression");
		if(auto* ref = dynamic_cast<VariableReference*>(n); ref && !ref->declaration)
			problems.push_back(where+" unlinked reference "+ref->name);
		if(auto* call = dynamic_cast<FunctionCall*>(n); call && !call->declaration && !call->constructor)
			problems.push_back(where+" unlinked call "+call->name);
		if(auto* var = dynamic_cast<VariableDeclaration*>(n); var && !var->type_declaration)
			problems.push_back(where+" untyped variable "+var->name);
	}
	return problems;
}

const char* const stage_names[] = { "vertex", "tess_control", "tess_eval", "geometry", "fragment", "compute" };

}

TEST(ResolveFixpoint, EveryBuiltinStageResolvesCompletely)
{
	for(const char* name: stage_names)
	{
		SCOPED_TRACE(name);
		ResolvedSource src(std::string("#pragma QOR stage(")+name+")\nvoid main() { }\n");
		Stage& stage = src.get_stage();
		EXPECT_EQ(std::vector<std::string>(), find_unresolved(stage));
		EXPECT_TRUE(src.is_fixpoint());
		EXPECT_TRUE(stage.diagnostics.empty());
	}
}

TEST(ResolveFixpoint, BuiltinBodiesCallTheVectorOverload)
{
	// A stage only gets the built-in functions that it names: this one calls them all.
	std::ifstream in(QOR_BUILTIN_CALLS);
	std::ostringstream text;
	text << in.rdbuf();
	ResolvedSource src(text.str());
	Stage& stage = src.get_stage(Stage::FRAGMENT);
	auto i = stage.functions.find("min(vec2,float)");
	ASSERT_NE(stage.functions.end(), i);
	FunctionDeclaration& min = *i->second;
	ASSERT_EQ(&min, min.definition);
	auto calls = find_nodes<FunctionCall>(min.body, false);
	ASSERT_EQ(2U, calls.size());
	EXPECT_EQ(stage.functions.at("min(vec2,vec2)"), calls[0]->declaration);
	EXPECT_TRUE(calls[1]->constructor);
	EXPECT_EQ("vec2", calls[1]->name);
	EXPECT_EQ(stage.types.at("vec2"), calls[1]->type);

	unsigned defined = 0;
	for(const auto& kv: stage.functions)
		if(kv.second->definition==kv.second && kv.second->source==-1)
		{
			++defined;
			for(Node* n: collect_nodes(kv.second->body))
				if(auto* expr = dynamic_cast<Expression*>(n))
				{
					EXPECT_NE(nullptr, expr->type) << kv.first;
				}
		}
	EXPECT_EQ(39U, defined);
}

TEST(ResolveFixpoint, LinksThatWaitForExpressionTypes)
{
	/* Each source has a member access or an overload that can only be
	resolved once an expression pass has typed what it depends on; the
	variable and function passes must run again after that pass. */
	const char* const sources[] = {
		// A member of a call's result, then a swizzle of that member.
		"struct S { vec3 v; };\nS make() { return S(vec3(1.0)); }\n"
		"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(make().v.xy, 0.0, 1.0); }\n",
		// An overload picked by the type of a nested call's result.
		"float f(float x) { return x; }\nvec2 f(vec2 x) { return x; }\n"
		"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(f(f(vec2(1.0))), f(f(1.0)), 1.0); }\n",
		// A call that precedes its definition, through a prototype.
		"vec3 g(vec3 x);\nvec3 h(vec3 x) { return normalize(g(x)).zyx; }\nvec3 g(vec3 x) { return x*2.0; }\n"
		"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(h(vec3(1.0)), 1.0); }\n",
		// A member on each side of a ternary, and an index into a member array.
		"struct L { vec4 p[2]; float w; };\nuniform Block { L a; L b; };\n"
		"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = (a.w>b.w ? a : b).p[1].wzyx*length((a.w>0.0 ? a : b).p[0].xy); }\n",
		// Matrix constructors regrouped into columns or read from a temporary, typed by the next expression pass.
		"#pragma QOR stage(fragment)\nout vec4 c;\nuniform int n;\nuniform vec2 v;\nvoid main() { c = vec4(mat2(v, 1.0, n)*v, 0.0, 1.0); }\n",
		"#pragma QOR stage(fragment)\nout vec4 c;\nuniform mat4 m;\nvoid main() { c = vec4(mat3(m)[1], 1.0); }\n",
		"#pragma QOR stage(fragment)\nout vec4 c;\nuniform int n;\nvoid main() { c = vec4(mat2(n, 1, vec2(n))[0], 0.0, 1.0); }\n",
	};
	// Both with the shortcuts and without.
	for(bool reference: { false, true })
		for(const char* text: sources)
		{
			SCOPED_TRACE(text);
			SCOPED_TRACE(reference);
			ResolvedSource src(text, reference);
			Stage& stage = src.get_stage(Stage::FRAGMENT);
			EXPECT_EQ(std::vector<std::string>(), find_unresolved(stage));
			EXPECT_TRUE(src.is_fixpoint(Stage::FRAGMENT));
			for(const Diagnostic& d: stage.diagnostics)
				ADD_FAILURE() << d.line << ": " << d.message;
		}
}

namespace {

FunctionDeclaration& get_definition(Stage& stage, const std::string& key)
{
	return *stage.functions.at(key)->definition;
}

VariableDeclaration& get_global(Stage& stage, const std::string& name)
{
	for(const NodePtr<Statement>& st: stage.content.body)
		if(auto* var = dynamic_cast<VariableDeclaration*>(st.get()); var && var->name==name)
			return *var;
	throw std::logic_error("no global "+name);
}

template<typename Resolver>
ResolveChanges run_resolver(Stage& stage)
{
	Resolver resolver;
	resolver.apply(stage);
	return resolver.get_changes();
}

}

TEST(ResolveFixpoint, ChangesAreReportedByTheBodyTheyAreIn)
{
	/* A resolve walks again only the bodies that changed since a resolver's
	last run, so a change that other bodies read must never be reported as a
	body's own. */
	const char* source =
		"uniform float k;\n"
		"float f(float x) { float y = x*k; return y+sin(x); }\n"
		"float g(float x) { return x*2.0; }\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 color;\n"
		"void main() { color = vec4(f(1.0), g(2.0), 0.0, 1.0); }\n";
	using Break = void(*)(Stage&, FunctionDeclaration& f);
	using Run = ResolveChanges(*)(Stage&);
	enum Report { BODY, ELSEWHERE, NOTHING };
	struct Case { const char* name; Break unresolve; Run run; Report report; };
	const Case cases[] = {
		{ "local type", [](Stage&, FunctionDeclaration& f){
			find_nodes<VariableDeclaration>(f.body).at(0)->type_declaration = nullptr; },
			run_resolver<TypeResolver>, BODY },
		{ "reference", [](Stage&, FunctionDeclaration& f){
			find_nodes<VariableReference>(f.body).at(0)->declaration = nullptr; },
			run_resolver<VariableResolver>, BODY },
		{ "call", [](Stage&, FunctionDeclaration& f){
			find_nodes<FunctionCall>(f.body).at(0)->declaration = nullptr; },
			run_resolver<FunctionResolver>, BODY },
		{ "expression type", [](Stage&, FunctionDeclaration& f){
			find_nodes<BinaryExpression>(f.body).at(0)->type = nullptr; },
			run_resolver<ExpressionResolver>, BODY },
		{ "return type", [](Stage&, FunctionDeclaration& f){ f.return_type_declaration = nullptr; },
			run_resolver<TypeResolver>, ELSEWHERE },
		{ "parameter type", [](Stage&, FunctionDeclaration& f){ f.parameters.at(0)->type_declaration = nullptr; },
			run_resolver<TypeResolver>, ELSEWHERE },
		{ "global type", [](Stage& s, FunctionDeclaration&){ get_global(s, "k").type_declaration = s.types.at("int"); },
			run_resolver<TypeResolver>, ELSEWHERE },
		// A declaration linked for the first time is new: no body read it yet.
		{ "new global", [](Stage& s, FunctionDeclaration&){ get_global(s, "k").type_declaration = nullptr; },
			run_resolver<TypeResolver>, NOTHING },
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.name);
		ResolvedSource src(source);
		Stage& stage = src.get_stage(Stage::FRAGMENT);
		FunctionDeclaration& f = get_definition(stage, "f(float)");
		c.unresolve(stage, f);
		ResolveChanges changes = c.run(stage);
		EXPECT_EQ(c.report==ELSEWHERE, changes.elsewhere);
		if(c.report!=ELSEWHERE)
		{
			EXPECT_EQ((c.report==BODY ? FunctionScope{ &f } : FunctionScope()), changes.bodies);
		}
	}
}

namespace {

/** Each function's variable map, by the position of the declaration among
the parameters (or -1 for a local), in stage order. */
std::vector<std::string> describe_function_variables(Stage& stage)
{
	std::vector<std::string> out;
	for(const NodePtr<Statement>& st: stage.content.body)
		if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()))
			for(const auto* kv: get_sorted_variables(func->body))
			{
				int index = -1;
				for(std::size_t i=0; i<func->parameters.size(); ++i)
					if(func->parameters[i].get()==kv->second)
						index = i;
				out.push_back(func->name+": "+kv->first+" "+std::to_string(index));
			}
	return out;
}

}

TEST(ResolveFixpoint, EmptiedBodiesDeclareTheirParametersAgain)
{
	/* The function pass empties the bodies of declarations it links to a
	later definition, after the variable pass declared their parameters:
	the next variable pass declares them again, though it walks only the
	bodies that changed. */
	struct Case { const char* text; std::vector<std::string> variables; };
	const Case cases[] = {
		{ "vec3 g(vec3 x, float k);\nvec3 h(vec3 x) { return g(x, 1.0).zyx; }\nvec3 g(vec3 x, float k) { return x*k; }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(h(vec3(1.0)), 1.0); }\n",
			{ "g: k 1", "g: x 0", "h: x 0", "g: k 1", "g: x 0" } },
		// The overridden definition loses its local.
		{ "virtual float f(float a) { float b = a*2.0; return b; }\nfloat f(float a) override { return a; }\n"
			"#pragma QOR stage(fragment)\nout vec4 c;\nvoid main() { c = vec4(f(1.0)); }\n",
			{ "f: a 0", "f: a 0" } },
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.text);
		ResolvedSource src(c.text);
		EXPECT_EQ(c.variables, describe_function_variables(src.get_stage(Stage::FRAGMENT)));
	}
}
