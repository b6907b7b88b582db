// The walks of definitions kept per top statement of a body: after a change,
// what they answer is what a fresh walk of the stage answers.
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/stage.h"
#include "gl/sl/analysis/definition_flow.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/** The references to a variable, in the order of the text. */
class ReferenceFinder: public TraversingVisitor
{
public:
	std::string name;
	std::vector<const VariableReference*> found;

	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override
	{
		if(ref.name==name)
			found.push_back(&ref);
	}
};

/** main with the given body, after get or, declared first, before it. */
Stage& compile_fragment(Compiler& compiler, const std::string& body, bool callee_after = false)
{
	const std::string get = "void get(out float x) { x = b; }\n";
	compiler.set_source("#pragma QOR stage(fragment)\nuniform float a;\nuniform float b;\nout vec4 frag_color;\n"
		+(callee_after ? "void get(out float x);\n" : get)
		+"void main()\n{\n"+body+"}\n"+(callee_after ? get : std::string()), "walk.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::MODULE);
	for(Stage& s: CompilerTestPeer::get_module(compiler).stages)
		if(s.type==Stage::FRAGMENT)
			return s;
	throw std::runtime_error("no fragment stage");
}

FunctionDeclaration& find_function(Stage& s, const std::string& name)
{
	for(NodePtr<Statement>& st: s.content.body)
		if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()); func && func->name==name && !func->body.body.empty())
			return *func;
	throw std::runtime_error("no "+name);
}

FunctionDeclaration& find_main(Stage& s)
{
	return find_function(s, "main");
}

/** The reads of a variable in the last statement of main. */
std::vector<const VariableReference*> find_last_reads(FunctionDeclaration& main_func, const std::string& name)
{
	ReferenceFinder finder;
	finder.name = name;
	main_func.body.body.back()->visit(finder);
	return finder.found;
}

/** The read of v in the last statement of main sees the first statement's
value alone. */
void expect_v_from_first_statement(const DefinitionFlow& flow, FunctionDeclaration& main_func)
{
	const DefinitionFlow::Definition* initial = flow.get_definition(main_func.body.body.front().get());
	ASSERT_TRUE(initial);
	std::vector<const VariableReference*> reads = find_last_reads(main_func, "v");
	ASSERT_EQ(1U, reads.size());
	const DefinitionFlow::Read* read = flow.get_read(reads.front());
	ASSERT_TRUE(read);
	EXPECT_TRUE(read->reached_only_by(initial));
}

} // namespace

TEST(DefinitionFlowTest, EveryWriteNamesWhatItsTargetSelects)
{
	/* The element of a literal subscript, the components of a swizzle of a
	swizzle: the same for an assignment, an increment and an out argument.
	Each writes v.y alone. */
	const char* const writes[] =
	{
		"v[1] = b;", "v[1]++;", "get(v[1]);",
		"v.yx.x = b;", "v.yx.x++;", "get(v.yx.x);"
	};
	for(const char* w: writes)
	{
		SCOPED_TRACE(w);
		Compiler compiler(Features::latest(OPENGL));
		Stage& stage = compile_fragment(compiler, std::string("vec2 v = vec2(a);\n")+w+"\nfrag_color = vec4(v.x, v.y, 0.0, 1.0);\n");
		FunctionDeclaration& main_func = find_main(stage);
		DefinitionFlow flow;
		flow.apply(stage);
		const DefinitionFlow::Definition* initial = flow.get_definition(main_func.body.body.front().get());
		std::vector<const VariableReference*> reads = find_last_reads(main_func, "v");
		ASSERT_TRUE(initial);
		ASSERT_EQ(2U, reads.size());
		const DefinitionFlow::Read* x = flow.get_read(reads[0]);
		const DefinitionFlow::Read* y = flow.get_read(reads[1]);
		ASSERT_TRUE(x && y);
		EXPECT_TRUE(x->reached_only_by(initial));
		EXPECT_TRUE(y->several);
	}
}

