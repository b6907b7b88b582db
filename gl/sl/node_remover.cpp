#include "gl/sl/visitor.h"
#include <algorithm>
#include <typeinfo>
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Erases the key only when it still names the node. */
template<typename Map>
void erase_if_names(Map& map, const std::string& key, const Node* node)
{
	auto i = map.find(key);
	if(i!=map.end() && i->second==node)
		map.erase(i);
}

} // namespace

void NodeRemover::apply(Stage& s, const NodeSet& nodes, const FunctionScope* b)
{
	// Most optimiser passes find nothing to remove; spare them the walk.
	if(nodes.empty())
		return;
	stage = &s;
	to_remove = &nodes;
	bodies = b;
	for(const Node* n: nodes)
	{
		unsigned bit = filter_bit(n);
		filter[bit/64] |= std::uint64_t(1)<<(bit%64);
	}
	std::size_t top_level = 0;
	for(const NodePtr<Statement>& st: s.content.body)
		top_level += removing(st.get());
	if(!top_level && bodies)
	{
		// Only the named bodies need a walk.  No class derives from function
		// declarations, so comparing types is enough.
		for(const NodePtr<Statement>& st: s.content.body)
			if(typeid(*st)==typeid(FunctionDeclaration) && bodies->count(static_cast<const FunctionDeclaration*>(st.get())))
				st->visit(*this);
		return;
	}
	top_level_only = (top_level==nodes.size());
	if(!top_level_only)
	{
		s.content.visit(*this);
		return;
	}
	// The statements that stay hold nothing to remove: only those that go are visited.
	current_block = &s.content;
	for(auto i=s.content.body.begin(); i!=s.content.body.end(); )
	{
		if(removing(i->get()))
		{
			(*i)->visit(*this);
			i = s.content.body.erase(i);
		}
		else
			++i;
	}
	current_block = nullptr;
}

void NodeRemover::visit(Block& block)
{
	Block* saved = current_block;
	current_block = &block;
	try
	{
		for(auto i=block.body.begin(); i!=block.body.end(); )
		{
			(*i)->visit(*this);
			if(removing(i->get()))
				i = block.body.erase(i);
			else
				++i;
		}
	}
	catch(...)
	{
		current_block = saved;
		throw;
	}
	current_block = saved;
}

void NodeRemover::remove_type(TypeDeclaration& type)
{
	erase_if_names(stage->types, type.name, &type);
}

void NodeRemover::visit(BasicTypeDeclaration& type)
{
	if(removing(&type))
		remove_type(type);
}

void NodeRemover::visit(ImageTypeDeclaration& type)
{
	if(removing(&type))
		remove_type(type);
}

void NodeRemover::remove_interface_block(VariableDeclaration& var, StructDeclaration& block)
{
	erase_if_names(stage->interface_blocks, get_interface_block_key(var.interface, block.block_name), &var);
	erase_if_names(stage->interface_blocks, var.name, &var);
}

void NodeRemover::visit(StructDeclaration& strct)
{
	// Members are never removed on their own.
	if(!removing(&strct))
		return;
	remove_type(strct);
	if(VariableDeclaration* var = strct.block_declaration)
	{
		remove_interface_block(*var, strct);
		var->block_declaration = nullptr;
	}
}

void NodeRemover::visit(VariableDeclaration& var)
{
	if(removing(&var))
	{
		if(current_block)
			erase_if_names(current_block->variables, var.name, &var);
		if(StructDeclaration* block = var.block_declaration)
		{
			remove_interface_block(var, *block);
			block->block_declaration = nullptr;
		}
		stage->locations.erase(var.name);
		if(var.linked_declaration)
			var.linked_declaration->linked_declaration = nullptr;
	}
	else if(var.init_expression && removing(var.init_expression.get()))
		var.init_expression = nullptr;
}

void NodeRemover::visit(FunctionDeclaration& func)
{
	if(removing(&func))
	{
		stage->function_index.forget(func, stage->functions);
	}
	if(top_level_only || (bodies && !bodies->count(&func)))
		return;
	// A declaration without a body holds nothing to remove but parameters.
	if(func.body.body.empty() && std::none_of(func.parameters.begin(), func.parameters.end(),
		[this](const NodePtr<VariableDeclaration>& p){ return p->init_expression || removing(p.get()); }))
		return;
	TraversingVisitor::visit(func);
}

void NodeRemover::visit(Iteration& iter)
{
	if(iter.init_statement && removing(iter.init_statement.get()))
		iter.init_statement = nullptr;
	TraversingVisitor::visit(iter);
}

} // namespace SL
} // namespace GL
} // namespace Qor
