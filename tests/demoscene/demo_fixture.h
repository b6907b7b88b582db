#ifndef QOR_TESTS_DEMOSCENE_DEMO_FIXTURE_H
#define QOR_TESTS_DEMOSCENE_DEMO_FIXTURE_H

#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "demoscene/stage.h"
#include "gl/render/camera.h"
#include "gl/render/view.h"
#include "gl/sequence/sequence.h"

namespace QorTest {

/// A view of a fixed size that is never rendered, so no GL context is needed.
class SizedView: public Qor::GL::View
{
private:
	unsigned width;
	unsigned height;

public:
	SizedView(unsigned w, unsigned h): width(w), height(h) { }

	unsigned get_width() const override { return width; }
	unsigned get_height() const override { return height; }
	const Qor::GL::Framebuffer& get_target() const override { throw std::logic_error("SizedView::get_target"); }
};

/// Holds cameras made in code.
class CameraCollection: public Qor::DataFile::Collection
{
public:
	CameraCollection() { add_type<Qor::GL::Camera>(); }
};

/// A stage whose setup builds an empty pipeline, or none when told to.
class CountingStage: public Qor::DemoScene::Stage
{
public:
	unsigned n_setups = 0;
	bool build = true;

	void setup(Qor::GL::View&) override
	{
		++n_setups;
		pipeline.reset();
		if(build)
			pipeline = std::make_unique<Qor::GL::Sequence>();
	}
};

inline testing::AssertionResult has_text(const std::string& text, const std::string& part)
{
	if(text.find(part)!=std::string::npos)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "\"" << text << "\" lacks \"" << part << "\"";
}

} // namespace QorTest

#endif
