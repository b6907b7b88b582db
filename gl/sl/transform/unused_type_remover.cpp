#include "gl/sl/transform/unused_type_remover.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

bool UnusedTypeRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	// Most types are vectors and matrices, each using one other.
	type_uses.reserve(stage.types.size());
	stage.content.visit(*this);
	/* A type that only unused ones use goes in the same run: else a chain
	would lose one link per run, and each run of every pass find nothing
	else.  A type uses only earlier ones, so going back through the uses
	settles whether each user stays before the types it uses. */
	for(auto i=type_uses.rbegin(); i!=type_uses.rend(); ++i)
		if(!unused_nodes.count(i->first))
			unused_nodes.erase(i->second);
	for(const auto& entry: local_types)
		if(unused_nodes.count(entry.first))
			changed_functions.insert(entry.second);
	NodeRemover().apply(stage, unused_nodes);
	return !unused_nodes.empty();
}

void UnusedTypeRemover::declare(Node& type)
{
	unused_nodes.insert(&type);
	if(current_function)
		local_types.emplace_back(&type, current_function);
	last_erased = nullptr;
}

void UnusedTypeRemover::use(Node* type)
{
	if(!current_user)
		unused_nodes.erase(type);
	else if(type)
		type_uses.emplace_back(current_user, type);
}

void UnusedTypeRemover::erase_once(Node* type)
{
	if(type!=last_erased)
	{
		unused_nodes.erase(type);
		last_erased = type;
	}
}

// Types stand before their uses, so a use only ever erases an earlier entry.
void UnusedTypeRemover::visit(BasicTypeDeclaration& type)
{
	if(type.base_type)
		type_uses.emplace_back(&type, type.base_type);
	declare(type);
}

void UnusedTypeRemover::visit(ImageTypeDeclaration& type)
{
	if(type.base_type)
		type_uses.emplace_back(&type, type.base_type);
	if(type.base_image)
		type_uses.emplace_back(&type, type.base_image);
	declare(type);
}

void UnusedTypeRemover::visit(StructDeclaration& strct)
{
	declare(strct);
	Node* saved_user = current_user;
	current_user = &strct;
	TraversingVisitor::visit(strct);
	current_user = saved_user;
	last_erased = nullptr;
}

void UnusedTypeRemover::visit(VariableDeclaration& var)
{
	use(var.type_declaration);
	TraversingVisitor::visit(var);
}

void UnusedTypeRemover::visit(FunctionDeclaration& func)
{
	// Most functions are prototypes, which use only their parameters' types:
	// the overloads of a built-in function mostly share them.
	erase_once(func.return_type_declaration);
	if(is_bare_prototype(func))
	{
		for(const NodePtr<VariableDeclaration>& p: func.parameters)
			erase_once(p->type_declaration);
		return;
	}
	/* A function without type declarations of its own only erases, and
	erasing does not depend on the order: the record's list serves as well as
	a walk. */
	if(record)
	{
		const BodyRecord::Uses& uses = record->get_uses(func);
		if(!uses.declares_types)
		{
			for(Node* type: uses.types)
				unused_nodes.erase(type);
			last_erased = nullptr;
			return;
		}
	}
	current_function = &func;
	TraversingVisitor::visit(func);
	current_function = nullptr;
}

void UnusedTypeRemover::visit(NodePtr<Expression>& expr)
{
	// Neighbouring expressions mostly share a type: erase it once.
	if(expr->type!=last_erased)
	{
		use(expr->type);
		last_erased = expr->type;
	}
	expr->visit(*this);
}

} // namespace SL
} // namespace GL
} // namespace Qor
