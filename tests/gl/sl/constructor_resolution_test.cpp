/*
 * Checks how resolving a shader treats constructor calls: the type a call ends up with, or none
 * when its arguments do not fit, and the arguments it is left with. Each case puts source text
 * after shared declarations, passes it to ResolvedSource and inspects the resulting tree. Further
 * tests cover where the temporaries for matrix arguments are placed and how they are named.
 */
#include <gtest/gtest.h>
#include "core/format.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

const char declarations[] =
	"uniform float f; uniform vec2 v2; uniform vec4 v4; uniform ivec3 iv3; uniform mat2 m2; uniform mat4 m4;\n"
	"struct S { float x; int n; };\n"
	"#pragma QOR stage(fragment)\n";

/** The constructor call of the only expression statement of main. */
struct Constructed
{
	// Must stay declared before call, whose initialiser reads the tree through src.
	ResolvedSource src;
	FunctionCall* call;

	explicit Constructed(const std::string& expr):
		src(format("%svoid main()\n{\n\t(%s);\n}\n", declarations, expr)),
		call(dynamic_cast<FunctionCall*>(src.get_main_expressions().at(0)))
	{ }

	// An empty string stands for a call that was left without a type.
	std::string type() const { return (call->type ? call->type->name : std::string()); }
	// Sums up an argument by its outermost node only: vec2(f, f) reads "vec2(2)", and a literal
	// shows neither value nor type.
	std::string arg_text(std::size_t i) const
	{
		Expression* arg = call->arguments.at(i).get();
		if(auto* ref = dynamic_cast<VariableReference*>(arg))
			return ref->name;
		if(auto* swizzle = dynamic_cast<Swizzle*>(arg))
			return "."+swizzle->component_group;
		if(auto* c = dynamic_cast<FunctionCall*>(arg))
			return c->name+"("+std::to_string(c->arguments.size())+")";
		if(dynamic_cast<Literal*>(arg))
			return "literal";
		return "?";
	}
};

}

TEST(ConstructorResolution, VectorsScalarsAndStructs)
{
	struct Row { const char* expr; const char* type; std::vector<std::string> args; };
	// An empty type marks a call that must not resolve; its arguments then stay as written. In
	// "float(1)" the 1 counts arguments, so vec4(1) expects its integer literal wrapped in a
	// conversion. Surplus components are cut by a swizzle, as in vec3(v4), and loose scalars are
	// gathered into column vectors, as in mat2(v2, f, f). The last row has nine components in
	// total, but v2 would straddle the first and second columns.
	const Row rows[] =
	{
		{ "vec4(1)", "vec4", { "float(1)" } },
		{ "vec3(v4)", "vec3", { ".xyz" } },
		{ "vec3(iv3)", "vec3", { "iv3" } },
		{ "vec4(v2)", "", { "v2" } },
		{ "vec4(v2, 1, 2)", "vec4", { "v2", "float(1)", "float(1)" } },
		{ "float(v4)", "float", { ".x" } },
		{ "float(f, f)", "", { "f", "f" } },
		{ "bool(m2)", "", { "m2" } },
		{ "S(f, 1)", "S", { "f", "literal" } },
		{ "S(f, 1u)", "", { "f", "literal" } },
		{ "mat2(v2, f, f)", "mat2", { "v2", "vec2(2)" } },
		{ "mat2(f, f, f, f)", "mat2", { "vec2(2)", "vec2(2)" } },
		{ "mat2x2(1.0)", "mat2", { "literal" } },
		{ "mat3(f, f, v2, f, f, f, f, f)", "", { "f", "f", "v2", "f", "f", "f", "f", "f" } }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.expr);
		Constructed c(row.expr);
		EXPECT_EQ(row.type, c.type());
		// Stops the test on a mismatch, since the loop indexes both lists by the expected size.
		ASSERT_EQ(row.args.size(), c.call->arguments.size());
		for(std::size_t i=0; i<row.args.size(); ++i)
			EXPECT_EQ(row.args[i], c.arg_text(i));
		EXPECT_TRUE(c.src.is_fixpoint());
	}
}

