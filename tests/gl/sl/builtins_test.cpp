// The built-in declarations as parsed from "_builtin.glsl": what each section declares.
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/builtins.h"
#include "gl/sl/parser.h"
#include "gl/sl/visitor.h"
#include "tests/gl/sl/tree_text.h"

using namespace Qor::GL::SL;

namespace {

// Every node that is not a block member holder carries the built-in source.
class SourceCheck: public TraversingVisitor
{
public:
	// Holds the text of each offending node and not just a count, so a failure can name the first
	// one. It keeps growing as long as the same visitor is used.
	std::vector<std::string> wrong;

private:
	void check(Node& n)
	{
		// -1 is the source number that nodes of the built-in text are expected to carry.
		if(n.source!=-1)
			wrong.push_back(tree_text(n));
	}

	// Expressions of each kind arrive through this one overload. The base call then goes on to the
	// operands; without it only the outermost expression would be checked.
	void visit(NodePtr<Expression>& e) override { check(*e); TraversingVisitor::visit(e); }
	void visit(Layout& n) override { check(n); }
	void visit(BasicTypeDeclaration& n) override { check(n); }
	void visit(ImageTypeDeclaration& n) override { check(n); }
	// Declarations that hold further nodes are checked themselves first and then handed to the
	// base class, which walks their contents.
	void visit(StructDeclaration& n) override { check(n); TraversingVisitor::visit(n); }
	void visit(VariableDeclaration& n) override { check(n); TraversingVisitor::visit(n); }
	void visit(FunctionDeclaration& n) override { check(n); TraversingVisitor::visit(n); }
	void visit(Return& n) override { check(n); TraversingVisitor::visit(n); }
};

// Function names in order of first appearance, with their overload and body counts.
struct FunctionCount
{
	std::string name;
	unsigned overloads;
	// Counts those of the overloads that are their own definition, so it can't exceed overloads.
	unsigned defined;

	bool operator==(const FunctionCount& o) const
	{ return name==o.name && overloads==o.overloads && defined==o.defined; }
};

// GoogleTest prints values with this operator when a comparison fails, for example "mod 7/3" for
// seven overloads, three of them with a body.
std::ostream& operator<<(std::ostream& out, const FunctionCount& f)
{
	return out << f.name << " " << f.overloads << "/" << f.defined;
}

std::vector<FunctionCount> count_functions(const Block& content)
{
	// Only neighbouring overloads are merged: min, min, max gives min 2 and max 1, but min, max,
	// min gives three entries. Comparing the result thus also checks that the overloads of a name
	// stand together.
	std::vector<FunctionCount> counts;
	for(const auto& s: content.body)
		if(auto func = dynamic_cast<const FunctionDeclaration*>(s.get()))
		{
			// The empty test has to come first, as back() needs an element.
			if(counts.empty() || counts.back().name!=func->name)
				counts.push_back({ func->name, 0, 0 });
			++counts.back().overloads;
			// The comparison adds 1 when the declaration is its own definition and 0 for a mere
			// prototype.
			counts.back().defined += (func->definition==func);
		}
	return counts;
}

// The variables of a section, interface block members listed inside their block.
std::string variables_of(const Block& content)
{
	// Declarations are joined by single spaces in source order. Functions and types other than
	// structs are skipped, and a section without variables gives an empty string.
	std::string text;
	for(const auto& s: content.body)
		if(dynamic_cast<const VariableDeclaration*>(s.get()) || dynamic_cast<const StructDeclaration*>(s.get()))
			text += (text.empty() ? "" : " ")+tree_text(*s);
	return text;
}

} // namespace

