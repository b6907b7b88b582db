// Cameras without a GL context: projections, views, culling planes and the loader.
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/geometry/bounding_sphere.h"
#include "gl/linal/matrix.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;

namespace {

// Depth in normalised device coordinates of an eye-space point.
float depth_of(const Matrix& projection, float z)
{
	// With x and y zero and w one, the quotient is the depth after the perspective divide. Visible
	// points have negative z in eye space.
	Vector4 clip = projection*Vector4(0, 0, z, 1);
	return clip.z/clip.w;
}

class Ball: public Renderable
{
public:
	Matrix placement;
	Qor::Geometry::BoundingSphere<float, 3> sphere;

	Ball(const Vector3& centre, float radius): sphere(Vector3(0, 0, 0), radius) { placement = Matrix::translation(centre); }

	const Matrix* get_matrix() const override { return &placement; }
	const Qor::Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const override { return &sphere; }
	void render(Renderer&, Tag) override { }
};

class Unbounded: public Renderable
{
public:
	void render(Renderer&, Tag) override { }
};

// Reads a uniform back from the camera's packed shader data as floats. An unknown name gives an
// empty vector, so a size check tells a missing uniform from a stored one.
std::vector<float> uniform_values(const Camera& camera, const char* name)
{
	const ProgramData& data = camera.get_shader_data();
	const ProgramData::UniformRecord* rec = data.find_uniform(Tag(name));
	if(!rec)
		return { };
	std::vector<float> values(rec->data_size/4);
	std::memcpy(values.data(), data.get_values().data()+rec->data_offset, rec->data_size);
	return values;
}

bool all_finite(const Matrix& m)
{
	for(unsigned i=0; i<16; ++i)
		if(!std::isfinite(m[i]))
			return false;
	return true;
}

} // namespace

TEST(Camera, DefaultMapsTheClipRangeToDepthZeroToOne)
{
	Camera camera;
	EXPECT_FLOAT_EQ(0.7853982f, camera.get_field_of_view());
	EXPECT_FLOAT_EQ(4.0f/3.0f, camera.get_aspect_ratio());
	EXPECT_NEAR(0.0f, depth_of(camera.get_projection_matrix(), -0.1f), 1e-6);
	EXPECT_NEAR(1.0f, depth_of(camera.get_projection_matrix(), -10.0f), 1e-6);
	EXPECT_EQ(Matrix(), camera.get_view_matrix());
	EXPECT_EQ(Vector3(0, 0, -1), camera.get_look_direction());

	// The four block members are the camera's shader data, the inverse beside each matrix.
	std::vector<float> clip_eye = uniform_values(camera, "clip_eye_matrix");
	std::vector<float> eye_clip = uniform_values(camera, "eye_clip_matrix");
	ASSERT_EQ(16u, clip_eye.size());
	ASSERT_EQ(16u, eye_clip.size());
	// The size assertions come first because each Matrix constructor reads 16 floats from a bare
	// pointer. A matrix times its inverse is the identity, up to rounding.
	Matrix product = Matrix(clip_eye.data())*Matrix(eye_clip.data());
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(Matrix()[i], product[i], 1e-5) << i;
	EXPECT_EQ(16u, uniform_values(camera, "eye_world_matrix").size());
	EXPECT_EQ(16u, uniform_values(camera, "world_eye_matrix").size());
}

TEST(Camera, ProjectionSetters)
{
	Camera camera;
	camera.set_orthographic(0, 2);
	// A width of zero keeps the aspect ratio at 4/3 and derives the width from the height: 2*4/3 =
	// 8/3. Giving both, as below with 8 and 2, sets the ratio to 8/2 = 4.
	EXPECT_FLOAT_EQ(4.0f/3.0f, camera.get_aspect_ratio());
	EXPECT_EQ(0.0f, camera.get_field_of_view());
	// The view volume is 2 high and 8/3 wide.
	Vector3 corner = camera.project(Vector3(4.0f/3.0f, 1, -5));
	EXPECT_NEAR(1.0f, corner.x, 1e-6);
	EXPECT_NEAR(1.0f, corner.y, 1e-6);

	camera.set_orthographic(8, 2);
	EXPECT_FLOAT_EQ(4.0f, camera.get_aspect_ratio());

	// A shifted frustum moves the image, not the culling planes.
	Camera shifted;
	Vector4 planes[Camera::N_PLANES];
	for(unsigned i=0; i<Camera::N_PLANES; ++i)
		planes[i] = shifted.get_frustum_plane(i);
	shifted.set_frustum_axis(1, 0);
	EXPECT_NEAR(-1.0f, shifted.project(Vector3(0, 0, -1)).x, 1e-6);
	for(unsigned i=0; i<Camera::N_PLANES; ++i)
		EXPECT_EQ(planes[i], shifted.get_frustum_plane(i)) << i;

	// The frustum rotation turns the image a quarter round: +x goes up.
	Camera rotated;
	rotated.set_frustum_rotation(static_cast<float>(M_PI/2));
	Vector3 right = rotated.project(Vector3(0.01f, 0, -1));
	EXPECT_NEAR(0.0f, right.x, 1e-6);
	EXPECT_GT(right.y, 0.0f);
}

