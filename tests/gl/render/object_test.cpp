// Objects without drawing: their LOD structure, the loaders' references by name, and bounding spheres.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/error.h"
#include "gl/mesh.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/resources/resources.h"
#include "tests/gl/fake_resource_manager.h"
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
	// Copies one whole vertex per step and drops a trailing partial one. A COLOR4 and VERTEX2
	// vertex takes 6 floats, so 12 values make two vertices.
	for(std::size_t i=0; i+per_vertex<=values.size(); i+=per_vertex)
		std::memcpy(va.append(), &values[i], va.get_stride());
	return mesh;
}

// The load's error message, or "" when it worked.
std::string load(Object& obj, Resources& res, const std::string& text)
{
	Object::Loader ldr(obj, res);
	// Only data errors become a return value; another kind of exception leaves the function and
	// fails the test.
	try
	{
		QorTest::load_text(ldr, text, "a.object");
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
	// %g prints six significant digits, so a radius of sqrt(3) reads 1.73205 and spheres can be
	// compared as text.
	std::snprintf(buf, sizeof(buf), "(%g %g %g) %g", s.get_center().x, s.get_center().y, s.get_center().z, s.get_radius());
	return buf;
}

class ObjectLoad: public testing::Test
{
protected:
	// Owns the meshes that the pointers below refer to. Each test gets a fresh fixture, so names
	// added in one test do not clash with another's.
	Resources res{false};
	const Mesh* cube = nullptr;
	const Mesh* flat = nullptr;
	const Mesh* colors = nullptr;

	ObjectLoad()
	{
		// All three points lie sqrt(3) from the origin and two are opposite corners, hence the
		// expected sphere (0 0 0) 1.73205.
		cube = add("cube.mesh", make_mesh(VERTEX3, { -1, -1, -1, 1, 1, 1, 1, -1, 1 }));
		// The parentheses make the comma combine the attributes instead of separating arguments.
		// Colour comes first, so positions do not start at offset 0 of a vertex. The points (0, 4)
		// and (2, 0) have their midpoint at (1, 2) and lie sqrt(5) = 2.23607 from it.
		flat = add("flat.mesh", make_mesh((VertexFormat(COLOR4), VERTEX2), { 1, 1, 1, 1, 0, 4, 1, 1, 1, 1, 2, 0 }));
		// Has no position attribute, so it adds no points to a bounding sphere.
		colors = add("colors.mesh", make_mesh(COLOR4, { 1, 1, 1, 1 }));
	}

	const Mesh* add(const std::string& name, std::unique_ptr<Mesh> mesh)
	{
		// Taken before the move, which leaves the unique_ptr empty.
		const Mesh* ptr = mesh.get();
		res.add(name, std::move(mesh));
		return ptr;
	}
};

} // namespace

TEST(Object, LevelsOfDetail)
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
	// LODs without a mesh count too: three exist already and these three fill the limit of six.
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
	// The refused call must leave the object unchanged.
	EXPECT_EQ(obj.get_n_lods(), 6u);

	// Only a LOD with a submesh can be followed by another.
	Object empty;
	EXPECT_THROW(empty.add_lod(&m1, nullptr), invalid_operation);
	EXPECT_EQ(empty.get_n_lods(), 1u);
	empty.set_technique(nullptr);
	EXPECT_EQ(empty.get_mesh(0, 0), nullptr);
	// Must fill submesh 0 rather than append a second one, which the two lookups below check.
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
	// Rows are LODs and columns are submeshes. get_mesh gives null both for an empty submesh, as
	// at [1][2], and for an index past the end, so this table cannot tell the two apart.
	const Mesh* expected[3][4] = {
		{ cube, flat, colors, nullptr },
		{ flat, colors, nullptr, nullptr },
		{ colors, nullptr, nullptr, nullptr },
	};
	for(unsigned l=0; l<3; ++l)
		for(unsigned i=0; i<4; ++i)
			EXPECT_EQ(obj.get_mesh(l, i), expected[l][i]) << l << ' ' << i;
	// An index past the last LOD or submesh gives null, not an exception.
	EXPECT_EQ(obj.get_mesh(3, 0), nullptr);
	EXPECT_EQ(obj.get_mesh(1, 3), nullptr);
}

