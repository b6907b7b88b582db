/*
 * Checks queries on a resolved syntax tree: structural comparison of types, the dependencies of a
 * function, the variables it assigns to, and implicit conversion with element types. Each test
 * builds a ResolvedSource, takes a stage from it and looks up types or functions there by key. The
 * two collectors return sets of nodes, which names_of turns into strings so that the expected
 * result can be written out.
 */
#include <set>
#include <gtest/gtest.h>
#include "gl/sl/analysis/reflect.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor::GL::SL;

namespace {

// Equal names fold into one entry, and a node of none of the three kinds is dropped. A function
// whose definition is not itself gets the suffix " prototype".
std::set<std::string> names_of(const std::set<Node*>& nodes)
{
	std::set<std::string> names;
	for(Node* n: nodes)
	{
		if(auto* var = dynamic_cast<VariableDeclaration*>(n))
			names.insert(var->name);
		else if(auto* func = dynamic_cast<FunctionDeclaration*>(n))
			names.insert(func->name+(func->definition==func ? "" : " prototype"));
		else if(auto* type = dynamic_cast<TypeDeclaration*>(n))
			names.insert("type "+type->name);
	}
	return names;
}

}

TEST(TypeComparer, StructuralEquality)
{
	// The reference keeps the built-in types that the source does not name.
	ResolvedSource src("const int N = 4;\nconst int M = 4;\n"
		"struct A { float x[4]; };\nstruct B { float x[4]; };\nstruct C { float x[N]; };\nstruct D { float x[M]; };\nstruct E { float y[4]; };\n"
		"uniform U1 { float a; };\nuniform U2 { float b; };\n"
		"#pragma QOR stage(fragment)\nvoid main() { }\n", true);
	Stage& stage = src.get_stage();
	auto type = [&](const char* name) -> Node& { return *stage.types.at(name); };
	struct Row { const char* a; const char* b; bool equal; };
	// Array sizes compare by form and not by value: the literal 4 in A differs from N in C
	// although N is 4, while N and M match though they are separate constants. Member names count
	// too, which sets E apart.
	const Row rows[] =
	{
		{ "A", "A", true },
		{ "A", "B", true },
		{ "A", "C", false },
		{ "C", "D", true },
		{ "A", "E", false },
		{ "_uniform_U1", "_uniform_U2", false },
		{ "vec3", "ivec3", false }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(std::string(row.a)+" "+row.b);
		EXPECT_EQ(row.equal, TypeComparer().apply(type(row.a), type(row.b)));
		EXPECT_EQ(row.equal, TypeComparer().apply(type(row.b), type(row.a)));
	}
}

TEST(DependencyCollector, FollowsCallsOnceThroughRecursion)
{
	// a and b call each other, so the walk ends only if a function already seen is not entered
	// again. main itself is not among its own dependencies.
	ResolvedSource src("uniform float g;\nuniform float unused;\nfloat b(float x);\nfloat a(float x) { return b(x)+g; }\nfloat b(float x) { return a(x); }\n"
		"#pragma QOR stage(fragment)\nvoid main() { a(1.0); a(2.0); }\n");
	Stage& stage = src.get_stage();
	std::set<std::string> deps = names_of(DependencyCollector().apply(*stage.functions.at("main()")));
	// The call in a finds the prototype of b, whose definition is followed.
	EXPECT_EQ((std::set<std::string>{ "a", "b prototype", "g", "type float" }), deps);
}

TEST(AssignmentCollector, TargetsAndIncrements)
{
	// z is only read, and i only has an initial value and serves as an index, so neither may
	// appear. Writing to an element, a member or a swizzle counts for the whole variable: v.xy
	// gives v.
	ResolvedSource src("struct S { float f; };\n#pragma QOR stage(fragment)\n"
		"void main() { float x; float y; float z; float a[2]; int i = 0; S s; vec4 v;\n"
		"x++; --y; -z; a[i] = 1.0; s.f = z; v.xy = vec2(z); }\n");
	std::set<std::string> assigned = names_of(AssignmentCollector().apply(*src.get_stage().functions.at("main()")));
	EXPECT_EQ((std::set<std::string>{ "x", "y", "a", "s", "v" }), assigned);
}

TEST(TypeFunctions, ImplicitConversions)
{
	// The reference keeps the built-in types that the source does not name.
	ResolvedSource src("#pragma QOR stage(fragment)\nvoid main() { }\n", true);
	Stage& stage = src.get_stage();
	auto type = [&](const char* name) -> BasicTypeDeclaration& { return static_cast<BasicTypeDeclaration&>(*stage.types.at(name)); };
	struct Row { const char* from; const char* to; bool converts; };
	const Row rows[] =
	{
		{ "int", "uint", true }, { "uint", "int", false }, { "int", "float", true }, { "float", "int", false },
		{ "uint", "float", true }, { "ivec3", "vec3", true }, { "ivec3", "vec4", false }, { "int", "int", false },
		{ "bool", "int", false }, { "mat2", "mat2", false }
	};
	for(const Row& row: rows)
		EXPECT_EQ(row.converts, can_convert_implicitly(type(row.from), type(row.to))) << row.from << " " << row.to;
	EXPECT_EQ(&type("float"), get_element_type(type("mat3")));
	EXPECT_EQ(&type("int"), get_element_type(type("ivec2")));
}
