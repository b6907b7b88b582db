/*
 * Turns pack indexes into two lookups by name, one for files and one for objects, and answers
 * requests through them. Adding a pack parses its index through nested loaders that fill Pack,
 * File and Object records. The maps point straight at those records, which keep their addresses
 * because each has its own unique_ptr. A request finds its record by name, and open_file() then
 * cuts the file's bytes out of the pack as a bounds-checked slice. When two packs provide the same
 * name, the one added later replaces the earlier.
 */
#include "datafile/pack_source.h"
#include "core/format.h"
#include "core/io/buffered_file.h"
#include "core/io/slice.h"
#include "core/regex.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

// Puts the stream back where it was, since it may be a caller's stream.
IO::SeekOffset stream_size(IO::Seekable& stream)
{
	IO::SeekOffset pos = stream.tell();
	IO::SeekOffset size = stream.seek(0, IO::SEEK_FROM_END);
	stream.seek(pos, IO::SEEK_FROM_START);
	return size;
}

string source_name(const PackSource::File& file)
{
	return format("%s/%s", file.pack->file_name, file.name);
}

} // namespace

PackSource::PackSource() = default;

PackSource::~PackSource() = default;

void PackSource::add_pack_file(const string& name, const string& filter)
{
	add_pack(nullptr, name, filter);
}

void PackSource::add_pack_io(IO::Seekable& stream, const string& name, const string& filter)
{
	add_pack(&stream, name, filter);
}

// A pack already known by name or by stream is not parsed again, only filtered anew, so a second
// call with another filter adds to the files already served.
void PackSource::add_pack(IO::Seekable* stream, const string& name, const string& filter)
{
	Pack* pack = nullptr;
	for(const auto& p: packs)
		if(p->file_name==name || (stream && p->stream==stream))
		{
			pack = p.get();
			break;
		}

	if(!pack)
	{
		packs.push_back(make_unique<Pack>());
		pack = packs.back().get();
		pack->file_name = name;
		pack->stream = stream;
		read_index(*pack);
	}

	// Within one pack the last entry of a repeated file name wins, and only that entry's objects
	// are registered.
	map<string, const File*> selected;
	if(filter.empty())
	{
		for(const auto& f: pack->files)
			selected[f->name] = f.get();
	}
	else
	{
		Regex re(filter);
		for(const auto& f: pack->files)
			if(re.match(f->name))
				selected[f->name] = f.get();
	}

	for(const auto& s: selected)
	{
		files[s.first] = s.second;
		for(const auto& o: s.second->objects)
			objects[o->name] = o.get();
	}
}

void PackSource::read_index(Pack& pack)
{
	Pack::Loader loader(pack);
	if(pack.stream)
	{
		Parser parser(*pack.stream, pack.file_name);
		loader.load(parser);
	}
	else
	{
		IO::BufferedFile in(pack.file_name, IO::READ);
		Parser parser(in, pack.file_name);
		loader.load(parser);
	}
}

unique_ptr<IO::Seekable> PackSource::open_file(const File& file)
{
	const Pack& pack = *file.pack;
	unique_ptr<IO::BufferedFile> owned;
	IO::Seekable* parent = pack.stream;
	if(!parent)
	{
		owned = make_unique<IO::BufferedFile>(pack.file_name, IO::READ);
		parent = owned.get();
	}

	// The index is data like any other: its offsets may not reach outside the pack.
	IO::SeekOffset size = stream_size(*parent);
	IO::SeekOffset start;
	IO::SeekOffset end;
	// With base 100, offset 850 and length 100 the end is 1050, which a pack of 1000 bytes
	// refuses. The additions are checked for overflow because a wrapped sum could pass the
	// comparison with the size.
	if(__builtin_add_overflow(pack.base_offset, file.offset, &start) || start<0 || file.length<0 ||
		__builtin_add_overflow(start, file.length, &end) || end>size)
	{
		throw data_error(source_name(file), 0, format("Slice %d%+d, %d bytes, lies outside the pack of %d bytes",
			pack.base_offset, file.offset, file.length, size));
	}

	auto slice = make_unique<IO::Slice>(*parent, start, file.length);
	if(owned)
	{
		// The slice reads from this file, so the file must live as long as the slice. It is
		// released only after connect(), so that it still has an owner if connect() throws.
		IO::BufferedFile* f = owned.get();
		slice->signal_deleted.connect([f]{ delete f; });
		owned.release();
	}
	return slice;
}

vector<PackSource::FileInfo> PackSource::list_files() const
{
	vector<FileInfo> result;
	result.reserve(files.size());
	for(const auto& f: files)
		result.push_back(FileInfo{ f.first, f.second->length });
	return result;
}

bool PackSource::is_loadable(const CollectionItemTypeBase& type, const string& name) const
{
	auto i = objects.find(name);
	if(i==objects.end())
		return false;
	// An object without a keyword is accepted for every type here, while get_names() lists it only
	// where the type's match_name() agrees.
	return i->second->keyword.empty() || i->second->keyword==type.get_keyword();
}

vector<string> PackSource::get_names(const CollectionItemTypeBase& type) const
{
	vector<string> names;
	for(const auto& o: objects)
	{
		const string& kw = o.second->keyword;
		if(kw.empty() ? type.match_name(o.first) : kw==type.get_keyword())
			names.push_back(o.first);
	}
	return names;
}

void PackSource::load(Collection& coll, const CollectionItemTypeBase& type, const string& name) const
{
	auto i = objects.find(name);
	if(i==objects.end())
		return;

	const File& file = *i->second->file;
	unique_ptr<IO::Seekable> stream = open_file(file);
	if(file.collection)
	{
		Parser parser(*stream, source_name(file));
		Collection::Loader loader(coll);
		loader.load(parser);
	}
	else
		load_stream(coll, type, name, *stream, source_name(file));
}

unique_ptr<IO::Seekable> PackSource::open(const string& name) const
{
	auto i = files.find(name);
	if(i==files.end())
		return nullptr;
	return open_file(*i->second);
}


PackSource::Pack::Loader::Loader(Pack& p):
	ObjectLoader<Pack>(p)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void PackSource::Pack::Loader::init_actions()
{
	add("file", &Loader::file);
	add("base_offset", &Pack::base_offset);
}

void PackSource::Pack::Loader::file(const string& name)
{
	auto f = make_unique<File>();
	f->pack = &obj;
	f->name = name;
	File::Loader ldr(*f);
	// The file joins the pack only after its statements have loaded, so an error in them leaves no
	// half-filled entry.
	load_sub(ldr);
	obj.files.push_back(move(f));
}


PackSource::File::Loader::Loader(File& f):
	ObjectLoader<File>(f)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void PackSource::File::Loader::init_actions()
{
	add("object", &Loader::object);
	add("slice", &File::offset, &File::length);
}

void PackSource::File::Loader::finish()
{
	// A file for which object() was never called becomes a single object under its own name, so
	// load() can find it like the others.
	if(!obj.collection)
		obj.objects.push_back(make_unique<PackSource::Object>(PackSource::Object{ &obj, obj.name, string() }));
}

void PackSource::File::Loader::object(const string& name, const string& kw)
{
	obj.objects.push_back(make_unique<PackSource::Object>(PackSource::Object{ &obj, name, kw }));
	obj.collection = true;
}

} // namespace DataFile
} // namespace Qor
