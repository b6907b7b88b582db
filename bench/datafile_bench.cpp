// Statements per second of the text form over a generated 10 MB file, against reading the same bytes raw.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include "core/io/buffered_file.h"
#include "datafile/object_loader.h"
#include "datafile/parser.h"
#include "ratio_reporter.h"
#include "shared_loader.h"

namespace {

// Writes a generated file once, then times three ways through it that share the file by way of
// data_file(): plain block reads, parsing into statements, and parsing plus dispatch into a Mesh.
// Each benchmark calls data_file() before its timing loop, so generation is not measured. The
// statement total kept during generation is what parse_text checks its result against and what
// load_text bases its rate on.
const std::size_t file_size = 10<<20;

struct Generated
{
	std::string path;
	std::size_t statements = 0;
};

// Counts the statement itself plus everything nested below it, so a vertex with its normal and
// texcoord gives 3, the same figure data_file() adds per vertex block.
std::size_t count_statements(const Qor::DataFile::Statement& st)
{
	std::size_t n = 1;
	for(const auto& s: st.sub)
		n += count_statements(s);
	return n;
}

/// A mesh-like file: vertices with attribute blocks, strings, symbols and comments.
const Generated& data_file()
{
	static Generated gen;
	// An empty path means the file is not built yet; it is set only after the whole write
	// succeeded, so later calls return at once.
	if(gen.path.empty())
	{
		std::string data;
		data.reserve(file_size+256);
		unsigned x = 1;
		// Unsigned arithmetic wraps, so the sequence is the same on every run. The shift drops the
		// weak low bits; from x = 1 the first call returns 654.
		auto next = [&x]{ x = x*1103515245+12345; return (x>>8)%10000; };
		while(data.size()<file_size)
		{
			data += "vertex "+std::to_string(next()/100.0)+" "+std::to_string(next())+" -"+std::to_string(next()/1000.0)+
				"\n{\n\tnormal 0 1 0;\n\ttexcoord 0."+std::to_string(next())+" 0.5;\n};\n";
			gen.statements += 3;
			if(next()%8==0)
			{
				data += "// material switch\nmaterial \"surface_"+std::to_string(next())+"\" LINEAR 0x1F true;\n";
				++gen.statements;
			}
		}
		char tmpl[] = "/tmp/qor-datafile-bench-XXXXXX";
		int fd = mkstemp(tmpl);
		if(fd<0 || write(fd, data.data(), data.size())!=static_cast<ssize_t>(data.size()))
			std::abort();
		close(fd);
		gen.path = tmpl;
		// The handler needs no capture because gen is static. It is registered after gen was
		// constructed, so it runs before gen is destroyed and the path is still readable.
		std::atexit([]{ unlink(gen.path.c_str()); });
	}
	return gen;
}

void raw_read(benchmark::State& state)
{
	const Generated& gen = data_file();
	char buf[4096];
	std::size_t bytes = 0;
	for(auto _: state)
	{
		Qor::IO::BufferedFile in(gen.path);
		// Restarted each pass, so after the loop it holds the size of one pass, which is then
		// multiplied by the iterations.
		bytes = 0;
		while(std::size_t n = in.read(buf, sizeof(buf)))
			bytes += n;
	}
	state.SetBytesProcessed(state.iterations()*bytes);
}

void parse_text(benchmark::State& state)
{
	const Generated& gen = data_file();
	std::size_t statements = 0;
	for(auto _: state)
	{
		Qor::IO::BufferedFile in(gen.path);
		Qor::DataFile::Parser parser(in, "bench");
		statements = 0;
		while(parser.is_good() && parser.has_data())
		{
			Qor::DataFile::Statement st = parser.parse();
			if(!st.valid)
				break;
			statements += count_statements(st);
		}
	}
	// Catches a parse that stopped early on an invalid statement, which would otherwise look like
	// a fast one. Only the last pass is compared.
	if(statements!=gen.statements)
		state.SkipWithError("wrong statement count");
	state.counters["statements/s"] = benchmark::Counter(state.iterations()*statements, benchmark::Counter::kIsRate);
	state.SetBytesProcessed(state.iterations()*file_size);
}

struct Mesh
{
	std::size_t vertices = 0;
	std::size_t materials = 0;
	float sum = 0;

	class Loader: public QorBench::SharedLoader<Loader, Mesh>
	{
	public:
		explicit Loader(Mesh& m): SharedLoader(m) { }

		static void add_actions(Qor::DataFile::Loader& l)
		{
			l.add("vertex", &Loader::vertex);
			l.add("material", &Loader::material);
		}

	private:
		// Starts at zero, so an attribute that its loader never sets adds nothing to the sum.
		struct Attributes
		{
			float n[3] = { };
			float uv[2] = { };

			class Loader: public QorBench::SharedLoader<Loader, Attributes>
			{
			public:
				explicit Loader(Attributes& a): SharedLoader(a) { }

				static void add_actions(Qor::DataFile::Loader& l)
				{
					l.add("normal", &Loader::normal);
					l.add("texcoord", &Loader::texcoord);
				}

			private:
				void normal(float x, float y, float z) { obj.n[0] = x; obj.n[1] = y; obj.n[2] = z; }
				void texcoord(float u, float v) { obj.uv[0] = u; obj.uv[1] = v; }
			};
		};

		void vertex(float x, float y, float z)
		{
			Attributes a;
			Attributes::Loader ldr(a);
			// Must run before the sum, since it fills a.uv from the nested block.
			load_sub(ldr);
			obj.sum += x+y+z+a.uv[0];
			++obj.vertices;
		}
		void material(const std::string&, const Qor::DataFile::Symbol&, int, bool) { ++obj.materials; }
	};
};

void load_text(benchmark::State& state)
{
	const Generated& gen = data_file();
	for(auto _: state)
	{
		Qor::IO::BufferedFile in(gen.path);
		Qor::DataFile::Parser parser(in, "bench");
		Mesh mesh;
		Mesh::Loader ldr(mesh);
		ldr.load(parser);
		benchmark::DoNotOptimize(mesh.sum);
	}
	state.counters["statements/s"] = benchmark::Counter(state.iterations()*gen.statements, benchmark::Counter::kIsRate);
	state.SetBytesProcessed(state.iterations()*file_size);
}

} // namespace

BENCHMARK(raw_read)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_text)->Unit(benchmark::kMillisecond);
BENCHMARK(load_text)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "parse / raw read", "parse_text", "raw_read" },
		{ "load / raw read", "load_text", "raw_read" },
	});
}
