// The same 10 MB of statements written as text, binary and JSON, parsed in each form and loaded
// directly from the binary form; RapidJSON parsing the JSON file is the outside reference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <malloc.h>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include "core/io/buffered_file.h"
#include "datafile/object_loader.h"
#include "datafile/parser.h"
#include "ratio_reporter.h"
#include "shared_loader.h"

namespace {

// Seven benchmarks share one set of generated data. The first call of paths() builds vertices as
// Item trees, hands each to Writer, which appends the same statement to three strings, and saves
// them as temporary files removed at exit. The parse benchmarks walk a file statement by statement
// and check the count against the one Writer kept; the load benchmarks run the same files through
// nested loaders into Mesh and Vertex objects. main sets the allocator first, then runs everything
// and pairs the results by benchmark name.
const std::size_t text_size = 10<<20;

/// A statement that every form can hold: at most one argument, of the letters i, f, s or b.
struct Item
{
	std::string keyword;
	char letter = 0;
	std::int64_t i = 0;
	double f = 0;
	std::string s;
	std::vector<Item> sub;
};

Item make(const std::string& kw, char letter) { Item it; it.keyword = kw; it.letter = letter; return it; }
Item int_item(const std::string& kw, std::int64_t v) { Item it = make(kw, 'i'); it.i = v; return it; }
Item float_item(const std::string& kw, double v) { Item it = make(kw, 'f'); it.f = v; return it; }
Item string_item(const std::string& kw, const std::string& v) { Item it = make(kw, 's'); it.s = v; return it; }

struct Files
{
	std::string text;
	std::string binary;
	std::string json;
	// Counts nested statements too, and is raised in write_text alone, so the three forms share
	// one count.
	std::size_t statements = 0;
};

/// Writes the three forms side by side.
class Writer
{
private:
	Files& files;
	// Keyword, a space and the argument letter map to the id in the binary form. The x of a vertex
	// (f) and the x of a normal (i) therefore get different ids, while both z (i) share one.
	std::map<std::string, unsigned> ids;

public:
	explicit Writer(Files& f): files(f)
	{
		// The loop in paths() stops after the limit has been passed, so the extra space takes the
		// last vertex without a reallocation.
		files.text.reserve(text_size+1024);
		files.binary = "__bin;\n";
		// Floats at double precision, so that every form holds the same numbers.
		files.binary += "\x7D\x80\x40";
		// Appended as a character, because a zero byte inside the literal above would end it.
		files.binary += '\0';
		files.json = "{";
	}

	// Declarations must come first: write_binary looks up the ids that declare hands out, and a
	// reader meets each id after its definition.
	void add(const Item& it, bool first)
	{
		declare(it);
		write_text(it);
		if(!first)
			files.json += ',';
		files.json += '\n';
		write_json(it);
		write_binary(it);
	}

	void finish() { files.json += "\n}\n"; }

private:
	// Signed big-endian base 128: seven bits a byte, the top bit set on all but the last. 300
	// takes two groups, 300>>7 = 2 and 300&0x7F = 44, giving 82 2C in hex; -1 is the single byte
	// 7F. Nine groups are the limit, so values must fit in 63 bits with their sign.
	static void varint(std::string& out, std::int64_t v)
	{
		unsigned groups = 1;
		// The top bit of the first group is the sign, so one group holds -64 to 63, and 64 already
		// needs two.
		while(groups<9 && (v<-(std::int64_t(1)<<(7*groups-1)) || v>=(std::int64_t(1)<<(7*groups-1))))
			++groups;
		for(unsigned g=groups; g-->0; )
			out += static_cast<char>(((v>>(7*g))&0x7F) | (g ? 0x80 : 0));
	}

	static void bin_string(std::string& out, const std::string& s)
	{
		varint(out, s.size());
		out += s;
	}

