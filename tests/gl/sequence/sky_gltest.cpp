// The sky on llvmpipe: the sun's transmittance against python3's march through the same
// atmosphere, its failures, and the backdrop for enabled tags only.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "gl/error.h"
#include "gl/material/directional_light.h"
#include "gl/render/camera.h"
#include "gl/sequence/sky.h"
#include "tests/gl/material/run_python.h"
#include "tests/gl/sequence/pass_fixture.h"

using namespace Qor::GL;
using Qor::LinAl::Vector3;

namespace {

/// Clears to black and counts its renders.
class Backdrop: public Qor::GL::Renderable
{
public:
	unsigned renders = 0;

	void render(Renderer& renderer, Tag) override
	{
		ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(values);
		++renders;
	}
};

class SkyTest: public QorTest::PassTest
{
protected:
	Backdrop content;
	DirectionalLight sun;
};

} // namespace

TEST_F(SkyTest, TransmittanceFollowsTheMarch)
{
	Sky sky(content, sun);
	const std::string script =
		"import math\n"
		"R, T, H = 6360000.0, 100000.0, 5.0\n"
		"ev = [(5.802e-6, 13.558e-6, 33.1e-6), (3.996e-6,)*3, (4.4e-6,)*3, (0.65e-6, 1.881e-6, 0.085e-6)]\n"
		"def hits(s, d, r):\n"
		" t0 = sum(a*b for a, b in zip(s, d)); q = sum(a*a for a in s)-t0*t0\n"
		" if r*r-q < 0: return []\n"
		" h = math.sqrt(r*r-q); return [t for t in (-t0-h, h-t0) if t >= 0]\n"
		"def trans(d):\n"
		" n = math.sqrt(sum(c*c for c in d)); d = [c/n for c in d]; s = [0.0, 0.0, R+H]\n"
		" if hits(s, d, R): return (0.0, 0.0, 0.0)\n"
		" t = hits(s, d, R+T)\n"
		" if not t: return (1.0, 1.0, 1.0)\n"
		" st = t[0]/50; p = list(s); dep = [0.0]*3\n"
		" for i in range(50):\n"
		"  h = math.sqrt(sum(c*c for c in p))-R\n"
		"  er = math.exp(h/-8000.0); em = math.exp(h/-1200.0); o = max(1-abs(h-25000.0)/15000.0, 0)\n"
		"  for c in range(3): dep[c] += (ev[0][c]*er+ev[1][c]*em+ev[2][c]*em+ev[3][c]*o)*st\n"
		"  p = [a+b*st for a, b in zip(p, d)]\n"
		" return tuple(math.exp(-x) for x in dep)\n"
		"for d in [(0, 0, 1), (1, 0, 0), (1, 0, -0.01), (0.6, 0, 0.8), (0, 0.995, 0.0998)]:\n"
		" print(*(\"%.9g\" % v for v in trans(d)))\n";
	std::FILE* f = std::fopen("sky_oracle.py", "w");
	ASSERT_NE(nullptr, f);
	std::fputs(script.c_str(), f);
	std::fclose(f);
	const std::string out = QorTest::run_python("exec(open(\"sky_oracle.py\").read())");

	const Vector3 dirs[] = { Vector3(0, 0, 1), Vector3(1, 0, 0), normalize(Vector3(1, 0, -0.01f)),
		Vector3(0.6f, 0, 0.8f), normalize(Vector3(0, 0.995f, 0.0998f)) };
	const char* cursor = out.c_str();
	for(const Vector3& d: dirs)
	{
		float e[3];
		int used = 0;
		ASSERT_EQ(3, std::sscanf(cursor, "%f %f %f%n", &e[0], &e[1], &e[2], &used)) << out;
		cursor += used;
		const Color t = sky.get_transmittance(d);
		const float actual[3] = { t.r, t.g, t.b };
		for(unsigned i=0; i<3; ++i)
			EXPECT_NEAR(e[i], actual[i], 2e-3f*e[i]+1e-9f) << d.x << "," << d.y << "," << d.z << " channel " << i;
		EXPECT_EQ(1.0f, t.a);
	}

	// The figures quoted for the Earth preset at 5 m.
	const Color zenith = sky.get_transmittance(Vector3(0, 0, 1));
	EXPECT_NEAR(0.92058f, zenith.r, 1e-4f);
	EXPECT_NEAR(0.72544f, zenith.b, 1e-4f);
}

TEST_F(SkyTest, SetupFrameColoursTheSunAndRefusesAFlatPlanet)
{
	make_caller(8, 8, RGBA8);
	Sky sky(content, sun);
	sun.set_direction(Vector3(0, 0, -1));
	sky.setup_frame(renderer);
	sky.finish_frame();
	EXPECT_NEAR(0.92058f, sun.get_transmittance().r, 1e-4f);

	sun.set_direction(Vector3(-1, 0, 0.01f));
	sky.setup_frame(renderer);
	sky.finish_frame();
	EXPECT_EQ(0.0f, sun.get_transmittance().g);

	const struct { float radius; float thickness; } flat[] = { { 0, 100000 }, { 1000, -2000 } };
	for(const auto& c: flat)
	{
		Sky::Atmosphere a = Sky::Atmosphere::earth();
		a.planet_radius = c.radius;
		a.atmosphere_thickness = c.thickness;
		sky.set_atmosphere(a);
		try
		{
			sky.setup_frame(renderer);
			ADD_FAILURE() << "no error for radius " << c.radius;
		}
		catch(const std::invalid_argument& e)
		{
			EXPECT_STREQ("HyperSphere::HyperShpere", e.what());
		}
		sky.finish_frame();
	}
}

TEST_F(SkyTest, BackdropOnlyForEnabledTags)
{
	make_caller(16, 16, RGBA8);
	Camera camera;
	camera.set_depth_clip(0.1f, 10.0f);
	camera.set_look_direction(Vector3(1, 0, 0.2f));
	renderer.set_camera(camera);
	sun.set_direction(normalize(Vector3(-0.3f, 0, -1)));

	Sky sky(content, sun);
	sky.enable_for_method(Tag("lit"));
	sky.setup_frame(renderer);

	const struct { const char* tag; bool sky; } cases[] = { { "lit", true }, { "other", false }, { "", true } };
	for(const auto& c: cases)
	{
		const unsigned before = content.renders;
		sky.render(renderer, Tag(c.tag));
		EXPECT_EQ(before+1, content.renders) << c.tag;
		const std::vector<int> px = read_bytes(output(), 16*16);
		// A clear day: the middle of the view is lit, and bluer than it is red.
		const int* mid = &px[(8*16+8)*4];
		if(c.sky)
		{
			EXPECT_GT(mid[2], 3) << c.tag;
			EXPECT_GT(mid[2], mid[0]) << c.tag;
		}
		else
			EXPECT_EQ(0, mid[0]+mid[1]+mid[2]) << c.tag;
	}
	sky.finish_frame();
}
