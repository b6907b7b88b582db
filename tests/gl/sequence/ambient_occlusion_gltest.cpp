// Ambient occlusion on Mesa: its sample points and rotation pattern, the occlusion estimate
// of a known depth buffer against a python model, and the darkening at a step in depth.
#include <cmath>
#include <cstdio>
#include <sstream>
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
using QorTest::uniform_floats;

namespace {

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

/* The occlusion pass in float64.  Decisions that float32 rounding on the GPU could
tip (a depth within 2e-5 of its threshold, a sample point within a thousandth of a
texel of a texel edge, a near tie in choosing a slope or a tangent) are taken both
ways, so each pixel gets the lowest and highest value it can have. */
const char occlusion_model[] = R"py(
import sys
import itertools
import numpy as np
v = open(sys.argv[1]).read().split()
N, n, rad = int(v[0]), int(v[1]), float(v[2])
i = 3
P = np.array(v[i:i+16], float).reshape(4, 4); i += 16
S = np.array(v[i:i+3*n], float).reshape(n, 3); i += 3*n
rot = np.array(v[i:i+64], float).reshape(16, 4)/255*2-1; i += 64
D = np.array(v[i:i+N*N], float).reshape(N, N)
Pi = np.linalg.inv(P)
EPS = 2e-5
def texels(c):
    return sorted({min(max(int(np.floor(c*N+d)), 0), N-1) for d in (-1e-3, 0, 1e-3)})
def depths(u, w):
    return [D[b][a] for a in texels(u) for b in texels(w)]
def project(p):
    if p[2] >= 0:
        return np.array([0.0, 0.0, -1.0])
    c = P @ np.append(p, 1.0)
    return c[:3]/c[3]
def unproject(q):
    e = Pi @ np.append(q, 1.0)
    return e[:3]/e[3]
def frag(u, w):
    return unproject(np.array([u*2-1, w*2-1, depths(u, w)[0]]))
def slopes(a, x, b):
    l, r = abs(x[2]-a[2]), abs(b[2]-x[2])
    out = []
    tie = 1e-6*(l+r)+1e-12
    if l > r*2-tie: out.append(b-x)
    if r > l*2-tie: out.append(x-a)
    if l <= r*2+tie and r <= l*2+tie: out.append(b-a)
    return out
def pixel(x, y):
    u, w, s = (x+0.5)/N, (y+0.5)/N, 1.0/N
    c = frag(u, w)
    lo, hi = 1.0, 0.0
    for sx, sy in itertools.product(slopes(frag(u-s, w), c, frag(u+s, w)), slopes(frag(u, w-s), c, frag(u, w+s))):
        nm = np.cross(sx, sy)
        nm = nm/np.linalg.norm(nm)
        ts = []
        if abs(nm[0]) >= abs(nm[1])-1e-5: ts.append(np.array([-nm[2], 0.0, nm[0]]))
        if abs(nm[0]) <= abs(nm[1])+1e-5: ts.append(np.array([0.0, -nm[2], nm[1]]))
        for t in ts:
            r = rot[(y%4)*4+x%4]
            R = np.array([[r[0], r[2], 0.0], [r[1], r[0], 0.0], [0.0, 0.0, 1.0]])
            T = np.column_stack([t, np.cross(nm, t), nm]) @ R * rad
            md = project(c+np.array([0.0, 0.0, rad]))[2]
            cmin = cmax = omin = omax = 0
            for k in range(n):
                p = project(c+T @ S[k])
                cs, os_ = set(), set()
                for z in depths(p[0]*0.5+0.5, p[1]*0.5+0.5):
                    cs |= {z >= md} if abs(z-md) > EPS else {True, False}
                    os_ |= {z < p[2]} if abs(z-p[2]) > EPS else {True, False}
                cmin += cs == {True}; cmax += True in cs
                omin += cs == {True} and os_ == {True}; omax += True in cs and True in os_
            lo = min(lo, 1-min(1.0, omax/max(cmin, 1)))
            hi = max(hi, 1-omin/max(cmax, 1))
    return lo, hi
for y in range(N):
    for x in range(N):
        print("%.6f %.6f" % pixel(x, y))
)py";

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

	// A divisor of 0 set in code is refused as the loader refuses it.
	tmpl.n_samples = 16;
	tmpl.size_divisor = 0;
	EXPECT_EQ("PostProcessor::Template::Loader::size_divisor",
		QorTest::error_text<std::invalid_argument>([&]{ tmpl.create(64, 64); }));
}

