// The scene kinds' lists, culling and drawing order, seen through renderables that log each call.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/framebuffer.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/camera.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/render_target.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "tests/gl/error_text.h"
#include "tests/gl/render/render_fixture.h"
#include "tests/gl/render/scene_probe.h"

using namespace Qor::GL;
using QorTest::joined;

namespace {

constexpr float pi = 3.14159265f;

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

const std::vector<std::pair<std::string, SceneFactory>> all_kinds = {
	{ "simple", []{ return std::make_unique<SimpleScene>(); } },
	{ "ordered", []{ return std::make_unique<OrderedScene>(); } },
	{ "zsorted", []{ return std::make_unique<ZSortedScene>(); } },
	{ "occluded", []{ return std::make_unique<OccludedScene>(); } },
};

class SceneKinds: public QorTest::RenderTest
{
protected:
	// In one array, so that their addresses ascend with their names.
	QorTest::SceneProbe probes[4];
	std::vector<std::string> log;
	Camera camera;
	RenderTarget target{64, 64, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT)};

	SceneKinds()
	{
		for(unsigned i=0; i<4; ++i)
		{
			probes[i].name = std::string(1, static_cast<char>('a'+i));
			probes[i].log = &log;
		}
		camera.set_field_of_view(pi/2);
		camera.set_aspect_ratio(1);
		camera.set_depth_clip(0.1f, 100);
		camera.set_position(Vector3(0, 0, 0));
		camera.set_look_direction(Vector3(0, 0, -1));
	}

	QorTest::SceneProbe& probe(char c) { return probes[c-'a']; }

	/// Runs "+a" add, "-a" remove, "^a" prepend, "<ab" b before a, "2a" insert at 2.
	void apply(Scene& scene, const std::string& ops)
	{
		std::istringstream in(ops);
		std::string op;
		while(in>>op)
		{
			Renderable& r = probe(op.back());
			if(op[0]=='+')
				scene.add(r);
			else if(op[0]=='-')
				scene.remove(r);
			else if(op[0]=='^')
				dynamic_cast<OrderedScene&>(scene).prepend(r);
			else if(op[0]=='<')
				dynamic_cast<OrderedScene&>(scene).insert_before(probe(op[1]), r);
			else
				dynamic_cast<OrderedScene&>(scene).insert(op[0]-'0', r);
		}
	}

