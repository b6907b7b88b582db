#include "gl/sl/transform/unused_function_remover.h"
#include <algorithm>
#include <cstdint>
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

std::size_t UnusedFunctionRemover::slot_of(const FunctionDeclaration* func) const
{
	std::size_t mask = slots.size()-1;
	std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(func)>>4)*0x9E3779B97F4A7C15ull;
	std::size_t i = static_cast<std::size_t>(h>>32)&mask;
	while(slots[i].first && slots[i].first!=func)
		i = (i+1)&mask;
	return i;
}

void UnusedFunctionRemover::mark_unused(FunctionDeclaration& func)
{
	if(2*(n_marked+1)>slots.size())
	{
		std::vector<Slot> old;
		old.swap(slots);
		slots.assign(std::max<std::size_t>(64, 2*old.size()), Slot(nullptr, false));
		n_marked = 0;
		for(const Slot& s: old)
			if(s.first)
			{
				slots[slot_of(s.first)] = s;
				++n_marked;
			}
	}
	Slot& s = slots[slot_of(&func)];
	if(!s.first)
		++n_marked;
	s = Slot(&func, true);
}

bool UnusedFunctionRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	// Functions stand at the top level: room for all of them at once.
	std::size_t size = 64;
	while(size<2*stage.content.body.size()+2)
		size *= 2;
	slots.assign(size, Slot(nullptr, false));
	stage.content.visit(*this);

	for(const Slot& s: slots)
		if(s.second)
			unused_nodes.insert(s.first);
	NodeRemover().apply(stage, unused_nodes);
	return !unused_nodes.empty();
}

void UnusedFunctionRemover::use(FunctionDeclaration* decl)
{
	Slot& s = slots[slot_of(decl)];
	if(s.first)
		s.second = false;
	if(decl->definition && decl->definition!=decl)
		used_definitions.insert(decl->definition);
}

void UnusedFunctionRemover::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	if(FunctionDeclaration* decl = call.declaration)
		use(decl);
}

void UnusedFunctionRemover::visit(FunctionDeclaration& func)
{
	/* The calls of one function all stand before its own declaration, the
	only place that marks a function unused, so their order does not matter:
	the record's list serves as well as a walk. */
	if(!is_bare_prototype(func))
	{
		if(record)
		{
			for(FunctionDeclaration* decl: record->get_uses(func).calls)
				use(decl);
		}
		else
			TraversingVisitor::visit(func);
	}
	if((!func.body.body.empty() && func.name=="main") || (!used_definitions.empty() && used_definitions.count(&func)))
		return;
	mark_unused(func);
}

} // namespace SL
} // namespace GL
} // namespace Qor
