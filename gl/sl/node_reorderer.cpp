/*
 * Moves chosen statements that follow an anchor in the same block to just in front of it, keeping
 * their order.
 */
#include "gl/sl/visitor.h"
#include <algorithm>
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

void NodeReorderer::apply(Stage& stage, Node& a, const std::set<Node*>& nodes)
{
	anchor = &a;
	to_move = &nodes;
	top_level_only = std::any_of(stage.content.body.begin(), stage.content.body.end(),
		[&a](const NodePtr<Statement>& s){ return s.get()==&a; });
	stage.content.visit(*this);
}

void NodeReorderer::visit(Block& block)
{
	NodeList<Statement>& body = block.body;
	auto insert_point = body.end();
	bool have_insert_point = false;
	for(auto i=body.begin(); i!=body.end(); )
	{
		if(!top_level_only)
			(*i)->visit(*this);
		// Taken before the splice: i then sits in front of the anchor, and stepping from it would
		// go back over statements already handled.
		auto next = std::next(i);
		if(have_insert_point && to_move->count(i->get()))
			body.splice(insert_point, body, i);
		else if(i->get()==anchor)
		{
			insert_point = i;
			have_insert_point = true;
		}
		i = next;
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