TEST_F(ObjectLoad, Errors)
{
	struct Case { std::string text; std::string error; };
	const Case cases[] =
	{
		{ "level_of_detail { mesh \"cube.mesh\"; };\n", "a.object:1: Object::add_lod" },
		{ "mesh \"cube.mesh\";\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n"
			"level_of_detail { mesh \"cube.mesh\"; };\n", "a.object:7: Object::add_lod" },
		{ "mesh \"cube.mesh\";\nmesh \"nothing.mesh\";\n", "a.object:2: " },
		{ "submesh\n{\n  mesh \"nothing.mesh\";\n};\n", "a.object:3: " },
		{ "bounding_sphere_hint 1 2 3;\n", "a.object:1: bounding_sphere_hint fff" },
	};
	for(const Case& c: cases)
	{
		Object obj;
		const std::string error = load(obj, res, c.text);
		// Compares only as many characters as the case gives, so the missing mesh cases check just
		// source and line.
		EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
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
		EXPECT_EQ(std::string(e.what()), "a.object:1: Qor::GL::Object");
	}
}

TEST_F(ObjectLoad, BoundingSpheres)
{
	// Two equal points at distance 6 from the origin. The expected sphere has the line from the
	// origin to that point as its diameter: centre (1 2 2), radius 3.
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
		// Stops at a failed load, since the sphere of a partly loaded object would say nothing.
		ASSERT_EQ(load(obj, res, c.text), "") << c.text;
		EXPECT_EQ(describe(*obj.get_bounding_sphere()), c.sphere) << c.text;
	}
}

TEST_F(ObjectLoad, SphereOfMeshLoadedLater)
{
	ResourceManager manager;
	auto owned = make_mesh(VERTEX3, { 0, 0, 2, 0, 0, -2 });
	// With a manager set, the object must wait for the loaded notification, even though the
	// vertices are already in the mesh.
	owned->set_manager(&manager);
	// Kept because add() returns a pointer to const, while set_manager() and the notification are
	// called on a mutable mesh.
	Mesh* later = owned.get();
	add("later.mesh", std::move(owned));

	{
		// The inner scope destroys both objects before the observer count is checked again.
		Object obj;
		ASSERT_EQ(load(obj, res, "mesh \"later.mesh\";\n"), "");
		EXPECT_EQ(describe(*obj.get_bounding_sphere()), "empty");
		EXPECT_EQ(QorTest::ManagerLog::count_observers(*later), 1u);

		// A copy observes too; both get their sphere when the mesh arrives.
		Object copy(obj);
		EXPECT_EQ(QorTest::ManagerLog::count_observers(*later), 2u);
		QorTest::ManagerLog::notify_loaded(*later);
		EXPECT_EQ(describe(*obj.get_bounding_sphere()), "(0 0 0) 2");
		EXPECT_EQ(describe(*copy.get_bounding_sphere()), "(0 0 0) 2");

		ObjectInstance inst(obj);
		Matrix moved;
		moved.translate(Vector3(5, 0, 0));
		inst.set_matrix(moved);
		// Compares pointers: the instance hands out the object's own sphere, without applying its
		// matrix. A caller that needs the moved position must transform it.
		EXPECT_EQ(inst.get_bounding_sphere(), obj.get_bounding_sphere());
	}
	// Destroying the objects must end their observation, or a later notification would reach dead
	// objects.
	EXPECT_EQ(QorTest::ManagerLog::count_observers(*later), 0u);
	// The manager is local to this test, while the mesh lives on in the fixture's collection until
	// after the body. Detaching it keeps the mesh from holding a dangling pointer.
	later->set_manager(nullptr);
}
