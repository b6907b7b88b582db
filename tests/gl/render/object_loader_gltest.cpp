// Objects without drawing (meshes need a GL device): their LOD structure, the loaders' references by name, and bounding spheres.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/error.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/resources/resources.h"
#include "gl/managed_resource.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using Sphere = Qor::Geometry::BoundingSphere<float, 3>;

namespace {

// A mesh of the given format whose vertices hold the values in order, attribute after attribute.
std::unique_ptr<Mesh> make_mesh(const VertexFormat& fmt, const std::vector<float>& values)
{
	auto mesh = std::make_unique<Mesh>(fmt);
	VertexArray& va = mesh->get_vertices();
	const unsigned per_vertex = va.get_stride()/sizeof(float);
	for(std::size_t i=0; i+per_vertex<=values.size(); i+=per_vertex)
		std::memcpy(va.append(), &values[i], va.get_stride());
	return mesh;
}

// The load's error message, or "" when it worked.
std::string load(Object& obj, Resources& res, const std::string& text, const std::string& source = "a.object")
{
	Object::Loader ldr(obj, res);
	try
	{
		QorTest::load_text(ldr, text, source);
	}
	catch(const Qor::DataFile::data_error& e)
	{
		return e.what();
	}
	return std::string();
}

std::string describe(const Sphere& s)
{
	if(s.is_empty())
		return "empty";
	char buf[96];
	std::snprintf(buf, sizeof(buf), "(%g %g %g) %g", s.get_center().x, s.get_center().y, s.get_center().z, s.get_radius());
	return buf;
}

class ObjectLoad: public QorTest::GLDeviceTest
{
protected:
	Resources res{false};
	const Mesh* cube = nullptr;
	const Mesh* flat = nullptr;
	const Mesh* colors = nullptr;

	ObjectLoad()
	{
		cube = add("cube.mesh", make_mesh(VERTEX3, { -1, -1, -1, 1, 1, 1, 1, -1, 1 }));
		flat = add("flat.mesh", make_mesh((VertexFormat(COLOR4), VERTEX2), { 1, 1, 1, 1, 0, 4, 1, 1, 1, 1, 2, 0 }));
		colors = add("colors.mesh", make_mesh(COLOR4, { 1, 1, 1, 1 }));
	}

	const Mesh* add(const std::string& name, std::unique_ptr<Mesh> mesh)
	{
		const Mesh* ptr = mesh.get();
		res.add(name, std::move(mesh));
		return ptr;
	}
};

} // namespace

TEST_F(ObjectLoad, LevelsOfDetail)
{
	Mesh m1, m2, m3;
	Object obj(&m1, nullptr);
	EXPECT_EQ(obj.get_mesh(0, 0), &m1);
	EXPECT_EQ(obj.get_mesh(1, 0), nullptr);
	EXPECT_EQ(obj.get_mesh(0, 1), nullptr);

	obj.add_lod(&m2, nullptr);
	obj.add_lod(&m3, nullptr);
	EXPECT_EQ(obj.get_n_lods(), 3u);
	EXPECT_EQ(obj.get_mesh(1, 0), &m2);
	EXPECT_EQ(obj.get_mesh(2, 0), &m3);
	for(int i=0; i<3; ++i)
		obj.add_lod(nullptr, nullptr);
	try
	{
		obj.add_lod(&m1, nullptr);
		FAIL() << "seventh LOD added";
	}
	catch(const invalid_operation& e)
	{
		EXPECT_STREQ(e.what(), "Object::add_lod");
	}
	EXPECT_EQ(obj.get_n_lods(), 6u);

	// Only a LOD with a submesh can be followed by another.
	Object empty;
	EXPECT_THROW(empty.add_lod(&m1, nullptr), invalid_operation);
	EXPECT_EQ(empty.get_n_lods(), 1u);
	empty.set_technique(nullptr);
	EXPECT_EQ(empty.get_mesh(0, 0), nullptr);
	empty.set_mesh(&m2);
	EXPECT_EQ(empty.get_mesh(0, 0), &m2);
	EXPECT_EQ(empty.get_mesh(0, 1), nullptr);
	empty.add_lod(&m1, nullptr);
	EXPECT_EQ(empty.get_mesh(1, 0), &m1);

	// A copy has the same structure; a moved-from object keeps one empty LOD.
	Object copy(obj);
	EXPECT_EQ(copy.get_n_lods(), 6u);
	EXPECT_EQ(copy.get_mesh(2, 0), &m3);
	Object moved(std::move(copy));
	EXPECT_EQ(moved.get_mesh(1, 0), &m2);
	EXPECT_EQ(copy.get_n_lods(), 1u);
	EXPECT_EQ(copy.get_mesh(0, 0), nullptr);
}

