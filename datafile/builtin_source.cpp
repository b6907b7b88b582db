/*
 * Records names with a pointer and a length, and opens a memory stream over those bytes on
 * request; the text overload measures with strlen, so text containing a NUL is recorded only up to
 * it.
 */
#include "datafile/builtin_source.h"
#include <cstring>
#include "core/io/memory.h"

using namespace std;

namespace Qor {
namespace DataFile {

void BuiltinSource::add_object(const string& name, const char* data, size_t size)
{
	entries[name] = make_pair(data, size);
}

void BuiltinSource::add_object(const string& name, const char* text)
{
	add_object(name, text, strlen(text));
}

unique_ptr<IO::Seekable> BuiltinSource::open_entry(const pair<const char*, size_t>& block) const
{
	return make_unique<IO::Memory>(block.first, block.second);
}

string BuiltinSource::get_source_name(const string& name, const pair<const char*, size_t>&) const
{
	return name;
}

} // namespace DataFile
} // namespace Qor
