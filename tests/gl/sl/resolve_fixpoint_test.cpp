#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include "gl/sl/stage.h"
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
					EXPECT_NE(nullptr, expr->type) << kv.first;
		}
	EXPECT_EQ(39U, defined);
}
