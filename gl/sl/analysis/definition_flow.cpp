#include "gl/sl/analysis/definition_flow.h"
#include <algorithm>
#include <cstring>
#include "gl/sl/operator.h"
#include "gl/sl/pointer_set.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The chain index of a subscript that is not known. */
const unsigned unknown_element_index = 63;

bool is_token(const Operator* oper, const char* token)
{
	return oper && oper->token[0]==token[0] && !std::strcmp(oper->token, token);
}

bool starts_with(const std::string& s, const char* prefix)
{
	return !s.compare(0, std::strlen(prefix), prefix);
}

} // namespace

/** Finds in a function what ends its invocation's part where it stands: a
discard, or a call that emits, discards or does what is not known. */
class DefinitionFlow::ExitFinder: private TraversingVisitor
{
private:
	DefinitionFlow& flow;
	bool found = false;

public:
	explicit ExitFinder(DefinitionFlow& f): flow(f) { }

	bool apply(const FunctionDeclaration& func)
	{
		const_cast<FunctionDeclaration&>(func).body.visit(*this);
		return found;
	}

private:
	using TraversingVisitor::visit;
	void visit(NodePtr<Expression>& expr) override
	{
		if(!found)
			expr->visit(*this);
	}

	void visit(FunctionCall& call) override
	{
		if(flow.is_exit(call))
			found = true;
		else
			TraversingVisitor::visit(call);
	}

	void visit(Jump& jump) override
	{
		if(jump.keyword=="discard")
			found = true;
	}
};

void DefinitionFlow::apply(Stage& s, bool k, bool g)
{
	stage = &s;
	exiting_functions.clear();
	keep_reads = k;
	globals = g;
	s.content.visit(*this);
	// What is left at the end of the stage stays.
	read_handed_back();
	build_index();
}

bool DefinitionFlow::hands_back(const VariableDeclaration& var, const Stage& stage, bool parameter)
{
	if(parameter)
		return is_output_parameter(var);
	if(var.interface.empty())
		return false;
	if(var.interface=="out")
	{
		bool builtin = (starts_with(var.name, "gl_") || (var.block_declaration && starts_with(var.block_declaration->block_name, "gl_")));
		return (stage.type==Stage::FRAGMENT || var.linked_declaration || builtin);
	}
	// Other invocations see buffers and shared variables.
	return (var.interface=="buffer" || var.interface=="shared");
}

namespace {

template<typename T>
std::size_t find_slot(const std::vector<T*>& table, unsigned bits, const Node* node)
{
	std::size_t mask = table.size()-1;
	std::size_t i = pointer_hash(node)>>(64-bits);
	while(table[i] && table[i]->node!=node)
		i = (i+1)&mask;
	return i;
}

unsigned table_bits(std::size_t n)
{
	unsigned bits = 4;
	while((std::size_t(1)<<bits)<n*2)
		++bits;
	return bits;
}

} // namespace

void DefinitionFlow::build_index()
{
	std::size_t n = 0;
	reach.for_each_definition([&n](const Definition&){ ++n; });
	index_bits = table_bits(n);
	index.assign(std::size_t(1)<<index_bits, nullptr);
	reach.for_each_definition([this](const Definition& def){
		if(def.node)
			index[find_slot(index, index_bits, def.node)] = &def;
	});

	n = 0;
	for(const std::vector<ReadRecord>& chunk: reads)
		n += chunk.size();
	read_bits = table_bits(n);
	read_index.assign(std::size_t(1)<<read_bits, nullptr);
	for(const std::vector<ReadRecord>& chunk: reads)
		for(const ReadRecord& r: chunk)
		{
			// A reference read in parts has one record; the first one serves.
			const ReadRecord*& slot = read_index[find_slot(read_index, read_bits, r.node)];
			if(!slot)
				slot = &r;
		}
}

const DefinitionFlow::Definition* DefinitionFlow::get_definition(const Node* node) const
{
	return (index.empty() ? nullptr : index[find_slot(index, index_bits, node)]);
}

const DefinitionFlow::Read* DefinitionFlow::get_read(const VariableReference* node) const
{
	if(read_index.empty())
		return nullptr;
	const ReadRecord* r = read_index[find_slot(read_index, read_bits, node)];
	return (r ? &r->read : nullptr);
}

