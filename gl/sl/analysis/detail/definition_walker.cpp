/*
 * Walks syntax trees in evaluation order and tells reach of the reads, writes, branches and loops
 * it meets. Visiting an expression leaves the variable it leads to, with its access chain, in
 * r_target and r_root. The flag composite holds a read back until the outermost access, and
 * write_only suppresses it for a pure target. Assignments, increments, output arguments and
 * declarations then define the variable, and exits read what is in handed_back. Variables pass
 * through meet first, so that the current unit can record what reached them before it changed
 * them.
 */
#include "gl/sl/analysis/detail/definition_walker.h"
#include <cstring>
#include <string>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

namespace {

/** The chain index of a subscript that is not known. */
const std::uint8_t unknown_element_index = 63;

bool is_token(const Operator* oper, const char* token)
{
	// A null operator matches no token; differing first characters spare the call of strcmp.
	return oper && oper->token[0]==token[0] && !std::strcmp(oper->token, token);
}

bool starts_with(const std::string& s, const char* prefix)
{
	return !s.compare(0, std::strlen(prefix), prefix);
}

} // namespace

/** Finds in a function what ends its invocation's part where it stands: a
discard, or a call that emits, discards or does what is not known. */
class DefinitionWalker::ExitFinder: private TraversingVisitor
{
private:
	DefinitionWalker& flow;
	bool found = false;

public:
	explicit ExitFinder(DefinitionWalker& f): flow(f) { }

	bool apply(const FunctionDeclaration& func)
	{
		const_cast<FunctionDeclaration&>(func).body.visit(*this);
		return found;
	}

private:
	using TraversingVisitor::visit;
	void visit(NodePtr<Expression>& expr) override
	{
		// Statements are still traversed after a find, but their expressions are no longer
		// entered; found is not reset, so a finder serves for one function.
		if(!found)
			expr->visit(*this);
	}

	void visit(FunctionCall& call) override
	{
		// A call that is no exit itself may still have one among its arguments, so those are
		// searched.
		if(flow.is_exit(call))
			found = true;
		else
			TraversingVisitor::visit(call);
	}

	void visit(Jump& jump) override
	{
		// A return, break or continue leaves the invocation running and does not count.
		if(jump.keyword=="discard")
			found = true;
	}
};

// The vectors keep their capacity, so a cleared unit can be filled again without new allocations;
// has_room tells whether there is such storage.
void DefinitionWalker::Unit::clear()
{
	statement = nullptr;
	definitions.clear();
	reads.clear();
	hits.clear();
	entry.clear();
	exit.clear();
	lists.clear();
	locals.clear();
	callees.clear();
	exits = false;
	stops = false;
	settled = true;
	stamp = 0;
}

bool DefinitionWalker::Unit::has_room() const
{
	return definitions.capacity() || reads.capacity() || hits.capacity() || entry.capacity() || exit.capacity()
		|| lists.capacity() || locals.capacity() || callees.capacity();
}

bool DefinitionWalker::hands_back(const VariableDeclaration& var, const Stage& stage, bool parameter)
{
	if(parameter)
		return is_output_parameter(var);
	// Most are uniforms or inputs; the length tells them apart first.
	const std::string& iface = var.interface;
	if(iface.size()==3 && iface=="out")
	{
		// A vertex output named gl_Position is handed back by its prefix, while one named color is
		// only if it has a linked_declaration.
		bool builtin = (starts_with(var.name, "gl_") || (var.block_declaration && starts_with(var.block_declaration->block_name, "gl_")));
		return (stage.type==Stage::FRAGMENT || var.linked_declaration || builtin);
	}
	// Other invocations see buffers and shared variables.
	return (iface.size()==6 && (iface=="buffer" || iface=="shared"));
}

ReachingDefinitions::Variable& DefinitionWalker::meet(Statement* decl)
{
	ReachingDefinitions::Variable& var = reach->get_variable(decl);
	meet(var);
	return var;
}

