// The sky on llvmpipe: the sun's transmittance and the two sky tables against python3's
// march through the same atmosphere, its failures, and the backdrop for enabled tags only.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/error.h"
#include "gl/material/directional_light.h"
#include "gl/render/camera.h"
#include "gl/render/render_target.h"
#include "gl/sequence/sky.h"
#include "tests/gl/material/run_python.h"
#include "tests/gl/sequence/pass_fixture.h"
#include "tests/gl/sequence/python_oracle.h"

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
		// The first value clears the colour and the second the depth, to the far end. Clearing on
		// each render also removes the sky left by the previous case, so any light in a pixel
		// comes from the current call.
		ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(values);
		++renders;
	}
};

/* The march of the sky shaders in float64, over every texel of both tables.  The
distant table reads the GPU's transmittance table through the same bilinear
filter, so its comparison checks the march alone.  Rays that graze the ground,
where float32 may decide a hit either way, are marked and left out. */
const char sky_model[] = R"py(
import sys
import numpy as np
v = np.array(open(sys.argv[1]).read().split(), float)
rs, ms, ma, oz = v[0:3], v[3:6], v[6:9], v[9:12]
rdec, mdec, oc, oe, R, T = v[12:18]
alb, H, L, n = v[18:21], v[21], v[22:25], int(v[25])
lut = v[26:26+64*128*3].reshape(64, 128, 3)
def sphere(p, d, r):
    t = -np.sum(p*d, axis=1)
    q = p+t[:, None]*d
    m = r*r-np.sum(q*q, axis=1)
    return np.where(m < 0, -1.0, t-np.sqrt(np.maximum(m, 0))*np.sign(r)), np.abs(m)/(r*r)
def fetch(x, y):
    return lut[np.clip(y, 0, 63), np.clip(x, 0, 127)]
def lookup(s, t):
    x, y = s*128-0.5, t*64-0.5
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    fx, fy = (x-x0)[:, None], (y-y0)[:, None]
    return ((fetch(x0, y0)*(1-fx)+fetch(x0+1, y0)*fx)*(1-fy)+(fetch(x0, y0+1)*(1-fx)+fetch(x0+1, y0+1)*fx)*fy)
def march(h, d, table):
    p = np.zeros_like(d); p[:, 2] = h+R
    g, graze = sphere(p, d, R)
    top, _ = sphere(p, d, -(R+T))
    hit = g > 0
    step = np.where(hit, g, np.maximum(top, 0))/n
    c = d @ L
    rp = 3*(1+c*c)/(16*np.pi)
    gg = 0.8
    mp = 3/(8*np.pi)*(1-gg*gg)*(1+c*c)/((2+gg*gg)*(1+gg*gg-2*gg*c)**1.5)
    depth = np.zeros_like(d); lum = np.zeros_like(d)
    for i in range(n+1):
        r = np.linalg.norm(p, axis=1)
        hgt = r-R
        lz = (p @ L)/r
        ray = np.outer(np.exp(hgt/rdec), rs)
        mie = np.outer(np.exp(hgt/mdec), ms)
        ext = ray+mie+np.outer(np.exp(hgt/mdec), ma)+np.outer(np.maximum(1-np.abs(hgt-oc)/oe, 0), oz)
        lit = sphere(p, np.tile(L, (len(d), 1)), R)[0] < 0
        sc = (ray*rp[:, None]+mie*mp[:, None])*step[:, None]
        if i == n:
            sc += np.where((hit & (lz > 0))[:, None], alb*np.maximum(lz, 0)[:, None]/np.pi, 0)
        if table:
            sc = sc*np.exp(-depth)*lookup(np.sqrt(np.maximum(hgt, 0)/T), lz)
            lum += np.where(lit[:, None], sc, 0)
        depth += ext*step[:, None]
        p = p+d*step[:, None]
    return depth, lum, graze < 1e-5
