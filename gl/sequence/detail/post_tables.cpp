/*
 * Computes the numeric tables behind the post-processing passes, without touching the renderer or
 * keeping state. Each function writes into an array the caller has sized: up to 19 floats for the
 * kernel, 256 bytes for a curve, 3n floats for the samples and 64 bytes for the rotations.
 */
#include "gl/sequence/detail/post_tables.h"
#include <cmath>

namespace Qor {
namespace GL {
namespace Internal {

unsigned compute_bloom_kernel(float radius, float* factors)
{
	// Compared before converting: a huge radius times 3 does not fit an int.
	float span = radius*3.0f;
	// Three standard deviations, cut to whole pixels: radius 2 gives n = 6 and 13 factors, radius
	// 0.2 gives n = 0 and the single factor 1.
	unsigned n = (span>=static_cast<float>(max_bloom_half_width) ? max_bloom_half_width : static_cast<unsigned>(span));

	float d = (radius+radius)*radius;
	float sum = 0.0f;
	for(int i=-static_cast<int>(n); i<=static_cast<int>(n); ++i)
	{
		float w = std::exp(static_cast<float>(-i*i)/d);
		factors[i+n] = w;
		sum += w;
	}
	// Dividing by the sum makes the factors add up to 1 even where the tails are cut off.
	for(unsigned i=0; i<=2*n; ++i)
		factors[i] /= sum;
	return n;
}

void compute_gamma_curve(float gamma, std::uint8_t* curve)
{
	float k = 1.0f/gamma;
	for(unsigned i=0; i<256; ++i)
		curve[i] = static_cast<std::uint8_t>(std::pow(i/255.0f, k)*255.0f+0.5f);
}

void compute_srgb_curve(std::uint8_t* curve)
{
	curve[0] = 0;
	for(unsigned i=1; i<256; ++i)
	{
		float c = i/255.0f;
		float v;
		if(c<=0.0031308f)
			v = c*12.92f*255.0f+0.5f;
		else
			v = (std::pow(c, 0.41666666f)*1.055f-0.055f)*255.0f+0.5f;
		curve[i] = static_cast<std::uint8_t>(v);
	}
}

void compute_occlusion_samples(unsigned n, float* points)
{
	for(unsigned i=0; i<n; ++i)
	{
		float f = static_cast<float>(i)/n;
		float r = std::sqrt(1.0f-f*f);

		// Reverses the low eight bits of i, so that successive points lie far apart in angle: i =
		// 1 gives 128/256, half a turn, and i = 3 gives 192/256. The same fraction sets the length
		// d.
		unsigned bits = 0;
		for(unsigned b=0; b<8; ++b)
			if(i&(1u<<b))
				bits |= 0x80u>>b;
		float c = bits/256.0f;

		float theta = static_cast<float>(c*6.283185307179586);
		float d = 0.9f*c*c+0.1f;
		points[i*3] = d*f*std::cos(theta);
		points[i*3+1] = d*f*std::sin(theta);
		points[i*3+2] = d*r;
	}
}

void compute_occlusion_rotations(std::uint8_t* texels)
{
	for(unsigned i=0; i<16; ++i)
	{
		// Steps of 7/16 turn; 7 and 16 share no factor, so the 16 texels get 16 different angles.
		float a = static_cast<float>(static_cast<float>(7*i*0.0625f)*6.283185307179586);
		std::uint8_t* t = texels+i*4;
		t[0] = static_cast<std::uint8_t>((std::cos(a)*0.5f+0.5f)*255.0f);
		t[1] = static_cast<std::uint8_t>((std::sin(a)*0.5f+0.5f)*255.0f);
		t[2] = 255-t[1];
		t[3] = ((i+i/4)%2 ? 255 : 0);
	}
}

} // namespace Internal
} // namespace GL
} // namespace Qor
