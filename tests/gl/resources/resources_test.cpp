// The resource collection without a GL context: its registration table, the choice of a type for a
// base-class request, and the global instance.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "core/io/seekable.h"
#include "datafile/parser.h"
#include "datafile/collection_item_type.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/error.h"
#include "gl/material/basic_material.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/pbr_material.h"
#include "gl/material/point_light.h"
#include "gl/material/splat_material.h"
#include "gl/material/technique.h"
#include "gl/material/unlit_material.h"
#include "gl/mesh.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/resources.h"
#include "gl/sequence/sequence_template.h"
#include "gl/texture_1d.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"

using namespace Qor::GL;
using Qor::DataFile::CollectionItemType;
using Qor::DataFile::CollectionItemTypeBase;
using Qor::DataFile::LoadableCollectionItemType;

namespace {

/// One row of the registration table and what the registered type must show of it.
struct Row
{
	// Position in the table, counted from 1. It only labels failures; the comparison itself goes
	// by index, so row 1 is checked against types[0].
	unsigned number;
	std::string keyword;
	std::vector<std::string> suffixes;
	bool can_create;
	// True expects exactly one notify function on the type, false expects none.
	bool notify;
	bool loadable;
	// The checks are stored as functions because each row has its own item class, while the rows
	// must share one vector. Each function carries its class inside its cast.
	std::function<bool(const CollectionItemTypeBase&)> is_class;
	std::function<bool(const CollectionItemTypeBase&)> is_loadable;
	// Casts by reference, so a type of the wrong class throws std::bad_cast here. Call it only
	// after is_class has returned true.
	std::function<std::size_t(const CollectionItemTypeBase&)> n_notify;
	/// The extractors the type must own, in order.
	std::function<std::vector<const void*>(const CollectionItemTypeBase&)> extractors;
};

// T is the exact item class and Bases are the base classes it can be requested as. The order of
// Bases matters, because the extractors are compared as a sequence.
template<typename T, typename... Bases>
Row row(unsigned number, const std::string& keyword, std::vector<std::string> suffixes, bool can_create, bool notify, bool loadable = true)
{
	return Row{ number, keyword, std::move(suffixes), can_create, notify, loadable,
		[](const CollectionItemTypeBase& t) { return dynamic_cast<const CollectionItemType<T>*>(&t)!=nullptr; },
		[](const CollectionItemTypeBase& t) {
			// The loadable type is named only for classes that satisfy the trait. For the others
			// this branch is discarded at compile time and the answer is false, which is what the
			// Module row expects.
			if constexpr(Qor::DataFile::Internal::is_loadable_item<T>)
				return dynamic_cast<const LoadableCollectionItemType<T>*>(&t)!=nullptr;
			else
				return false;
		},
		[](const CollectionItemTypeBase& t) { return dynamic_cast<const CollectionItemType<T>&>(t).get_notify_funcs().size(); },
		[](const CollectionItemTypeBase& t) { return std::vector<const void*>{ t.get_extractor<Bases>()... }; } };
}

/// The rows whose classes exist, in table order.
std::vector<Row> expected_rows()
{
	// Row order is part of what is tested, because it settles base-class requests. Of the texture
	// rows 23 to 27, the first takes "sky.tex" and the last takes names without a known suffix. A
	// new registration needs its row at the same position.
	return {
		row<Animation>(1, "animation", { ".anim" }, false, false),
		row<Armature>(2, "armature", { ".arma" }, false, false),
		row<BasicMaterial, Material>(3, "", { ".mat" }, true, true),
		row<Camera>(4, "camera", { ".camera" }, false, true),
		row<DirectionalLight, Light>(5, "", { ".light" }, true, false),
		row<Font>(6, "font", { ".font" }, false, false),
		row<KeyFrame>(7, "keyframe", { ".kframe" }, false, false),
		row<Lighting>(8, "lighting", { ".lightn" }, false, true),
		row<Mesh>(9, "mesh", { ".mesh" }, true, true),
		row<Module>(10, "", { ".glsl", ".spv" }, true, true, false),
		row<Object, Renderable>(11, "object", { ".object" }, false, false),
		row<OccludedScene, Scene, Renderable>(12, "", { ".scene" }, true, false),
		row<OrderedScene, Scene, Renderable>(13, "", { ".scene" }, true, false),
		row<PbrMaterial, Material>(14, "", { ".mat" }, true, true),
		row<PointLight, Light>(15, "", { ".light" }, true, false),
		row<SequenceTemplate>(16, "sequence", { ".seq" }, false, true),
		row<Pose>(17, "pose", { ".pose" }, false, false),
		row<Program>(18, "shader", { ".shader" }, true, true),
		row<Sampler>(19, "sampler", { ".samp" }, false, true),
		row<SimpleScene, Scene, Renderable>(20, "", { ".scene" }, true, false),
		row<SplatMaterial, Material>(21, "", { ".mat" }, true, true),
		row<Technique>(22, "technique", { ".tech" }, false, true),
		row<Texture1D, Texture>(23, "", { ".tex" }, true, true),
		row<Texture2D, Texture>(24, "", { ".tex", ".png", ".jpg" }, true, true),
		row<Texture3D, Texture>(25, "", { ".tex" }, true, true),
		row<TextureCube, Texture>(26, "", { ".tex" }, true, true),
		row<Texture2DArray, Texture>(27, "", { ".tex" }, true, true),
		row<UnlitMaterial, Material>(28, "", { ".mat" }, true, true),
		row<ZSortedScene, Scene, Renderable>(29, "", { ".scene" }, true, false),
	};
}

// Turns the outcome into a string, so one comparison covers both the throw and its message.
// Exceptions not derived from std::exception pass through.
std::string error_of(const std::function<void()>& func)
{
	try
	{
		func();
	}
	catch(const std::exception& e)
	{
		return e.what();
	}
	return "no error";
}

} // namespace