TEST(BuiltinsTest, SharedTypesAndConstant)
{
	const Stage* shared = get_builtins(Stage::SHARED);
	ASSERT_TRUE(shared);

	const char* const scalars[] = { "void", "bool", "int", "uint", "float" };
	// The scalars must be the first five statements of the section, in just this order, as the
	// iterator moves on by one for each name.
	auto it = shared->content.body.begin();
	for(const char* name: scalars)
	{
		auto type = dynamic_cast<const BasicTypeDeclaration*>(it++->get());
		ASSERT_TRUE(type);
		EXPECT_EQ(name, type->name);
		// Compares addresses: the type map must point to the very node in the body, not to an
		// equal one.
		EXPECT_EQ(type, shared->types.at(name));
	}
	// The cast holds because the loop above has matched this map entry to a BasicTypeDeclaration.
	auto uint_type = static_cast<const BasicTypeDeclaration*>(shared->types.at("uint"));
	EXPECT_EQ(BasicTypeDeclaration::INT, uint_type->kind);
	EXPECT_FALSE(uint_type->sign);

	std::map<std::string, unsigned> kinds;
	for(const auto& kvp: shared->types)
	{
		if(auto basic = dynamic_cast<const BasicTypeDeclaration*>(kvp.second))
		{
			// A matrix is stored as a vector of vectors, so only its base tells it apart: mat3x4
			// has the base vec4 and counts as a matrix, while a vector has a scalar base.
			if(basic->kind==BasicTypeDeclaration::VECTOR)
				++kinds[basic->base.substr(0, 3)=="vec" ? "matrix" : "vector"];
			else
				++kinds[basic->kind==BasicTypeDeclaration::ALIAS ? "alias" : "scalar"];
		}
		else if(auto image = dynamic_cast<const ImageTypeDeclaration*>(kvp.second))
		{
			EXPECT_EQ("float", image->base);
			++kinds[image->sampled ? "sampler" : "image"];
		}
		EXPECT_EQ(kvp.first, kvp.second->name);
	}
	const std::map<std::string, unsigned> expected = {
		{ "scalar", 5 }, { "vector", 12 }, { "matrix", 9 }, { "alias", 3 }, { "sampler", 15 }, { "image", 9 } };
	// Comparing whole maps catches a missing or surplus kind as well as a wrong number.
	EXPECT_EQ(expected, kinds);

	EXPECT_EQ("typedef vector(3) vec4 mat3x4;", tree_text(*shared->types.at("mat3x4")));
	EXPECT_EQ("typedef alias(0) mat3 mat3x3;", tree_text(*shared->types.at("mat3x3")));
	EXPECT_EQ("typedef image(4[],sampled,shadow) float samplerCubeArrayShadow;", tree_text(*shared->types.at("samplerCubeArrayShadow")));
	EXPECT_EQ("typedef image(2[],multisample) float image2DMSArray;", tree_text(*shared->types.at("image2DMSArray")));
	// The whole text is compared, so PI has to be the only variable of the shared section.
	EXPECT_EQ("const float PI = 3.1415926535;", variables_of(shared->content));
}

