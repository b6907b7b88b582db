// The demo-sized case: many small data files, each opened through a Collection and read by its own
// Parser, against RapidJSON opening and parsing the same content written as JSON files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include "core/fs/path.h"
#include "datafile/collection_item_type.h"
#include "datafile/directory_source.h"
#include "datafile/object_loader.h"
#include "ratio_reporter.h"
#include "shared_loader.h"

namespace {

// Also the basis of the checks: each file has two passes, so a complete round must count 800.
const unsigned n_files = 400;

/// A small object like a technique or a material: a few numbers, names and one block.
struct Part
{
	std::string shader;
	float values[4] = { };
	int passes = 0;
	bool blend = false;
	std::vector<std::string> textures;

	class Loader: public QorBench::SharedLoader<Loader, Part>
	{
	public:
		explicit Loader(Part& p): SharedLoader(p) { }

		static void add_actions(Qor::DataFile::Loader& l)
		{
			l.add("shader", &Part::shader);
			l.add("value", &Loader::value);
			l.add("pass", &Loader::pass);
		}

	private:
		// Carries a pointer to the enclosing Part, so that the loader of the nested block can
		// store straight into it.
		struct Pass
		{
			Part* part;

			class Loader: public QorBench::SharedLoader<Loader, Pass>
			{
			public:
				explicit Loader(Pass& p): SharedLoader(p) { }

				static void add_actions(Qor::DataFile::Loader& l)
				{
					l.add("texture", &Loader::texture);
					l.add("blend", &Loader::blend);
				}

			private:
				void texture(const std::string& name) { obj.part->textures.push_back(name); }
				// One flag serves the whole part, so the last pass wins. The generated files say
				// false and then true, which leaves it true.
				void blend(bool b) { obj.part->blend = b; }
			};
		};

		// The remainder keeps the index inside the array; an index of 5 would land in element 1.
		void value(unsigned i, float v) { obj.values[i%4] = v; }
		// Counts the block as it is met, which is the number collection_load adds up. The Pass and
		// its loader are locals and need to last only for the load_sub call.
		void pass()
		{
			++obj.passes;
			Pass p{ &obj };
			Pass::Loader ldr(p);
			load_sub(ldr);
		}
	};
};

class Parts: public Qor::DataFile::Collection
{
public:
	explicit Parts(Qor::DataFile::CollectionSource& source)
	{
		// Registers Part with the collection, which get<Part> in the benchmark relies on.
		add_type<Part>().set_keyword("part");
		add_source(source);
	}
};

struct Tree
{
	std::string dir;
	std::vector<std::string> names;
	std::vector<std::string> json_paths;
};

// Aborts on a failed open or a short write, since a damaged file would make the comparison
// meaningless.
void write_file(const std::string& path, const std::string& data)
{
	std::FILE* f = std::fopen(path.c_str(), "wb");
	if(!f || std::fwrite(data.data(), 1, data.size(), f)!=data.size())
		std::abort();
	std::fclose(f);
}

/// The same objects as data files and as JSON files in one temporary directory, removed at exit.
const Tree& tree()
{
	static Tree t;
	// Only the first call writes the files; later calls find the directory name set and return the
	// same tree.
	if(t.dir.empty())
	{
		// mkdtemp replaces the X characters in place, so this has to be a writable array.
		char tmpl[] = "/tmp/qor-collection-bench-XXXXXX";
		if(!mkdtemp(tmpl))
			std::abort();
		t.dir = tmpl;
		for(unsigned i=0; i<n_files; ++i)
		{
			std::string n = std::to_string(i);
			std::string text = "shader \"shaders/surface_"+n+".glsl\";\n";
			std::string json = "{\n\"shader\": \"shaders/surface_"+n+".glsl\",\n\"value\": [";
			for(unsigned k=0; k<4; ++k)
			{
				// The same digits go into both formats. File 10, for example, gets 2.72 for k=2.
				std::string v = std::to_string(k)+"."+std::to_string((i*7+k)%1000);
				text += "value "+std::to_string(k)+" "+v+";\n";
				json += (k ? ", " : "")+v;
			}
			json += "],\n\"pass\": [";
			for(unsigned p=0; p<2; ++p)
			{
				// Fifty texture names are shared in rotation: file 49 names t49 and then t0.
				std::string tex = "textures/t"+std::to_string((i+p)%50)+".png";
				text += "pass\n{\n\ttexture \""+tex+"\";\n\tblend "+(p ? "true" : "false")+";\n};\n";
				json += std::string(p ? ", " : "")+"{ \"texture\": \""+tex+"\", \"blend\": "+(p ? "true" : "false")+" }";
			}
			json += "]\n}\n";
			std::string name = "item_"+n+".part";
			write_file(t.dir+"/"+name, text);
			std::string json_path = t.dir+"/item_"+n+".json";
			write_file(json_path, json);
			t.names.push_back(name);
			t.json_paths.push_back(json_path);
		}
		// Registered after t was constructed, so it runs before t is destroyed and can still read
		// the names. The directory goes last because rmdir removes only an empty one.
		std::atexit([]{
			for(const std::string& n: t.names)
				unlink((t.dir+"/"+n).c_str());
			for(const std::string& p: t.json_paths)
				unlink(p.c_str());
			rmdir(t.dir.c_str());
		});
	}
	return t;
}

void collection_load(benchmark::State& state)
{
	const Tree& t = tree();
	Qor::DataFile::DirectorySource source;
	source.add_directory(Qor::FS::Path(t.dir), false);
	for(auto _: state)
	{
		// A new collection in each round starts with no parts loaded, so every file is read and
		// parsed again. The directory source is set up once, outside the timing.
		Parts parts(source);
		unsigned passes = 0;
		for(const std::string& n: t.names)
			passes += parts.get<Part>(n).passes;
		// Catches a loader that skipped content and would therefore look too fast.
		if(passes!=2*n_files)
			state.SkipWithError("wrong pass count");
	}
	// Files over all iterations, which the rate flag divides by the elapsed time.
	state.counters["files/s"] = benchmark::Counter(state.iterations()*n_files, benchmark::Counter::kIsRate);
}

void rapidjson_files(benchmark::State& state)
{
	const Tree& t = tree();
	// One buffer serves all the files, so its allocation is not part of the timing.
	std::vector<char> buf(65536);
	for(auto _: state)
	{
		unsigned passes = 0;
		for(const std::string& p: t.json_paths)
		{
			std::FILE* file = std::fopen(p.c_str(), "rb");
			rapidjson::FileReadStream in(file, buf.data(), buf.size());
			rapidjson::Document doc;
			doc.ParseStream(in);
			// Closed before the error check, so a refused file does not stay open.
			std::fclose(file);
			if(doc.HasParseError())
				state.SkipWithError("RapidJSON refused a file");
			// Reads the size of the pass array, the counterpart of Part's pass counter, so both
			// sides are held to the same total.
			passes += doc["pass"].Size();
		}
		if(passes!=2*n_files)
			state.SkipWithError("wrong pass count");
	}
	state.counters["files/s"] = benchmark::Counter(state.iterations()*n_files, benchmark::Counter::kIsRate);
}

BENCHMARK(collection_load)->Unit(benchmark::kMillisecond);
BENCHMARK(rapidjson_files)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	// The first benchmark named is ours and the second the one it is measured against; both names
	// must match the registered functions.
	return QorBench::run_with_ratios(argc, argv, {
		{ "Collection of small files / RapidJSON", "collection_load", "rapidjson_files" },
	});
}
