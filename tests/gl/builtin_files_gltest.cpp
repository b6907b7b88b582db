// The built-in meshes read back through the mesh loader.
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "datafile/parser.h"
#include "gl/mesh.h"
#include "gl/resources/resources.h"
#include "tests/gl/batch_indices.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor;

using BuiltinMeshTest = QorTest::GLDeviceTest;
using QorTest::indices;

namespace {

// Double precision keeps the rounding of the checks well below their tolerances.
struct Vec3
{
	double x, y, z;
};

Vec3 operator-(const Vec3& a, const Vec3& b) { return { a.x-b.x, a.y-b.y, a.z-b.z }; }
Vec3 cross(const Vec3& a, const Vec3& b) { return { a.y*b.z-a.z*b.y, a.z*b.x-a.x*b.z, a.x*b.y-a.y*b.x }; }
double dot(const Vec3& a, const Vec3& b) { return a.x*b.x+a.y*b.y+a.z*b.z; }

void load_mesh(GL::Mesh& mesh, const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = GL::Resources::get_builtins().open(name);
	// A failed assertion returns from this helper alone, so the caller goes on with an empty mesh
	// and fails at its own checks.
	ASSERT_TRUE(in);
	DataFile::Parser parser(*in, name);
	GL::Mesh::Loader loader(mesh);
	loader.load(parser);
}

// Reads the vertex data as one flat run of floats, which suits the plain position formats that
// these tests expect.
std::vector<float> vertex_floats(const GL::Mesh& mesh)
{
	const GL::VertexArray& va = mesh.get_vertices();
	std::vector<float> floats(va.get_data_size()/sizeof(float));
	std::memcpy(floats.data(), va.get_data_pointer(), va.get_data_size());
	return floats;
}

} // namespace

TEST_F(BuiltinMeshTest, FullscreenQuadLoads)
{
	GL::Mesh mesh;
	load_mesh(mesh, "_fullscreen_quad.mesh");
	EXPECT_FALSE(mesh.get_vertices().get_format()!=GL::VertexFormat(GL::VERTEX2));
	// Upper left, lower left, upper right, lower right: as a strip these corners cover the square
	// from -1 to 1.
	EXPECT_EQ((std::vector<float>{ -1, 1, -1, -1, 1, 1, 1, -1 }), vertex_floats(mesh));
	ASSERT_EQ(1u, mesh.get_batches().size());
	EXPECT_EQ(GL::TRIANGLE_STRIP, mesh.get_batches()[0].get_type());
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, 3 }), indices(mesh.get_batches()[0]));
}

// A closed surface around the origin: unit vertices, every face counter-clockwise seen from
// outside, and every edge used once in each direction.  A wrong index breaks one of these.
TEST_F(BuiltinMeshTest, OccluderIsAClosedUnitIcosahedron)
{
	GL::Mesh mesh;
	load_mesh(mesh, "_occluder.mesh");
	EXPECT_EQ(GL::COUNTERCLOCKWISE, mesh.get_winding());
	EXPECT_FALSE(mesh.get_vertices().get_format()!=GL::VertexFormat(GL::VERTEX3));

	std::vector<float> floats = vertex_floats(mesh);
	// 12 vertices of 3 floats each.
	ASSERT_EQ(36u, floats.size());
	std::vector<Vec3> verts;
	for(std::size_t i=0; i<floats.size(); i+=3)
		verts.push_back({ floats[i], floats[i+1], floats[i+2] });
	for(std::size_t i=0; i<verts.size(); ++i)
		EXPECT_NEAR(1.0, std::sqrt(dot(verts[i], verts[i])), 1e-6) << "vertex " << i;

	ASSERT_EQ(1u, mesh.get_batches().size());
	const GL::Batch& batch = mesh.get_batches()[0];
	EXPECT_EQ(GL::TRIANGLES, batch.get_type());
	std::vector<unsigned> idx = indices(batch);
	// 20 triangles of 3 indices each.
	ASSERT_EQ(60u, idx.size());

	std::map<std::pair<unsigned, unsigned>, int> edges;
	for(std::size_t i=0; i<idx.size(); i+=3)
	{
		const Vec3& a = verts[idx[i]];
		const Vec3& b = verts[idx[i+1]];
		const Vec3& c = verts[idx[i+2]];
		// This product points towards the side from which a, b and c run counter-clockwise.
		Vec3 normal = cross(b-a, c-a);
		// Each edge of a unit icosahedron is 1.0515 long, so a true face has |normal| near 0.96.
		EXPECT_NEAR(0.9575, std::sqrt(dot(normal, normal)), 1e-3) << "face " << i/3;
		// The origin lies inside the body, so the normal of an outward face has a positive product
		// with any of its corners.
		EXPECT_GT(dot(normal, a), 0) << "face " << i/3 << " winds clockwise from outside";
		// Edges are counted with their direction, and the remainder closes the triangle from its
		// last corner to its first.
		for(unsigned j=0; j<3; ++j)
			++edges[{ idx[i+j], idx[i+(j+1)%3] }];
	}
	// 30 edges in two directions make 60 entries; a direction used twice would leave fewer.
	EXPECT_EQ(60u, edges.size());
	// Looking up the reversed pair finds the neighbouring face, and a missing one means a hole or
	// a flipped triangle.
	for(const auto& e: edges)
		EXPECT_EQ(1, edges.count({ e.first.second, e.first.first })) << e.first.first << "-" << e.first.second;
}