u = (np.arange(128)+0.5)/128
w = (np.arange(64)+0.5)/64
uu, ww = np.meshgrid(u, w)
uu, ww = uu.ravel(), ww.ravel()
d = np.stack([np.sqrt(1-ww*ww), np.zeros_like(ww), ww], axis=1)
dep = march(uu*uu*T, d, False)[0]
for row in np.exp(-dep):
    print("%.9g %.9g %.9g" % tuple(row))
u = (np.arange(256)+0.5)/256
w = (np.arange(128)+0.5)/128
uu, ww = np.meshgrid(u, w)
az, z = 2*np.pi*uu.ravel(), 2*ww.ravel()-1
r = np.sqrt(1-z*z)
d = np.stack([np.cos(az)*r, np.sin(az)*r, z], axis=1)
_, lum, graze = march(H, d, True)
for row, g in zip(lum, graze):
    print("%.9g %.9g %.9g %d" % (row[0], row[1], row[2], g))
)py";

// Sky is built from these two objects and goes on using them: tests turn the sun after building
// the sky, and the next setup_frame follows it and writes the transmittance back into the light.
// Both live in the fixture so that they outlast the Sky local to each test.
class SkyTest: public QorTest::PassTest
{
protected:
	Backdrop content;
	DirectionalLight sun;
};

} // namespace

TEST_F(SkyTest, TransmittanceFollowsTheMarch)
{
	// The default atmosphere is used here, and the script below spells out the same quantities by
	// hand. No setup_frame is needed, because get_transmittance is called directly with a
	// direction.
	Sky sky(content, sun);
	// The script starts 5 m above the ground and takes 50 equal steps to the top of the
	// atmosphere, sampling at the start of each step. Since hits drops negative distances and the
	// start lies inside the outer sphere, t[0] is the exit point. A ray that meets the ground
	// gives zero: from 5 m the horizon dips by about sqrt(2*5/6360000) = 0.00125, so the direction
	// (1, 0, -0.01) is blocked while (1, 0, 0) passes.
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
	// Closing flushes the script to disk before Python opens it by name.
	std::fclose(f);
	const std::string out = QorTest::run_python("exec(open(\"sky_oracle.py\").read())");

	// These must stay in the same order as the list in the script, because results are paired by
	// position only.
	const Vector3 dirs[] = { Vector3(0, 0, 1), Vector3(1, 0, 0), normalize(Vector3(1, 0, -0.01f)),
		Vector3(0.6f, 0, 0.8f), normalize(Vector3(0, 0.995f, 0.0998f)) };
	const char* cursor = out.c_str();
	for(const Vector3& d: dirs)
	{
		float e[3];
		int used = 0;
		// The %n conversion stores how many characters were read and is not counted in the result,
		// so a full row still returns 3. The cursor then moves on by that amount to the next row.
		ASSERT_EQ(3, std::sscanf(cursor, "%f %f %f%n", &e[0], &e[1], &e[2], &used)) << out;
		cursor += used;
		const Color t = sky.get_transmittance(d);
		const float actual[3] = { t.r, t.g, t.b };
		// The tolerance is 0.2 percent of the expected value plus a tiny absolute part. For the
		// blocked ray the expected value is 0, so only the absolute 1e-9 remains.
		for(unsigned i=0; i<3; ++i)
			EXPECT_NEAR(e[i], actual[i], 2e-3f*e[i]+1e-9f) << d.x << "," << d.y << "," << d.z << " channel " << i;
		EXPECT_EQ(1.0f, t.a);
	}

	// The figures quoted for the Earth preset at 5 m.
	const Color zenith = sky.get_transmittance(Vector3(0, 0, 1));
	EXPECT_NEAR(0.92058f, zenith.r, 1e-4f);
	EXPECT_NEAR(0.72544f, zenith.b, 1e-4f);
}