	void declare(const Item& it)
	{
		std::string sig = (it.letter ? std::string(1, it.letter) : std::string());
		std::string key = it.keyword+' '+sig;
		if(!ids.count(key))
		{
			// Ids start at 1, which keeps them apart from the -1 that opens a declaration below.
			unsigned id = ids.size()+1;
			ids[key] = id;
			varint(files.binary, -1);
			varint(files.binary, id);
			bin_string(files.binary, it.keyword);
			bin_string(files.binary, sig);
			files.binary += '\0';
		}
		// Runs even when the parent is already known, since a later item may bring children with
		// new signatures.
		for(const Item& s: it.sub)
			declare(s);
	}

	std::string value_text(const Item& it)
	{
		char buf[64];
		switch(it.letter)
		{
		case 'i': std::snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(it.i)); return buf;
		// Fixed notation keeps a decimal point even in whole numbers, and six decimals cover the
		// two or three that paths() produces.
		case 'f': std::snprintf(buf, sizeof(buf), "%.6f", it.f); return buf;
		case 'b': return (it.i ? "true" : "false");
		// Nothing is escaped, so strings must hold no quotes, backslashes or control characters;
		// text and JSON both use this result.
		default: return '"'+it.s+'"';
		}
	}

	void write_text(const Item& it)
	{
		++files.statements;
		files.text += it.keyword;
		if(it.letter)
			files.text += ' '+value_text(it);
		if(!it.sub.empty())
		{
			files.text += "\n{\n";
			for(const Item& s: it.sub)
			{
				files.text += '\t';
				write_text(s);
			}
			files.text += '}';
		}
		files.text += ";\n";
	}

	// An item needs either an argument or sub-items: with a letter set this returns before the
	// sub-items, which the other two forms would still write. An item with neither becomes an
	// empty object.
	void write_json(const Item& it)
	{
		files.json += '"'+it.keyword+"\": ";
		if(it.letter)
		{
			files.json += value_text(it);
			return;
		}
		files.json += '{';
		for(std::size_t k=0; k<it.sub.size(); ++k)
		{
			if(k)
				files.json += ", ";
			write_json(it.sub[k]);
		}
		files.json += '}';
	}

	// The layout is id, argument, number of sub-items, then the sub-items in the same layout. The
	// item must have been declared, or the map lookup would insert and write id 0.
	void write_binary(const Item& it)
	{
		std::string sig = (it.letter ? std::string(1, it.letter) : std::string());
		varint(files.binary, ids[it.keyword+' '+sig]);
		if(it.letter=='i')
			varint(files.binary, it.i);
		else if(it.letter=='b')
			files.binary += static_cast<char>(it.i ? 1 : 0);
		else if(it.letter=='s')
			bin_string(files.binary, it.s);
		else if(it.letter=='f')
		{
			// The same number the text holds, written big-endian.
			double v = std::strtod(value_text(it).c_str(), nullptr);
			std::uint64_t bits;
			// Copying the bytes gets at the bit pattern without breaking the aliasing rules; the
			// shifts below then fix the byte order whatever the host's is.
			std::memcpy(&bits, &v, 8);
			for(int k=56; k>=0; k-=8)
				files.binary += static_cast<char>(bits>>k);
		}
		// Written even when it is zero, as nothing else marks where the statement ends.
		varint(files.binary, it.sub.size());
		for(const Item& s: it.sub)
			write_binary(s);
	}
};

std::string write_temp(const std::string& data)
{
	char tmpl[] = "/tmp/qor-forms-bench-XXXXXX";
	// mkstemp fills in the X's in place, which is why the template is a writable array and also
	// the returned name.
	int fd = mkstemp(tmpl);
	if(fd<0 || write(fd, data.data(), data.size())!=static_cast<ssize_t>(data.size()))
		std::abort();
	close(fd);
	return tmpl;
}

struct Paths
{
	std::string text;
	std::string binary;
	std::string json;
	std::size_t statements = 0;
};

