// One of six lights moving every frame: the lighting's uniform store brought up to date and applied
// to a phong program, against the same block packed by hand in std140 and sent with glBufferSubData
// and glBindBufferRange.  Needs an X display with GLX (run it under tests/run-with-xvfb).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <benchmark/benchmark.h>
#include "bench/ratio_reporter.h"
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/material/basic_material.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/point_light.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/pipeline/program.h"
#include "gl/resources/resources.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

// std140: six 48-byte light structs, then ambient, fog colour and density.
constexpr unsigned LIGHT_STRIDE = 48;
constexpr unsigned BLOCK_SIZE = 6*LIGHT_STRIDE+16+16+16;

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Device device{window};
	Resources resources{ true };
	BasicMaterial material;
	const Program* program = material.get_shader_program(Material::SpecValues());
	Lighting lighting;
	DirectionalLight sun;
	PointLight lamps[5];
	PipelineState state;

	Context()
	{
		lighting.attach(sun);
		for(PointLight& l: lamps)
			lighting.attach(l);
	}
};

Context& context()
{
	static Context c;
	return c;
}

Vector3 moving_direction(unsigned frame)
{
	float a = frame*0.01f;
	return Vector3(std::cos(a), -1.0f, std::sin(a));
}

void lighting_apply(benchmark::State& s)
{
	Context& c = context();
	unsigned frame = 0;
	for(auto _: s)
	{
		c.sun.set_direction(moving_direction(++frame));
		c.lighting.get_shader_data().apply(*c.program, c.state, frame);
	}
}

void hand_packed(benchmark::State& s)
{
	unsigned char block[BLOCK_SIZE] = { };
	// Checking the units loads their entry points.
	if(!GL_ARB_vertex_buffer_object || !GL_ARB_uniform_buffer_object)
	{
		s.SkipWithError("no uniform buffers");
		return;
	}
	GLuint buffer = 0;
	glGenBuffers(1, &buffer);
	glBindBuffer(GL_UNIFORM_BUFFER, buffer);
	glBufferData(GL_UNIFORM_BUFFER, BLOCK_SIZE, block, GL_DYNAMIC_DRAW);
	unsigned frame = 0;
	for(auto _: s)
	{
		Vector3 d = moving_direction(++frame);
		float len = std::sqrt(d.x*d.x+d.y*d.y+d.z*d.z);
		const float position[4] = { -d.x/len, -d.y/len, -d.z/len, 0.0f };
		const float color[3] = { 1.0f, 1.0f, 1.0f };
		const int type = 1;
		const float attenuation[3] = { 1.0f, 0.0f, 0.0f };
		std::memcpy(block, position, 16);
		std::memcpy(block+16, color, 12);
		std::memcpy(block+28, &type, 4);
		std::memcpy(block+32, attenuation, 12);
		glBufferSubData(GL_UNIFORM_BUFFER, 0, BLOCK_SIZE, block);
		glBindBufferRange(GL_UNIFORM_BUFFER, 0, buffer, 0, BLOCK_SIZE);
	}
	glDeleteBuffers(1, &buffer);
}

BENCHMARK(lighting_apply);
BENCHMARK(hand_packed);

} // namespace

int main(int argc, char** argv)
{
	setenv("LP_NUM_THREADS", "1", 1);
	context();
	return QorBench::run_with_ratios(argc, argv, {
		{ "lighting get_shader_data + apply / hand-packed std140 (target <= 3)", "lighting_apply", "hand_packed" } });
}
