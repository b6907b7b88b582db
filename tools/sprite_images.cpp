/* Draws the demo's sprite pictures as 8-bit RGBA PNGs into a directory:
rings.png, star.png, glow.png and banner.png (twice as wide as high).

  sprite-images OUTDIR

The pictures are computed from closed-form shapes, so every run gives the
same bytes. */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/stat.h>
#include "tools/detail/png_file.h"

namespace {

struct Rgba
{
	float r, g, b, a;
};

using Shader = std::function<Rgba(float x, float y)>;

const float pi = 3.14159265f;

float clamp01(float v)
{
	return std::min(1.0f, std::max(0.0f, v));
}

/// Coverage of a signed distance (negative inside) over about one pixel.
float coverage(float dist, float pixel)
{
	return clamp01(0.5f-dist/pixel);
}

std::uint8_t to_byte(float v)
{
	return std::uint8_t(std::lround(clamp01(v)*255.0f));
}

/// Samples the shader at pixel centres in coordinates -aspect..aspect by -1..1, +y up.
void draw(const std::string& path, unsigned width, unsigned height, const Shader& shader)
{
	std::vector<std::uint8_t> pixels;
	pixels.reserve(std::size_t(width)*height*4);
	const float aspect = float(width)/height;
	for(unsigned row=0; row<height; ++row)
		for(unsigned col=0; col<width; ++col)
		{
			float x = ((col+0.5f)/width*2-1)*aspect;
			float y = 1-(row+0.5f)/height*2;
			Rgba c = shader(x, y);
			// Straight alpha, as the sprites blend with SRC_ALPHA.
			for(float v: { c.r, c.g, c.b, c.a })
				pixels.push_back(to_byte(v));
		}
	QorTools::write_png(path, width, height, 4, pixels);
}

Rgba rings(float x, float y, float pixel)
{
	float r = std::sqrt(x*x+y*y);
	float a = 0;
	for(int i=0; i<4; ++i)
	{
		float radius = 0.3f+0.2f*i;
		float width = 0.05f-0.008f*i;
		a = std::max(a, coverage(std::fabs(r-radius)-width, pixel));
	}
	float t = clamp01(r);
	return { 1.0f-0.5f*t, 0.6f+0.3f*t, 0.2f+0.8f*t, a };
}

Rgba star(float x, float y, float pixel)
{
	float r = std::sqrt(x*x+y*y);
	float angle = std::atan2(y, x)-pi/2;
	// Five points: the edge radius swings between the inner and the outer radius.
	float k = std::fabs(std::fmod(angle*5/(2*pi)+100.5f, 1.0f)-0.5f)*2;
	float edge = 0.4f+0.55f*(1-k)*(1-k);
	float a = coverage(r-edge, pixel);
	return { 1.0f, 0.85f-0.3f*r, 0.3f, a };
}

Rgba glow(float x, float y)
{
	float r2 = x*x+y*y;
	float a = std::exp(-r2*5.0f)*clamp01((1-r2)*4);
	return { 1.0f, 0.9f, 0.7f, a };
}

Rgba banner(float x, float y, float pixel)
{
	// A rounded box with diagonal stripes inside a bright border.
	float dx = std::fabs(x)-1.8f;
	float dy = std::fabs(y)-0.8f;
	float outside = std::sqrt(std::max(dx, 0.0f)*std::max(dx, 0.0f)+std::max(dy, 0.0f)*std::max(dy, 0.0f));
	float dist = outside+std::min(std::max(dx, dy), 0.0f)-0.15f;
	float a = coverage(dist, pixel);
	float border = coverage(std::fabs(dist+0.06f)-0.03f, pixel);
	float stripe = std::sin((x+y)*12.0f)>0 ? 1.0f : 0.75f;
	Rgba inner = { 0.15f*stripe, 0.1f*stripe, 0.35f*stripe, 0.85f };
	Rgba c = { inner.r+(1-inner.r)*border, inner.g+(0.8f-inner.g)*border, inner.b+(0.3f-inner.b)*border, 1 };
	c.a = a*(inner.a+(1-inner.a)*border);
	return c;
}

void run(const std::string& dir)
{
	struct stat st;
	if(stat(dir.c_str(), &st)!=0 || !S_ISDIR(st.st_mode))
		throw std::runtime_error("no directory "+dir);
	draw(dir+"/rings.png", 256, 256, [](float x, float y) { return rings(x, y, 2.0f/256); });
	draw(dir+"/star.png", 256, 256, [](float x, float y) { return star(x, y, 2.0f/256); });
	draw(dir+"/glow.png", 128, 128, [](float x, float y) { return glow(x, y); });
	draw(dir+"/banner.png", 512, 256, [](float x, float y) { return banner(x, y, 2.0f/256); });
}

} // namespace

int main(int argc, char** argv)
{
	if(argc!=2)
	{
		std::fprintf(stderr, "usage: sprite-images OUTDIR\n");
		return 1;
	}
	try
	{
		run(argv[1]);
		return 0;
	}
	catch(const std::exception& e)
	{
		std::fprintf(stderr, "sprite-images: %s\n", e.what());
		return 1;
	}
}