	/// One frame: setup, render and finish, with or without the camera.
	std::string frame(Scene& scene, const Camera* cam)
	{
		log.clear();
		renderer.begin();
		renderer.set_framebuffer(&target.get_framebuffer());
		const ClearValue clear[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(clear);
		if(cam)
			renderer.set_camera(*cam);
		scene.setup_frame(renderer);
		scene.render(renderer, Tag());
		scene.finish_frame();
		renderer.end();
		return joined(log);
	}

	std::string draws(Scene& scene, const Camera* cam)
	{
		frame(scene, cam);
		std::string s;
		for(const std::string& e: log)
			if(e.size()==1)
				s += (s.empty() ? "" : " ")+e;
		return s;
	}
};

TEST_F(SceneKinds, ListsWithoutCamera)
{
	struct Row { const char* kind; const char* ops; const char* expected; };
	const Row rows[] = {
		{ "simple", "+c +a +b +a", "setup a setup b setup c a b c finish a finish b finish c" },
		{ "simple", "+a +b -a -a -d", "setup b b finish b" },
		{ "simple", "", "" },
		{ "zsorted", "+c +a +b -b", "setup a setup c a c finish a finish c" },
		{ "occluded", "+c +a +b -b", "setup a setup c a c finish a finish c" },
		{ "ordered", "+a +b +a", "setup a setup b setup a a b a finish a finish b finish a" },
		{ "ordered", "+a +b +a -a", "setup b b finish b" },
		{ "ordered", "+b ^a", "setup a setup b a b finish a finish b" },
		{ "ordered", "+a +b 0c", "setup c setup a setup b c a b finish c finish a finish b" },
		{ "ordered", "+a +b 9c", "setup a setup b setup c a b c finish a finish b finish c" },
		{ "ordered", "+a +b 1c", "setup a setup c setup b a c b finish a finish c finish b" },
		{ "ordered", "+a +b +a <ac", "setup c setup a setup b setup a c a b a finish c finish a finish b finish a" },
		{ "ordered", "+a <dc", "setup a setup c a c finish a finish c" },
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(std::string(row.kind)+": "+row.ops);
		std::unique_ptr<Scene> scene;
		for(const auto& k: all_kinds)
			if(k.first==row.kind)
				scene = k.second();
		apply(*scene, row.ops);
		EXPECT_EQ(row.expected, frame(*scene, nullptr));
	}
}

TEST_F(SceneKinds, CulledRenderablesStillGetTheirFrame)
{
	probe('a').place(-1, 0, -5, 0.5f);
	probe('b').place(0, 0, 5, 0.5f);
	probe('c').place(1, 0, -5, 0.5f);
	for(const auto& k: all_kinds)
	{
		SCOPED_TRACE(k.first);
		std::unique_ptr<Scene> scene = k.second();
		apply(*scene, "+a +b +c");
		// The occlusion test finishes in its reordered list: visible ones first.
		EXPECT_EQ(k.first=="occluded" ? "setup a setup b setup c a c finish a finish c finish b" :
			"setup a setup b setup c a c finish a finish b finish c", frame(*scene, &camera));
		// Without a camera nothing is culled; the occlusion test keeps the visible ones in front.
		EXPECT_EQ(k.first=="occluded" ? "a c b" : "a b c", draws(*scene, nullptr));
	}
}

TEST_F(SceneKinds, SceneRefusesItself)
{
	for(const auto& k: all_kinds)
	{
		std::unique_ptr<Scene> scene = k.second();
		EXPECT_EQ(k.first=="simple" ? "SimpleScene::add" : k.first=="ordered" ? "OrderedScene::add" :
			k.first=="zsorted" ? "ZSortedScene::add" : "OccludedScene::add",
			QorTest::error_text<std::invalid_argument>([&]{ scene->add(*scene); }));
	}
	OrderedScene ordered;
	EXPECT_EQ("OrderedScene::prepend", QorTest::error_text<std::invalid_argument>([&]{ ordered.prepend(ordered); }));
}

TEST_F(SceneKinds, DepthSortedOrder)
{
	using Z = ZSortedScene;
	struct Row
	{
		const char* what;
		Z::SortOrder order;
		Z::DepthReference reference;
		float a_z, a_r, b_z, b_r;
		const char* expected;
	};
	const Row rows[] = {
		// b's far side is further although its centre is nearer.
		{ "defaults", Z::BACK_TO_FRONT, Z::FURTHEST, -10, 1, -9, 3, "b a" },
		{ "centres", Z::BACK_TO_FRONT, Z::CENTER, -10, 1, -9, 3, "a b" },
		// b's near side is nearer although its centre is further.
		{ "near sides first", Z::FRONT_TO_BACK, Z::CLOSEST, -10, 1, -11, 3, "b a" },
		{ "centres first", Z::FRONT_TO_BACK, Z::CENTER, -10, 1, -11, 3, "a b" },
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.what);
		Z scene;
		scene.set_order(row.order);
		scene.set_reference(row.reference);
		probe('a').place(0, 0, row.a_z, row.a_r);
		probe('b').place(0, 0, row.b_z, row.b_r);
		apply(scene, "+a +b");
		EXPECT_EQ(row.expected, draws(scene, &camera));
	}

	// Without a matrix the depth is 0; without a sphere, the translation's.
	probe('a').matrix.reset();
	probe('b').sphere.reset();
	probe('b').place(0, 0, -5, 1);
	probe('b').sphere.reset();
	Z scene;
	apply(scene, "+a +b");
	EXPECT_EQ("b a", draws(scene, &camera));
	Z near_first;
	near_first.set_order(Z::FRONT_TO_BACK);
	apply(near_first, "+a +b");
	EXPECT_EQ("a b", draws(near_first, &camera));
}

TEST_F(SceneKinds, DepthSortedKeepsEachCamerasLastOrder)
{
	Camera behind;
	behind.copy_parameters(camera);
	behind.set_position(Vector3(0, 0, -20));
	behind.set_look_direction(Vector3(0, 0, 1));

	ZSortedScene scene;
	apply(scene, "+a +b");
	probe('a').place(0, 0, -3, 1);
	probe('b').place(0, 0, -5, 1);
	EXPECT_EQ("b a", draws(scene, &camera));
	EXPECT_EQ("a b", draws(scene, &behind));

	// Equal depths keep the previous order of each camera, not the address order.
	probe('a').place(0, 0, -4, 1);
	probe('b').place(0, 0, -4, 1);
	EXPECT_EQ("b a", draws(scene, &camera));
	EXPECT_EQ("a b", draws(scene, &behind));

	// An added renderable joins each list at its end and is sorted in.
	probe('c').place(0, 0, -30, 1);
	apply(scene, "+c");
	EXPECT_EQ("c b a", draws(scene, &camera));
	EXPECT_EQ("a b", draws(scene, &behind));

	// Removing one rebuilds every list in address order.
	apply(scene, "-c");
	EXPECT_EQ("a b", draws(scene, &camera));
	EXPECT_EQ("a b", draws(scene, &behind));
}

} // namespace