TEST(DefinitionFlowTest, UnitsPastAConvergencePointThatStillMeetAChangedVariableAreWalkedAgain)
{
	/* Deleting the branch leaves v the initial value alone.  The unit right
	after it reads v, so the walk goes on past it; the read far later must
	learn it too, though the units from the first point on that meet v
	include one that the walk has passed by then. */
	std::string body = "float v = a;\nif(b>0.0) v = b;\nfloat w = v;\n";
	for(unsigned i=0; i<40; ++i)
		body += "frag_color.y = b*"+std::to_string(i)+".0;\n";
	body += "frag_color.x = v;\n";
	Compiler compiler(Features::latest(OPENGL));
	Stage& stage = compile_fragment(compiler, body);
	FunctionDeclaration& main_func = find_main(stage);

	DefinitionFlow kept;
	kept.apply(stage);
	auto branch = std::next(main_func.body.body.begin());
	StatementSet changed;
	changed.insert(branch->get());
	main_func.body.body.erase(branch);
	kept.forget_statements(&main_func, changed);
	kept.apply(stage);

	ReferenceFinder finder;
	finder.name = "v";
	main_func.visit(finder);
	ASSERT_EQ(2U, finder.found.size());
	const DefinitionFlow::Definition* initial = kept.get_definition(main_func.body.body.front().get());
	ASSERT_TRUE(initial);
	for(const VariableReference* ref: finder.found)
	{
		const DefinitionFlow::Read* read = kept.get_read(ref);
		ASSERT_TRUE(read) << "line " << ref->line;
		EXPECT_TRUE(read->reached_only_by(initial)) << "line " << ref->line;
	}
	EXPECT_EQ(2U, initial->n_reads);

	unsigned disagreements = 0;
	kept.disagreements = &disagreements;
	kept.apply(stage);
	EXPECT_EQ(0U, disagreements);
}

TEST(DefinitionFlowTest, CallerIsWalkedAgainWhereOnlyWhatItsCalleeWritesChanged)
{
	/* Only the callee changed, and it still neither discards nor exits:
	its argument is no longer written, so the read after the call sees the
	value before it again.  A caller before the callee's body is walked
	once the callee has been. */
	for(bool callee_after: { false, true })
	{
		SCOPED_TRACE(callee_after ? "callee after its caller" : "callee before its caller");
		Compiler compiler(Features::latest(OPENGL));
		Stage& stage = compile_fragment(compiler, "float v = a;\nget(v);\nfrag_color.x = v;\n", callee_after);
		FunctionDeclaration& main_func = find_main(stage);
		FunctionDeclaration& get_func = find_function(stage, "get");

		DefinitionFlow kept;
		kept.apply(stage);
		for(NodePtr<Statement>& st: stage.content.body)
			if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()); func && func->name=="get")
				func->parameters.front()->interface = "in";
		kept.forget(&get_func);
		unsigned disagreements = 0;
		kept.disagreements = &disagreements;
		kept.apply(stage);
		EXPECT_EQ(0U, disagreements);
		expect_v_from_first_statement(kept, main_func);
	}
}

TEST(DefinitionFlowTest, BodyThatChangesLengthCountsOnlyTheCallsItStillMakes)
{
	/* A body of fewer than 32 top statements is walked whole, a longer one
	per statement.  Once main has grown past the short ones or shrunk below
	them, a change of what get's calls do walks main again only where main
	still calls get, and then the read after the call learns it.  A count
	left from the whole walk would walk main for a call it no longer makes:
	its answers stay right, so the walks are counted. */
	struct LengthCase
	{
		const char* name;
		bool long_first;
		bool keeps_call;
	};
	const LengthCase length_cases[] =
	{
		{ "grows, no longer calling", false, false },
		{ "grows, still calling", false, true },
		{ "shrinks, no longer calling", true, false }
	};
	std::string filler;
	for(unsigned i=0; i<40; ++i)
		filler += "frag_color.y = b*"+std::to_string(i)+".0;\n";
	for(const LengthCase& c: length_cases)
	{
		SCOPED_TRACE(c.name);
		// A short main holds the filler in a branch and grows by taking its statements.
		std::string body = (c.long_first ? filler : "if(a>0.0)\n{\n"+filler+"}\n");
		Compiler compiler(Features::latest(OPENGL));
		Stage& stage = compile_fragment(compiler, "float v = a;\nget(v);\n"+body+"frag_color.x = v;\n");
		FunctionDeclaration& main_func = find_main(stage);
		FunctionDeclaration& get_func = find_function(stage, "get");

		DefinitionFlow kept;
		unsigned disagreements = 0;
		kept.disagreements = &disagreements;
		kept.apply(stage);
		NodeList<Statement>& top = main_func.body.body;
		auto call = std::next(top.begin());
		if(c.long_first)
			top.erase(std::next(call), std::prev(top.end()));
		else
		{
			auto branch = std::next(call);
			top.splice(branch, static_cast<Conditional&>(**branch).body.body);
			top.erase(branch);
		}
		if(!c.keeps_call)
			top.erase(call);
		ASSERT_EQ(c.long_first, top.size()<32);
		kept.forget(&main_func);
		kept.apply(stage);

		std::uint64_t walks = kept.get_n_walks();
		get_func.parameters.front()->interface = "in";
		kept.forget(&get_func);
		kept.apply(stage);
		EXPECT_EQ(0U, disagreements);
		// get's body, and main's where it calls get.
		EXPECT_EQ(c.keeps_call ? 2U : 1U, kept.get_n_walks()-walks);
		expect_v_from_first_statement(kept, main_func);
	}
}
