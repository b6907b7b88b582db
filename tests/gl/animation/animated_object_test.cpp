/*
 * Checks an AnimatedObject without drawing it: what pose matrices and uniforms leave in its shader
 * data, and what matrix its loader builds from text. The floats() helper finds a uniform's record
 * and copies its bytes out of the value block, so the tests see what was stored rather than what
 * was passed in. The error cases compare the exception's text and then confirm that the refused
 * call left nothing behind.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/animation/animated_object.h"
#include "gl/render/object.h"
#include "tests/gl/error_text.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

/// The floats of a uniform, or none when it is absent.
std::vector<float> floats(const ProgramData& data, const char* name, unsigned* type = nullptr)
{
	const ProgramData::UniformRecord* r = data.find_uniform(Tag(name));
	if(!r)
		return { };
	if(type)
		*type = static_cast<unsigned>(r->type);
	// data_size counts bytes: four matrices are 256 bytes, which gives 64 floats.
	std::vector<float> v(r->data_size/4);
	std::memcpy(v.data(), data.get_values().data()+r->data_offset, r->data_size);
	return v;
}

} // namespace

TEST(AnimatedObject, PoseMatrices)
{
	Object obj;
	AnimatedObject ao(obj);
	EXPECT_TRUE(floats(ao.get_shader_data(), "pose").empty());

	const Matrix m = Matrix::translation(Vector3(1, 2, 3));
	// Setting link 3 first grows the array to four matrices, 4*16 = 64 floats. The skipped links 0
	// to 2 are filled with zeros, not with identity matrices.
	ao.set_pose_matrix(3, m);
	ASSERT_EQ(64u, ao.get_pose_data().size());
	std::vector<float> pose = floats(ao.get_shader_data(), "pose");
	ASSERT_EQ(64u, pose.size());
	for(unsigned i=0; i<48; ++i)
		EXPECT_EQ(0.0f, pose[i]) << i;
	for(unsigned i=0; i<16; ++i)
		EXPECT_EQ(m[i], pose[48+i]) << i;

	// Filling in link 0 later must keep link 3: element 62 is 48+14, the z translation of 3.
	ao.set_pose_matrix(0, Matrix());
	pose = floats(ao.get_shader_data(), "pose");
	ASSERT_EQ(64u, pose.size());
	EXPECT_EQ(1.0f, pose[0]);
	EXPECT_EQ(3.0f, pose[62]);

	// Link * 16 must not wrap into a small offset.
	EXPECT_EQ("AnimatedObject::set_pose_matrix", error_text<std::out_of_range>([&]{ ao.set_pose_matrix(0x10000000, m); }));
	// 0x10000000*16 is 2^32, which is 0 in 32 bits. The unchanged size shows that the refused call
	// resized nothing.
	EXPECT_EQ(64u, ao.get_pose_data().size());
}

TEST(AnimatedObject, Uniforms)
{
	Object obj;
	AnimatedObject ao(obj);
	struct Row
	{
		const char* name;
		unsigned size;
		unsigned type;
	};
	const Row rows[] = { { "u1", 1, 0x0304 }, { "u2", 2, 0x1308 }, { "u3", 3, 0x230C }, { "u4", 4, 0x3310 } };
	for(const Row& r: rows)
	{
		ao.set_uniform(r.name, KeyFrame::AnimatedUniform(r.size, 1, 2, 3, 4));
		unsigned type = 0;
		std::vector<float> v = floats(ao.get_shader_data(), r.name, &type);
		EXPECT_EQ(r.type, type) << r.name;
		// The left side comes to 4-(4-size) = size, so the values beyond the uniform's size are
		// not stored.
		EXPECT_EQ(std::vector<float>({ 1, 2, 3, 4 }).size()-(4-r.size), v.size()) << r.name;
		EXPECT_EQ(std::vector<float>({ 1, 2, 3, 4 }).front(), v.front()) << r.name;
	}
	EXPECT_EQ("AnimatedObject::set_uniform", error_text<std::invalid_argument>([&]{
		ao.set_uniform("u5", KeyFrame::AnimatedUniform(5, 1, 2, 3, 4)); }));
	EXPECT_TRUE(floats(ao.get_shader_data(), "u5").empty());
}

TEST(AnimatedObject, Loader)
{
	struct Row
	{
		const char* text;
		Vector3 from;
		Vector3 to;
	};
	// Each statement multiplies on the right, so the last one acts on the point first: in the
	// third row the rotation gives (0, 1, 0) and the position then (1, 1, 0). A transform block
	// replaces what came before it: the 5 is gone from the last row, which scales to (2, 0, 0) and
	// then adds y 1.
	const Row rows[] =
	{
		{ "scale 2; scale 1 3 1;", Vector3(1, 1, 1), Vector3(2, 6, 2) },
		{ "rotation 90 0 0 1;", Vector3(1, 0, 0), Vector3(0, 1, 0) },
		{ "position 1 0 0; rotation 90 0 0 1;", Vector3(1, 0, 0), Vector3(1, 1, 0) },
		{ "position 5 0 0; transform { position 0 1 0; }; scale 2;", Vector3(1, 0, 0), Vector3(2, 1, 0) },
	};
	Object obj;
	for(const Row& r: rows)
	{
		AnimatedObject ao(obj);
		AnimatedObject::Loader ldr(ao);
		QorTest::load_text(ldr, r.text);
		Vector4 p = ao.get_matrix()*Vector4(r.from, 1.0f);
		for(unsigned i=0; i<3; ++i)
			EXPECT_NEAR(r.to[i], p[i], 1e-6f) << r.text << " component " << i;
	}
}