TEST(Camera, FrustumTest)
{
	Camera camera;
	camera.set_position(Vector3(1, 2, 3));
	camera.set_look_direction(Vector3(1, 0, 0));
	// Near plane at x = 1.1: a unit sphere 1.5 behind it is out, one 0.5 behind it touches the frustum.
	EXPECT_FALSE(camera.is_in_frustum(Ball(Vector3(1.1f-1.5f, 2, 3), 1)));
	EXPECT_TRUE(camera.is_in_frustum(Ball(Vector3(1.1f-0.5f, 2, 3), 1)));
	EXPECT_TRUE(camera.is_in_frustum(Ball(Vector3(6, 2, 3), 0.1f)));
	// The camera looks along +x from x = 1 with the default clip range of 0.1 to 10, so the far
	// plane stands at x = 11. This ball starts at 12.5-1 = 11.5 and is out.
	EXPECT_FALSE(camera.is_in_frustum(Ball(Vector3(12.5f, 2, 3), 1)));
	EXPECT_FALSE(camera.is_in_frustum(Ball(Vector3(6, 2, 10), 1)));
	EXPECT_TRUE(camera.is_in_frustum(Unbounded()));

	// The radius follows the placement's scale.
	Ball big(Vector3(6, 2, 10), 1);
	// The centre is 5 ahead and 7 aside, where the half-width is 5*tan(22.5 degrees)*4/3, about
	// 2.8. That puts it about 3.7 outside the side plane: radius 1 falls short, radius 6 reaches
	// in.
	big.placement.scale(Vector3(6, 6, 6));
	EXPECT_TRUE(camera.is_in_frustum(big));
}

TEST(Camera, ProjectAndUnprojectAreInverse)
{
	Camera camera;
	camera.set_position(Vector3(1, 2, 3));
	camera.look_at(Vector3(-2, 0, -4));
	camera.set_depth_clip(0.5f, 50);
	const Vector3 points[] = { Vector3(-2, 0, -4), Vector3(0, 1, -1), Vector3(-5, 3, -20) };
	for(const Vector3& p: points)
	{
		Vector3 ndc = camera.project(p);
		Vector4 back = camera.unproject(ndc);
		EXPECT_NEAR(p.x, back.x, 1e-3);
		EXPECT_NEAR(p.y, back.y, 1e-3);
		EXPECT_NEAR(p.z, back.z, 1e-3);
		EXPECT_EQ(1.0f, back.w);
	}
	// The centre of the image unprojects as a direction along the look direction.
	Vector4 dir = camera.unproject(Vector4(0, 0, 0.5f, 0));
	// The zero w above asks for a direction instead of a point. Its length is not checked, so it
	// is normalised first; a dot product of 1 then means the same line and the same sense.
	Vector3 d = normalize(Vector3(dir.x, dir.y, dir.z));
	Vector3 look = camera.get_look_direction();
	EXPECT_NEAR(1.0f, dot(d, look), 1e-5);
}

TEST(Camera, ObjectMatrixSetsPositionAndDirections)
{
	Camera camera;
	// The quarter turn about y takes the default look direction -z to -x and leaves up at +y. The
	// translation stands on the left, so the rotation does not move the position.
	Matrix m = Matrix::translation(Vector3(4, 5, 6))*Matrix::rotation(static_cast<float>(M_PI/2), Vector3(0, 1, 0));
	camera.set_matrix(m);
	EXPECT_EQ(Vector3(4, 5, 6), camera.get_position());
	EXPECT_NEAR(-1.0f, camera.get_look_direction().x, 1e-6);
	EXPECT_NEAR(1.0f, camera.get_up_direction().y, 1e-6);
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(m[i], camera.get_object_matrix()[i], 1e-6) << i;

	Camera copy;
	copy.copy_parameters(camera);
	EXPECT_EQ(camera.get_view_matrix(), copy.get_view_matrix());
	EXPECT_EQ(camera.get_projection_matrix(), copy.get_projection_matrix());
}

