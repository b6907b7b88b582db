// Loading every file of the demo's data through the demo resources (parsing, shader compiling and
// linking, image decoding) against the least any loader must do with the same files: read them
// raw, decode the PNGs with libpng and compile and link the same GLSL directly on the driver.
// Files that no resource type takes (the music, the timeline) are read raw on both sides.
// After a warm-up, rounds alternate A-B and B-A; times are medians of wall-clock time and the
// figure is the median of the per-round ratios.
// C is our shader compiler alone as the resources run it, the part of A that it explains.
// Needs an X display for its GL device and the built data: run it under tests/run-with-xvfb.
// The driver's shader cache is off, so both sides compile every time.
//   data_load_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>
#include <png.h>
#include "core/fs/dir.h"
#include "core/io/buffered_file.h"
#include "datafile/collection_item_type.h"
#include "demoscene/film_grain.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/sequence/postprocessor.h"
#include "gl/sequence/sequence_template.h"
#include "gl/sl/compiler.h"
#include "gl/sl/stage.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "wall_timing.h"

using namespace Qor::GL;
using QorBench::median;
using QorBench::seconds;

namespace {

bool ends_with(const std::string& s, const std::string& tail)
{
	return s.size()>=tail.size() && s.compare(s.size()-tail.size(), tail.size(), tail)==0;
}

bool is_program(const std::string& name)
{
	return ends_with(name, ".glsl") && name[0]!='_';
}

std::vector<std::string> list_files()
{
	std::vector<std::string> files = Qor::FS::list_filtered(Qor::FS::Path(QOR_DEMO_DATA_DIR), "^[^.]");
	std::sort(files.begin(), files.end());
	return files;
}

unsigned get_gl_stage(SL::Stage::Type type)
{
	switch(type)
	{
	case SL::Stage::VERTEX: return GL_VERTEX_SHADER;
	case SL::Stage::FRAGMENT: return GL_FRAGMENT_SHADER;
	default: throw std::runtime_error("unexpected stage");
	}
}

/** Our shader compiler alone, run as the resources run it: the module, then its program.  Keeps
the GLSL of each stage when asked. */
std::size_t compile_programs(Qor::DemoScene::Resources& res, const std::vector<std::string>& files,
	std::vector<std::vector<std::pair<unsigned, std::string>>>* glsl)
{
	std::size_t length = 0;
	for(const std::string& name: files)
		if(is_program(name))
		{
			GlslModule module;
			Qor::IO::BufferedFile file("data/"+name);
			module.load_source(file, &res, name);
			SL::Compiler compiler(Device::get_current().get_info().glsl_features);
			compiler.set_source(module.get_source(), "<module>");
			compiler.specialize({});
			compiler.compile(SL::Compiler::PROGRAM);
			if(glsl)
				glsl->emplace_back();
			for(SL::Stage::Type type: compiler.get_stages())
			{
				length += compiler.get_stage_glsl(type).size();
				if(glsl)
					glsl->back().emplace_back(get_gl_stage(type), compiler.get_stage_glsl(type));
			}
		}
	return length;
}

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Device device{window};
	std::vector<std::string> files;
	// Per program: the GLSL of each stage, as the resources hand it to the driver.
	std::vector<std::vector<std::pair<unsigned, std::string>>> glsl;

	Context()
	{
		PostProcessor::Template::Registry& registry = PostProcessor::Template::get_registry();
		registry.add_type<Qor::DemoScene::FilmGrain::Template>("film_grain");
		registry.add_type<Qor::DemoScene::Vignette::Template>("vignette");
		files = list_files();
		if(chdir(QOR_DEMO_DIR)!=0)
			throw std::runtime_error("no "+std::string(QOR_DEMO_DIR));
		Qor::DemoScene::Resources res("lp6.qdp");
		compile_programs(res, files, &glsl);
	}
};


/** The whole file in one buffer of its size. */
std::vector<char> read_raw(const std::string& path)
{
	std::ifstream in(path, std::ios::binary|std::ios::ate);
	std::vector<char> bytes(in.tellg());
	in.seekg(0);
	in.read(bytes.data(), bytes.size());
	return bytes;
}

