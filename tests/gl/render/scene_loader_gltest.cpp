// Scene files: the kinds by "type", generated names of inline items, errors with their lines,
// and the content map of named instances.
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/resources_loader.h"
#include "tests/gl/load_text.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using Qor::DataFile::Collection;
using Array = InstanceArray<ObjectInstance>;

namespace {

// Loads scene text through the scene loaders and checks what ends up in the resource collection:
// the kind of scene, the names of items declared inline, the error texts and the map of named
// instances. The fixture fills the collection with two objects that the texts refer to by name,
// and attaches an in-memory file source for scenes that refer to other files. Most tests go
// through load(), which parses, stores and then looks up the result; load_error() wraps it to turn
// an exception into text. The remaining tests drive a loader or the collection directly.
class SceneLoading: public QorTest::RenderTest
{
protected:
	std::unique_ptr<Mesh> quad = QorTest::make_rect(-0.1f, -0.1f, 0.1f, 0.1f);
	// An array of three vec4 at location 13 takes up locations 13 to 15, one for each row of an
	// instance's transform.
	std::unique_ptr<QorTest::GlslProgram> program = std::make_unique<QorTest::GlslProgram>(
		"#version 330 core\nlayout(location=0) in vec3 vertex;\nlayout(location=13) in vec4 instance_transform[3];\n"
		"void main()\n{\n  gl_Position = vec4(vertex+instance_transform[0].xyz, 1.0);\n}\n", "");
	Technique technique;
	Qor::DataFile::BuiltinSource files;

	SceneLoading()
	{
		technique.add_method(Tag()).set_shader_program(program.get(), nullptr);
		// The object gets plain pointers to the mesh and technique, which stay owned by the
		// fixture. The arrays in these tests use this object, while the single instances use the
		// one without mesh or technique.
		resources.add("quad.object", std::make_unique<Object>(quad.get(), &technique));
		resources.add("plain.object", std::make_unique<Object>());
		resources.add_source(files);
	}

	Collection& coll() { return resources; }

	/// Loads text as the scene file named file and stores it under that name.
	Scene& load(const std::string& text, const std::string& file, Scene::Loader::ContentMap* map = nullptr)
	{
		// The file name serves twice: load_text() puts it in front of error positions and
		// generated item names, and store_object() uses it as the scene's key. If parsing throws,
		// nothing is stored under that key.
		Scene::GenericLoader ldr(coll(), map);
		QorTest::load_text(ldr, text, file);
		ldr.store_object(coll(), file);
		return resources.get<Scene>(file);
	}

	// Gives the exception's text, or a fixed marker if the load succeeds, so that a row expecting
	// an error fails with a readable difference.
	std::string load_error(const std::string& text)
	{
		try
		{
			load(text, "bad.scene");
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
		return "<no error>";
	}
};

TEST_F(SceneLoading, TypePicksTheKind)
{
	EXPECT_TRUE(dynamic_cast<SimpleScene*>(&load("type simple;", "s.scene")));
	EXPECT_TRUE(dynamic_cast<OrderedScene*>(&load("type ordered;", "o.scene")));
	EXPECT_TRUE(dynamic_cast<OccludedScene*>(&load("type occluded;", "c.scene")));
	// Kept as a pointer because the sort settings are checked too; a bare type statement must
	// leave the defaults in place.
	auto* z = dynamic_cast<ZSortedScene*>(&load("type zsorted;", "z.scene"));
	ASSERT_TRUE(z);
	EXPECT_EQ(ZSortedScene::BACK_TO_FRONT, z->get_order());
	EXPECT_EQ(ZSortedScene::FURTHEST, z->get_reference());
}

TEST_F(SceneLoading, InlineItemsAreNamedAfterTheFile)
{
	load("type ordered;\n"
		"array \"quad.object\" { instance { transform { position 0.5 0 0; }; }; instance { }; };\n"
		"array \"quad.object\" { };\n"
		"object \"plain.object\" { transform { position 0 2 0; }; };\n", "a.scene");
	// One counter runs across all kinds of inline items, so the two arrays get 1 and 2 and the
	// object after them gets 3, not 1.
	const Array& first = resources.get<Array>("a.scene: array 1");
	EXPECT_EQ(2u, first.size());
	// Float 3 is the last one in the first row of the first instance's transform, which holds the
	// x translation of 0.5.
	EXPECT_EQ(0.5f, static_cast<const float*>(first.get_instance_data().get_data_pointer())[3]);
	EXPECT_EQ(0u, resources.get<Array>("a.scene: array 2").size());
	EXPECT_EQ(2.0f, resources.get<ObjectInstance>("a.scene: object 3").get_matrix()(1, 3));

	// A nested scene's loader counts from 1 again and names its items after the scene.
	load("type simple;\nscene \"a.scene\";\nscene { type zsorted; array \"quad.object\" { }; object \"plain.object\" { }; };\n"
		"object \"plain.object\" { };\n", "city.scene");
	// The reference to "a.scene" before it uses up no number, so the inline scene is 1 and the
	// object after it is 2.
	EXPECT_TRUE(dynamic_cast<ZSortedScene*>(&resources.get<Scene>("city.scene: scene 1")));
	EXPECT_NO_THROW(resources.get<Array>("city.scene: scene 1: array 1"));
	EXPECT_NO_THROW(resources.get<ObjectInstance>("city.scene: scene 1: object 2"));
	EXPECT_NO_THROW(resources.get<ObjectInstance>("city.scene: object 2"));
}

TEST_F(SceneLoading, ErrorsNameTheLine)
{
	struct Row { const char* text; const char* error; };
	// Items are accepted only after a type statement, and a nested scene needs its own: the outer
	// type does not carry over. The empty text has no statement to blame, so its error comes
	// without file and line.
	const Row rows[] = {
		{ "object \"plain.object\" { };\ntype simple;", "bad.scene:1: Qor::DataFile::unknown_keyword (object)" },
		{ "type simple;\ntype ordered;", "bad.scene:2: std::logic_error (duplicate type statement)" },
		{ "type fancy;", "bad.scene:1: Qor::key_error (\"fancy\")" },
		{ "type simple;\nobject \"missing.object\" { };", "bad.scene:2: Qor::key_error (\"missing.object\": no loaded collection declares it and there is no file of that name)" },
		{ "type simple;\n\nscene { };", "bad.scene:3: std::logic_error (no store function)" },
		{ "type simple;\nscene { object \"plain.object\" { }; };", "bad.scene:2: Qor::DataFile::unknown_keyword (object)" },
		{ "", "no store function" },
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.text);
		EXPECT_EQ(row.error, load_error(row.text));
	}
	// Has to precede the successful load below, which stores a scene under this same name.
	EXPECT_FALSE(resources.find<Scene>("bad.scene"));

