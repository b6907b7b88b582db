/*
 * Fills a StencilTest from data file statements, each keyword leading to a handler or straight to
 * a field.
 */
#include "gl/pipeline/stencil_test.h"

namespace Qor {
namespace GL {

StencilTest::Loader::Loader(StencilTest& t):
	ObjectLoader<StencilTest>(t)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void StencilTest::Loader::init_actions()
{
	add("actions", &Loader::actions);
	add("compare", &Loader::compare);
	add("reference", &StencilTest::reference);
}

void StencilTest::Loader::compare(Predicate p)
{
	obj.compare = p;
	// Only a compare statement turns the test on; actions and reference leave enabled as it was.
	obj.enabled = true;
}

void StencilTest::Loader::actions(StencilOp stencil_fail, StencilOp depth_fail, StencilOp depth_pass)
{
	obj.stencil_fail_op = stencil_fail;
	obj.depth_fail_op = depth_fail;
	obj.depth_pass_op = depth_pass;
}

} // namespace GL
} // namespace Qor