TEST_F(AmbientOcclusionTest, OcclusionTargetFollowsPythonModel)
{
	const unsigned size = 32;
	make_caller(size, size, RGBA8);
	Camera camera;
	camera.set_aspect_ratio(1.0f);
	renderer.set_camera(camera);
	renderer.add_shader_data(camera.get_shader_data());
	const Matrix& proj = camera.get_projection_matrix();

	/* A known depth buffer: on the left a floor three units away that recedes towards
	the top, on the right a block 0.3 units in front of it, crossed by a pillar 1.5
	units in front of the floor, which no sample around the floor may count. */
	std::vector<float> depths(size*size);
	for(unsigned y=0; y<size; ++y)
		for(unsigned x=0; x<size; ++x)
		{
			float yn = (y+0.5f)/size*2-1;
			float z = (x>=20 && x<24 ? -1.5f : x>=16 ? -2.7f : -3.0f-0.5f*yn);
			depths[y*size+x] = (proj(2, 2)*z+proj(2, 3))/(proj(3, 2)*z+proj(3, 3));
		}
	Texture2D depth;
	depth.storage(DEPTH_COMPONENT32F, size, size, 1);
	depth.image(0, depths.data(), depths.size()*sizeof(float));
	Texture2D color;
	color.storage(RGBA8, size, size, 1);
	std::vector<unsigned char> grey(size*size*4, 128);
	color.image(0, grey.data(), grey.size());

	AmbientOcclusion ao(size, size);
	ao.set_occlusion_radius(0.5f);
	ao.render(renderer, color, depth);
	std::vector<int> out = read_bytes(ao.get_occlusion_target().get_target_texture(COLOR_ATTACHMENT), size*size);

	std::ostringstream input;
	input.precision(9);
	input << size << ' ' << 16 << ' ' << 0.5f << '\n';
	for(unsigned r=0; r<4; ++r)
		for(unsigned c=0; c<4; ++c)
			input << proj(r, c) << ' ';
	for(float f: uniform_floats(ao.get_shader_data(), "sample_points"))
		input << f << ' ';
	for(int b: read_bytes(ao.get_rotation_texture(), 16))
		input << b << ' ';
	for(float d: depths)
		input << d << ' ';
	std::istringstream model(QorTest::run_numpy_script("ao_oracle", occlusion_model, input.str()));

	unsigned decided = 0;
	unsigned shaded = 0;
	for(unsigned i=0; i<size*size; ++i)
	{
		double lo = -1;
		double hi = -1;
		ASSERT_TRUE(model >> lo >> hi) << "model output ends at pixel " << i;
		const int gpu = out[i*4];
		// One step of the unsigned byte for rounding on either side.
		EXPECT_GE(gpu, lo*255-1) << "x " << i%size << " y " << i/size;
		EXPECT_LE(gpu, hi*255+1) << "x " << i%size << " y " << i/size;
		decided += (hi-lo<1e-6);
		shaded += (gpu<250);
	}
	// The comparison only means something if most pixels are decided and some are shaded.
	EXPECT_GT(decided, size*size*9/10);
	EXPECT_GT(shaded, 20u);
}

TEST_F(AmbientOcclusionTest, CreaseIsDarkerThanOpenFloor)
{
	make_caller(32, 32, RGBA8);
	Camera camera;
	camera.set_aspect_ratio(1.0f);
	renderer.set_camera(camera);
	renderer.add_shader_data(camera.get_shader_data());

	// Depths of a floor three units away and a block 0.3 units in front of it.
	auto depth_at = [&](float z) { return camera.project(Vector3(0, 0, z)).z; };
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
