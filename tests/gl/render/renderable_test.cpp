#include <gtest/gtest.h>
#include "gl/geometry/bounding_sphere.h"
#include "gl/matrix.h"
#include "gl/render/placed_renderable.h"
#include "gl/render/renderer.h"

using namespace Qor::GL;

namespace {

class Plain: public Renderable
{
public:
	unsigned renders = 0;

	void render(Renderer&, Tag) override { ++renders; }
};

class Placed: public PlacedRenderable
{
public:
	void render(Renderer&, Tag) override { }
};

class Still: public Placeable
{ };

} // namespace

TEST(Renderable, DefaultsKnowNoPlaceOrExtent)
{
	Plain plain;
	const Renderable& r = plain;
	EXPECT_EQ(nullptr, r.get_matrix());
	EXPECT_EQ(nullptr, r.get_bounding_sphere());
	Renderer renderer;
	plain.setup_frame(renderer);
	plain.finish_frame();
	EXPECT_EQ(0u, plain.renders);
}

TEST(Renderable, PlacedMatrixKeepsItsAddress)
{
	EXPECT_EQ(Matrix(), Still().get_matrix());

	Placed placed;
	const Renderable& as_renderable = placed;
	Placeable& as_placeable = placed;
	const Matrix* address = as_renderable.get_matrix();
	ASSERT_NE(nullptr, address);
	EXPECT_EQ(&placed.get_matrix(), address);
	EXPECT_EQ(Matrix(), *address);

	const Matrix moved = Matrix::translation(Vector3(1, 2, 3));
	as_placeable.set_matrix(moved);
	EXPECT_EQ(address, as_renderable.get_matrix());
	EXPECT_EQ(moved, *as_renderable.get_matrix());
	EXPECT_EQ(moved, as_placeable.get_matrix());
	EXPECT_EQ(nullptr, as_renderable.get_bounding_sphere());
}