TEST(BuiltinsTest, SharedFunctions)
{
	const Stage* shared = get_builtins(Stage::SHARED);
	ASSERT_TRUE(shared);
	// Each row gives a name, its overloads and how many of them have a body. The order of the rows
	// matters, as vectors compare element by element.
	const std::vector<FunctionCount> expected = {
		{ "radians", 4, 0 }, { "degrees", 4, 0 }, { "sin", 4, 0 }, { "cos", 4, 0 }, { "tan", 4, 0 },
		{ "asin", 4, 0 }, { "acos", 4, 0 }, { "atan", 8, 0 }, { "sinh", 4, 0 }, { "cosh", 4, 0 },
		{ "tanh", 4, 0 }, { "asinh", 4, 0 }, { "acosh", 4, 0 }, { "atanh", 4, 0 },
		{ "pow", 4, 0 }, { "exp", 4, 0 }, { "log", 4, 0 }, { "exp2", 4, 0 }, { "log2", 4, 0 },
		{ "sqrt", 4, 0 }, { "inversesqrt", 4, 0 },
		{ "abs", 8, 0 }, { "sign", 8, 0 }, { "floor", 4, 0 }, { "trunc", 4, 0 }, { "round", 4, 0 },
		{ "roundEven", 4, 0 }, { "ceil", 4, 0 }, { "fract", 4, 0 }, { "mod", 7, 3 }, { "min", 21, 9 },
		{ "max", 21, 9 }, { "clamp", 21, 9 }, { "mix", 19, 3 }, { "step", 7, 3 }, { "smoothstep", 7, 3 },
		{ "isnan", 4, 0 }, { "isinf", 4, 0 }, { "fma", 4, 0 },
		{ "length", 4, 0 }, { "distance", 4, 0 }, { "dot", 4, 0 }, { "cross", 1, 0 }, { "normalize", 4, 0 },
		{ "faceforward", 4, 0 }, { "reflect", 4, 0 }, { "refract", 4, 0 },
		{ "matrixCompMult", 9, 0 }, { "outerProduct", 9, 0 }, { "transpose", 9, 0 }, { "determinant", 3, 0 },
		{ "inverse", 3, 0 },
		{ "lessThan", 9, 0 }, { "lessThanEqual", 9, 0 }, { "greaterThan", 9, 0 }, { "greaterThanEqual", 9, 0 },
		{ "equal", 12, 0 }, { "notEqual", 12, 0 }, { "any", 3, 0 }, { "all", 3, 0 }, { "not", 3, 0 },
		{ "bitfieldExtract", 8, 0 }, { "bitfieldInsert", 8, 0 }, { "bitfieldReverse", 8, 0 }, { "bitCount", 8, 0 },
		{ "findLSB", 8, 0 }, { "findMSB", 8, 0 },
		{ "textureSize", 15, 0 }, { "textureQueryLod", 13, 0 }, { "textureQueryLevels", 13, 0 },
		{ "textureSamples", 2, 0 }, { "texture", 13, 0 }, { "textureLod", 7, 0 }, { "texelFetch", 7, 0 },
		{ "imageSize", 9, 0 }, { "imageLoad", 9, 0 }, { "imageStore", 9, 0 }, { "imageSamples", 2, 0 },
	};
	std::vector<FunctionCount> counts = count_functions(shared->content);
	EXPECT_EQ(expected, counts);

	// The sums check the table itself once it matches: the bodies are 3 for mod, 9 each for min,
	// max and clamp, and 3 each for mix, step and smoothstep, 39 in all.
	unsigned overloads = 0, defined = 0;
	for(const FunctionCount& c: counts)
	{
		overloads += c.overloads;
		defined += c.defined;
	}
	EXPECT_EQ(78U, counts.size());
	EXPECT_EQ(521U, overloads);
	EXPECT_EQ(39U, defined);
}