/// Vertices with a position, a normal block, a material name and a flag.
const Paths& paths()
{
	// Static, so that the exit handler below can reach it without a capture.
	static Paths p;
	if(p.text.empty())
	{
		Files files;
		Writer w(files);
		unsigned x = 1;
		// A fixed seed gives the same data in every run. The low eight bits are dropped because
		// they repeat quickly in such a generator. The first x is 1103527590, shifted 4310654, so
		// the first result is 654 and the first coordinate 6.54.
		auto next = [&x]{ x = x*1103515245+12345; return (x>>8)%10000; };
		bool first = true;
		// The size of the text decides when to stop; the other forms hold the same statements at
		// whatever size they take. Each vertex adds ten statements, counting itself and the
		// normal's three.
		while(files.text.size()<text_size)
		{
			Item v = make("vertex", 0);
			v.sub.push_back(float_item("x", next()/100.0));
			v.sub.push_back(float_item("y", -(next()/1000.0)));
			v.sub.push_back(int_item("z", next()));
			Item n = make("normal", 0);
			n.sub.push_back(int_item("x", 0));
			n.sub.push_back(int_item("y", 1));
			n.sub.push_back(int_item("z", 0));
			v.sub.push_back(n);
			v.sub.push_back(string_item("material", "surface_"+std::to_string(next())));
			Item flag = make("smooth", 'b');
			// Flags travel in the integer field, which value_text and write_binary turn into true
			// or false and 1 or 0.
			flag.i = next()%2;
			v.sub.push_back(flag);
			w.add(v, first);
			first = false;
		}
		w.finish();
		p.text = write_temp(files.text);
		p.binary = write_temp(files.binary);
		p.json = write_temp(files.json);
		p.statements = files.statements;
		// Registered after p was constructed, so at exit it runs before p is destroyed and the
		// names are still valid.
		std::atexit([]{ unlink(p.text.c_str()); unlink(p.binary.c_str()); unlink(p.json.c_str()); });
	}
	return p;
}

// Counts the statement itself and everything below it, as Writer does: 10 for one vertex.
std::size_t count(const Qor::DataFile::Statement& st)
{
	std::size_t n = 1;
	for(const auto& s: st.sub)
		n += count(s);
	return n;
}

void parse_file(benchmark::State& state, const std::string& path)
{
	std::size_t statements = 0;
	for(auto _: state)
	{
		Qor::IO::BufferedFile in(path);
		Qor::DataFile::Parser parser(in, "bench");
		// Reset on each pass, so that the check after the loop sees one pass and not the sum of
		// them.
		statements = 0;
		while(parser.is_good() && parser.has_data())
		{
			Qor::DataFile::Statement st = parser.parse();
			// Stopping here leaves the count short, which the comparison after the loop reports.
			if(!st.valid)
				break;
			statements += count(st);
		}
	}
	if(statements!=paths().statements)
		state.SkipWithError("wrong statement count");
	state.counters["statements/s"] = benchmark::Counter(state.iterations()*statements, benchmark::Counter::kIsRate);
}

// The path is evaluated before the timing loop begins, so building the files on first use is not
// measured.
void parse_text(benchmark::State& state) { parse_file(state, paths().text); }
void parse_binary(benchmark::State& state) { parse_file(state, paths().binary); }
void parse_json(benchmark::State& state) { parse_file(state, paths().json); }

struct Vertex
{
	float pos[3] = { };
	int normal[3] = { };
	std::string material;
	bool smooth = false;

	class Loader: public QorBench::SharedLoader<Loader, Vertex>
	{
	public:
		explicit Loader(Vertex& v): SharedLoader(v) { }

		static void add_actions(Qor::DataFile::Loader& l)
		{
			// Coordinates and the normal go through methods because they end in array elements;
			// material and smooth are bound to their members directly. z is an integer in the
			// files but is taken as a float.
			l.add("x", &Loader::x);
			l.add("y", &Loader::y);
			l.add("z", &Loader::z);
			l.add("normal", &Loader::normal);
			l.add("material", &Vertex::material);
			l.add("smooth", &Vertex::smooth);
		}

	private:
		struct Normal
		{
			// Points at the normal array of the vertex being loaded, so the inner loader writes
			// straight into it and must not outlive it.
			int* n;

			class Loader: public QorBench::SharedLoader<Loader, Normal>
			{
			public:
				explicit Loader(Normal& n): SharedLoader(n) { }

				static void add_actions(Qor::DataFile::Loader& l)
				{
					l.add("x", &Loader::x);
					l.add("y", &Loader::y);
					l.add("z", &Loader::z);
				}

