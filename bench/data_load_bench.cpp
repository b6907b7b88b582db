// Loading every file of the demo's data through the demo resources (parsing, shader compiling and
// linking, image decoding) against the least any loader must do with the same files: read them
// raw, decode the PNGs with libpng and compile and link the same GLSL directly on the driver.
// Needs an X display for its GL device and the built data: run it from the build folder under
// tests/run-with-xvfb.  The driver's shader cache is off, so both sides compile every time.
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <png.h>
#include <benchmark/benchmark.h>
#include "core/io/buffered_file.h"
#include "datafile/collection_item_type.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/sl/compiler.h"
#include "gl/sl/stage.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "ratio_reporter.h"

using namespace Qor::GL;

namespace {

bool ends_with(const std::string& s, const std::string& tail)
{
	return s.size()>=tail.size() && s.compare(s.size()-tail.size(), tail.size(), tail)==0;
}

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Device device{window};
	std::vector<std::string> files;
	// Per program module: its vertex and fragment GLSL as our compiler writes them.
	std::vector<std::pair<std::string, std::string>> glsl;

	Context()
	{
		if(DIR* d = opendir(QOR_DEMO_DATA_DIR))
		{
			while(dirent* e = readdir(d))
				if(e->d_name[0]!='.')
					files.push_back(e->d_name);
			closedir(d);
		}
		if(chdir(QOR_DEMO_DIR)!=0)
			throw std::runtime_error("no "+std::string(QOR_DEMO_DIR));
		Qor::DemoScene::Resources res("lp6.qdp");
		for(const std::string& name: files)
			if(ends_with(name, ".glsl") && name[0]!='_')
			{
				SL::Compiler compiler(Module::get_compiler_features());
				Qor::IO::BufferedFile file("data/"+name);
				compiler.load_source(file, &res, name);
				compiler.specialize({});
				compiler.compile(SL::Compiler::PROGRAM);
				glsl.emplace_back(compiler.get_stage_glsl(SL::Stage::VERTEX), compiler.get_stage_glsl(SL::Stage::FRAGMENT));
			}
	}
};

Context& context()
{
	static Context c;
	return c;
}

void demo_resources_load(benchmark::State& state)
{
	Context& c = context();
	for(auto _: state)
	{
		Qor::DemoScene::Resources res("lp6.qdp");
		for(const std::string& name: c.files)
		{
			if(ends_with(name, ".glsl") && name[0]!='_')
				benchmark::DoNotOptimize(&res.get<Program>(name+".shader"));
			else if(ends_with(name, ".mesh"))
				benchmark::DoNotOptimize(&res.get<Mesh>(name));
			else if(ends_with(name, ".png"))
				benchmark::DoNotOptimize(&res.get<Texture2D>(name));
			else if(ends_with(name, ".object"))
				benchmark::DoNotOptimize(&res.get<Object>(name));
			else if(ends_with(name, ".camera"))
				benchmark::DoNotOptimize(&res.get<Camera>(name));
			else if(ends_with(name, ".font"))
				benchmark::DoNotOptimize(&res.get<Font>(name));
		}
		for(const char* tech: { "text.tech", "text_outline.tech", "sprite.tech" })
			benchmark::DoNotOptimize(&res.get<Technique>(tech));
	}
}

unsigned compile(unsigned type, const std::string& text)
{
	unsigned shader = glCreateShader(type);
	const char* src = text.c_str();
	glShaderSource(shader, 1, &src, nullptr);
	glCompileShader(shader);
	return shader;
}

void raw_read_decode_compile(benchmark::State& state)
{
	Context& c = context();
	for(auto _: state)
	{
		for(const std::string& name: c.files)
		{
			std::ifstream in("data/"+name, std::ios::binary);
			std::ostringstream bytes;
			bytes << in.rdbuf();
			benchmark::DoNotOptimize(bytes.str().data());
			if(ends_with(name, ".png"))
			{
				png_image image{};
				image.version = PNG_IMAGE_VERSION;
				png_image_begin_read_from_file(&image, ("data/"+name).c_str());
				std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
				png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
				benchmark::DoNotOptimize(pixels.data());
			}
		}
		for(const auto& stages: c.glsl)
		{
			unsigned program = glCreateProgram();
			unsigned vs = compile(GL_VERTEX_SHADER, stages.first);
			unsigned fs = compile(GL_FRAGMENT_SHADER, stages.second);
			glAttachShader(program, vs);
			glAttachShader(program, fs);
			glLinkProgram(program);
			int linked = 0;
			glGetProgramiv(program, GL_LINK_STATUS, &linked);
			benchmark::DoNotOptimize(linked);
			glDeleteShader(vs);
			glDeleteShader(fs);
			glDeleteProgram(program);
		}
	}
}

BENCHMARK(demo_resources_load)->Unit(benchmark::kMillisecond);
BENCHMARK(raw_read_decode_compile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
	return QorBench::run_with_ratios(argc, argv, {
		{ "demo data: Resources / raw read, libpng, driver GLSL (target <= 2)", "demo_resources_load",
			"raw_read_decode_compile" },
	});
}
