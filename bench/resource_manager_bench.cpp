// 200 PNG textures loaded through a resource manager, decoding on its loading thread and uploading
// on this one, against decoding each with libpng and uploading it with glTexImage2D on one thread.
// Wall-clock time: the manager's work is on two threads.  Needs an X display for the GL device:
// run it under tests/run-with-xvfb.
// Decoding is nearly all of either side's time (on llvmpipe an upload costs a few percent of a
// decode), so overlapping the two saves little and the ratio sits near 1 on an idle host.  The
// loading thread falls asleep about once per texture, while the next texture waits for its
// GL-thread step; on a busy host every wake-up waits for the scheduler, which the one-thread
// reference never does, and the ratio rises with the host's load.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <png.h>
#include <benchmark/benchmark.h>
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/resource_loading_thread.h"
#include "gl/resource_manager.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "ratio_reporter.h"

namespace {

const unsigned n_textures = 200;
const unsigned side = 256;

/// A picture that compresses like a photograph more than like a flat colour.
std::string encode_png(unsigned seed)
{
	std::vector<unsigned char> pixels(side*side*4);
	unsigned state = seed*2654435761u+1;
	for(unsigned i=0; i<pixels.size(); ++i)
	{
		state = state*1664525u+1013904223u;
		pixels[i] = static_cast<unsigned char>(((i/4)%side)+((i/4)/side)+(state>>28));
	}
	png_image image{};
	image.version = PNG_IMAGE_VERSION;
	image.width = side;
	image.height = side;
	image.format = PNG_FORMAT_RGBA;
	png_alloc_size_t size = 0;
	png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
	std::string out(size, '\0');
	png_image_write_to_memory(&image, &out[0], &size, 0, pixels.data(), 0, nullptr);
	out.resize(size);
	return out;
}

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Qor::GL::Device device{window};
	std::vector<std::string> files;
	std::vector<std::string> names;
	Qor::DataFile::BuiltinSource source;

	Context()
	{
		for(unsigned i=0; i<n_textures; ++i)
		{
			files.push_back(encode_png(i));
			names.push_back("texture_"+std::to_string(i)+".png");
			source.add_object(names.back(), files.back().data(), files.back().size());
		}
	}
};

Context& context()
{
	static Context c;
	return c;
}

void manager_loads(benchmark::State& state)
{
	Context& c = context();
	for(auto _: state)
	{
		state.PauseTiming();
		auto manager = std::make_unique<Qor::GL::ResourceManager>();
		auto resources = std::make_unique<Qor::GL::Resources>(false);
		resources->add_source(c.source);
		resources->set_resource_manager(manager.get());
		std::vector<Qor::GL::Texture2D*> textures;
		for(const std::string& n: c.names)
			textures.push_back(&resources->get<Qor::GL::Texture2D>(n));
		state.ResumeTiming();

		// The textures still loading are used in every frame, as a drawn scene uses
		// them: a queue that waits unused longer than the retain window is dropped as
		// stale.  The ones already loaded are left out so that the frames stay cheap.
		std::vector<Qor::GL::Texture2D*> pending = textures;
		while(!pending.empty())
		{
			for(Qor::GL::Texture2D* t: pending)
				manager->resource_used(*t);
			manager->tick();
			pending.erase(std::remove_if(pending.begin(), pending.end(),
				[](const Qor::GL::Texture2D* t){ return t->is_loaded(); }), pending.end());
		}
		glFinish();

		state.PauseTiming();
		resources.reset();
		manager.reset();
		state.ResumeTiming();
	}
}

void libpng_and_glteximage(benchmark::State& state)
{
	Context& c = context();
	std::vector<unsigned char> pixels;
	for(auto _: state)
	{
		state.PauseTiming();
		std::vector<GLuint> ids(n_textures);
		glGenTextures(n_textures, ids.data());
		state.ResumeTiming();

		for(unsigned i=0; i<n_textures; ++i)
		{
			png_image image{};
			image.version = PNG_IMAGE_VERSION;
			png_image_begin_read_from_memory(&image, c.files[i].data(), c.files[i].size());
			image.format = PNG_FORMAT_RGBA;
			pixels.resize(PNG_IMAGE_SIZE(image));
			png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
			glBindTexture(GL_TEXTURE_2D, ids[i]);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		}
		glFinish();

		state.PauseTiming();
		glDeleteTextures(n_textures, ids.data());
		state.ResumeTiming();
	}
}

BENCHMARK(manager_loads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(libpng_and_glteximage)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "ResourceManager with loading thread / libpng + glTexImage2D", "manager_loads", "libpng_and_glteximage" },
	});
}
