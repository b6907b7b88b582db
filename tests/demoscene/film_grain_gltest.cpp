// Film grain on Mesa: the noise stack against a python3 transcription, the
// layer sequence, the size checks, and the grain reaching the picture.
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "demoscene/film_grain.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/pipeline/clear_value.h"
#include "tests/demoscene/effect_types.h"
#include "tests/gl/error_text.h"

using namespace Qor;
using namespace Qor::GL;
using DemoScene::FilmGrain;
using FilmGrainTest = QorTest::EffectTest;

namespace {

// Runs the script with the given size and layer count and returns its raw standard output. Throws
// if the process can't be started or exits with a non-zero status, so output of a failed run is
// never compared.
std::vector<unsigned char> python_grain(unsigned size, unsigned layers)
{
	std::string command = "python3 " QOR_SOURCE_DIR "/tests/demoscene/data/film_grain.py "+std::to_string(size)+" "+std::to_string(layers);
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		throw std::runtime_error("cannot run python3");
	std::vector<unsigned char> bytes;
	unsigned char buf[65536];
	// Reads until fread() returns 0, so the pipe is drained before pclose() waits for the script
	// to end.
	while(std::size_t n = std::fread(buf, 1, sizeof(buf), pipe))
		bytes.insert(bytes.end(), buf, buf+n);
	if(pclose(pipe)!=0)
		throw std::runtime_error("python3 failed: "+command);
	return bytes;
}

// Reads all layers of the noise texture, one byte per texel, layer after layer: texel (x, y) of
// layer n is at (n*size+y)*size+x.
std::vector<unsigned char> read_noise(const FilmGrain& grain, unsigned size, unsigned layers)
{
	glFinish();
	std::vector<unsigned char> data(size*size*layers);
	// With the default alignment of 4, rows of the 7-texel noise would be padded to 8 bytes and
	// run past the end of the 147-byte vector.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glBindTexture(GL_TEXTURE_2D_ARRAY, grain.get_noise().get_id());
	glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RED, GL_UNSIGNED_BYTE, data.data());
	return data;
}

} // namespace

TEST_F(FilmGrainTest, NoiseMatchesTranscription)
{
	const struct
	{
		unsigned size;
		unsigned layers;
	} rows[] = {
		{ 256, 16 },
		// An odd size leaves the last row and column; the transcription has zeros there.
		{ 7, 3 },
		{ 2, 1 },
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.size);
		FilmGrain grain(row.size, row.layers);
		std::vector<unsigned char> noise = read_noise(grain, row.size, row.layers);
		std::vector<unsigned char> expected = python_grain(row.size, row.layers);
		// A fatal check, since a length mismatch makes the comparison of contents pointless.
		ASSERT_EQ(expected.size(), noise.size());
		EXPECT_TRUE(expected==noise);
		if(row.size==256)
		{
			// The generator's first bytes sit on the even texels of the first row.
			EXPECT_EQ((std::vector<int>{ 143, 226, 70, 125, 241, 35 }), (std::vector<int>{ noise[0], noise[2], noise[4], noise[6], noise[8], noise[10] }));
			// A second object restarts the generator.
			FilmGrain again(row.size, row.layers);
			EXPECT_TRUE(noise==read_noise(again, row.size, row.layers));
		}
	}
}