void DefinitionWalker::meet(ReachingDefinitions::Variable& var)
{
	// Only the first meeting in a unit counts. It has to come before the unit's own first change
	// to the variable, or entry would hold that change as something that reached the unit from
	// before.
	if(var.walker_stamp==unit_stamp)
		return;
	var.walker_stamp = unit_stamp;
	materialize(var);
	if(!keep_lists)
		return;
	met.push_back(&var);
	std::size_t n;
	Definition* const* now = reach->get_reaching(var, n);
	std::uint32_t begin = unit->lists.size();
	unit->lists.insert(unit->lists.end(), now, now+n);
	// The entry holds positions, not pointers, because lists may move as it grows. With 5
	// definitions listed already and 2 reaching the variable, it gets the range 5 to 7.
	unit->entry.push_back({ var.declaration, begin, static_cast<std::uint32_t>(unit->lists.size()) });
}

DefinitionWalker::ReadRecord& DefinitionWalker::next_read()
{
	// A chunk is filled only up to its reserved capacity, so records never move and the address
	// given to count_read stays good while later reads are added. Room grows 64, 128, 256 and so
	// on up to 4096, and a chunk used before is cleared as it is taken again.
	if(!n_read_chunks || reads[n_read_chunks-1].size()==reads[n_read_chunks-1].capacity())
	{
		if(n_read_chunks==reads.size())
		{
			std::size_t size = (reads.empty() ? 64 : std::min<std::size_t>(reads.back().capacity()*2, 4096));
			reads.emplace_back();
			reads.back().reserve(size);
		}
		reads[n_read_chunks++].clear();
	}
	std::vector<ReadRecord>& chunk = reads[n_read_chunks-1];
	chunk.emplace_back();
	return chunk.back();
}

// The chain is widened on a copy: in a[2] += x the target is read as any element here, and
// r_target still names element 2 for the definition that follows.
void DefinitionWalker::read(const Assignment::Target& target)
{
	if(write_only || !target.declaration)
		return;
	ReachingDefinitions::Variable& var = meet(target.declaration);
	ReadRecord& r = next_read();
	r.node = r_root;
	// A read is taken as one of any element; the element a literal
	// subscript selects serves the writes.
	Assignment::Target read_target = target;
	for(unsigned i=0; (i<read_target.chain_len && i<7); ++i)
		if((read_target.chain[i]&Assignment::Target::ARRAY)==Assignment::Target::ARRAY)
			read_target.chain[i] = Assignment::Target::ARRAY|unknown_element_index;
	reach->count_read(var, read_target, &r.read);
}

// Callers check that the target has a declaration.
void DefinitionWalker::define(const Assignment::Target& target, Node* node)
{
	reach->define(meet(target.declaration), target, node, true, make_definition(node));
}

void DefinitionWalker::note_callee(const FunctionCall& call)
{
	// Listed once per call, so a function called twice appears twice.
	if(unit && !call.constructor && call.declaration && call.declaration->definition)
		unit->callees.push_back(call.declaration->definition);
}

void DefinitionWalker::read_handed_back()
{
	if(unit)
		unit->exits = true;
	for(ReachingDefinitions::Variable* var: handed_back)
	{
		meet(*var);
		reach->read_all(*var);
	}
}

void DefinitionWalker::visit_read(NodePtr<Expression>& expr)
{
	// The operand starts afresh, whatever chain or target surrounds it. Clearing r_target
	// afterwards keeps the enclosing expression from taking the operand's variable for its own.
	bool saved_composite = composite;
	bool saved_write = write_only;
	composite = false;
	write_only = false;
	visit(expr);
	composite = saved_composite;
	write_only = saved_write;
	r_target = Assignment::Target();
}

// Unlike visit_read this leaves r_target set; the caller must use or copy it before visiting
// anything else.
void DefinitionWalker::visit_target(NodePtr<Expression>& expr, bool read_too)
{
	bool saved_composite = composite;
	bool saved_write = write_only;
	composite = false;
	write_only = !read_too;
	visit(expr);
	composite = saved_composite;
	write_only = saved_write;
}

void DefinitionWalker::visit(VariableReference& ref)
{
	r_target = Assignment::Target(ref.declaration);
	r_root = &ref;
	// In an access chain the whole chain is read.
	if(!composite)
		read(r_target);
}