/** Ours: every file through the demo resources as the type its suffix selects. */
std::size_t load_ours(const Context& c)
{
	std::size_t count = 0;
	Qor::DemoScene::Resources res("lp6.qdp");
	for(const std::string& name: c.files)
	{
		if(is_program(name))
			count += res.get<Program>(name+".shader").is_linked();
		else if(ends_with(name, ".mesh"))
			count += res.get<Mesh>(name).get_vertex_count()>0;
		else if(ends_with(name, ".png"))
			count += res.get<Texture2D>(name).get_width()>0;
		else if(ends_with(name, ".object"))
			count += res.get<Object>(name).get_mesh(0, 0)!=nullptr;
		else if(ends_with(name, ".camera"))
			count += res.get<Camera>(name).get_field_of_view()>0;
		else if(ends_with(name, ".font"))
			count += &res.get<Font>(name)!=nullptr;
		else if(ends_with(name, ".seq"))
			count += &res.get<SequenceTemplate>(name)!=nullptr;
		else if(name[0]!='_' && !ends_with(name, ".glsl") && !ends_with(name, ".qdc"))
		{
			// Music and timeline: the demo streams them from the resources' sources.
			std::unique_ptr<Qor::IO::Seekable> in = res.open_raw(name);
			std::vector<char> bytes(1<<16);
			std::size_t total = 0;
			while(std::size_t n = in->read(bytes.data(), bytes.size()))
				total += n;
			count += total>0;
		}
	}
	for(const char* tech: { "text.tech", "text_outline.tech", "sprite.tech" })
		count += &res.get<Technique>(tech)!=nullptr;
	return count;
}

unsigned compile(unsigned type, const std::string& text)
{
	unsigned shader = glCreateShader(type);
	const char* src = text.c_str();
	glShaderSource(shader, 1, &src, nullptr);
	glCompileShader(shader);
	return shader;
}

/** Theirs: every file read raw, the PNGs decoded by libpng, our GLSL compiled by the driver. */
std::size_t load_theirs(const Context& c)
{
	std::size_t count = 0;
	for(const std::string& name: c.files)
	{
		count += read_raw("data/"+name).size()>0;
		if(ends_with(name, ".png"))
		{
			png_image image{};
			image.version = PNG_IMAGE_VERSION;
			png_image_begin_read_from_file(&image, ("data/"+name).c_str());
			std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
			count += png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)!=0;
		}
	}
	// A loader keeps what it loaded: the programs live until the end of the round, as ours do.
	std::vector<unsigned> programs;
	for(const auto& stages: c.glsl)
	{
		programs.push_back(glCreateProgram());
		std::vector<unsigned> shaders;
		for(const auto& s: stages)
		{
			shaders.push_back(compile(s.first, s.second));
			glAttachShader(programs.back(), shaders.back());
		}
		glLinkProgram(programs.back());
		int linked = 0;
		glGetProgramiv(programs.back(), GL_LINK_STATUS, &linked);
		count += linked;
		for(unsigned s: shaders)
			glDeleteShader(s);
	}
	for(unsigned p: programs)
		glDeleteProgram(p);
	return count;
}


} // namespace

int main(int argc, char** argv)
{
	setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
	const unsigned rounds = std::max(argc>1 ? std::stoul(argv[1]) : 21UL, 1UL);
	Context c;
	Qor::DemoScene::Resources res("lp6.qdp");

	// Warm-up: caches, the built-in declarations of the compiler, the driver's first program.
	const std::size_t a_count = load_ours(c);
	const std::size_t b_count = load_theirs(c);
	compile_programs(res, c.files, nullptr);
	load_ours(c);
	load_theirs(c);

	std::vector<double> a_times, b_times, c_times, ratios;
	for(unsigned i=0; i<rounds; ++i)
	{
		double a = 0, b = 0;
		if(i%2)
		{
			b = seconds([&]{ load_theirs(c); });
			a = seconds([&]{ load_ours(c); });
		}
		else
		{
			a = seconds([&]{ load_ours(c); });
			b = seconds([&]{ load_theirs(c); });
		}
		a_times.push_back(a);
		b_times.push_back(b);
		ratios.push_back(a/b);
		c_times.push_back(seconds([&]{ compile_programs(res, c.files, nullptr); }));
	}

	// Each pair ran back to back, so a change in the machine's load between rounds cancels in its
	// ratio: the median of the per-round ratios is the figure.
	const double a = median(a_times), b = median(b_times), comp = median(c_times);
	std::sort(ratios.begin(), ratios.end());
	std::printf("A Resources (%zu items)                       %8.2f ms\n", a_count, a*1e3);
	std::printf("B raw read, libpng, driver GLSL (%zu steps)   %8.2f ms\n", b_count, b*1e3);
	std::printf("C our shader compiler alone                   %8.2f ms  %.0f%% of A\n", comp*1e3, 100*comp/a);
	std::printf("A without C                                   %8.2f ms  %.2f of B\n", (a-comp)*1e3, (a-comp)/b);
	std::printf("per-round A/B over %u rounds: quartiles %.2f %.2f %.2f\n", rounds, ratios[rounds/4],
		median(ratios), ratios[rounds*3/4]);
	std::printf("demo data: Resources / raw read, libpng, driver GLSL (target <= 2) %.2f\n", median(ratios));
	return 0;
}
