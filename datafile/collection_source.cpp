/*
 * Runs a stream through a Parser that lives only for this call, while the type's load_item fills
 * the collection.
 */
#include "datafile/collection_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/parser.h"

namespace Qor {
namespace DataFile {

void CollectionSource::load_stream(Collection& coll, const CollectionItemTypeBase& type, const std::string& name,
	IO::Base& stream, const std::string& source_name)
{
	Parser parser(stream, source_name);
	type.load_item(coll, parser, name);
}

} // namespace DataFile
} // namespace Qor
