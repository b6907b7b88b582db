// Drawing objects and instances through the renderer: submesh order, skipped submeshes, the object
// key, the choice of LOD and the renderer's state stack.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;

namespace {

std::vector<std::string> draws;

// Records each submesh it draws as its index in the whole list, decoded from the object key.
class RecordingObject: public Object
{
public:
	using Object::Object;

protected:
	void setup_render(Renderer& r, Tag tag) const override
	{
		const std::uint64_t mix = (r.get_state().object_key^reinterpret_cast<std::uintptr_t>(static_cast<const Object*>(this)))>>28;
		draws.push_back("object "+std::to_string(mix^tag.id));
	}

	void finish_render(Renderer&, Tag) const override
	{
		draws.push_back("object done");
	}
};

// Sees its matrix set before the draw, after the object's own hook.
class RecordingInstance: public ObjectInstance
{
public:
	using ObjectInstance::ObjectInstance;

	void setup_render(Renderer& r, Tag tag) const override
	{
		ObjectInstance::setup_render(r, tag);
		draws.push_back(r.get_matrix()==get_matrix() ? "instance" : "instance without its matrix");
	}

	void finish_render(Renderer&, Tag) const override
	{
		draws.push_back("instance done");
	}
};

class ObjectDraw: public QorTest::GLDeviceTest
{
protected:
	Resources resources{true};
	Renderer renderer;

	ObjectDraw()
	{
		// Meshes without batches draw nothing, so the methods need no programs.
		resources.add("empty.mesh", std::make_unique<Mesh>(VERTEX3));
		auto both = std::make_unique<Technique>();
		both->add_method(Tag());
		both->add_method(Tag("shadow"));
		resources.add("both.tech", std::move(both));
		auto plain = std::make_unique<Technique>();
		plain->add_method(Tag());
		resources.add("plain.tech", std::move(plain));
		draws.clear();
	}

	void load(Object& obj, const std::string& text)
	{
		Object::Loader ldr(obj, resources);
		QorTest::load_text(ldr, text, "test.object");
	}
};

} // namespace

TEST_F(ObjectDraw, SubmeshesInOrder)
{
	RecordingObject obj;
	load(obj,
		"mesh \"empty.mesh\";\n"
		"technique \"both.tech\";\n"
		"submesh { mesh \"empty.mesh\"; technique \"plain.tech\"; };\n"
		"submesh { technique \"both.tech\"; };\n"
		"submesh { mesh \"empty.mesh\"; };\n"
		"submesh { mesh \"empty.mesh\"; technique \"both.tech\"; };\n");

	struct Case { const char* tag; std::vector<std::string> draws; };
	const Case cases[] =
	{
		{ "", { "object 0", "object done", "object 1", "object done", "object 4", "object done" } },
		// The plain technique has no method for the tag, and submeshes without mesh or technique never draw.
		{ "shadow", { "object 0", "object done", "object 4", "object done" } },
		{ "other", { } },
	};
	for(const Case& c: cases)
	{
		draws.clear();
		renderer.begin();
		obj.render(renderer, Tag(c.tag));
		renderer.end();
		EXPECT_EQ(draws, c.draws) << c.tag;
	}
}

TEST_F(ObjectDraw, InstanceChoosesLevelOfDetail)
{
	RecordingObject obj;
	load(obj,
		"mesh \"empty.mesh\";\n"
		"technique \"plain.tech\";\n"
		"level_of_detail { mesh \"empty.mesh\"; technique \"plain.tech\"; };\n"
		"level_of_detail\n"
		"{\n"
		"  submesh { mesh \"empty.mesh\"; technique \"plain.tech\"; };\n"
		"  mesh \"empty.mesh\"; technique \"plain.tech\";\n"
		"};\n");
	RecordingInstance inst(obj);
	Matrix m;
	m.translate(Vector3(1, 2, 3));
	inst.set_matrix(m);

	struct Case { unsigned lod; std::vector<std::string> draws; };
	const std::vector<std::string> lod2 = { "object 2", "instance", "instance done", "object done",
		"object 3", "instance", "instance done", "object done" };
	const Case cases[] =
	{
		{ 0, { "object 0", "instance", "instance done", "object done" } },
		{ 1, { "object 1", "instance", "instance done", "object done" } },
		{ 2, lod2 },
		{ 9, lod2 },
		{ 0xFFFFFFFFu, lod2 },
	};
	for(const Case& c: cases)
	{
		draws.clear();
		renderer.begin();
		renderer.set_object_lod(c.lod);
		inst.render(renderer, Tag());
		// The object alone always draws LOD 0, without an instance.
		obj.render(renderer, Tag());
		renderer.end();
		std::vector<std::string> expected = c.draws;
		expected.insert(expected.end(), { "object 0", "object done" });
		EXPECT_EQ(draws, expected) << c.lod;
	}
}

TEST_F(ObjectDraw, StateStack)
{
	// An empty LOD 0 does not even push a state, which needs a begun frame.
	Object empty;
	EXPECT_NO_THROW(empty.render(renderer, Tag()));

	// A draw without a program throws; the object's state is popped on the way out.
	Mesh quad(VERTEX3);
	{
		MeshBuilder bld(quad);
		bld.begin(TRIANGLE_STRIP);
		for(int i=0; i<4; ++i)
			bld.vertex(i&1, i>>1, 0);
		bld.end();
	}
	Technique tech;
	tech.add_method(Tag());
	Object obj(&quad, &tech);
	ObjectInstance inst(obj);
	renderer.begin();
	EXPECT_THROW(inst.render(renderer, Tag()), std::exception);
	EXPECT_NO_THROW(renderer.end());
}