TEST_F(SkyTest, TablesFollowTheMarch)
{
	// A small planet with a dense atmosphere keeps float32 precise and the optical depths near 1.
	Sky::Atmosphere a;
	// Straight up, Rayleigh scattering alone gives blue an optical depth of about 2.0e-3*200 =
	// 0.4, and slanted paths give more. The density decays are negative because density is
	// exp(height/decay), which has to fall with height.
	a.rayleigh_scatter = Color(0.5e-3f, 1.0e-3f, 2.0e-3f, 1);
	a.mie_scatter = Color(0.4e-3f, 0.4e-3f, 0.4e-3f, 1);
	a.mie_absorb = Color(0.3e-3f, 0.3e-3f, 0.3e-3f, 1);
	a.ozone_absorb = Color(0.1e-3f, 0.2e-3f, 0.05e-3f, 1);
	a.rayleigh_density_decay = -200;
	a.mie_density_decay = -50;
	a.ozone_band_center = 300;
	a.ozone_band_extent = 200;
	a.atmosphere_thickness = 1000;
	a.planet_radius = 6000;
	a.ground_albedo = Color(0.3f, 0.2f, 0.1f, 1);
	Sky sky(content, sun);
	sky.set_atmosphere(a);
	// High enough that no point of any path is in the planet's shadow.
	const Vector3 to_sun = normalize(Vector3(0.6f, 0, 0.8f));
	// The light's direction points away from the sun, so it is the negated vector; the model below
	// receives to_sun itself.
	sun.set_direction(-to_sun);
	// setup_frame fills both tables for this atmosphere and sun, so it has to come after both
	// setters and before the textures are read back.
	sky.setup_frame(renderer);
	sky.finish_frame();

	const std::vector<float> lut = read_floats(sky.get_transmittance_lookup().get_target_texture(COLOR_ATTACHMENT), 128*64);
	const std::vector<float> distant = read_floats(sky.get_distant().get_target_texture(COLOR_ATTACHMENT), 256*128);

	// The numbers are read by position in the model: 12 coefficients, 6 shape values, 3 albedo
	// channels, the viewing height 5, 3 sun components, 50 steps, then the table from index 26.
	// Adding or moving a value means changing the slices there too. Nine significant digits are
	// enough to carry a float32 through text unchanged.
	std::ostringstream input;
	input.precision(9);
	for(const Color& c: { a.rayleigh_scatter, a.mie_scatter, a.mie_absorb, a.ozone_absorb })
		input << c.r << ' ' << c.g << ' ' << c.b << ' ';
	input << a.rayleigh_density_decay << ' ' << a.mie_density_decay << ' ' << a.ozone_band_center << ' '
		<< a.ozone_band_extent << ' ' << a.planet_radius << ' ' << a.atmosphere_thickness << ' '
		<< a.ground_albedo.r << ' ' << a.ground_albedo.g << ' ' << a.ground_albedo.b << ' ' << 5.0f << ' '
		<< to_sun.x << ' ' << to_sun.y << ' ' << to_sun.z << ' ' << 50 << '\n';
	// The read-back has four floats per texel; alpha is dropped because the model reshapes the
	// rest to 64 rows of 128 texels with three channels.
	for(unsigned i=0; i<128*64; ++i)
		input << lut[i*4] << ' ' << lut[i*4+1] << ' ' << lut[i*4+2] << '\n';
	// The output holds 128*64 transmittance rows followed by 256*128 sky rows, and the two loops
	// below consume it in that order. In the first table x stands for height as a square: texel 64
	// has u = 64.5/128 = 0.504, so it lies at u*u*1000, about 254 units up. The sky table runs
	// over azimuth in x and the vertical component in y.
	std::istringstream model(QorTest::run_numpy_script("sky_tables", sky_model, input.str()));

	// Half floats hold about three decimal digits; the march in float32 adds little to that.
	auto close = [](double expected, float actual) { return std::fabs(expected-actual)<=3e-3*std::fabs(expected)+2e-5; };
	// The count rises only for a mismatch, and only the first five are printed, so a broken table
	// does not flood the log. The total is still checked after the loop.
	unsigned lut_wrong = 0;
	for(unsigned i=0; i<128*64; ++i)
		for(unsigned c=0; c<3; ++c)
		{
			double e = -1;
			ASSERT_TRUE(model >> e) << "model output ends in the lookup at " << i;
			if(!close(e, lut[i*4+c]) && lut_wrong++<5)
				ADD_FAILURE() << "lookup texel " << i%128 << "," << i/128 << " channel " << c << ": " << lut[i*4+c] << ", python " << e;
		}
	EXPECT_EQ(0u, lut_wrong);

	unsigned distant_wrong = 0;
	unsigned grazing = 0;
	unsigned bright = 0;
	for(unsigned i=0; i<256*128; ++i)
	{
		double e[3];
		int graze = 0;
		ASSERT_TRUE(model >> e[0] >> e[1] >> e[2] >> graze) << "model output ends in the sky at " << i;
		// A marked texel is counted here but its channels are skipped by the loop condition. Its
		// values have already been read, so the stream stays aligned.
		grazing += graze;
		bright += (e[2]>0.01);
		for(unsigned c=0; c<3 && !graze; ++c)
			if(!close(e[c], distant[i*4+c]) && distant_wrong++<5)
				ADD_FAILURE() << "sky texel " << i%256 << "," << i/256 << " channel " << c << ": " << distant[i*4+c] << ", python " << e[c];
	}
	EXPECT_EQ(0u, distant_wrong);
	// These two limits keep the comparison meaningful. Fewer than 512 texels, two rows' worth of
	// 128, may be left out, and more than half of the table must have blue above 0.01, so tables
	// that are dark on both sides cannot pass.
	EXPECT_LT(grazing, 256u*2);
	EXPECT_GT(bright, 256u*64);
}

