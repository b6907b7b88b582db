#include "gl/sl/transform/unused_type_remover.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

bool UnusedTypeRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	stage.content.visit(*this);
	/* A chain of types used only by the ones before them would otherwise
	lose one link per run, and each run of every pass finds nothing else. */
	while(any_users && unused_nodes.size()>dead.size())
	{
		dead = unused_nodes;
		unused_nodes.clear();
		local_types.clear();
		any_users = false;
		last_erased = nullptr;
		stage.content.visit(*this);
	}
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

// Types stand before their uses, so a use only ever erases an earlier entry.
void UnusedTypeRemover::visit(BasicTypeDeclaration& type)
{
	if(type.base_type && !dead.count(&type))
	{
		unused_nodes.erase(type.base_type);
		any_users = true;
	}
	declare(type);
}

void UnusedTypeRemover::visit(ImageTypeDeclaration& type)
{
	if((type.base_type || type.base_image) && !dead.count(&type))
	{
		unused_nodes.erase(type.base_type);
		unused_nodes.erase(type.base_image);
		any_users = true;
	}
	declare(type);
}

void UnusedTypeRemover::visit(StructDeclaration& strct)
{
	declare(strct);
	if(dead.count(&strct))
		return;
	any_users = true;
	TraversingVisitor::visit(strct);
}

void UnusedTypeRemover::visit(VariableDeclaration& var)
{
	unused_nodes.erase(var.type_declaration);
	TraversingVisitor::visit(var);
}

void UnusedTypeRemover::visit(FunctionDeclaration& func)
{
	unused_nodes.erase(func.return_type_declaration);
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
		unused_nodes.erase(expr->type);
		last_erased = expr->type;
	}
	expr->visit(*this);
}

} // namespace SL
} // namespace GL
} // namespace Qor