TEST(Camera, FailedRebuildKeepsWhatCameBefore)
{
	Camera camera;
	Matrix projection = camera.get_projection_matrix();
	Vector4 left_plane = camera.get_frustum_plane(2);
	EXPECT_THROW(camera.set_depth_clip(0, 10), std::invalid_argument);
	// The setter stores the clip values before the rebuild that throws, so the getter shows the
	// refused 0 while the projection is still the old one.
	EXPECT_EQ(0.0f, camera.get_near_clip());
	EXPECT_EQ(projection, camera.get_projection_matrix());

	// An endless width makes the projection singular: the new matrix and its uniform
	// are kept, the inverse and the planes are those of the last good rebuild.
	camera.set_depth_clip(0.1f, 10);
	// The call above puts back a valid near clip; left at 0, it would make the next rebuild fail
	// with invalid_argument instead of not_invertible.
	std::vector<float> eye_clip = uniform_values(camera, "eye_clip_matrix");
	EXPECT_THROW(camera.set_aspect_ratio(std::numeric_limits<float>::infinity()), Qor::LinAl::not_invertible);
	// The horizontal scale is divided by the width, so an infinite width makes it 0 and leaves a
	// matrix without an inverse.
	EXPECT_EQ(0.0f, camera.get_projection_matrix()(0, 0));
	EXPECT_EQ(0.0f, uniform_values(camera, "clip_eye_matrix")[0]);
	EXPECT_EQ(eye_clip, uniform_values(camera, "eye_clip_matrix"));
	EXPECT_EQ(left_plane, camera.get_frustum_plane(2));

	EXPECT_THROW(Camera().set_field_of_view(0), std::invalid_argument);

	// Code may still ask for a zero direction; it gets non-number matrices.
	Camera blind;
	// Target minus position is the zero vector, and normalising it divides zero by zero. Nothing
	// is thrown here, unlike for the loader's look_at.
	blind.look_at(blind.get_position());
	EXPECT_FALSE(all_finite(blind.get_view_matrix()));
}

TEST(Camera, Loader)
{
	Camera camera;
	Camera::Loader loader(camera);
	QorTest::load_text(loader,
		"position 0 0 5;\n"
		"look_at 0 0 0;\n"
		"up_direction 0 2 0;\n"
		"field_of_view 90;\n"
		"depth_clip 1 100;\n"
		"aspect_ratio 2;\n");
	EXPECT_EQ(Vector3(0, 0, 5), camera.get_position());
	EXPECT_EQ(Vector3(0, 0, -1), camera.get_look_direction());
	EXPECT_EQ(Vector3(0, 1, 0), camera.get_up_direction());
	// The file gives degrees and the getter radians: half of 90 degrees is 45, whose tangent is 1.
	EXPECT_NEAR(1.0f, std::tan(camera.get_field_of_view()/2), 1e-6);
	EXPECT_EQ(1.0f, camera.get_near_clip());
	EXPECT_EQ(100.0f, camera.get_far_clip());
	EXPECT_EQ(2.0f, camera.get_aspect_ratio());

	Camera ortho;
	Camera::Loader ortho_loader(ortho);
	QorTest::load_text(ortho_loader, "orthographic 8 2; look_direction 0 -3 0; up_direction 0 0 -1;");
	EXPECT_EQ(4.0f, ortho.get_aspect_ratio());
	EXPECT_EQ(Vector3(0, -1, 0), ortho.get_look_direction());
	// After look_direction the camera looks down while up is still +y, parallel to it. The view
	// must come out finite once up_direction has replaced that.
	EXPECT_TRUE(all_finite(ortho.get_view_matrix()));

	// Files may not make non-number cameras: the statement fails at its line.
	struct Case { const char* text; const char* error; };
	// The number after "test:" is the line of the failing statement, which is why the second case
	// starts with a newline. The 1e-30 is not zero, but its square underflows to 0 in float, so
	// the vector's length counts as zero.
	const Case cases[] =
	{
		{ "position 1 2 3;\nlook_at 1 2 3;", "test:2: std::invalid_argument (look_at the camera's own position)" },
		{ "\nlook_direction 0 0 0;", "test:2: std::invalid_argument (zero look direction)" },
		{ "up_direction 0 0 0;", "test:1: std::invalid_argument (zero up direction)" },
		{ "up_direction 1e-30 0 0;", "zero up direction" },
		{ "field_of_view 0;", "Matrix::ortho" },
	};
	for(const Case& c: cases)
	{
		Camera cam;
		Camera::Loader l(cam);
		try
		{
			QorTest::load_text(l, c.text);
			ADD_FAILURE() << c.text;
		}
		catch(const Qor::DataFile::data_error& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error)) << e.what();
		}
		EXPECT_TRUE(all_finite(cam.get_view_matrix())) << c.text;
	}
}