TEST_F(SkyTest, SetupFrameColoursTheSunAndRefusesAFlatPlanet)
{
	make_caller(8, 8, RGBA8);
	Sky sky(content, sun);
	// Light travelling straight down puts the sun at the zenith, so the sun must receive the
	// zenith figure from the first test.
	sun.set_direction(Vector3(0, 0, -1));
	sky.setup_frame(renderer);
	sky.finish_frame();
	EXPECT_NEAR(0.92058f, sun.get_transmittance().r, 1e-4f);

	// The sun now stands towards (1, 0, -0.01), below the horizon seen from 5 m, so the ground
	// blocks it and the result is exactly 0.
	sun.set_direction(Vector3(-1, 0, 0.01f));
	sky.setup_frame(renderer);
	sky.finish_frame();
	EXPECT_EQ(0.0f, sun.get_transmittance().g);

	// The first row has no planet radius. In the second the planet is valid, but the outer radius
	// is 1000-2000 = -1000.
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
		// The frame is finished even though its setup threw, and the same Sky is then used for the
		// next row.
		sky.finish_frame();
	}
}

TEST_F(SkyTest, BackdropOnlyForEnabledTags)
{
	make_caller(16, 16, RGBA8);
	Camera camera;
	camera.set_depth_clip(0.1f, 10.0f);
	// Looking slightly upwards puts the middle of the view above the horizon, where the sky and
	// not the ground is seen.
	camera.set_look_direction(Vector3(1, 0, 0.2f));
	renderer.set_camera(camera);
	sun.set_direction(normalize(Vector3(-0.3f, 0, -1)));

	Sky sky(content, sun);
	sky.enable_for_method(Tag("lit"));
	sky.setup_frame(renderer);

	const struct { const char* tag; bool sky; } cases[] = { { "lit", true }, { "other", false }, { "", true } };
	for(const auto& c: cases)
	{
		// The content must be drawn exactly once per call, whether or not the sky is added.
		const unsigned before = content.renders;
		sky.render(renderer, Tag(c.tag));
		EXPECT_EQ(before+1, content.renders) << c.tag;
		const std::vector<int> px = read_bytes(output(), 16*16);
		// A clear day: the middle of the view is lit, and bluer than it is red.
		const int* mid = &px[(8*16+8)*4];
		if(c.sky)
		{
			// Requiring more than 3 out of 255 rules out a pixel that is black but for rounding.
			EXPECT_GT(mid[2], 3) << c.tag;
			EXPECT_GT(mid[2], mid[0]) << c.tag;
		}
		else
			EXPECT_EQ(0, mid[0]+mid[1]+mid[2]) << c.tag;
	}
	sky.finish_frame();
}