TEST(BuiltinsTest, StageSections)
{
	const std::string per_vertex = "{vec4 gl_Position; float gl_PointSize; float gl_ClipDistance[];};";
	// The map iterates by ascending stage type, not in the order written here; the check of the
	// previous links below relies on that.
	const std::map<Stage::Type, std::string> variables = {
		{ Stage::VERTEX, "in int gl_VertexID; in int gl_InstanceID; struct _out_gl_PerVertex(gl_PerVertex) "+per_vertex+
			" out _out_gl_PerVertex out gl_PerVertex;" },
		{ Stage::TESS_CONTROL, "struct _in_gl_PerVertex(gl_PerVertex) "+per_vertex+" in _in_gl_PerVertex gl_in[];"
			" in int gl_PatchVerticesIn; in int gl_PrimitiveID; in int gl_InvocationID;"
			" struct _out_gl_PerVertex(gl_PerVertex) "+per_vertex+" out _out_gl_PerVertex gl_out[];"
			" out patch float gl_TessLevelOuter[4]; out patch float gl_TessLevelInner[2];" },
		{ Stage::TESS_EVAL, "struct _in_gl_PerVertex(gl_PerVertex) "+per_vertex+" in _in_gl_PerVertex gl_in[];"
			" in int gl_PatchVerticesIn; in int gl_PrimitiveID; in vec3 gl_TessCoord;"
			" in patch float gl_TessLevelOuter[4]; in patch float gl_TessLevelInner[2];"
			" struct _out_gl_PerVertex(gl_PerVertex) "+per_vertex+" out _out_gl_PerVertex out gl_PerVertex;" },
		{ Stage::GEOMETRY, "struct _in_gl_PerVertex(gl_PerVertex) "+per_vertex+" in _in_gl_PerVertex gl_in[];"
			" in int gl_PrimitiveIDIn; in int gl_InvocationID;"
			" struct _out_gl_PerVertex(gl_PerVertex) "+per_vertex+" out _out_gl_PerVertex out gl_PerVertex;"
			" out int gl_PrimitiveID; out int gl_Layer;" },
		{ Stage::FRAGMENT, "in vec4 gl_FragCoord; in bool gl_FrontFacing; in float gl_ClipDistance[]; in vec2 gl_PointCoord;"
			" in int gl_PrimitiveID; in int gl_SampleID; in vec2 gl_SamplePosition; in int gl_Layer; out float gl_FragDepth;" },
		{ Stage::COMPUTE, "in uvec3 gl_NumWorkGroups; in uvec3 gl_WorkGroupID; in uvec3 gl_LocalInvocationID;"
			" in uvec3 gl_GlobalInvocationID; in uint gl_LocalInvocationIndex;" },
	};
	const std::vector<FunctionCount> geometry_functions = { { "EmitVertex", 1, 0 }, { "EndPrimitive", 1, 0 } };
	// Twelve names with four overloads each make the 48 fragment calls that the last test counts.
	std::vector<FunctionCount> fragment_functions;
	for(const char* name: { "dFdx", "dFdy", "dFdxFine", "dFdyFine", "dFdxCoarse", "dFdyCoarse", "fwidth",
			"fwidthFine", "fwidthCoarse", "interpolateAtCentroid", "interpolateAtSample", "interpolateAtOffset" })
		fragment_functions.push_back({ name, 4, 0 });

	// The first stage must have no predecessor; the shared section is not linked in as one.
	const Stage* previous = nullptr;
	for(const auto& kvp: variables)
	{
		SCOPED_TRACE(Stage::get_stage_name(kvp.first));
		const Stage* stage = get_builtins(kvp.first);
		ASSERT_TRUE(stage);
		EXPECT_EQ(kvp.first, stage->type);
		EXPECT_EQ(previous, stage->previous);
		// A repeated request must return the same object, which also lets the previous links be
		// compared by address.
		EXPECT_EQ(stage, get_builtins(kvp.first));
		EXPECT_EQ(kvp.second, variables_of(stage->content));
		std::vector<FunctionCount> functions = count_functions(stage->content);
		// The four stages other than geometry and fragment must declare no functions.
		if(kvp.first==Stage::GEOMETRY)
			EXPECT_EQ(geometry_functions, functions);
		else if(kvp.first==Stage::FRAGMENT)
			EXPECT_EQ(fragment_functions, functions);
		else
			EXPECT_TRUE(functions.empty());
		previous = stage;
	}
	// A value without a section gives null instead of an exception.
	EXPECT_EQ(nullptr, get_builtins(static_cast<Stage::Type>(7)));
}

TEST(BuiltinsTest, EveryNodeHasTheBuiltinSource)
{
	SourceCheck check;
	for(int t = Stage::SHARED; t<=Stage::COMPUTE; ++t)
	{
		// Visiting needs a non-const block. SourceCheck only reads the nodes, which matters as
		// other tests get the same objects.
		Stage* stage = const_cast<Stage*>(get_builtins(static_cast<Stage::Type>(t)));
		ASSERT_TRUE(stage);
		stage->content.visit(check);
	}
	// The streamed part is evaluated only on failure, when the list has a first element.
	EXPECT_TRUE(check.wrong.empty()) << check.wrong.front();
}

// The module the generator writes with one call of every overload reads without error.
TEST(BuiltinsTest, CallOfEveryOverloadParses)
{
	std::ifstream file(QOR_BUILTIN_CALLS);
	ASSERT_TRUE(file.is_open());
	// The extra parentheses around the first argument keep this from being parsed as a function
	// declaration.
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	Module module;
	Parser parser(nullptr);
	parser.parse(module, text, "calls.glsl", 1);

	unsigned calls = 0;
	// Adds up the statements of each function body, so every call must be a statement of its own;
	// a prototype's empty body adds nothing.
	auto count_calls = [&](const Block& content){
		for(const auto& s: content.body)
			if(auto func = dynamic_cast<const FunctionDeclaration*>(s.get()))
				calls += func->body.body.size();
	};
	count_calls(module.shared.content);
	// Has to stop the test here, as front() needs a stage.
	ASSERT_EQ(1U, module.stages.size());
	count_calls(module.stages.front().content);
	// 521 shared overloads, 48 fragment ones and the call of the shared function.
	EXPECT_EQ(521U+48U+1U, calls);
}
