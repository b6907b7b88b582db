// Ambient occlusion on Mesa: its sample points and rotation pattern, and the darkening at a
// step in the depth buffer.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/render/camera.h"
#include "gl/sequence/ambient_occlusion.h"
#include "gl/sequence/sequence_builder.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/pass_fixture.h"
#include "tests/gl/sequence/python_oracle.h"

using namespace Qor::GL;
using AmbientOcclusionTest = QorTest::PassTest;

namespace {

std::vector<float> uniform_floats(const ProgramData& data, Tag tag)
{
	const ProgramData::UniformRecord* r = data.find_uniform(tag);
	if(!r)
		return { };
	const float* p = reinterpret_cast<const float*>(data.get_values().data()+r->data_offset);
	return std::vector<float>(p, p+r->data_size/4);
}

/// A flat grey floor at one depth with a raised block on its right half, drawn by clearing.
class Step: public Renderable
{
public:
	float floor_depth;
	float block_depth;
	Rect block;

	Step(float f, float b, const Rect& r): floor_depth(f), block_depth(b), block(r) { }

	void render(Renderer& renderer, Tag) override
	{
		ClearValue values[2] = { Color(0.5f, 0.5f, 0.5f, 1.0f), ClearValue(floor_depth) };
		renderer.clear(values);
		renderer.push_state();
		renderer.set_scissor(&block);
		values[1] = ClearValue(block_depth);
		renderer.clear(values);
		renderer.pop_state();
	}
};

} // namespace

TEST_F(AmbientOcclusionTest, SamplePointsAndRotationPattern)
{
	AmbientOcclusion ao(8, 8);
	const ProgramData& data = ao.get_shader_data();
	std::vector<float> points = uniform_floats(data, "sample_points");
	ASSERT_EQ(48u, points.size());
	const float pi = 3.14159265f;
	const float expected[4][2] = { { 0.0f, 0.0f }, { 0.325f, pi }, { 0.15625f, pi/2 }, { 0.60625f, 3*pi/2 } };
	for(unsigned i=0; i<4; ++i)
	{
		float f = i/16.0f;
		float d = expected[i][0] ? expected[i][0] : 0.1f;
		EXPECT_NEAR(d*f*std::cos(expected[i][1]), points[i*3], 1e-6f) << i;
		EXPECT_NEAR(d*f*std::sin(expected[i][1]), points[i*3+1], 1e-6f) << i;
		EXPECT_NEAR(d*std::sqrt(1-f*f), points[i*3+2], 1e-6f) << i;
	}

	for(unsigned bad: { 0u, 129u })
		EXPECT_EQ("AmbientOcclusion::set_n_samples", QorTest::error_text<std::out_of_range>([&]{ ao.set_n_samples(bad); }));
	EXPECT_EQ(points, uniform_floats(data, "sample_points"));
	ao.set_n_samples(1);
	EXPECT_EQ(0.1f, uniform_floats(data, "sample_points")[2]);
	EXPECT_EQ(1, *reinterpret_cast<const int*>(uniform_floats(data, "n_samples").data()));
	ao.set_n_samples(128);

	std::vector<int> texels = read_bytes(ao.get_rotation_texture(), 16);
	std::vector<double> python = QorTest::python_numbers(
		"import math\n"
		"for i in range(16):\n"
		"  a=7*i/16*2*math.pi; g=int((math.sin(a)*0.5+0.5)*255)\n"
		"  print(int((math.cos(a)*0.5+0.5)*255), g, 255-g, 255 if (i+i//4)%2 else 0)");
	ASSERT_EQ(64u, python.size());
	for(unsigned i=0; i<64; ++i)
		EXPECT_NEAR(python[i], texels[i], 1) << i;

	AmbientOcclusion second(4, 4);
	EXPECT_EQ(&ao.get_rotation_texture(), &second.get_rotation_texture());
	EXPECT_EQ(&ao.get_rotation_texture(), &resources.get<Texture2D>("_ambientocclusion_rotate.tex"));

	AmbientOcclusion::Template tmpl;
	tmpl.size_divisor = 2;
	std::unique_ptr<PostProcessor> made = tmpl.create(1280, 720);
	EXPECT_EQ(640u, dynamic_cast<AmbientOcclusion&>(*made).get_occlusion_target().get_width());
	tmpl.n_samples = 129;
	EXPECT_THROW(tmpl.create(64, 64), std::out_of_range);
}

TEST_F(AmbientOcclusionTest, CreaseIsDarkerThanOpenFloor)
{
	make_caller(32, 32, RGBA8);
	Camera camera;
	camera.set_aspect_ratio(1.0f);
	renderer.set_camera(camera);
	renderer.add_shader_data(camera.get_shader_data());

	// Window depths of a floor three units away and a block 0.3 units in front of it.
	auto depth_at = [&](float z) { return (camera.project(Vector3(0, 0, z)).z+1)/2; };
	Step scene(depth_at(-3.0f), depth_at(-2.7f), Rect(16, 0, 16, 32));

	auto tmpl = load_template(
		"renderable \"content\";\n"
		"step \"\" \"content\";\n"
		"postprocessor \"ao\";\n");
	for(float darkness: { 1.0f, 0.0f })
	{
		SCOPED_TRACE(darkness);
		AmbientOcclusion ao(32, 32);
		ao.set_darkness(darkness);
		SequenceBuilder builder(*tmpl);
		builder.set_renderable("content", scene);
		builder.set_postprocessor("ao", ao);
		std::unique_ptr<Sequence> seq = builder.build(caller->get_framebuffer());
		seq->render(renderer, Tag());
		std::vector<int> out = read_bytes(output(), 32*32);
		auto red = [&](int x, int y) { return out[(y*32+x)*4]; };

		if(darkness==0.0f)
		{
			for(unsigned i=0; i<out.size(); ++i)
				ASSERT_EQ((i%4==3 ? 255 : 128), out[i]) << i;
			continue;
		}
		// Open floor far from the block keeps its grey; the floor right at the block's foot darkens.
		EXPECT_EQ(128, red(2, 16));
		EXPECT_LT(red(14, 16), 120);
		EXPECT_LT(red(14, 16), red(8, 16));
		EXPECT_EQ(255, out[(16*32+14)*4+3]);
	}
}