TEST(ConstructorResolution, MatrixOfMatrixReadsColumnsOfATemporary)
{
	ResolvedSource src(format("%svoid main()\n{\n\tmat3 a = mat3(m4);\n\tmat3 b = mat3(m4);\n}\n", declarations));
	FunctionDeclaration* main = src.get_stage().functions.at("main()");
	std::vector<std::string> names;
	for(const auto& s: main->body.body)
		names.push_back(static_cast<VariableDeclaration&>(*s).name);
	// Each conversion gets its own temporary directly before the declaration using it, even though
	// both read m4.
	EXPECT_EQ((std::vector<std::string>{ "_temp", "a", "_temp_1", "b" }), names);

	auto& a = static_cast<VariableDeclaration&>(**std::next(main->body.body.begin()));
	auto* call = dynamic_cast<FunctionCall*>(a.init_expression.get());
	ASSERT_TRUE(call);
	EXPECT_EQ("mat3", call->type->name);
	ASSERT_EQ(3U, call->arguments.size());
	// Column i of the result is expected as _temp[i].xyz, so the second argument reads
	// _temp[1].xyz.
	for(unsigned i=0; i<3; ++i)
	{
		auto* swizzle = dynamic_cast<Swizzle*>(call->arguments[i].get());
		ASSERT_TRUE(swizzle);
		EXPECT_EQ("xyz", swizzle->component_group);
		auto* read = dynamic_cast<BinaryExpression*>(swizzle->left.get());
		ASSERT_TRUE(read);
		EXPECT_EQ("_temp", static_cast<VariableReference&>(*read->left).name);
		// Comparing the declaration pointer proves that the reference is bound to this temporary,
		// which a matching name alone would not.
		EXPECT_EQ(&static_cast<VariableDeclaration&>(*main->body.body.front()), static_cast<VariableReference&>(*read->left).declaration);
		EXPECT_EQ(static_cast<int>(i), static_cast<Literal&>(*read->right).value.value<int>());
	}
	EXPECT_TRUE(src.is_fixpoint());
}

TEST(ConstructorResolution, TemporariesStayInTheirOwnBlockAndOutOfLoopConditions)
{
	ResolvedSource src(format("%svoid main()\n{\n"
		"\tmat4 m = m4;\n"
		"\tif(f>0.0) { m[0] = vec4(mat3(m)[0], 1.0); }\n"
		"\tfor(int k=0; mat3(m)[0].x<f; ++k) { m = m*m; }\n"
		"\tfor(int k=0; mat3(m*m)[0].x<f; ++k) { }\n"
		"\tfor(mat3 n=mat3(m); n[0].x<f; ) { }\n"
		"}\n", declarations));
	FunctionDeclaration* main = src.get_stage().functions.at("main()");
	auto body = main->body.body.begin();
	EXPECT_EQ("m", static_cast<VariableDeclaration&>(**body).name);

	// The temporary of the branch goes into the branch.
	auto& branch = static_cast<Conditional&>(**++body);
	// The temporary and the assignment that reads it.
	ASSERT_EQ(2U, branch.body.body.size());
	EXPECT_EQ("_temp", static_cast<VariableDeclaration&>(*branch.body.body.front()).name);

	// A loop condition reads the variable's columns on every iteration.
	auto& loop = static_cast<Iteration&>(**++body);
	// The loop body changes m, so a temporary filled before the loop would be stale from the
	// second iteration on. The three reads counted below are one per column of the mat3; the name
	// test leaves out f.
	auto calls = find_nodes<FunctionCall>(*loop.condition);
	ASSERT_EQ(1U, calls.size());
	EXPECT_EQ("mat3", calls[0]->type->name);
	unsigned reads = 0;
	for(VariableReference* r: find_nodes<VariableReference>(*loop.condition, false))
		reads += (r->name=="m" && r->declaration==main->body.body.front().get());
	EXPECT_EQ(3U, reads);

	// Any other matrix in a loop condition has no place for a temporary.
	auto& other = static_cast<Iteration&>(**++body);
	calls = find_nodes<FunctionCall>(*other.condition);
	ASSERT_EQ(1U, calls.size());
	EXPECT_EQ(nullptr, calls[0]->type);

	// A loop initializer runs once, so its temporary goes before the loop,
	// named apart from the branch's.
	EXPECT_EQ("_temp_1", static_cast<VariableDeclaration&>(**++body).name);
	// Advancing past the temporary must land on the third loop itself.
	EXPECT_TRUE(dynamic_cast<Iteration*>((++body)->get()));
	EXPECT_TRUE(src.is_fixpoint());
}
