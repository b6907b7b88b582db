/* Packs data files into one pack file: a text index, then the files' bytes.

  pack OUT.qdp FILE...

Files are stored under their base names, in byte-wise name order.  Every item
that a collection file (".qdc") declares is listed in the index with its
keyword, so a pack source can load it without reading the file first. */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/io/memory.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"
#include "tools/detail/atomic_file.h"

namespace {

// The keywords that declare items in a collection file.
const char* const item_keywords[] = {
	"animation", "armature", "camera", "font", "keyframe", "light", "lighting", "material", "mesh",
	"object", "pose", "sampler", "scene", "sequence", "shader", "technique", "texture"
};

struct PackedFile
{
	std::string name;
	std::string bytes;
	std::vector<std::pair<std::string, std::string>> objects;
};

std::string base_name(const std::string& path)
{
	std::string::size_type slash = path.rfind('/');
	return slash==std::string::npos ? path : path.substr(slash+1);
}

bool ends_with(const std::string& s, const std::string& tail)
{
	return s.size()>=tail.size() && s.compare(s.size()-tail.size(), tail.size(), tail)==0;
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if(!in)
		throw std::runtime_error("cannot open "+path);
	std::ostringstream ss;
	ss << in.rdbuf();
	if(in.bad())
		throw std::runtime_error("cannot read "+path);
	return ss.str();
}

/// The (name, keyword) of every item that a collection file declares.
std::vector<std::pair<std::string, std::string>> declared_items(const std::string& path, const std::string& bytes)
{
	Qor::IO::Memory mem(bytes.data(), bytes.size());
	Qor::DataFile::Parser parser(mem, path);
	std::vector<std::pair<std::string, std::string>> items;
	while(true)
	{
		Qor::DataFile::Statement st = parser.parse();
		if(!st.valid)
			break;
		const std::string where = st.get_location()+": ";
		if(std::find(std::begin(item_keywords), std::end(item_keywords), st.keyword)==std::end(item_keywords))
			throw std::runtime_error(where+"\""+st.keyword+"\" declares no item");
		if(st.args.size()!=1 || st.args.front().sig!='s')
			throw std::runtime_error(where+"\""+st.keyword+"\" needs one name");
		const std::string& name = st.args.front().value.value<std::string>();
		if(name.empty())
			throw std::runtime_error(where+"an item needs a name");
		items.emplace_back(name, st.keyword);
	}
	return items;
}

std::string quoted(const std::string& s)
{
	std::string out = "\"";
	for(char c: s)
	{
		if(c=='"' || c=='\\')
			out += '\\';
		out += c;
	}
	return out+'"';
}

std::string index_text(const std::vector<PackedFile>& files, std::uint64_t base)
{
	std::string out;
	std::uint64_t offset = 0;
	for(const PackedFile& f: files)
	{
		out += "file "+quoted(f.name)+"\n{\n";
		out += "\tslice "+std::to_string(offset)+" "+std::to_string(f.bytes.size())+";\n";
		for(const auto& o: f.objects)
			out += "\tobject "+quoted(o.first)+" "+quoted(o.second)+";\n";
		out += "};\n";
		offset += f.bytes.size();
	}
	out += "base_offset "+std::to_string(base)+";\n";
	out += "__end;\n";
	return out;
}

void run(const std::string& out_path, const std::vector<std::string>& inputs)
{
	std::map<std::string, PackedFile> by_name;
	for(const std::string& path: inputs)
	{
		PackedFile f;
		f.name = base_name(path);
		if(by_name.count(f.name))
			throw std::runtime_error("two files named "+f.name);
		f.bytes = read_file(path);
		if(ends_with(f.name, ".qdc"))
			f.objects = declared_items(path, f.bytes);
		by_name[f.name] = std::move(f);
	}
	std::vector<PackedFile> files;
	for(auto& entry: by_name)
		files.push_back(std::move(entry.second));

	// The data starts right after the index, whose length depends on the offset it names.
	std::uint64_t base = index_text(files, 0).size();
	while(index_text(files, base).size()>base)
		base = index_text(files, base).size();
	std::string index = index_text(files, base);
	index.resize(base, '\n');

	QorTools::AtomicFile out(out_path);
	out.write(index);
	for(const PackedFile& f: files)
		out.write(f.bytes);
	out.commit();
}

} // namespace

int main(int argc, char** argv)
{
	if(argc<3)
	{
		std::fprintf(stderr, "usage: pack OUT.qdp FILE...\n");
		return 1;
	}
	try
	{
		run(argv[1], std::vector<std::string>(argv+2, argv+argc));
		return 0;
	}
	catch(const std::exception& e)
	{
		std::fprintf(stderr, "pack: %s\n", e.what());
		return 1;
	}
}
