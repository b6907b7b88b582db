/*
 * Fills a DepthTest from datafile statements: compare stores the predicate and turns the test on,
 * while write sets its flag alone.
 */
#include "gl/pipeline/depth_test.h"

namespace Qor {
namespace GL {

DepthTest::Loader::Loader(DepthTest& t):
	ObjectLoader<DepthTest>(t)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void DepthTest::Loader::init_actions()
{
	add("compare", &Loader::compare);
	add("write", &DepthTest::write);
}

void DepthTest::Loader::compare(Predicate p)
{
	obj.compare = p;
	obj.enabled = true;
}

} // namespace GL
} // namespace Qor
