/*
 * Checks how function calls in shader source are linked to declarations. The tests hand source
 * text to ResolvedSource and read the resulting tree: the declaration of a call, the definition of
 * a function, the stage's map from key to function, and the diagnostics. A key is the function
 * name followed by its parameter types, such as "f(float)". The last test goes further: it removes
 * declarations from a resolved stage and runs the resolver on it again.
 */
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/string_utils.h"
#include "gl/sl/analysis/resolve.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

// A null declaration becomes "(none)", so an unresolved call can be an expected value in a table
// and does not crash the comparison.
std::string get_key(const FunctionDeclaration* decl)
{
	return (decl ? decl->name+decl->signature : std::string("(none)"));
}

/** The calls of parsed source, by the function called. */
std::vector<FunctionCall*> get_calls(Stage& stage, const std::string& name)
{
	// The pointers refer to nodes of the stage's tree, so they must not outlive it.
	std::vector<FunctionCall*> calls;
	for(FunctionCall* call: find_nodes<FunctionCall>(stage.content))
		if(call->name==name)
			calls.push_back(call);
	return calls;
}

}

TEST(FunctionResolver, EveryBuiltinOverloadIsCalledByItsOwnKey)
{
	std::ifstream in(QOR_BUILTIN_CALLS);
	std::ostringstream buffer;
	buffer << in.rdbuf();
	std::string text = buffer.str();
	// A file that could not be opened also ends up as empty text, so this stops the test before it
	// checks nothing.
	ASSERT_FALSE(text.empty());

	ResolvedSource src(text);
	Stage& stage = src.get_stage(Stage::FRAGMENT);
	std::set<std::string> keys;
	unsigned n_calls = 0;
	for(FunctionCall* call: find_nodes<FunctionCall>(stage.content))
	{
		// A constructor call has no declaration to compare with.
		if(call->constructor || call->name=="call_shared")
			continue;
		++n_calls;
		std::string types;
		for(const auto& arg: call->arguments)
		{
			ASSERT_TRUE(arg->type);
			auto* image = dynamic_cast<ImageTypeDeclaration*>(arg->type);
			append(types, ",", (image && image->base_image ? image->base_image : arg->type)->name);
		}
		// Built from the argument types alone, so it equals the declaration's key only if the
		// chosen overload takes exactly these types, with no implicit conversion.
		std::string key = call->name+"("+types+")";
		EXPECT_EQ(key, get_key(call->declaration));
		keys.insert(key);
	}
	EXPECT_EQ(521U+48U, n_calls);
	// A set drops duplicates, so equal sizes mean that no two calls share a key.
	EXPECT_EQ(n_calls, keys.size());
	EXPECT_TRUE(src.is_fixpoint(Stage::FRAGMENT));
}

TEST(FunctionResolver, OverloadChoice)
{
	struct Row { const char* functions; const char* call; const char* key; };
	// An int converts to both float and uint, so the first row is ambiguous and finds nothing. It
	// does not convert to vec2, which leaves f(float) in the second row, and 1u matches f(uint)
	// exactly in the third. In the fourth row the only f is the one after main in the source
	// below, too late for the call.
	const Row rows[] =
	{
		{ "float f(float x) { return x; } float f(uint x) { return 1.0; }", "f(1)", "(none)" },
		{ "float f(float x) { return x; } float f(vec2 x) { return 1.0; }", "f(1)", "f(float)" },
		{ "float f(float x) { return x; } float f(uint x) { return 1.0; }", "f(1u)", "f(uint)" },
		{ "", "f(1.0)", "(none)" },
		{ "", "imageSize(img)", "imageSize(image2D)" }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.functions+std::string(" / ")+row.call);
		ResolvedSource src(format("layout(rgba8) uniform image2D img;\n%s\n#pragma QOR stage(fragment)\nvoid main()\n{\n\t%s;\n}\nfloat f(float x) { return x; }\n", row.functions, row.call));
		auto* call = dynamic_cast<FunctionCall*>(src.get_main_expressions().at(0));
		EXPECT_EQ(row.key, get_key(call->declaration));
	}
}

TEST(FunctionResolver, PrototypesLinkToTheDefinition)
{
	ResolvedSource src("float f(float x);\nfloat g() { return f(1.0); }\nfloat f(float x);\nfloat f(float x) { return x; }\n"
		"#pragma QOR stage(vertex)\nvoid main() { (vec3(1.0)); }\n");
	Stage& stage = src.get_stage();
	auto funcs = find_nodes<FunctionDeclaration>(stage.content);
	ASSERT_EQ(5U, funcs.size());
	FunctionDeclaration* def = funcs[3];
	// In source order the functions are prototype, g, prototype, definition and main, so index 1
	// is g and is skipped.
	for(unsigned i: { 0, 2, 3 })
		EXPECT_EQ(def, funcs[i]->definition);
	EXPECT_EQ(def, stage.functions.at("f(float)"));
	// The call keeps the first prototype as its declaration, although the map entry for the same
	// key is the definition.
	EXPECT_EQ(funcs[0], get_calls(stage, "f").at(0)->declaration);
	FunctionCall* ctor = get_calls(stage, "vec3").at(0);
	EXPECT_TRUE(ctor->constructor);
	EXPECT_EQ(nullptr, ctor->declaration);
	EXPECT_TRUE(stage.diagnostics.empty());
}

