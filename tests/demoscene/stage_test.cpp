/*
 * Tests how a stage is put into a view and how its camera is set, with actions built in code and
 * actions read from text. Nothing happens until an action is started; the tests then compare the
 * view's content and camera with the stage's own pipeline and camera. In the texts the stage goes
 * by "intro" and the first view by "window". Failures at any point come out as exceptions, which
 * are matched by their message.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "demo_fixture.h"
#include "tests/gl/error_text.h"
#include "tests/gl/load_text.h"

using namespace Qor;
using namespace Qor::DemoScene;
using QorTest::error_text;
using QorTest::has_text;

namespace {

class StageTest: public testing::Test
{
protected:
	QorTest::SizedView first{ 300, 200 };
	QorTest::SizedView second{ 100, 100 };
	QorTest::CameraCollection resources;
	// Built from the view and the collection above, so it must stay declared after both: members
	// are constructed in this order and destroyed in reverse.
	Demo demo{ first, resources };
	QorTest::CountingStage stage;

	StageTest()
	{
		demo.add_stage("intro", stage);
	}

	/// Reads one action statement through the sequencer's keywords.
	std::unique_ptr<Action> read(const std::string& text)
	{
		Sequencer::ActionDefLoader ldr(demo.get_sequencer(), demo);
		QorTest::load_text(ldr, text);
		return ldr.take_action();
	}

	GL::Camera& add_camera(const std::string& name)
	{
		// The collection takes the pointer, so the camera has to be fetched back by name.
		resources.add(name, std::make_unique<GL::Camera>());
		return resources.get<GL::Camera>(name);
	}
};

void expect_matrix_eq(const GL::Matrix& a, const GL::Matrix& b)
{
	for(unsigned i=0; i<16; ++i)
		EXPECT_FLOAT_EQ(a[i], b[i]) << i;
}

} // namespace

TEST_F(StageTest, SetUpOncePerChangeOfView)
{
	Stage::UseInView in_first(first, stage);
	Stage::UseInView in_second(second, stage);
	struct Step { Stage::UseInView* action; GL::View* view; unsigned n_setups; };
	// Only the last view is remembered: starting again in the first view keeps the count at 1,
	// while going to the second and back costs a setup each way, giving 2 and then 3.
	for(Step s: { Step{ &in_first, &first, 1 }, Step{ &in_first, &first, 1 }, Step{ &in_second, &second, 2 },
		Step{ &in_first, &first, 3 } })
	{
		s.action->start(0, 0);
		EXPECT_EQ(stage.n_setups, s.n_setups);
		EXPECT_EQ(s.view->get_content(), stage.get_pipeline());
		EXPECT_EQ(s.view->get_camera(), &stage.get_camera());
		EXPECT_EQ(stage.get_last_view(), s.view);
	}
	// 300/200 from the first view, the last one set up; the square second view would give 1.
	EXPECT_FLOAT_EQ(stage.get_camera().get_aspect_ratio(), 1.5f);
}

TEST_F(StageTest, FormerViewLetsGoOfARebuiltPipeline)
{
	Stage::UseInView(first, stage).start(0, 0);
	Stage::UseInView(second, stage).start(0, 0);
	// The pipeline the first view showed is gone.
	EXPECT_EQ(first.get_content(), nullptr);
	EXPECT_EQ(second.get_content(), stage.get_pipeline());

	// Content the stage did not build is left alone.
	QorTest::CountingStage other;
	Stage::UseInView(first, other).start(0, 0);
	Stage::UseInView(first, stage).start(0, 0);
	EXPECT_EQ(second.get_content(), nullptr);
	Stage::UseInView(second, other).start(0, 0);
	Stage::UseInView(first, stage).start(0, 0);
	// The second view showed the stage's pipeline earlier but holds the other stage's by now, so
	// starting the stage in the first view must not clear it.
	EXPECT_EQ(second.get_content(), other.get_pipeline());
}

TEST_F(StageTest, SetupWithoutPipeline)
{
	QorTest::CountingStage other;
	Stage::UseInView(first, other).start(0, 0);
	// Makes the setup end without a pipeline. The failed start must change nothing: the stage
	// records no view, and the first view keeps the other stage's content and camera.
	stage.build = false;
	EXPECT_EQ(error_text<std::logic_error>([&]{ Stage::UseInView(first, stage).start(0, 0); }), "null pipeline");
	EXPECT_EQ(stage.get_last_view(), nullptr);
	EXPECT_EQ(first.get_content(), other.get_pipeline());
	EXPECT_EQ(first.get_camera(), &other.get_camera());
}

TEST_F(StageTest, ValidationOrder)
{
	GL::Camera camera;
	struct Case { std::function<void()> validate; const char* error; };
	// An action with nothing set reports whichever member is checked first: the view before the
	// stage in use_stage, the stage before the camera in set_camera.
	Case cases[] = {
		{ []{ Stage::UseInView().validate(); }, "null view" },
		{ []{ Stage::SetCamera().validate(); }, "null stage" },
		{ [&]{ read("use_stage { view \"window\"; };"); }, "null stage" },
		{ [&]{ read("use_stage { stage \"intro\"; };"); }, "null view" },
		{ [&]{ read("set_camera { stage \"intro\"; };"); }, "null camera" },
	};
	// Read from data, the message comes wrapped with the source and line.
	for(const Case& c: cases)
		EXPECT_TRUE(has_text(error_text<std::exception>(c.validate), c.error));
	EXPECT_NO_THROW(Stage::UseInView(first, stage).validate());
	EXPECT_NO_THROW(Stage::SetCamera(stage, camera).validate());
}

TEST_F(StageTest, ActionsReadFromData)
{
	std::unique_ptr<Action> use = read("use_stage { stage \"intro\"; view \"window\"; };");
	ASSERT_TRUE(use);
	use->start(0, 0);
	EXPECT_EQ(first.get_content(), stage.get_pipeline());

	GL::Camera& source = add_camera("top.camera");
	source.set_position(GL::Vector3(1, 2, 3));
	std::unique_ptr<Action> set = read("set_camera { camera \"top.camera\"; stage \"intro\"; };");
	set->start(0, 0);
	EXPECT_EQ(stage.get_camera().get_position(), GL::Vector3(1, 2, 3));

	struct Case { const char* text; const char* error; };
	// The first three names are of the wrong type for their keyword, the next two were never
	// added. In the last case the empty first action is refused before the rule of one action per
	// definition is reported.
	for(Case c: { Case{ "use_stage { stage \"window\"; };", "expected" },
		Case{ "use_stage { view \"intro\"; };", "expected" },
		Case{ "use_stage { view \"intro.camera\"; };", "expected" },
		Case{ "use_stage { stage \"outro\"; };", "\"outro\"" },
		Case{ "set_camera { camera \"side.camera\"; };", "side.camera" },
		Case{ "use_stage { }; use_stage { };", "null view" } })
	{
		SCOPED_TRACE(c.text);
		EXPECT_TRUE(has_text(error_text<std::exception>([&]{ read(c.text); }), c.error));
	}
}

TEST_F(StageTest, SetCameraCopiesPlacementAndProjection)
{
	GL::Camera ortho;
	ortho.set_object_matrix(GL::Matrix::translation(GL::Vector3(0, 0, 5))*GL::Matrix::rotation(0.5f, GL::Vector3(0, 1, 0)));
	ortho.set_orthographic(3, 2);
	ortho.set_depth_clip(1, 50);
	GL::Camera& dest = stage.get_camera();
	// The axis counts in half-widths: 0.5*1.5 = 0.75, which moves the expected sides from -1.5 and
	// 1.5 to -0.75 and 2.25.
	dest.set_frustum_axis(0.5f, 0);
	Stage::SetCamera(stage, ortho).start(0, 0);

	EXPECT_EQ(dest.get_field_of_view(), 0.0f);
	EXPECT_FLOAT_EQ(dest.get_orthographic_height(), 2);
	EXPECT_FLOAT_EQ(dest.get_aspect_ratio(), 1.5f);
	EXPECT_EQ(dest.get_near_clip(), 1);
	EXPECT_EQ(dest.get_far_clip(), 50);
	expect_matrix_eq(dest.get_view_matrix(), ortho.get_view_matrix());
	// The destination keeps its own frustum axis: shifted by half its width of 3.
	expect_matrix_eq(dest.get_projection_matrix(), GL::Matrix::ortho(-0.75f, 2.25f, -1, 1, 1, 50));

	GL::Camera persp;
	persp.set_field_of_view(0.7f);
	persp.set_aspect_ratio(2);
	// Differs from the source's 2 on purpose: a perspective source passes on its field of view,
	// but the destination keeps its own aspect ratio.
	dest.set_aspect_ratio(1.25f);
	Stage::SetCamera(stage, persp).start(0, 0);
	EXPECT_EQ(dest.get_field_of_view(), 0.7f);
	EXPECT_EQ(dest.get_aspect_ratio(), 1.25f);
	EXPECT_EQ(dest.get_near_clip(), persp.get_near_clip());
	expect_matrix_eq(dest.get_view_matrix(), persp.get_view_matrix());
}

TEST_F(StageTest, ActionKeywords)
{
	Sequencer& seq = demo.get_sequencer();
	std::vector<std::string> keywords = seq.get_action_types().get_keywords();
	// The whole list is compared in alphabetical order, so a newly registered keyword has to be
	// added here too.
	EXPECT_EQ(keywords, (std::vector<std::string>{ "animate", "fade", "set_camera", "use_stage" }));
	EXPECT_EQ(error_text<key_error>([&]{ seq.register_action_type<Stage::UseInView>("use_stage"); }), "\"use_stage\"");
	// The first action is complete here, so it is the second one that raises the error.
	EXPECT_TRUE(has_text(error_text<std::exception>([&]{ read("use_stage { stage \"intro\"; view \"window\"; }; "
		"set_camera { };"); }), "Only one action per definition is allowed"));
}
