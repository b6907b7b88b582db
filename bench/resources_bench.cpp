// A stored image texture looked up by name as a Texture, the way materials and the renderer ask the
// resource collection (suffix choice, map lookup, extractor), against a plain hash map of the same
// names.  Needs an X display for the GL device: run it under tests/run-with-xvfb.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <benchmark/benchmark.h>
#include "datafile/collection_item_type.h"
#include "gl/device.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "ratio_reporter.h"

namespace {

const unsigned n_names = 200;

struct Context
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Qor::GL::Device device{window};
	Qor::GL::Resources resources{false};
	std::unordered_map<std::string, std::shared_ptr<Qor::GL::Texture2D>> map;
	std::vector<std::string> names;

	Context()
	{
		for(unsigned i=0; i<n_names; ++i)
		{
			std::string name = "textures/surface_"+std::to_string(i)+".png";
			resources.add(name, std::make_unique<Qor::GL::Texture2D>());
			map.emplace(name, std::make_shared<Qor::GL::Texture2D>());
			names.push_back(name);
		}
	}
};

Context& context()
{
	static Context c;
	return c;
}

void resources_get(benchmark::State& state)
{
	Context& c = context();
	unsigned i = 0;
	for(auto _: state)
	{
		Qor::GL::Texture& tex = c.resources.get<Qor::GL::Texture>(c.names[i]);
		benchmark::DoNotOptimize(&tex);
		i = (i+1)%n_names;
	}
}

void unordered_map_find(benchmark::State& state)
{
	Context& c = context();
	unsigned i = 0;
	for(auto _: state)
	{
		auto j = c.map.find(c.names[i]);
		benchmark::DoNotOptimize(j->second.get());
		i = (i+1)%n_names;
	}
}

BENCHMARK(resources_get);
BENCHMARK(unordered_map_find);

} // namespace

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "Resources get<Texture> / unordered_map", "resources_get", "unordered_map_find" },
	});
}