TEST(FunctionResolver, OverridesWarnOnce)
{
	struct Row { const char* text; std::vector<std::string> warnings; };
	const Row rows[] =
	{
		{ "vec2 min(vec2 x, float y) { return x; }", {
			"Overriding function 'min(vec2,float)' without the override keyword is deprecated",
			"Overriding function 'min(vec2,float)' not declared as virtual is deprecated" } },
		{ "vec2 min(vec2 x, float y) override { return x; }", {
			"Overriding function 'min(vec2,float)' not declared as virtual is deprecated" } },
		{ "virtual float g(float x) { return x; }\nfloat g(float x) override { return 2.0*x; }", { } }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.text);
		ResolvedSource src(format("%s\n#pragma QOR stage(vertex)\nvoid main() { min(vec2(1.0), 2.0); }\n", row.text));
		Stage& stage = src.get_stage();
		std::vector<std::string> messages;
		for(const Diagnostic& d: stage.diagnostics)
		{
			EXPECT_EQ(Diagnostic::WARN, d.severity);
			messages.push_back(d.message);
		}
		EXPECT_EQ(row.warnings, messages);
		EXPECT_TRUE(src.is_fixpoint());
		// Counted again after is_fixpoint(), so a warning repeated by then would show up here.
		EXPECT_EQ(row.warnings.size(), stage.diagnostics.size());

		// The map must hold the overriding function. The loop then checks that other declarations
		// with its key point to it and have lost their bodies.
		FunctionDeclaration* winner = stage.functions.at(row.warnings.empty() ? "g(float)" : "min(vec2,float)");
		EXPECT_EQ(1, winner->source);
		for(FunctionDeclaration* f: find_nodes<FunctionDeclaration>(stage.content, false))
			if(f->name==winner->name && f->signature==winner->signature && f!=winner)
			{
				EXPECT_EQ(winner, f->definition);
				EXPECT_TRUE(f->body.body.empty());
			}
	}
}

TEST(FunctionResolver, KeptIndexForgetsRemovedDeclarations)
{
	// Each row removes some declarations of f(float) (0: first prototype, 1:
	// second prototype, 2: the definition), in one removal per group with no
	// resolve between them; the resolve that follows reads the kept index and
	// must agree with one that keys every declaration again.
	struct Row { std::vector<std::vector<unsigned>> removed; int call_target; int map_value; };
	// Minus one stands for null. The call in g comes after both prototypes but before the
	// definition: removing 0 moves the call to 1 and leaves the map at 2, while removing 0 and 1
	// leaves the call without a target even though the map still has the definition.
	const Row rows[] =
	{
		{ { { 0 } }, 1, 2 },
		{ { { 2 } }, 0, 0 },
		{ { { 0, 2 } }, 1, 1 },
		{ { { 0, 1 } }, -1, 2 },
		{ { { 0, 1, 2 } }, -1, -1 },
		{ { { 2 }, { 0 } }, 1, 1 },
		{ { { 0 }, { 1, 2 } }, -1, -1 },
		{ { { 1 }, { 0 } }, -1, 2 }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(testing::PrintToString(row.removed));
		ResolvedSource src("float f(float x);\nfloat f(float x);\nfloat g() { return f(1.0); }\nfloat f(float x) { return x; }\n"
			"#pragma QOR stage(vertex)\nvoid main() { g(); }\n");
		Stage& stage = src.get_stage();
		ASSERT_TRUE(stage.function_index.valid);
		std::vector<FunctionDeclaration*> funcs;
		for(FunctionDeclaration* f: find_nodes<FunctionDeclaration>(stage.content))
			if(f->name=="f")
				funcs.push_back(f);
		ASSERT_EQ(3U, funcs.size());

		for(const std::vector<unsigned>& group: row.removed)
		{
			NodeSet removed;
			for(unsigned i: group)
				removed.insert(funcs[i]);
			NodeRemover().apply(stage, removed);
		}
		FunctionResolver resolver;
		resolver.apply(stage);
		// Without this check the test could pass by a full rebuild and say nothing about the kept
		// index.
		EXPECT_TRUE(resolver.reused_index());
		EXPECT_TRUE(stage.function_index.valid);

		FunctionCall* call = get_calls(stage, "f").at(0);
		EXPECT_EQ((row.call_target<0 ? nullptr : funcs[row.call_target]), call->declaration);
		auto i = stage.functions.find("f(float)");
		EXPECT_EQ((row.map_value<0 ? nullptr : funcs[row.map_value]), (i!=stage.functions.end() ? i->second : nullptr));

		// Copied before the index is cleared, since the second resolve may rewrite the map it is
		// compared with.
		std::map<std::string, FunctionDeclaration*> kept = stage.functions;
		stage.function_index.clear();
		EXPECT_FALSE(FunctionResolver().apply(stage));
		EXPECT_EQ(kept, stage.functions);
	}
}