			private:
				void x(int v) { obj.n[0] = v; }
				void y(int v) { obj.n[1] = v; }
				void z(int v) { obj.n[2] = v; }
			};
		};

		void x(float v) { obj.pos[0] = v; }
		void y(float v) { obj.pos[1] = v; }
		void z(float v) { obj.pos[2] = v; }
		void normal()
		{
			Normal n{ obj.normal };
			Normal::Loader ldr(n);
			load_sub(ldr);
		}
	};
};

struct Mesh
{
	std::size_t vertices = 0;
	float sum = 0;

	class Loader: public Qor::DataFile::ObjectLoader<Mesh>
	{
	public:
		explicit Loader(Mesh& m): ObjectLoader<Mesh>(m) { add("vertex", &Loader::vertex); }

	private:
		void vertex()
		{
			Vertex v;
			Vertex::Loader ldr(v);
			load_sub(ldr);
			// Uses a value from the vertex and one from its nested block, so the loaded data feeds
			// a result that is kept; the first vertex adds 6.54+1.
			obj.sum += v.pos[0]+v.normal[1];
			++obj.vertices;
		}
	};
};

void load_file(benchmark::State& state, const std::string& path)
{
	for(auto _: state)
	{
		Qor::IO::BufferedFile in(path);
		Qor::DataFile::Parser parser(in, "bench");
		Mesh mesh;
		Mesh::Loader ldr(mesh);
		ldr.load(parser);
		benchmark::DoNotOptimize(mesh.sum);
	}
	// The count comes from the writer, as loading does not count statements itself.
	state.counters["statements/s"] = benchmark::Counter(state.iterations()*paths().statements, benchmark::Counter::kIsRate);
}

void load_text(benchmark::State& state) { load_file(state, paths().text); }
void load_binary_direct(benchmark::State& state) { load_file(state, paths().binary); }
void load_json(benchmark::State& state) { load_file(state, paths().json); }

void rapidjson_parse(benchmark::State& state)
{
	std::vector<char> buf(65536);
	for(auto _: state)
	{
		std::FILE* file = std::fopen(paths().json.c_str(), "rb");
		rapidjson::FileReadStream in(file, buf.data(), buf.size());
		rapidjson::Document doc;
		doc.ParseStream(in);
		std::fclose(file);
		if(doc.HasParseError())
			state.SkipWithError("RapidJSON refused the file");
		// The root object repeats the key "vertex"; RapidJSON keeps duplicates as separate
		// members, so this is the number of vertices.
		benchmark::DoNotOptimize(doc.MemberCount());
	}
}

} // namespace

BENCHMARK(parse_text)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_binary)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_json)->Unit(benchmark::kMillisecond);
BENCHMARK(load_text)->Unit(benchmark::kMillisecond);
BENCHMARK(load_binary_direct)->Unit(benchmark::kMillisecond);
BENCHMARK(load_json)->Unit(benchmark::kMillisecond);
BENCHMARK(rapidjson_parse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	/* Both sides with a warm allocator: RapidJSON's document is large, and without this glibc hands
	its memory back to the kernel after every run, so that its time was mostly page faults, which cost
	a lot in some virtual machines, while our parsers reuse a small heap. */
	mallopt(M_MMAP_THRESHOLD, 32<<20);
	// Up to 1 GiB of free memory at the top of the heap stays with the process between runs.
	mallopt(M_TRIM_THRESHOLD, 1<<30);
	// Each row has a label and the two benchmarks compared, whose names must match the registered
	// functions exactly.
	return QorBench::run_with_ratios(argc, argv, {
		{ "JSON parse / RapidJSON", "parse_json", "rapidjson_parse" },
		{ "text parse / RapidJSON", "parse_text", "rapidjson_parse" },
		{ "binary parse / RapidJSON", "parse_binary", "rapidjson_parse" },
		{ "binary parse / text parse", "parse_binary", "parse_text" },
		{ "JSON parse / text parse", "parse_json", "parse_text" },
		{ "binary direct load / text load", "load_binary_direct", "load_text" },
		{ "JSON load / text load", "load_json", "load_text" },
	});
}