TEST_F(ObjectLoad, Structure)
{
	Object obj;
	EXPECT_EQ(load(obj, res,
		"mesh \"cube.mesh\";\n"
		"submesh { mesh \"flat.mesh\"; };\n"
		"level_of_detail\n"
		"{\n"
		"  mesh \"flat.mesh\";\n"
		"  submesh { mesh \"colors.mesh\"; };\n"
		"  submesh { };\n"
		"};\n"
		"level_of_detail { mesh \"colors.mesh\"; };\n"
		// A late statement of LOD 0 stays in LOD 0.
		"submesh { mesh \"colors.mesh\"; };\n"), "");
	EXPECT_EQ(obj.get_n_lods(), 3u);
	const Mesh* expected[3][4] = {
		{ cube, flat, colors, nullptr },
		{ flat, colors, nullptr, nullptr },
		{ colors, nullptr, nullptr, nullptr },
	};
	for(unsigned l=0; l<3; ++l)
		for(unsigned i=0; i<4; ++i)
			EXPECT_EQ(obj.get_mesh(l, i), expected[l][i]) << l << ' ' << i;
	EXPECT_EQ(obj.get_mesh(3, 0), nullptr);
	EXPECT_EQ(obj.get_mesh(1, 3), nullptr);
}

TEST_F(ObjectLoad, Errors)
{
	// Each error names the source and line, then the exception's class and text.
	struct Case { std::string text; std::string where; std::string what; };
	const Case cases[] =
	{
		{ "level_of_detail { mesh \"cube.mesh\"; };\n", "a.object:1: ", "(Object::add_lod)" },
		{ "mesh \"cube.mesh\";\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n", "a.object:7: ", "(Object::add_lod)" },
		{ "mesh \"cube.mesh\";\nmesh \"nothing.mesh\";\n", "a.object:2: ", "nothing.mesh" },
		{ "submesh\n{\n  mesh \"nothing.mesh\";\n};\n", "a.object:3: ", "nothing.mesh" },
		{ "bounding_sphere_hint 1 2 3;\n", "a.object:1: ", "invalid_signature (bounding_sphere_hint iii)" },
	};
	for(const Case& c: cases)
	{
		Object obj;
		const std::string error = load(obj, res, c.text);
		EXPECT_EQ(error.substr(0, c.where.size()), c.where) << c.text;
		EXPECT_NE(error.find(c.what), std::string::npos) << error;
	}

	// Without a collection every lookup names the object.
	Object obj;
	Object::Loader ldr(obj, nullptr);
	try
	{
		QorTest::load_text(ldr, "mesh \"cube.mesh\";\n", "a.object");
		FAIL() << "loaded without a collection";
	}
	catch(const Qor::DataFile::data_error& e)
	{
		EXPECT_EQ(std::string(e.what()), "a.object:1: Qor::DataFile::no_collection (Qor::GL::Object)");
	}
}

TEST_F(ObjectLoad, BoundingSpheres)
{
	add("point.mesh", make_mesh(VERTEX3, { 2, 4, 4, 2, 4, 4 }));
	add("origin.mesh", make_mesh(VERTEX3, { 0, 0, 0 }));
	struct Case { std::string text; std::string sphere; };
	const Case cases[] =
	{
		{ "", "empty" },
		{ "bounding_sphere_hint 1 2 3 4;\n", "(1 2 3) 4" },
		{ "bounding_sphere_hint 1 2 3 4;\nmesh \"colors.mesh\";\n", "(1 2 3) 4" },
		{ "mesh \"colors.mesh\";\n", "empty" },
		// The computed sphere replaces the hint, whichever comes first.
		{ "mesh \"cube.mesh\";\nbounding_sphere_hint 1 2 3 4;\n", "(0 0 0) 1.73205" },
		{ "mesh \"flat.mesh\";\n", "(1 2 0) 2.23607" },
		{ "mesh \"point.mesh\";\n", "(1 2 2) 3" },
		{ "mesh \"origin.mesh\";\n", "(0 0 0) 0" },
		// Points of every LOD and submesh count.
		{ "mesh \"origin.mesh\";\nlevel_of_detail { mesh \"point.mesh\"; };\n", "(1 2 2) 3" },
	};
	for(const Case& c: cases)
	{
		Object obj;
		ASSERT_EQ(load(obj, res, c.text), "") << c.text;
		EXPECT_EQ(describe(*obj.get_bounding_sphere()), c.sphere) << c.text;
	}
}

