#ifndef QOR_TESTS_DEMOSCENE_TEST_DEMO_H
#define QOR_TESTS_DEMOSCENE_TEST_DEMO_H

#include <stdexcept>
#include "demoscene/demo.h"
#include "gl/render/view.h"
#include "gl/resources/resources.h"

namespace QorTest {

/// A demo that never renders: for reading sequence files and running the timeline without GL.
class TestDemo
{
private:
	// The demo keeps its view only to publish and render it; these tests do neither.
	class NoView: public Qor::GL::View
	{
	public:
		const Qor::GL::Framebuffer& get_target() const override { throw std::logic_error("NoView::get_target"); }
	};

	NoView view;
	Qor::GL::Resources resources{ false };
	Qor::DemoScene::Demo demo_;

public:
	TestDemo(): demo_(view, resources) { }

	Qor::DemoScene::Demo& demo() { return demo_; }
	Qor::GL::Resources& get_resources() { return resources; }
};

} // namespace QorTest

#endif