void DefinitionFlow::read(const Assignment::Target& target)
{
	if(write_only || !target.declaration)
		return;
	ReachingDefinitions::Variable* found = (globals ? &reach.get_variable(target.declaration) : reach.find_variable(target.declaration));
	if(!found)
		return;
	ReachingDefinitions::Variable& var = *found;
	if(!keep_reads)
	{
		// Then nobody asks how often either.
		reach.read(var, target);
		return;
	}
	if(reads.empty() || reads.back().size()==reads.back().capacity())
	{
		std::size_t size = (reads.empty() ? 64 : std::min<std::size_t>(reads.back().size()*2, 4096));
		reads.emplace_back();
		reads.back().reserve(size);
	}
	reads.back().push_back({ r_root, Read() });
	reach.count_read(var, target, &reads.back().back().read);
}

void DefinitionFlow::define(const Assignment::Target& target, Node* node)
{
	if(globals)
		reach.define(reach.get_variable(target.declaration), target, node, true);
	else if(ReachingDefinitions::Variable* var = reach.find_variable(target.declaration))
		reach.define(*var, target, node, true);
}

void DefinitionFlow::read_handed_back()
{
	if(!globals)
		return;
	for(ReachingDefinitions::Variable* var: handed_back)
		reach.read_all(*var);
}

void DefinitionFlow::visit_read(NodePtr<Expression>& expr)
{
	bool saved_composite = composite;
	bool saved_write = write_only;
	composite = false;
	write_only = false;
	visit(expr);
	composite = saved_composite;
	write_only = saved_write;
	r_target = Assignment::Target();
}

void DefinitionFlow::visit_target(NodePtr<Expression>& expr, bool read_too)
{
	bool saved_composite = composite;
	bool saved_write = write_only;
	composite = false;
	write_only = !read_too;
	visit(expr);
	composite = saved_composite;
	write_only = saved_write;
}

void DefinitionFlow::visit(VariableReference& ref)
{
	r_target = Assignment::Target(ref.declaration);
	r_root = &ref;
	// In an access chain the whole chain is read.
	if(!composite)
		read(r_target);
}

