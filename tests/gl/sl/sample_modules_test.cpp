/*
 * Compiles a sample shader up to the module step and checks that its expressions, variable
 * references and calls were resolved. The text is read from the test data directory, and
 * lighting.glsl is offered to the compiler by name through an in-memory collection.
 * CompilerTestPeer then opens the compiled module, whose stages are walked node by node before the
 * warnings and interface blocks are compared.
 */
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

// A file that cannot be opened gives an empty string rather than an error, hence the test's
// assertion that scene has text.
std::string read_data(const std::string& name)
{
	std::ifstream in(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/"+name);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

}

TEST(SampleModules, EveryStageResolvesCompletely)
{
	std::string lighting = read_data("lighting.glsl");
	std::string scene = read_data("scene.glsl");
	ASSERT_FALSE(scene.empty());
	DataFile::BuiltinSource source;
	source.add_object("lighting.glsl", lighting.data(), lighting.size());
	DataFile::Collection collection;
	collection.add_source(source);

	IO::Memory io(scene.data(), scene.size());
	Compiler compiler(Features::latest(OPENGL));
	compiler.load_source(io, &collection, "scene.glsl");
	compiler.compile(Compiler::MODULE);

	for(Stage& stage: CompilerTestPeer::get_module(compiler).stages)
	{
		SCOPED_TRACE(Stage::get_stage_name(stage.type));
		for(Node* n: collect_nodes(stage.content))
		{
			std::string where = std::to_string(n->source)+":"+std::to_string(n->line);
			if(auto* expr = dynamic_cast<Expression*>(n))
			{
				EXPECT_TRUE(expr->type) << where;
			}
			if(auto* ref = dynamic_cast<VariableReference*>(n))
			{
				EXPECT_TRUE(ref->declaration) << where << " " << ref->name;
			}
			if(auto* call = dynamic_cast<FunctionCall*>(n))
			{
				// A constructor such as vec4(...) has no function declaration to point to, so
				// either one is enough.
				EXPECT_TRUE(call->declaration || call->constructor) << where << " " << call->name;
			}
		}

		std::vector<std::string> warnings;
		for(const Diagnostic& d: stage.diagnostics)
			warnings.push_back(d.message);
		// Whole vectors are compared, so an extra, missing or reordered warning in any stage
		// fails.
		EXPECT_EQ((std::vector<std::string>{
			"Overriding function 'min(vec2,float)' without the override keyword is deprecated",
			"Overriding function 'min(vec2,float)' not declared as virtual is deprecated" }), warnings);
	}

	// The redeclared member of the built-in block took the size.
	Stage& vertex = CompilerTestPeer::get_module(compiler).stages.front();
	// at() throws when the key is missing, which ends the test before the pointer is used.
	VariableDeclaration* per_vertex = vertex.interface_blocks.at("out gl_PerVertex");
	EXPECT_EQ(0, per_vertex->source);
	EXPECT_TRUE(vertex.interface_blocks.count("transform"));
	std::string report = CompilerTestPeer::format_diagnostics(compiler);
	EXPECT_EQ("scene.glsl:19: Overriding function 'min(vec2,float)' without the override keyword is deprecated",
		report.substr(0, report.find('\n')));
}