TEST_F(FilmGrainTest, SizeChecksAndTemplate)
{
	const DeviceLimits& limits = device.get_info().limits;
	const struct
	{
		unsigned size;
		unsigned layers;
		// The function expected to refuse the values. A size below 2 or beyond the device limits
		// is stopped by FilmGrain itself, while zero layers pass its check and are refused by the
		// texture's storage call.
		const char* error;
	} rows[] = {
		{ 1, 16, "FilmGrain::FilmGrain" },
		{ 0, 16, "FilmGrain::FilmGrain" },
		{ limits.max_texture_size+1, 1, "FilmGrain::FilmGrain" },
		{ 2, limits.max_texture_layers+1, "FilmGrain::FilmGrain" },
		{ 0xFFFFFFFFu, 0xFFFFFFFFu, "FilmGrain::FilmGrain" },
		{ 4, 0, "Texture3D::storage" },
	};
	for(const auto& row: rows)
		EXPECT_EQ(row.error, QorTest::error_text<std::invalid_argument>([&]{ FilmGrain(row.size, row.layers); })) << row.size << ' ' << row.layers;

	const struct
	{
		const char* statements;
		unsigned size;
		unsigned layers;
		// The uniform's value, which is half of the statement's: 3 gives 1.5 and 4.5 gives 2.25,
		// with or without a size_divisor. The default of 1.0 thus matches a coarseness of 2.
		float coarseness;
		float strength;
	} templates[] = {
		{ "", 256, 16, 1.0f, 0.1f },
		{ "size 8; layers 2; coarseness 3; strength 0.25; size_divisor 2;", 8, 2, 1.5f, 0.25f },
		{ "coarseness 4.5; strength 1;", 256, 16, 2.25f, 1.0f },
	};
	for(const auto& row: templates)
	{
		SCOPED_TRACE(row.statements);
		FilmGrain::Template tmpl;
		QorTest::load_statements(tmpl, row.statements);
		// The noise dimensions come from the template alone; the 1920 by 1080 frame and the
		// size_divisor must not change them.
		std::unique_ptr<PostProcessor> made = tmpl.create(1920, 1080);
		const FilmGrain& grain = dynamic_cast<const FilmGrain&>(*made);
		EXPECT_EQ(row.size, grain.get_noise().get_width());
		EXPECT_EQ(row.size, grain.get_noise().get_height());
		EXPECT_EQ(row.layers, grain.get_noise().get_depth());
		EXPECT_EQ(std::vector<float>{ row.coarseness }, QorTest::uniform_floats(grain.get_shader_data(), "coarseness"));
		EXPECT_EQ(std::vector<float>{ row.strength }, QorTest::uniform_floats(grain.get_shader_data(), "strength"));
	}
}

TEST_F(FilmGrainTest, LayersAdvanceAndGrainDarkens)
{
	make_caller(64, 64, RGBA8);
	RenderTarget source(64, 64, FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, RGBA8)));
	// The source is cleared inside a pushed state, so popping it brings back the caller's
	// framebuffer, where the grain passes draw and output() is read.
	renderer.push_state();
	renderer.set_framebuffer(&source.get_framebuffer());
	ClearValue white[1] = { Color(1, 1, 1, 0.5f) };
	renderer.clear(white);
	renderer.pop_state();
	const Texture2D& color = source.get_target_texture(COLOR_ATTACHMENT);

	// Coarseness 2 maps one screen pixel on one noise texel, at its centre.
	FilmGrain grain(64, 16);
	grain.set_strength(0.5f);
	std::vector<unsigned char> noise = read_noise(grain, 64, 16);
	std::vector<unsigned> seen;
	// One frame more than there are layers, to see the index wrap. It advances before drawing, so
	// the first frame uses layer 1 and the sixteenth layer 0; those two are also compared by
	// pixel, which shows that get_current_layer() names the layer just drawn.
	for(unsigned i=0; i<17; ++i)
	{
		grain.render(renderer, color, color);
		seen.push_back(grain.get_current_layer());
		if(i==0 || i==15)
		{
			std::vector<int> out = read_bytes(output(), 64*64);
			const unsigned char* layer = &noise[seen.back()*64*64];
			int worst = 0;
			for(unsigned j=0; j<64*64; ++j)
			{
				// Strength 0.5 scales white by a factor between 0.5 and 1. A noise byte of 143
				// gives 127.5+71.5 = 199, a byte of 255 leaves 255, and 0 gives 128 after
				// rounding.
				int expected = int(255*(0.5+0.5*layer[j]/255.0)+0.5);
				worst = std::max(worst, std::abs(out[j*4]-expected));
				// Grain must leave alpha alone: the source's 0.5 stays at about 128.
				worst = std::max(worst, std::abs(out[j*4+3]-128));
			}
			EXPECT_LE(worst, 1) << "layer " << seen.back() << " " << out[0] << " " << out[1] << " " << out[3] << " " << int(layer[0]);
		}
	}
	EXPECT_EQ((std::vector<unsigned>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1 }), seen);

	// With a single layer the advance wraps at once, so the index stays 0.
	FilmGrain single(4, 1);
	single.render(renderer, color, color);
	single.render(renderer, color, color);
	EXPECT_EQ(0u, single.get_current_layer());
}
