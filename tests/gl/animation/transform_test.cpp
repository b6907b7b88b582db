/*
 * Loads short statement texts into transforms, composes transforms into matrices and splits
 * matrices back into position, euler angles and scale. The text tests go through load, which hands
 * back a fresh transform for every call, so no row inherits values from the one before. Setters
 * and the loader also mark components in a mask, which is checked alongside the values. Where
 * different angles and scales can give one matrix, the round trips compare the recomposed matrix
 * instead of relying on the components alone.
 */
#include <cmath>
#include <random>
#include <string>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/animation/transform.h"
#include "tests/gl/animation/units.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using QorTest::pi;

namespace {

// A text the loader refuses makes the exception leave through here, which the refusal test relies
// on.
Transform load(const std::string& text)
{
	Transform t;
	Transform::Loader ldr(t);
	QorTest::load_text(ldr, text, "test.transform");
	return t;
}

void expect_vector(const Vector3& expected, const Vector3& actual, float tolerance = 1e-6f)
{
	for(unsigned i=0; i<3; ++i)
		EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

void expect_matrix(const Matrix& expected, const Matrix& actual, float tolerance)
{
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

} // namespace

TEST(Transform, LoaderStatements)
{
	struct Row
	{
		const char* text;
		Vector3 position;
		Vector3 euler;
		Vector3 scale;
		// Bits 0 to 2 mark position x, y and z, bits 3 to 5 the euler angles, bits 6 to 8 the
		// scale. The last row sets position x (0x001), euler y (0x010) and scale x (0x040),
		// together 0x051.
		unsigned mask;
	};
	const Vector3 zero(0, 0, 0);
	const Vector3 one(1, 1, 1);
	// Statements give degrees, while the expected angles are radians. The axis 0 0 2 must act like
	// a unit axis, and a later single component replaces just its own value.
	const Row rows[] =
	{
		{ "", zero, zero, one, 0 },
		{ "position 1 2 3;", Vector3(1, 2, 3), zero, one, 0x007 },
		{ "position_y 2.5;", Vector3(0, 2.5f, 0), zero, one, 0x002 },
		{ "position 1 2 3; position_z 7;", Vector3(1, 2, 7), zero, one, 0x007 },
		{ "euler_z 90;", zero, Vector3(0, 0, pi/2), one, 0x020 },
		{ "euler 90 0 -90;", zero, Vector3(pi/2, 0, -pi/2), one, 0x038 },
		{ "rotation 90 0 0 2;", zero, Vector3(0, 0, pi/2), one, 0x038 },
		{ "rotation 90 0 0 1; euler_x 90;", zero, Vector3(pi/2, 0, pi/2), one, 0x038 },
		{ "scale 2;", zero, zero, Vector3(2, 2, 2), 0x1C0 },
		{ "scale 2; scale_y 3;", zero, zero, Vector3(2, 3, 2), 0x1C0 },
		{ "scale 1 2 3;", zero, zero, Vector3(1, 2, 3), 0x1C0 },
		{ "scale_x 4; position_x 1; euler_y 180;", Vector3(1, 0, 0), Vector3(0, pi, 0), Vector3(4, 1, 1), 0x051 },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		Transform t = load(r.text);
		expect_vector(r.position, t.get_position());
		expect_vector(r.euler, t.get_euler());
		expect_vector(r.scale, t.get_scale());
		EXPECT_EQ(r.mask, t.get_mask());
	}
}

TEST(Transform, LoaderRefusesWrongArguments)
{
	// A scale takes one or three numbers but not two, and a rotation needs an angle plus three
	// axis components.
	for(const char* text: { "scale 1 2;", "position 1 2;", "euler_x;", "rotation 90 0 1;" })
	{
		SCOPED_TRACE(text);
		EXPECT_THROW(load(text), Qor::DataFile::data_error);
	}
}

TEST(Transform, ToMatrix)
{
	// With a tolerance of 0 the elements must match exactly.
	expect_matrix(Matrix(), Transform().to_matrix(), 0.0f);

	Transform t = load("euler_z 90;");
	Vector4 p = t.to_matrix()*Vector4(1, 0, 0, 1);
	EXPECT_NEAR(0.0f, p.x, 1e-6f);
	EXPECT_NEAR(1.0f, p.y, 1e-6f);

	// Scaled first, then rotated about X, then Y, then Z, then moved: (0, 1, 0) -> (0, 2, 0) -> (0, 0, 2) -> (2, 0, 0).
	t = load("position 10 0 0; euler 90 90 0; scale 2;");
	p = t.to_matrix()*Vector4(0, 1, 0, 1);
	// The rotated point (2, 0, 0) plus the position (10, 0, 0) gives 12.
	EXPECT_NEAR(12.0f, p.x, 1e-5f);
	EXPECT_NEAR(0.0f, p.y, 1e-5f);
	EXPECT_NEAR(0.0f, p.z, 1e-5f);
}

TEST(Transform, SetRotationKeepsPositionAndScale)
{
	Transform t;
	t.set_position(Vector3(1, 2, 3));
	t.set_rotation(pi/2, Vector3(0, 0, 1));
	expect_vector(Vector3(1, 2, 3), t.get_position());
	expect_vector(Vector3(1, 1, 1), t.get_scale());
	expect_vector(Vector3(0, 0, pi/2), t.get_euler());
	// 0x03F is position and euler; the scale bits stay clear although the scale reads as 1.
	EXPECT_EQ(0x03Fu, t.get_mask());
}

TEST(Transform, FromMatrixRoundTripsRandomPlacements)
{
	std::mt19937 rng(42);
	std::uniform_real_distribution<float> coord(-10, 10);
	std::uniform_real_distribution<float> angle(-pi, pi);
	// Staying away from 0 matters because a column scaled to nothing no longer tells its
	// direction.
	std::uniform_real_distribution<float> magnitude(0.2f, 5);
	std::bernoulli_distribution negative(0.25);
	for(unsigned i=0; i<1000; ++i)
	{
		Vector3 axis(coord(rng), coord(rng), coord(rng));
		Vector3 s(magnitude(rng), magnitude(rng), magnitude(rng));
		for(unsigned j=0; j<3; ++j)
			if(negative(rng))
				s[j] = -s[j];
		Matrix m = Matrix::translation(Vector3(coord(rng), coord(rng), coord(rng)))
			*Matrix::rotation(angle(rng), axis)*Matrix::scaling(s);
		Transform t = Transform::from_matrix(m);
		SCOPED_TRACE(i);
		EXPECT_EQ(0x1FFu, t.get_mask());
		// A mirroring is carried by the z scale, so the components may differ from those that
		// built the matrix; hence the matrices are compared.
		EXPECT_GE(t.get_scale().x, 0.0f);
		EXPECT_GE(t.get_scale().y, 0.0f);
		expect_matrix(m, t.to_matrix(), 5e-4f);
		if(HasFailure())
			break;
	}
}

// Components come back unchanged here because the scales are positive and the y angle lies within
// a quarter turn of 0.
TEST(Transform, FromMatrixOfOwnMatrixGivesComponentsBack)
{
	Transform t;
	t.set_position(Vector3(1, -2, 3));
	t.set_euler(Vector3(0.3f, -1.2f, 2.5f));
	t.set_scale(Vector3(0.5f, 2, 3));
	Transform back = Transform::from_matrix(t.to_matrix());
	expect_vector(t.get_position(), back.get_position(), 1e-6f);
	expect_vector(t.get_euler(), back.get_euler(), 1e-5f);
	expect_vector(t.get_scale(), back.get_scale(), 1e-5f);
}

TEST(Transform, FromMatrixOfMirror)
{
	Matrix m = Matrix::scaling(Vector3(-1, 1, 1));
	Transform t = Transform::from_matrix(m);
	// Moving the flip from x to z leaves a rotation of diag(-1, 1, -1), which is a half turn about
	// X followed by one about Z. Pi and -pi are the same turn, hence the absolute values.
	expect_vector(Vector3(1, 1, -1), t.get_scale());
	EXPECT_NEAR(pi, std::fabs(t.get_euler().x), 1e-6f);
	EXPECT_NEAR(0.0f, t.get_euler().y, 1e-6f);
	EXPECT_NEAR(pi, std::fabs(t.get_euler().z), 1e-6f);
	expect_matrix(m, t.to_matrix(), 1e-6f);
}

// At this y angle the x and z turns share an axis and just their difference counts, so x and z are
// not compared one by one.
TEST(Transform, FromMatrixOfQuarterTurnAboutY)
{
	for(float x: { 0.0f, 0.7f, -2.0f })
		for(float z: { 0.0f, 1.1f, -0.4f })
		{
			Transform t;
			t.set_euler(Vector3(x, pi/2, z));
			Matrix m = t.to_matrix();
			Transform back = Transform::from_matrix(m);
			SCOPED_TRACE(std::to_string(x)+" "+std::to_string(z));
			// Near a sine of 1, an error of 1e-7 in the sine shifts the angle by about 4.5e-4, so
			// the tolerance is wide.
			EXPECT_NEAR(pi/2, back.get_euler().y, 1e-3f);
			expect_matrix(m, back.to_matrix(), 1e-5f);
		}
}

TEST(Transform, FromMatrixDropsShear)
{
	// The columns are (2, 0, 0), (1, 3, 0) and (0, 0, 4). The y scale is 3, not the second
	// column's length of about 3.16, because its part along the first column is dropped.
	const float shear[16] = { 2, 0, 0, 0,  1, 3, 0, 0,  0, 0, 4, 0,  0, 0, 0, 1 };
	Transform t = Transform::from_matrix(Matrix(shear));
	expect_vector(Vector3(2, 3, 4), t.get_scale());
	expect_vector(Vector3(0, 0, 0), t.get_euler());
}
