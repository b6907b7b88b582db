// A 1,000-character UTF-8 string measured and built by a font, against plain loops over std::maps of
// the same advances and kernings, with the ratios.  Needs an X display for the mesh's GL buffers:
// run it under tests/run-with-xvfb.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <benchmark/benchmark.h>
#include "bench/ratio_reporter.h"
#include "core/stringcodec/utf8.h"
#include "gl/device.h"
#include "gl/mesh.h"
#include "gl/render/font.h"
#include "gl/render/mesh_builder.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace {

using Qor::GL::Font;

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Qor::GL::Device device{window};
};

// Latin letters with a few two- and three-byte characters, all with glyphs.
struct Setup
{
	Font font;
	std::map<std::uint32_t, float> advances;
	std::map<std::pair<std::uint32_t, std::uint32_t>, float> kerning;
	std::u32string codes;
	std::string text;

	Setup()
	{
		std::vector<std::uint32_t> alphabet;
		for(std::uint32_t c='A'; c<='z'; ++c)
			alphabet.push_back(c);
		for(std::uint32_t c: { 0xE9u, 0xF6u, 0x3B1u, 0x20ACu })
			alphabet.push_back(c);
		for(std::uint32_t c: alphabet)
		{
			Font::Glyph g(c);
			g.advance = 5+c%7;
			g.size = Qor::GL::Vector2(4, 9);
			font.add_glyph(g);
			advances[c] = g.advance;
		}
		for(std::size_t i=0; i+1<alphabet.size(); i+=3)
		{
			font.set_kerning(alphabet[i], alphabet[i+1], -0.5f);
			kerning[std::make_pair(alphabet[i], alphabet[i+1])] = -0.5f;
		}

		Qor::StringCodec::Utf8::Encoder enc;
		for(unsigned i=0; i<1000; ++i)
		{
			const std::uint32_t c = alphabet[(i*7+i/13)%alphabet.size()];
			codes.push_back(c);
			enc.encode_char(c, text);
		}
	}
};

const Setup& setup()
{
	static Setup s;
	return s;
}

void string_width(benchmark::State& state)
{
	const Setup& s = setup();
	Qor::StringCodec::Utf8::Decoder dec;
	for(auto _: state)
		benchmark::DoNotOptimize(s.font.get_string_width(s.text, dec));
}

// The same sum over already decoded characters.
void width_loop(benchmark::State& state)
{
	const Setup& s = setup();
	for(auto _: state)
	{
		float width = 0;
		for(std::size_t i=0; i<s.codes.size(); ++i)
		{
			width += s.advances.find(s.codes[i])->second;
			if(i+1<s.codes.size())
			{
				auto k = s.kerning.find(std::make_pair(s.codes[i], s.codes[i+1]));
				if(k!=s.kerning.end())
					width += k->second;
			}
		}
		benchmark::DoNotOptimize(width);
	}
}

void build_string(benchmark::State& state)
{
	static Context context;
	const Setup& s = setup();
	Qor::StringCodec::Utf8::Decoder dec;
	Qor::GL::Mesh mesh((Qor::GL::VertexFormat(Qor::GL::TEXCOORD2), Qor::GL::VERTEX2));
	for(auto _: state)
	{
		mesh.clear();
		Qor::GL::MeshBuilder bld(mesh);
		s.font.build_string(s.text, dec, bld);
	}
}

// Four vertices of texture coordinate and position per character, in a vector of floats.
void quads_loop(benchmark::State& state)
{
	const Setup& s = setup();
	std::vector<float> out;
	for(auto _: state)
	{
		out.clear();
		float pen = 0;
		for(std::size_t i=0; i<s.codes.size(); ++i)
		{
			if(i)
			{
				pen += s.advances.find(s.codes[i-1])->second;
				auto k = s.kerning.find(std::make_pair(s.codes[i-1], s.codes[i]));
				if(k!=s.kerning.end())
					pen += k->second;
			}
			out.insert(out.end(), { 0, 1, pen, 9,  0, 0, pen, 0,  1, 1, pen+4, 9,  1, 0, pen+4, 0 });
		}
		benchmark::DoNotOptimize(out.data());
	}
}

BENCHMARK(string_width);
BENCHMARK(width_loop);
BENCHMARK(build_string);
BENCHMARK(quads_loop);

} // namespace

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "get_string_width / map loop (target <= 1.5)", "string_width", "width_loop" },
		{ "build_string / quads loop (target <= 6)", "build_string", "quads_loop" } });
}
