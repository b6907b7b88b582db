#include "datafile/builtin_source.h"
#include <cstring>
#include "core/io/memory.h"
#include "datafile/collection_item_type.h"

using namespace std;

namespace Qor {
namespace DataFile {

void BuiltinSource::add_object(const string& name, const char* data, size_t size)
{
	objects[name] = make_pair(data, size);
}

void BuiltinSource::add_object(const string& name, const char* text)
{
	add_object(name, text, strlen(text));
}

bool BuiltinSource::is_loadable(const CollectionItemTypeBase&, const string& name) const
{
	return objects.count(name);
}

vector<string> BuiltinSource::get_names(const CollectionItemTypeBase& type) const
{
	return matching_names(objects, type);
}

void BuiltinSource::load(Collection& coll, const CollectionItemTypeBase& type, const string& name) const
{
	auto i = objects.find(name);
	if(i==objects.end())
		return;
	IO::Memory mem(i->second.first, i->second.second);
	load_stream(coll, type, name, mem, name);
}

unique_ptr<IO::Seekable> BuiltinSource::open(const string& name) const
{
	auto i = objects.find(name);
	if(i==objects.end())
		return nullptr;
	return make_unique<IO::Memory>(i->second.first, i->second.second);
}

} // namespace DataFile
} // namespace Qor
