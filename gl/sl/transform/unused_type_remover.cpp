#include "gl/sl/transform/unused_type_remover.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

bool UnusedTypeRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	stage.content.visit(*this);
	/* A type another type uses is used only if that one is.  Types stand
	before their uses, so read backwards every user is settled before the
	types it uses: a dead chain of types goes in one run. */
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

// Types stand before their uses, so a use only ever erases an earlier entry.
void UnusedTypeRemover::use(Node* type)
{
	if(!type)
		return;
	if(current_type)
		type_uses.emplace_back(current_type, type);
	else
		unused_nodes.erase(type);
}

void UnusedTypeRemover::visit(BasicTypeDeclaration& type)
{
	declare(type);
	current_type = &type;
	use(type.base_type);
	current_type = nullptr;
}

void UnusedTypeRemover::visit(ImageTypeDeclaration& type)
{
	declare(type);
	current_type = &type;
	use(type.base_type);
	use(type.base_image);
	current_type = nullptr;
}

void UnusedTypeRemover::visit(StructDeclaration& strct)
{
	declare(strct);
	current_type = &strct;
	TraversingVisitor::visit(strct);
	current_type = nullptr;
	last_erased = nullptr;
}

void UnusedTypeRemover::visit(VariableDeclaration& var)
{
	use(var.type_declaration);
	TraversingVisitor::visit(var);
}

void UnusedTypeRemover::visit(FunctionDeclaration& func)
{
	use(func.return_type_declaration);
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
	if(current_type)
		use(expr->type);
	else if(expr->type!=last_erased)
	{
		unused_nodes.erase(expr->type);
		last_erased = expr->type;
	}
	expr->visit(*this);
}

} // namespace SL
} // namespace GL
} // namespace Qor
