/*
 * Adds noise to an image from a layered texture that is computed once, in the constructor. Random
 * bytes fill a half-size grid per layer, which is upsampled by two and uploaded. After that,
 * render only moves on to another layer and draws, so the grain changes from frame to frame
 * without new uploads.
 */
#include "demoscene/film_grain.h"
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>
#include "datafile/collection_item_type.h"
#include "gl/device.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace DemoScene {

namespace {

/// The revised minimal standard generator, one byte per step.
class ByteGenerator
{
private:
	uint64_t state = 1;

public:
	uint8_t next()
	{
		// The state stays between 1 and 2147483646, so the product fits easily in 64 bits. From
		// the fixed seed 1 the first state is 48271 and the first byte 143; the same size and
		// layer count thus give the same noise.
		state = state*48271%2147483647;
		return state&0xFF;
	}
};

int clamp_byte(int value)
{
	return min(max(value, 0), 255);
}

/// Fills one size x size layer from an n x n grid of random bytes, upsampled by two.
void upsample_layer(const vector<uint8_t>& grid, unsigned n, unsigned size, uint8_t* layer)
{
	// Adding n first keeps the step below zero in range: with n = 4, index 0 and d = -1 give 3.
	// Neighbours are taken across the edges, so the layer tiles.
	auto wrap = [n](unsigned i, int d){ return (i+n+d)%n; };
	auto p = [&](unsigned x, unsigned y) -> int { return grid[y*n+x]; };
	vector<int> dx(n*n);
	vector<int> dy(n*n);
	for(unsigned y=0; y<n; ++y)
		for(unsigned x=0; x<n; ++x)
		{
			// These differences span two cells, so they are twice the slope per cell; the weights
			// below allow for that.
			dx[y*n+x] = p(wrap(x, 1), y)-p(wrap(x, -1), y);
			dy[y*n+x] = p(x, wrap(y, 1))-p(x, wrap(y, -1));
		}
	vector<int> dxy(n*n);
	for(unsigned y=0; y<n; ++y)
		for(unsigned x=0; x<n; ++x)
			dxy[y*n+x] = dy[y*n+wrap(x, 1)]-dy[y*n+wrap(x, -1)];

	for(unsigned y=0; y<n; ++y)
		for(unsigned x=0; x<n; ++x)
		{
			unsigned x1 = wrap(x, 1);
			unsigned y1 = wrap(y, 1);
			unsigned i00 = y*n+x;
			unsigned i10 = y*n+x1;
			unsigned i01 = y1*n+x;
			unsigned i11 = y1*n+x1;
			int p00 = grid[i00];
			int p10 = grid[i10];
			int p01 = grid[i01];
			int p11 = grid[i11];
			uint8_t* row0 = layer+(2*y)*size+2*x;
			uint8_t* row1 = row0+size;
			row0[0] = p00;
			// The cubic midpoint of two grid values. It can overshoot, hence the clamp: two values
			// of 255 with 0 on either side have differences 255 and -255, giving 4590/16 = 286,
			// stored as 255.
			row0[1] = clamp_byte((dx[i00]+8*p00+8*p10-dx[i10])/16);
			row1[0] = clamp_byte((dy[i00]+8*p00+8*p01-dy[i01])/16);
			int a = 8*(dy[i00]+dy[i10])+dxy[i00]-dxy[i10];
			int b = 8*(dy[i01]+dy[i11])+dxy[i01]-dxy[i11];
			row1[1] = clamp_byte((64*(p00+p10+p01+p11)+a-b)/256);
		}
}

} // namespace

FilmGrain::FilmGrain(unsigned s, unsigned l)
{
	// Refused before anything is allocated: size 1 has no grid to upsample.
	const GL::DeviceLimits& limits = GL::Device::get_current().get_info().limits;
	if(s<2 || s>limits.max_texture_size || l>limits.max_texture_layers)
		throw invalid_argument("FilmGrain::FilmGrain");

	pass.look_up("filmgrain.glsl.shader", "linear.samp");

	size = s;
	layers = l;
	noise.storage(GL::R8, size, size, layers, 1);

	// Widened before multiplying: 16384 x 16384 x 16 is 2^32, which would wrap to 0 in 32 bits.
	vector<uint8_t> data(size_t(size)*size*layers, 0);
	unsigned n = size/2;
	vector<uint8_t> grid(n*n);
	ByteGenerator random;
	for(unsigned i=0; i<layers; ++i)
	{
		// The generator runs on from layer to layer, so the layers do not repeat one another.
		for(uint8_t& b: grid)
			b = random.next();
		upsample_layer(grid, n, size, data.data()+size_t(i)*size*size);
	}
	noise.image(0, data.data(), data.size());

	set_coarseness(2.0f);
	set_strength(0.1f);
}

void FilmGrain::set_coarseness(float c)
{
	shdata.uniform("coarseness", c*0.5f);
}

void FilmGrain::set_strength(float s)
{
	shdata.uniform("strength", s);
}

void FilmGrain::render(GL::Renderer& renderer, const GL::Texture2D& color, const GL::Texture2D&)
{
	// Wraps after the last layer: with 4 layers, 3 is followed by 0.
	current_layer = (current_layer+1)%layers;
	shdata.uniform("grain_layer", int(current_layer));
	pass.draw(renderer, this, shdata, { { "source", &color }, { "grain", &noise } });
}


FilmGrain::Template::Loader::Loader(Template& t):
	DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader>(t)
{
	add("coarseness", &Template::coarseness);
	add("layers", &Template::layers);
	add("size", &Template::size);
	add("strength", &Template::strength);
}

// The target's dimensions are ignored, since the noise texture has its own size.
unique_ptr<GL::PostProcessor> FilmGrain::Template::create(unsigned, unsigned) const
{
	auto grain = make_unique<FilmGrain>(size, layers);
	grain->set_coarseness(coarseness);
	grain->set_strength(strength);
	return grain;
}

} // namespace DemoScene
} // namespace Qor