	// A failing statement keeps what the statements before it made.
	EXPECT_EQ("<no error>", load_error("type simple;\nobject \"plain.object\" { };"));
	EXPECT_TRUE(resources.find<ObjectInstance>("bad.scene: object 1"));
}

TEST_F(SceneLoading, FilesThatNameThemselvesEndInTheCycleError)
{
	files.add_object("loop.scene", "type simple;\nscene \"loop2.scene\";\n");
	files.add_object("loop2.scene", "type ordered;\nscene { type simple; scene \"loop.scene\"; };\n");
	std::string error;
	try
	{
		// Looking up the name makes the collection load the file from the source. The cycle closes
		// through an inline scene, which does not appear in the reported chain.
		resources.get<Scene>("loop.scene");
	}
	catch(const std::exception& e)
	{
		error = e.what();
	}
	// If nothing is thrown, the text stays empty and both searches fail.
	EXPECT_NE(std::string::npos, error.find("loop.scene:2: "));
	EXPECT_NE(std::string::npos, error.find("circular reference: loop.scene -> loop2.scene -> loop.scene"));
}

TEST_F(SceneLoading, WithoutCollection)
{
	SimpleScene scene;
	// This loader fills an existing scene, so the texts need no type statement and the missing
	// collection is the first thing to go wrong.
	Scene::Loader ldr(scene, nullptr, nullptr);
	for(const char* text: { "object \"plain.object\" { };", "array \"quad.object\" { };", "scene \"x\";", "scene { };" })
	{
		SCOPED_TRACE(text);
		try
		{
			QorTest::load_text(ldr, text, "test");
			ADD_FAILURE();
		}
		catch(const std::exception& e)
		{
			EXPECT_EQ("test:1: Qor::DataFile::no_collection (Qor::GL::Scene)", std::string(e.what()));
		}
	}
}

TEST_F(SceneLoading, ContentMapWhileAGenericLoaderPublishesOne)
{
	const std::string text = "type simple;\nobject \"plain.object\" \"hero\" { };\n"
		"scene { type ordered; object \"plain.object\" \"guide\" { }; };\n";

	// The outermost generic loader has no map unless given one.
	EXPECT_NO_THROW(load(text, "plain.scene"));
	EXPECT_EQ(nullptr, Scene::get_current_content_map());

	Scene::Loader::ContentMap map;
	load(text, "named.scene", &map);
	// Checked before the lookups, since operator[] would add a null entry for a missing name. The
	// count of 2 shows that the nested scene records into the same map as the outer one.
	ASSERT_EQ(2u, map.size());
	EXPECT_EQ(&resources.get<ObjectInstance>("named.scene: object 1"), map["hero"]);
	EXPECT_EQ(&resources.get<ObjectInstance>("named.scene: scene 2: object 1"), map["guide"]);
	EXPECT_EQ(nullptr, Scene::get_current_content_map());

	// A failed load restores the thread's map as well.
	EXPECT_THROW(load("type simple;\nobject \"missing.object\" \"x\" { };", "failed.scene", &map), std::exception);
	EXPECT_EQ(nullptr, Scene::get_current_content_map());

	// A plain scene loader records into the map it was given.
	SimpleScene scene;
	Scene::Loader::ContentMap direct;
	Scene::Loader ldr(scene, &coll(), &direct);
	QorTest::load_text(ldr, "object \"plain.object\" \"hero\" { }; object \"plain.object\" \"hero\" { };", "direct");
	ASSERT_EQ(1u, direct.size());
	// Both instances are created under their own generated names, but the repeated name keeps a
	// single map entry, which ends up pointing to the later one.
	EXPECT_EQ(&resources.get<ObjectInstance>("direct: object 2"), direct["hero"]);
}

TEST_F(SceneLoading, CollectionFilesDeclareScenes)
{
	Resources::Loader ldr(resources);
	QorTest::load_text(ldr, "scene \"hall\" { type zsorted; object \"plain.object\" { }; };", "hall.res");
	EXPECT_TRUE(dynamic_cast<ZSortedScene*>(&resources.get<Scene>("hall")));
	// The same name must also be found when asked for by the base type, so that a scene can be
	// used wherever a renderable is looked up.
	EXPECT_TRUE(dynamic_cast<ZSortedScene*>(&resources.get<Renderable>("hall")));
}

} // namespace