TEST_F(ObjectLoad, SphereOfMeshLoadedLater)
{
	ResourceManager manager;
	auto owned = make_mesh(VERTEX3, { 0, 0, 2, 0, 0, -2 });
	owned->set_manager(&manager);
	Mesh* later = owned.get();
	add("later.mesh", std::move(owned));

	{
		Object obj;
		ASSERT_EQ(load(obj, res, "mesh \"later.mesh\";\n"), "");
		EXPECT_EQ(describe(*obj.get_bounding_sphere()), "empty");
		EXPECT_EQ(manager.get_managed_resource(*later).observers.size(), 1u);

		// A copy observes too; both get their sphere when the mesh arrives.
		Object copy(obj);
		EXPECT_EQ(manager.get_managed_resource(*later).observers.size(), 2u);
		// As the manager does when the last loading step is done.
		auto& entry = manager.get_managed_resource(*later);
		entry.state = ResourceManager::ManagedResource::LOAD_FINISHED;
		entry.finish_loading();
		EXPECT_EQ(describe(*obj.get_bounding_sphere()), "(0 0 0) 2");
		EXPECT_EQ(describe(*copy.get_bounding_sphere()), "(0 0 0) 2");

		ObjectInstance inst(obj);
		Matrix moved;
		moved.translate(Vector3(5, 0, 0));
		inst.set_matrix(moved);
		EXPECT_EQ(inst.get_bounding_sphere(), obj.get_bounding_sphere());
	}
	EXPECT_TRUE(manager.get_managed_resource(*later).observers.empty());
	later->set_manager(nullptr);
}

TEST_F(ObjectLoad, InlineItemsCarryTheObjectName)
{
	const std::string text =
		"mesh { vertices VERTEX3 { vertex 0 0 1; }; };\n"
		"technique { };\n"
		"submesh { mesh { vertices VERTEX3 { vertex 0 0 2; }; }; technique { }; };\n"
		"level_of_detail\n"
		"{\n"
		"  mesh { vertices VERTEX3 { vertex 0 0 3; }; };\n"
		"  submesh { mesh { vertices VERTEX3 { vertex 0 0 4; }; }; };\n"
		"};\n";
	// Two objects of one collection with inline items at the same places do not collide.
	Object a, b;
	ASSERT_EQ(load(a, res, text, "a.object"), "");
	ASSERT_EQ(load(b, res, text, "b.object"), "");
	for(const char* owner: { "a.object", "b.object" })
	{
		const std::string o = owner;
		const Object& obj = (o=="a.object" ? a : b);
		EXPECT_EQ(&res.get<Mesh>(o+": lod0.mesh"), obj.get_mesh(0, 0));
		EXPECT_EQ(&res.get<Technique>(o+": lod0.tech"), obj.get_technique(0, 0));
		EXPECT_EQ(&res.get<Mesh>(o+": lod0_1.mesh"), obj.get_mesh(0, 1));
		EXPECT_EQ(&res.get<Technique>(o+": lod0_1.tech"), obj.get_technique(0, 1));
		EXPECT_EQ(&res.get<Mesh>(o+": lod1.mesh"), obj.get_mesh(1, 0));
		EXPECT_EQ(&res.get<Mesh>(o+": lod1_1.mesh"), obj.get_mesh(1, 1));
	}
	// The sphere spans the points of every inline mesh.
	EXPECT_EQ(describe(*a.get_bounding_sphere()), "(0 0 2.5) 1.5");

	// The same name twice is the collection's error, at the statement's line.
	Object twice;
	const std::string error = load(twice, res, text, "a.object");
	EXPECT_EQ(error.substr(0, 12), "a.object:1: ") << error;
	EXPECT_NE(error.find("key_error"), std::string::npos) << error;
}

TEST_F(ObjectLoad, InstanceTransform)
{
	Object obj;
	ObjectInstance inst(obj);
	ObjectInstance::Loader ldr(inst);
	QorTest::load_text(ldr,
		"transform { position 1 2 3; scale 2; };\n"
		"transform { euler_z 90; };\n");
	// The second block alone: a quarter turn about Z, no translation, no scale.
	Matrix expected;
	expected.rotate(1.5707963267948966f, Vector3(0, 0, 1));
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(inst.get_matrix()[i], expected[i], 1e-6f) << i;
}