void DefinitionFlow::visit_access(Expression& left, Assignment::Target::ChainType kind, unsigned i)
{
	bool outer = composite;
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

void DefinitionFlow::visit(MemberAccess& access)
{
	visit_access(*access.left, Assignment::Target::MEMBER, access.index);
}

void DefinitionFlow::visit(Swizzle& swizzle)
{
	// A swizzle of a swizzle reads nothing the vector's own step does not.
	visit_access(get_swizzled(swizzle), Assignment::Target::SWIZZLE, get_swizzle_mask(swizzle));
}

void DefinitionFlow::visit(UnaryExpression& unary)
{
	if(is_increment(unary.oper))
	{
		visit_target(unary.expression, true);
		if(r_target.declaration)
			define(r_target, &unary);
	}
	else
		visit_read(unary.expression);
	r_target = Assignment::Target();
}

void DefinitionFlow::visit(BinaryExpression& binary)
{
	if(is_token(binary.oper, "["))
	{
		bool outer = composite;
		r_target = Assignment::Target();
		composite = true;
		visit(binary.left);
		Assignment::Target chain = r_target;
		const VariableReference* root = r_root;
		composite = outer;
		// The subscript is read even where the element is only written.
		visit_read(binary.right);
		r_target = chain;
		r_root = root;
		if(r_target.declaration)
		{
			r_target.add_to_chain(Assignment::Target::ARRAY, unknown_element_index);
			if(!outer)
				read(r_target);
		}
		return;
	}

	visit_read(binary.left);
	if(is_token(binary.oper, "&&") || is_token(binary.oper, "||"))
	{
		// The right operand may be skipped.
		reach.begin_branch();
		visit_read(binary.right);
		reach.else_branch();
		reach.end_branch();
	}
	else
		visit_read(binary.right);
}

void DefinitionFlow::visit(Assignment& assign)
{
	visit_target(assign.left, !is_token(assign.oper, "="));
	visit_read(assign.right);
	if(assign.target.declaration)
		define(assign.target, &assign);
	r_target = Assignment::Target();
}

void DefinitionFlow::visit(TernaryExpression& ternary)
{
	visit_read(ternary.condition);
	reach.begin_branch();
	visit_read(ternary.true_expr);
	reach.else_branch();
	visit_read(ternary.false_expr);
	reach.end_branch();
}

void DefinitionFlow::visit(FunctionCall& call)
{
	const FunctionDeclaration* func = (call.constructor ? nullptr : call.declaration);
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
	if(is_exit(call))
		read_handed_back();
	// The arguments are written when the call returns.
	for(std::size_t i=first_written; i<pending_writes.size(); ++i)
		define(pending_writes[i].first, pending_writes[i].second);
	pending_writes.resize(first_written);
	r_target = Assignment::Target();
}

bool DefinitionFlow::is_exit(const FunctionCall& call)
{
	if(call.constructor)
		return false;
	if(!call.declaration)
		return true;
	const FunctionDeclaration* def = call.declaration->definition;
	// A built-in without a result is called for what it does: EmitVertex,
	// a barrier, an image store.
	if(!def)
		return call.declaration->return_type=="void";
	auto i = exiting_functions.find(def);
	if(i!=exiting_functions.end())
		return i->second;
	// Recursion is refused elsewhere; should it get here, assume the worst.
	exiting_functions[def] = true;
	bool exits = ExitFinder(*this).apply(*def);
	exiting_functions[def] = exits;
	return exits;
}

void DefinitionFlow::visit(StructDeclaration& strct)
{
	bool saved = in_struct;
	in_struct = true;
	TraversingVisitor::visit(strct);
	in_struct = saved;
}

void DefinitionFlow::visit(VariableDeclaration& var)
{
	bool saved_composite = composite;
	composite = false;
	TraversingVisitor::visit(var);
	composite = saved_composite;
	if(in_struct)
		return;

	bool handed = ((in_parameters || !current_function) && hands_back(var, *stage, in_parameters));
	if(current_function)
		function_locals.push_back(&var);
	// A top-level variable without a value has nothing to define.
	if(!current_function && ((!var.init_expression && !handed) || (!globals && !var.constant)))
		return;
	ReachingDefinitions::Variable& reached = reach.get_variable(&var);
	if(handed)
	{
		handed_back.push_back(&reached);
		if(!current_function)
			n_global_handed = handed_back.size();
	}
	if(var.init_expression)
		reach.initialize(reached, &var);
	else if(current_function)
		reach.define(reached, Assignment::Target(&var), &var, true);
}

void DefinitionFlow::visit(FunctionDeclaration& func)
{
	if(func.body.body.empty())
		return;
	reach.begin_function(func);
	current_function = &func;
	in_parameters = true;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(*this);
	in_parameters = false;
	func.body.visit(*this);
	read_handed_back();
	current_function = nullptr;
	// What the body's locals hold at its end reaches nothing more.
	for(Statement* var: function_locals)
		reach.retire(var);
	function_locals.clear();
	handed_back.resize(n_global_handed);
	reach.end_function();
}

void DefinitionFlow::visit(Conditional& cond)
{
	visit_read(cond.condition);
	reach.begin_branch();
	cond.body.visit(*this);
	reach.else_branch();
	cond.else_body.visit(*this);
	reach.end_branch();
}

void DefinitionFlow::visit(Iteration& iter)
{
	reach.begin_loop();
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	reach.begin_rounds();
	if(iter.condition)
		visit_read(iter.condition);
	iter.body.visit(*this);
	reach.end_round();
	if(iter.loop_expression)
		visit_read(iter.loop_expression);
	reach.end_loop();
}

void DefinitionFlow::visit(Return& ret)
{
	if(ret.expression)
		visit_read(ret.expression);
	read_handed_back();
}

void DefinitionFlow::visit(Jump& jump)
{
	if(jump.keyword=="break")
		reach.loop_break();
	else if(jump.keyword=="continue")
		reach.loop_continue();
	else if(jump.keyword=="discard")
		// Stores made before it stay.
		read_handed_back();
}

} // namespace SL
} // namespace GL
} // namespace Qor