void DefinitionWalker::visit_access(Expression& left, Assignment::Target::ChainType kind, unsigned i)
{
	bool outer = composite;
	// Reset first, since the left side may lead to no variable. In a.b.c the inner access adds b
	// without reading, as composite is set, and the outer one adds c and reads the whole chain
	// once.
	r_target = Assignment::Target();
	composite = true;
	left.visit(*this);
	composite = outer;
	if(r_target.declaration)
	{
		r_target.add_to_chain(kind, i);
		if(!outer)
			read(r_target);
	}
}

void DefinitionWalker::visit(MemberAccess& access)
{
	visit_access(*access.left, Assignment::Target::MEMBER, access.index);
}

void DefinitionWalker::visit(Swizzle& swizzle)
{
	// A swizzle of a swizzle reads nothing the vector's own step does not.
	visit_access(get_swizzled(swizzle), Assignment::Target::SWIZZLE, get_swizzle_mask(swizzle));
}

void DefinitionWalker::visit(UnaryExpression& unary)
{
	if(is_increment(unary.oper))
	{
		// The old value is read before the new one is defined.
		visit_target(unary.expression, true);
		if(r_target.declaration)
			define(r_target, &unary);
	}
	else
		visit_read(unary.expression);
	r_target = Assignment::Target();
}

void DefinitionWalker::visit(BinaryExpression& binary)
{
	if(is_token(binary.oper, "["))
	{
		bool outer = composite;
		r_target = Assignment::Target();
		composite = true;
		visit(binary.left);
		// Visiting the subscript overwrites both r_target and r_root. In a[b[i]] the chain of a is
		// set aside, b[i] is read on its own, and a is taken up again.
		Assignment::Target chain = r_target;
		const VariableReference* root = r_root;
		composite = outer;
		// The subscript is read even where the element is only written.
		visit_read(binary.right);
		r_target = chain;
		r_root = root;
		if(r_target.declaration)
		{
			r_target.add_to_chain(Assignment::Target::ARRAY, get_subscript_index(*binary.right));
			if(!outer)
				read(r_target);
		}
		return;
	}

	visit_read(binary.left);
	if(is_token(binary.oper, "&&") || is_token(binary.oper, "||"))
	{
		// The right operand may be skipped.
		reach->begin_branch();
		visit_read(binary.right);
		// The empty side stands for the operand being skipped, so definitions from before it still
		// reach what follows.
		reach->else_branch();
		reach->end_branch();
	}
	else
		visit_read(binary.right);
}

void DefinitionWalker::visit(Assignment& assign)
{
	visit_target(assign.left, !is_token(assign.oper, "="));
	Assignment::Target target = r_target;
	// Read before the target is defined, so in a = a + 1 the right side sees the earlier
	// definition of a.
	visit_read(assign.right);
	if(target.declaration)
		define(target, &assign);
	r_target = Assignment::Target();
}

void DefinitionWalker::visit(TernaryExpression& ternary)
{
	visit_read(ternary.condition);
	reach->begin_branch();
	visit_read(ternary.true_expr);
	reach->else_branch();
	visit_read(ternary.false_expr);
	reach->end_branch();
}

void DefinitionWalker::visit(FunctionCall& call)
{
	const FunctionDeclaration* func = (call.constructor ? nullptr : call.declaration);
	// Nested calls share pending_writes as a stack. If an outer call has one write waiting, an
	// inner one starts at 1, defines only its own and shrinks the list back to 1.
	std::size_t first_written = pending_writes.size();
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		const VariableDeclaration* param = (func && i<func->parameters.size() ? func->parameters[i].get() : nullptr);
		if(param && is_output_parameter(*param))
		{
			visit_target(call.arguments[i], param->interface=="inout");
			if(r_target.declaration)
				pending_writes.emplace_back(r_target, call.arguments[i].get());
		}
		else
			visit_read(call.arguments[i]);
	}
	note_callee(call);
	if(is_exit(call))
	{
		if(unit)
			unit->stops = true;
		// The exit happens inside the call, so it must see the output arguments as they were
		// before the call wrote them.
		read_handed_back();
	}
	// The arguments are written when the call returns.
	for(std::size_t i=first_written; i<pending_writes.size(); ++i)
		define(pending_writes[i].first, pending_writes[i].second);
	pending_writes.resize(first_written);
	r_target = Assignment::Target();
}

