/*
 * Manages the lifetime of a flat argument buffer whose offsets come from a StatementInfo. Strings
 * are constructed and destroyed in place, since the char array frees only bytes; other arguments
 * are copied as bytes. The StatementInfo is held by reference and must outlive the store.
 */
#include "datafile/argument_store.h"
#include <stdexcept>

using namespace std;

namespace Qor {
namespace DataFile {

ArgumentStore::ArgumentStore(const StatementInfo& i):
	info(i),
	store(new char[info.args_size ? info.args_size : 1])
{
	unsigned n = info.key.signature.size();
	// Other arguments stay uninitialised until set.
	for(unsigned j=0; j<n; ++j)
		if(holds_string(j))
			new(store.get()+info.arg_offsets[j]) string;
}

ArgumentStore::ArgumentStore(const ArgumentStore& other):
	info(other.info),
	store(new char[info.args_size ? info.args_size : 1])
{
	construct_from(other);
}

ArgumentStore& ArgumentStore::operator=(const ArgumentStore& other)
{
	// The reference cannot be rebound, so both stores must share the very same StatementInfo
	// object.
	if(&other.info!=&info)
		throw invalid_argument("ArgumentStore::operator=");
	if(&other!=this)
	{
		destroy_strings();
		construct_from(other);
	}
	return *this;
}

ArgumentStore::~ArgumentStore()
{
	destroy_strings();
}

void ArgumentStore::construct_from(const ArgumentStore& other)
{
	unsigned n = info.key.signature.size();
	for(unsigned j=0; j<n; ++j)
	{
		size_t offset = info.arg_offsets[j];
		if(holds_string(j))
			new(store.get()+offset) string(*reinterpret_cast<const string*>(other.store.get()+offset));
		else
		{
			// An argument extends to the next offset, the last one to args_size.
			size_t end = (j+1<n ? info.arg_offsets[j+1] : info.args_size);
			memcpy(store.get()+offset, other.store.get()+offset, end-offset);
		}
	}
}

void ArgumentStore::destroy_strings()
{
	unsigned n = info.key.signature.size();
	for(unsigned j=0; j<n; ++j)
		if(holds_string(j))
			reinterpret_cast<string*>(store.get()+info.arg_offsets[j])->~string();
}

} // namespace DataFile
} // namespace Qor