TEST(ResourcesTest, RegistrationTable)
{
	// False keeps this collection from becoming the global instance, which the GlobalInstance test
	// relies on finding absent.
	Resources res(false);
	const std::vector<Row> rows = expected_rows();
	const auto& types = res.get_types();
	// Must stop the test on a mismatch, since the loop below indexes types by the number of rows.
	ASSERT_EQ(rows.size(), types.size());
	for(std::size_t i=0; i<rows.size(); ++i)
	{
		const Row& r = rows[i];
		const CollectionItemTypeBase& t = *types[i];
		SCOPED_TRACE("row "+std::to_string(r.number));
		// Fatal, because the notify count and the extractor lookup below assume this class.
		ASSERT_TRUE(r.is_class(t));
		EXPECT_EQ(r.loadable, r.is_loadable(t));
		EXPECT_EQ(r.keyword, t.get_keyword());
		EXPECT_EQ(r.suffixes, t.get_suffixes());
		EXPECT_EQ(r.can_create, t.can_create());
		EXPECT_EQ(r.notify ? 1U : 0U, r.n_notify(t));

		// Compares addresses in order, so an extra, absent or reordered extractor fails the row. A
		// row without bases, such as Mesh, expects an empty list.
		std::vector<const void*> owned;
		for(const auto& e: t.get_extractors())
			owned.push_back(e.get());
		EXPECT_EQ(r.extractors(t), owned);
	}
}

TEST(ResourcesTest, BaseClassRequestsPickTheTypeBySuffix)
{
	Resources res(false);
	// Expected types are found by asking for the exact class with an empty name, then compared by
	// address with the answer to the Texture request.
	const struct
	{
		const char* name;
		const CollectionItemTypeBase* type;
	} cases[] = {
		{ "_placeholder.png", res.get_type<Texture2D>("") },
		{ "photo.jpg", res.get_type<Texture2D>("") },
		{ "sky.tex", res.get_type<Texture1D>("") },
		// Only longer names match a suffix; the fallback is the last texture type.
		{ ".png", res.get_type<Texture2DArray>("") },
		{ "noise", res.get_type<Texture2DArray>("") },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.type, res.get_type<Texture>(c.name)) << c.name;

	// A scene file goes to the first scene type, any other scene name to the last.
	EXPECT_EQ(res.get_type<OccludedScene>(""), res.get_type<Scene>("city.scene"));
	// Without the suffix, "city" goes to row 29, whereas "city.scene" goes to row 12.
	EXPECT_EQ(res.get_type<ZSortedScene>(""), res.get_type<Scene>("city"));
}

TEST(ResourcesTest, GlobalInstance)
{
	// Holds only while no global instance is alive; the other tests in this file all construct
	// theirs with false.
	EXPECT_EQ("no global resources", error_of([]{ Resources::get_global(); }));
	{
		Resources alone(false);
		EXPECT_EQ("no global resources", error_of([]{ Resources::get_global(); }));
	}

	// Held by pointer so that its lifetime can be ended partway through the test.
	auto first = std::make_unique<Resources>(true);
	{
		Resources second(true);
		// A second instance that also asks to be global does not replace the first, and its
		// destruction at the end of this block does not clear the registration.
		EXPECT_EQ(first.get(), &Resources::get_global());
	}
	EXPECT_EQ(first.get(), &Resources::get_global());
	first.reset();
	// Destroying the registered instance clears the registration, so the lookup throws again
	// instead of returning a dangling reference.
	EXPECT_THROW(Resources::get_global(), invalid_operation);
}

TEST(ResourcesTest, BuiltinSourceComesFirst)
{
	Resources res(false);
	// No source has been added, so the file can only come from the built-in ones.
	EXPECT_TRUE(res.open_raw("_placeholder.png"));
	EXPECT_FALSE(res.open_raw("absent.png"));
}

TEST(ResourcesTest, TypesWithoutCreatorOrLoader)
{
	Resources res(false);
	const CollectionItemTypeBase& sampler = *res.get_type<Sampler>("");
	// Sampler's row has can_create false; calling the creator anyway throws rather than returning
	// null.
	EXPECT_EQ("no creator", error_of([&]{ sampler.create_item(res, "x.samp"); }));

	// A module comes only from its creator.
	Qor::IO::Memory mem("bogus {", 7);
	// The length 7 covers "bogus {" without its terminating null.
	Qor::DataFile::Parser parser(mem, "x.glsl");
	const CollectionItemTypeBase& module = *res.get_type<Module>("");
	// The text is an unclosed block, so the exact message shows that the refusal concerns the type
	// and is not a parse error.
	EXPECT_EQ("this type cannot be loaded", error_of([&]{ module.load_item(res, parser, "x.glsl"); }));
	// The refused load leaves no entry under the name.
	EXPECT_EQ(nullptr, res.find<Module>("x.glsl"));
}
