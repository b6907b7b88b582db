// The edges of the analysis of reaching definitions, driven by a script of
// the events a walking pass reports: which definitions the one read sees.
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "gl/sl/analysis/reaching_definitions.h"

using namespace Qor::GL::SL;

namespace {

/** Runs the script and gives the numbers of the definitions that the read
"r" sees.  Words: iN the declaration's value, dN a definition that surely
runs, cN one that may not (in a skipped operand), "if" "else" "fi" a branch,
"loop" before the initializer, "rounds" after it, "end" at the end of the
body, "pool" after the increment, "break", "continue", "exit" a return or a
discard, which reads what the function hands back, and "fn" "nf" around a function.  Given a map, the reads are counted, and their counts in each
definition go to the map. */
std::set<int> run_script(const std::string& script, std::map<int, unsigned>* n_reads = nullptr)
{
	VariableDeclaration var;
	FunctionDeclaration func;
	ReachingDefinitions reach;
	ReachingDefinitions::Variable& v = reach.get_variable(&var);
	const Assignment::Target whole(&var);
	std::map<const ReachingDefinitions::Definition*, int> numbers;
	ReachingDefinitions::Read read;
	const std::map<std::string, void (ReachingDefinitions::*)()> edges =
	{
		{ "if", &ReachingDefinitions::begin_branch }, { "else", &ReachingDefinitions::else_branch },
		{ "fi", &ReachingDefinitions::end_branch }, { "loop", &ReachingDefinitions::begin_loop },
		{ "rounds", &ReachingDefinitions::begin_rounds }, { "end", &ReachingDefinitions::end_round },
		{ "pool", &ReachingDefinitions::end_loop }, { "break", &ReachingDefinitions::loop_break },
		{ "continue", &ReachingDefinitions::loop_continue }, { "nf", &ReachingDefinitions::end_function }
	};
	std::istringstream words(script);
	for(std::string w; words>>w; )
	{
		bool numbered = (w.size()>1 && std::isdigit(static_cast<unsigned char>(w[1])));
		if(numbered && w[0]=='i')
			numbers[&reach.initialize(v, nullptr)] = std::stoi(w.substr(1));
		else if(numbered && (w[0]=='d' || w[0]=='c'))
			numbers[&reach.define(v, whole, nullptr, w[0]=='d')] = std::stoi(w.substr(1));
		else if(w=="r" && n_reads)
			reach.count_read(v, whole, &read);
		else if(w=="r")
			reach.read(v, whole, &read);
		else if(w=="exit")
			reach.read_all(v);
		else if(w=="fn")
			reach.begin_function(func);
		else if(edges.count(w))
			(reach.*edges.at(w))();
		else
			ADD_FAILURE() << "unknown word " << w;
	}
	std::set<int> seen;
	reach.for_each_definition([&](const ReachingDefinitions::Definition& d){
		if(d.read)
			seen.insert(numbers[&d]);
		if(n_reads)
			(*n_reads)[numbers[&d]] = d.n_reads;
	});
	// The record of the read agrees with the marks.
	if(seen.size()==1)
		EXPECT_TRUE(read.reached_only_by(read.only)) << script;
	else
		EXPECT_FALSE(read.reached_only_by(read.only)) << script;
	return seen;
}

} // namespace

TEST(ReachingDefinitionsTest, EveryEdgeReachesTheRead)
{
	const struct
	{
		const char* script;
		std::set<int> seen;
	} cases[] =
	{
		{ "fn d1 d2 r nf", { 2 } },
		{ "fn d1 c2 r nf", { 1, 2 } },
		{ "fn d1 if d2 else fi r nf", { 1, 2 } },
		{ "fn d1 if d2 else d3 fi r nf", { 2, 3 } },
		{ "fn d1 if d2 else d3 r fi nf", { 3 } },
		// A loop may run no round; its increment runs only after one.
		{ "fn d1 loop rounds end d2 pool r nf", { 1, 2 } },
		{ "fn d1 loop d2 rounds end pool r nf", { 2 } },
		{ "fn d1 loop d2 rounds d3 end pool r nf", { 2, 3 } },
		{ "fn d1 loop rounds d2 end pool r nf", { 1, 2 } },
		// A read in the body sees what later rounds assign.
		{ "fn d1 loop rounds r d2 end pool nf", { 1, 2 } },
		{ "fn d1 loop rounds r end d2 pool nf", { 1, 2 } },
		// A break leaves the body's value of that point; a continue takes it to the increment.
		{ "fn d1 loop rounds d2 if break else fi d3 end pool r nf", { 1, 2, 3 } },
		{ "fn d1 loop rounds d2 if continue else fi d3 end r pool nf", { 2, 3 } },
		{ "fn d1 loop rounds d2 if continue else fi d3 end d4 r pool nf", { 4 } },
		// A body starts again from what holds before any function runs, also
		// where it first assigns inside a branch or a loop, and what held before
		// comes back at its end.
		{ "i1 fn d2 nf fn r nf", { 1 } },
		{ "i1 fn d2 nf fn if d3 else r fi nf", { 1 } },
		{ "fn d1 nf fn if d2 else r fi nf", { } },
		{ "i1 fn d2 nf fn if d3 else fi nf r", { 1, 2, 3 } },
		{ "i1 fn d2 nf fn loop rounds d3 end pool nf r", { 1, 2, 3 } },
		// A return or a discard in a loop sees what the body assigns after it
		// on the next round, also from an inner loop.
		{ "fn d1 loop rounds if exit else fi d2 end pool d3 nf", { 1, 2 } },
		{ "fn d1 loop rounds loop rounds if exit else fi end pool d2 end pool d3 nf", { 1, 2 } }
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.seen, run_script(c.script)) << c.script;
}

TEST(ReachingDefinitionsTest, EachReadCountsOnceInWhatItSees)
{
	const struct
	{
		const char* script;
		std::map<int, unsigned> n_reads;
	} cases[] =
	{
		{ "fn d1 r r d2 r nf", { { 1, 2 }, { 2, 1 } } },
		{ "fn d1 if d2 r else fi r nf", { { 1, 1 }, { 2, 2 } } },
		// A read of the body counts, at the end of the loop, what later rounds
		// assign, and what it counted already it does not count again.
		{ "fn d1 loop rounds r d2 end pool nf", { { 1, 1 }, { 2, 1 } } },
		{ "fn d1 loop rounds r end pool nf", { { 1, 1 } } },
		{ "fn d1 loop rounds loop rounds r end pool d2 end pool nf", { { 1, 1 }, { 2, 1 } } },
		{ "fn d1 loop rounds loop rounds r d2 end pool d3 end pool nf", { { 1, 1 }, { 2, 1 }, { 3, 1 } } },
		{ "fn d1 loop rounds r if d2 continue else fi d3 end pool nf", { { 1, 1 }, { 2, 1 }, { 3, 1 } } },
		// A break's state merged at the end of the loop lists d2 twice.
		{ "fn d1 loop rounds if d2 break else fi end pool r nf", { { 1, 1 }, { 2, 1 } } }
	};
	for(const auto& c: cases)
	{
		std::map<int, unsigned> n_reads;
		run_script(c.script, &n_reads);
		EXPECT_EQ(c.n_reads, n_reads) << c.script;
	}
}