bool DefinitionWalker::is_exit(const FunctionCall& call)
{
	if(call.constructor)
		return false;
	if(!call.declaration)
		return true;
	const FunctionDeclaration* def = call.declaration->definition;
	// A built-in without a result is called for what it does: EmitVertex,
	// a barrier, an image store.
	if(!def)
		return (call.declaration->return_type.size()==4 && call.declaration->return_type=="void");
	auto i = exiting_functions.find(def);
	if(i!=exiting_functions.end())
		return i->second;
	// Recursion is refused elsewhere; should it get here, assume the worst.
	exiting_functions[def] = true;
	// A function that calls itself meets its own provisional true here, and true is then what
	// stays stored.
	bool exits = ExitFinder(*this).apply(*def);
	exiting_functions[def] = exits;
	return exits;
}

void DefinitionWalker::visit(StructDeclaration& strct)
{
	bool saved = in_struct;
	// Struct members are variable declarations too; the flag makes their visit return before they
	// are listed or defined.
	in_struct = true;
	TraversingVisitor::visit(strct);
	in_struct = saved;
}

void DefinitionWalker::visit(VariableDeclaration& var)
{
	bool saved_composite = composite;
	composite = false;
	// Comes before the definition, so that what is read on the way does not see the variable's new
	// value.
	TraversingVisitor::visit(var);
	composite = saved_composite;
	if(in_struct)
		return;

	// A local variable is never handed back, whatever its interface says.
	bool handed = ((in_parameters || !current_function) && hands_back(var, *stage, in_parameters));
	if(current_function)
	{
		function_locals.push_back(&var);
		if(keep_lists)
			unit->locals.push_back(&var);
	}
	else
		top_variables.push_back(&var);
	// A top-level variable without a value has nothing to define.
	if(!current_function && !var.init_expression && !handed)
		return;
	ReachingDefinitions::Variable& reached = meet(&var);
	if(!current_function)
		met_globals.push_back({ &var, handed, static_cast<bool>(var.init_expression) });
	if(handed)
	{
		handed_back.push_back(&reached);
		// Parameters added later do not move this count, which marks where the stage's own entries
		// end.
		if(!current_function)
			n_global_handed = handed_back.size();
	}
	// Initial values of the stage's variables outlive a single body's walk and have their own
	// store. Inside a function even a declaration without a value defines the whole variable.
	if(!current_function)
	{
		if(var.init_expression)
			reach->initialize(reached, &var, &get_initial_value(var));
	}
	else if(var.init_expression)
		reach->initialize(reached, &var, make_definition(&var));
	else
		reach->define(reached, Assignment::Target(&var), &var, true, make_definition(&var));
}

void DefinitionWalker::visit(FunctionDeclaration& func)
{
	// Met outside the bodies, which are walked on their own.
	if(outside_functions && !func.body.body.empty())
		outside_functions->push_back(&func);
}

void DefinitionWalker::visit(Conditional& cond)
{
	visit_read(cond.condition);
	reach->begin_branch();
	cond.body.visit(*this);
	reach->else_branch();
	cond.else_body.visit(*this);
	reach->end_branch();
}

void DefinitionWalker::visit(Iteration& iter)
{
	reach->begin_loop();
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	// The initial statement runs once, but the condition is tested again each round and so belongs
	// inside the rounds, where definitions made by the body can reach it.
	reach->begin_rounds();
	if(iter.condition)
		visit_read(iter.condition);
	iter.body.visit(*this);
	// Precedes the loop expression because that runs after a continue as well as after the body's
	// end.
	reach->end_round();
	if(iter.loop_expression)
		visit_read(iter.loop_expression);
	reach->end_loop();
}

void DefinitionWalker::visit(Return& ret)
{
	// The expression may itself write something handed back, so it is walked before the exit
	// reads.
	if(ret.expression)
		visit_read(ret.expression);
	read_handed_back();
}

void DefinitionWalker::visit(Jump& jump)
{
	if(jump.keyword=="break")
		reach->loop_break();
	else if(jump.keyword=="continue")
		reach->loop_continue();
	else if(jump.keyword=="discard")
	{
		// A discard ends the caller's invocation as well, which a return does not; a return
		// therefore sets exits alone.
		if(unit)
			unit->stops = true;
		// Stores made before it stay.
		read_handed_back();
	}
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor
