// The environment map on llvmpipe: its size checks, its capture schedule, and
// the prefiltered cubes of six coloured walls against python3's sums over the
// same Hammersley samples.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/device.h"
#include "gl/render/camera.h"
#include "gl/sequence/environment_map.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/pass_fixture.h"
#include "tests/gl/sequence/python_oracle.h"
#include "tests/gl/sequence/test_templates.h"

using namespace Qor::GL;
using Qor::LinAl::Vector3;

namespace {

const float wall_colors[6][3] = {
	{ 1.0f, 0.2f, 0.1f }, { 0.1f, 0.9f, 0.3f }, { 0.2f, 0.3f, 1.0f },
	{ 0.8f, 0.8f, 0.1f }, { 0.1f, 0.7f, 0.9f }, { 0.9f, 0.1f, 0.8f }
};

/** Fills the target with the colour of the wall the camera faces, so each face
shows whether its camera looks the right way; it can also draw an effect inside
itself, as a scene holding the effect would. */
class Walls: public Renderable
{
public:
	std::vector<std::string>* log = nullptr;
	Renderable* inner = nullptr;
	unsigned renders = 0;
	bool only_empty_tag = true;

	void setup_frame(Renderer&) override { note("walls setup"); }
	void finish_frame() override { note("walls finish"); }

	void render(Renderer& renderer, Tag tag) override
	{
		++renders;
		only_empty_tag &= (tag==Tag());
		const Vector3 look = renderer.get_camera()->get_look_direction();
		unsigned axis = 0;
		for(unsigned i=1; i<3; ++i)
			if(std::abs(look[i])>std::abs(look[axis]))
				axis = i;
		const float* c = wall_colors[axis*2+(look[axis]<0)];
		ClearValue values[2] = { ClearValue(Color(c[0], c[1], c[2], 1.0f)), ClearValue(1.0f) };
		renderer.clear(values);
		if(inner)
			inner->render(renderer, tag);
	}

	void note(const char* what) { if(log) log->push_back(what); }
};

class EnvironmentMapTest: public QorTest::PassTest
{
protected:
	std::vector<std::string> log;
	QorTest::LogRenderable content{"content", &log};
	Walls walls;

	EnvironmentMapTest() { walls.log = &log; }

	/// One frame's setup and finish; true when the walls were captured.
	bool frame(EnvironmentMap& env)
	{
		const unsigned before = walls.renders;
		env.setup_frame(renderer);
		env.finish_frame();
		return walls.renders!=before;
	}

	/// Level of one cube face as RGB floats, rows from t = 0.
	static std::vector<float> read_face(const TextureCube& tex, unsigned face, unsigned level)
	{
		glFinish();
		const unsigned n = tex.get_level_size(level);
		std::vector<float> rgba(n*n*4);
		glBindTexture(GL_TEXTURE_CUBE_MAP, tex.get_id());
		glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X+face, level, GL_RGBA, GL_FLOAT, rgba.data());
		std::vector<float> rgb;
		for(unsigned i=0; i<n*n; ++i)
			rgb.insert(rgb.end(), &rgba[i*4], &rgba[i*4+3]);
		return rgb;
	}
};

} // namespace

TEST_F(EnvironmentMapTest, SizeMustExceedTheSmallestLevelAndFitTheDevice)
{
	const unsigned max_size = device.get_info().limits.max_texture_size;
	const char* const ours = "EnvironmentMap::EnvironmentMap";
	const struct { unsigned size; unsigned levels; const char* error; } cases[] = {
		{ 16, 5, ours },
		{ 17, 5, nullptr },
		{ 64, 7, ours },
		{ 65, 7, nullptr },
		{ 64, 0, ours },
		// 2^32 and 2^37 do not wrap round to small numbers.
		{ 64, 33, ours },
		{ 64, 38, ours },
		// Beyond the device: refused before the cube asks the driver for storage.
		{ max_size+1, 1, ours },
		{ std::numeric_limits<unsigned>::max(), 1, ours },
		// The irradiance cube would be empty.
		{ 3, 2, "TextureCube::storage" },
		{ 2, 1, "TextureCube::storage" },
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(std::to_string(c.size)+" "+std::to_string(c.levels));
		std::string error = QorTest::error_text<std::invalid_argument>([&]{
			EnvironmentMap env(c.size, RGBA8, c.levels, content, walls);
			EXPECT_EQ(c.levels-1, env.get_n_specular_levels());
			EXPECT_EQ(c.size/4, env.get_irradiance_texture().get_size());
		});
		EXPECT_EQ(c.error ? c.error : "<no error>", error);
	}

	EnvironmentMap plain(8, RGBA8, content, walls);
	EXPECT_EQ(0u, plain.get_n_specular_levels());
	EXPECT_EQ(1u, plain.get_environment_texture().get_n_levels());
}

TEST_F(EnvironmentMapTest, TemplateDefaultsGiveTheCubeSizes)
{
	EnvironmentMap::Template t;
	t.content = "scene";
	t.environment = "world";
	std::unique_ptr<Effect> effect = t.create({ { "scene", &content }, { "world", &walls } });
	auto& env = dynamic_cast<EnvironmentMap&>(*effect);

	// Sizes as the driver reports them.
	auto width = [](const TextureCube& tex, int level) {
		GLint w = 0;
		glBindTexture(GL_TEXTURE_CUBE_MAP, tex.get_id());
		glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, level, GL_TEXTURE_WIDTH, &w);
		return w;
	};
	EXPECT_EQ(128, width(env.get_irradiance_texture(), 0));
	EXPECT_EQ(512, width(env.get_depth_texture(), 0));
	ASSERT_EQ(4u, env.get_n_specular_levels());
	const int specular[] = { 512, 256, 128, 64, 32 };
	for(int j=0; j<5; ++j)
		EXPECT_EQ(specular[j], width(env.get_environment_texture(), j)) << j;
	EXPECT_EQ(5u, env.get_environment_texture().get_n_levels());
}

TEST_F(EnvironmentMapTest, CapturesOnItsScheduleWithoutItself)
{
	using Step = std::function<void(EnvironmentMap&)>;
	const Step nothing = [](EnvironmentMap&){ };
	const struct { const char* name; bool fixed; Step before; unsigned at; Step step; unsigned frames; const char* expected; } cases[] = {
		{ "every frame", true, nothing, 0, nothing, 4, "xxxx" },
		{ "interval 3", true, [](EnvironmentMap& e){ e.set_update_interval(3); }, 0, nothing, 7, "x..x..x" },
		{ "interval 0 waits for a queued update", true, [](EnvironmentMap& e){ e.set_update_interval(0); },
			4, [](EnvironmentMap& e){ e.queue_update(); }, 8, "x...x..." },
		// After a capture at interval 6 the delay is 5; interval 3 cuts it to 2.
		{ "shorter interval cuts the delay", true, [](EnvironmentMap& e){ e.set_update_interval(6); },
			1, [](EnvironmentMap& e){ e.set_update_interval(3); }, 8, "x..x..x." },
		// Without a matrix or a fixed point the due frames are spent on nothing.
		{ "nowhere to capture from", false, [](EnvironmentMap& e){ e.set_update_interval(2); },
			3, [](EnvironmentMap& e){ e.set_fixed_position(Vector3(1, 2, 3)); e.queue_update(); }, 6, "...x.x" },
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.name);
		EnvironmentMap e(8, RGBA8, 2, content, walls);
		walls.inner = &e;
		if(c.fixed)
			e.set_fixed_position(Vector3(0, 0, 0));
		c.before(e);
		std::string got;
		for(unsigned i=0; i<c.frames; ++i)
		{
			if(i==c.at)
				c.step(e);
			got += (frame(e) ? 'x' : '.');
		}
		EXPECT_EQ(c.expected, got);
	}

	// The environment renders with the empty tag only, and the effect, held in
	// its own environment, draws nothing of itself there.
	EnvironmentMap env(8, RGBA8, 2, content, walls);
	walls.inner = &env;
	env.set_fixed_position(Vector3(0, 0, 0));
	log.clear();
	env.setup_frame(renderer);
	env.setup_frame(renderer);
	env.finish_frame();
	env.finish_frame();
	EXPECT_EQ((std::vector<std::string>{ "content setup", "walls setup", "content finish", "walls finish" }), log);
	EXPECT_TRUE(walls.only_empty_tag);

	// A frame without a capture still finishes the environment, after the content.
	env.set_update_interval(2);
	ASSERT_TRUE(frame(env));
	log.clear();
	env.setup_frame(renderer);
	env.render(renderer, Tag("lit"));
	env.finish_frame();
	EXPECT_EQ((std::vector<std::string>{ "content setup", "content render "+std::to_string(Tag("lit").id),
		"content finish", "walls finish" }), log);
}

TEST_F(EnvironmentMapTest, PrefilteredWallsMatchTheSampleSums)
{
	EnvironmentMap env(32, RGBA16F, 5, content, walls);
	env.set_fixed_position(Vector3(0.25f, -3.0f, 7.0f));
	ASSERT_TRUE(frame(env));

	// Level 0: each face shows the wall it looks at.
	for(unsigned f=0; f<6; ++f)
	{
		const std::vector<float> texels = read_face(env.get_environment_texture(), f, 0);
		for(unsigned i=0; i<3; ++i)
			EXPECT_NEAR(wall_colors[f][i], texels[(16*32+16)*3+i], 1e-3f) << "face " << f;
	}

	/* Seamless filtering is switched on once per process, so a context made
	after another one's cube may lack it; the sums follow the context. */
	std::string program = std::string("SEAMLESS = ")+(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS) ? "1" : "0")+"\n"
		"import math\n"
		"W = [(1.0, 0.2, 0.1), (0.1, 0.9, 0.3), (0.2, 0.3, 1.0), (0.8, 0.8, 0.1), (0.1, 0.7, 0.9), (0.9, 0.1, 0.8)]\n"
		// s axis, t axis and direction of each face, from the GL cube map tables.
		"F = [((0,0,-1),(0,-1,0),(1,0,0)), ((0,0,1),(0,-1,0),(-1,0,0)), ((1,0,0),(0,0,1),(0,1,0)),\n"
		"     ((1,0,0),(0,0,-1),(0,-1,0)), ((1,0,0),(0,-1,0),(0,0,1)), ((-1,0,0),(0,-1,0),(0,0,-1))]\n"
		"def norm(v): l = math.sqrt(sum(c*c for c in v)); return [c/l for c in v]\n"
		"def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]\n"
		"def dot(a, b): return sum(x*y for x, y in zip(a, b))\n"
		"def face(d):\n"
		" a = max(range(3), key=lambda i: abs(d[i])); return a*2+(1 if d[a] < 0 else 0)\n"
		// Seamless bilinear filtering of the 32-texel capture: within half a
		// texel of an edge the wall across it blends in; a corner texel is the
		// mean of its three walls.  Without it each face is sampled alone.
		"def wall(d):\n"
		" f = face(d); s, t, n = F[f]; m = dot(d, n); c = [0.0]*3; parts = []\n"
		" for axis in (s, t):\n"
		"  x = (dot(d, axis)/m+1)*16; edge = min(x, 32-x); w = max(0.0, 0.5-edge)*SEAMLESS\n"
		"  parts.append((w, face([a*(1 if x > 16 else -1) for a in axis])))\n"
		" (wu, fu), (wv, fv) = parts\n"
		" corner = [(W[f][k]+W[fu][k]+W[fv][k])/3 for k in range(3)]\n"
		" return [(1-wu)*(1-wv)*W[f][k]+wu*(1-wv)*W[fu][k]+(1-wu)*wv*W[fv][k]+wu*wv*corner[k] for k in range(3)]\n"
		"N_S = 128\n"
		"H = [(i/N_S, int(format(i, \"032b\")[::-1], 2)*2.3283064e-10) for i in range(N_S)]\n"
		"def hemi(u, v): r = math.sqrt(max(0.0, 1-v*v)); return (math.cos(2*math.pi*u)*r, math.sin(2*math.pi*u)*r, v)\n"
		"def basis(n):\n"
		" t = norm([-n[2], 0, n[0]] if abs(n[0]) > abs(n[1]) else [0, -n[2], n[1]]); return t, cross(n, t)\n"
		"def world(n, t, b, h): return [t[k]*h[0]+b[k]*h[1]+n[k]*h[2] for k in range(3)]\n"
		"def irradiance(n):\n"
		" t, b = basis(n); s = [0.0]*3\n"
		" for x, y in H:\n"
		"  c = wall(world(n, t, b, hemi(x, math.sqrt(1-y))))\n"
		"  s = [s[k]+c[k] for k in range(3)]\n"
		" return [v/N_S for v in s]\n"
		"def specular(n, a):\n"
		" t, b = basis(n); q = a**4; s = [0.0]*3; w = 0.0\n"
		" for x, y in H:\n"
		"  h = world(n, t, b, hemi(x, math.sqrt((1-y)/(1+(q-1)*y))))\n"
		"  nh = dot(n, h); l = [2*nh*h[k]-n[k] for k in range(3)]; nl = dot(n, l)\n"
		"  if nl > 0:\n"
		"   c = wall(l); s = [s[k]+c[k]*nl for k in range(3)]; w += nl\n"
		" return [v/max(w, 1e-4) for v in s]\n"
		"def texels(size, fn):\n"
		" for s, t, d in F:\n"
		"  for v in range(size):\n"
		"   for u in range(size):\n"
		"    x = (2*u+1)/size-1; y = (2*v+1)/size-1\n"
		"    print(*fn(norm([s[k]*x+t[k]*y+d[k] for k in range(3)])))\n"
		"texels(8, irradiance)\n"
		"for size, a in [(16, 0.1339746), (8, 0.29289323), (4, 0.5), (2, 1.0)]:\n"
		" texels(size, lambda n: specular(n, a))\n";
	const std::vector<double> expected = QorTest::python_numbers(program);
	ASSERT_EQ(6u*(64+256+64+16+4)*3, expected.size());

	// Three per cent, with a floor for the darkest channels.
	size_t next = 0;
	auto compare = [&](const TextureCube& tex, unsigned level) {
		double worst = 0;
		std::string where;
		for(unsigned f=0; f<6; ++f)
		{
			const std::vector<float> got = read_face(tex, f, level);
			for(size_t i=0; i<got.size(); ++i, ++next)
			{
				const double off = std::abs(got[i]-expected[next])/(0.03*std::max(expected[next], 0.1));
				if(off>worst)
				{
					worst = off;
					where = "face "+std::to_string(f)+" texel "+std::to_string(i/3)+" channel "+std::to_string(i%3)
						+": "+std::to_string(got[i])+" for "+std::to_string(expected[next]);
				}
			}
		}
		EXPECT_LE(worst, 1.0) << "level " << level << ", " << where;
	};
	compare(env.get_irradiance_texture(), 0);
	for(unsigned j=1; j<5; ++j)
		compare(env.get_environment_texture(), j);
}

TEST_F(EnvironmentMapTest, ShaderDataFollowsTheCapture)
{
	auto values = [](const ProgramData& data, const char* name) {
		const ProgramData::UniformRecord* u = data.find_uniform(Tag(name));
		const float* p = u ? reinterpret_cast<const float*>(&data.get_values()[u->data_offset]) : nullptr;
		return p ? std::vector<float>(p, p+u->data_size/4) : std::vector<float>();
	};

	// Without specular levels the irradiance is still filtered from the capture.
	// Both effects stay alive, so that the second takes no address the renderer has seen.
	std::vector<std::unique_ptr<EnvironmentMap>> effects;
	for(unsigned levels: { 1u, 3u })
	{
		SCOPED_TRACE(levels);
		effects.push_back(std::make_unique<EnvironmentMap>(8, RGBA16F, levels, content, walls));
		EnvironmentMap& env = *effects.back();
		env.set_depth_clip(0.5f, 50.0f);
		env.set_fixed_position(Vector3(1, -2, 3));
		ASSERT_TRUE(frame(env));

		const std::vector<float> to_world = values(env.get_shader_data(), "world_env_matrix");
		const std::vector<float> to_env = values(env.get_shader_data(), "env_world_matrix");
		ASSERT_EQ(16u, to_world.size());
		ASSERT_EQ(16u, to_env.size());
		EXPECT_EQ((std::vector<float>{ 1, -2, 3, 1 }), std::vector<float>(to_world.begin()+12, to_world.end()));
		EXPECT_EQ((std::vector<float>{ -1, 2, -3, 1 }), std::vector<float>(to_env.begin()+12, to_env.end()));

		// The projection of a square 90-degree view over the clip range, and its inverse.
		Camera reference;
		reference.set_field_of_view(1.5707964f);
		reference.set_aspect_ratio(1.0f);
		reference.set_depth_clip(0.5f, 50.0f);
		const std::vector<float> proj = values(env.get_shader_data(), "env_projection_matrix");
		const std::vector<float> inv = values(env.get_shader_data(), "env_projection_inverse");
		ASSERT_EQ(16u, proj.size());
		ASSERT_EQ(16u, inv.size());
		const float* expected = reference.get_projection_matrix().data();
		EXPECT_EQ(std::vector<float>(expected, expected+16), proj);
		for(unsigned r=0; r<4; ++r)
			for(unsigned c=0; c<4; ++c)
			{
				float sum = 0;
				for(unsigned k=0; k<4; ++k)
					sum += proj[k*4+r]*inv[c*4+k];
				EXPECT_NEAR(r==c ? 1.0f : 0.0f, sum, 1e-4f) << r << "," << c;
			}

		const ProgramData& pre = env.get_prefilter_data();
		const ProgramData::UniformRecord* n = pre.find_uniform(Tag("n_samples"));
		ASSERT_TRUE(n);
		EXPECT_EQ(128, *reinterpret_cast<const int*>(&pre.get_values()[n->data_offset]));
		EXPECT_EQ(std::vector<float>{ 1.0f }, values(pre, "roughness"));

		// Every irradiance texel mixes several walls, so none is black or a pure wall.
		for(unsigned f=0; f<6; ++f)
			for(float v: read_face(env.get_irradiance_texture(), f, 0))
				EXPECT_TRUE(v>0.15f && v<0.95f) << "face " << f << ": " << v;
	}
}
