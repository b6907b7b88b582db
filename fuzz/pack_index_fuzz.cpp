// Feeds arbitrary bytes to a pack source as a pack: the index is read, then every packed file is
// opened and read, and every object is loaded into a collection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include "core/io/memory.h"
#include "core/io/seekable.h"
#include "datafile/collection_item_type.h"
#include "datafile/collection_object_loader.h"
#include "datafile/pack_source.h"

namespace {

struct Leaf
{
	int value = 0;
	Leaf* other = nullptr;

	class Loader: public Qor::DataFile::CollectionObjectLoader<Leaf>
	{
	public:
		Loader(Leaf& l, Qor::DataFile::Collection& c): CollectionObjectLoader<Leaf>(l, c)
		{
			static ActionMap shared;
			set_actions(shared);
		}

	private:
		void init_actions() override
		{
			add("value", &Leaf::value);
			add("other", &Leaf::other);
		}
	};
};

class Leaves: public Qor::DataFile::Collection
{
public:
	Leaves() { add_type<Leaf>().set_keyword("leaf"); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	Qor::DataFile::PackSource packs;
	// The second call enters what a failed index read left.
	for(int i=0; i<2; ++i)
	{
		try
		{
			packs.add_pack_io(mem, "fuzz");
		}
		catch(const std::exception&) { }
	}

	char buf[4096];
	for(const auto& file: packs.list_files())
	{
		try
		{
			if(std::unique_ptr<Qor::IO::Seekable> in = packs.open(file.name))
				while(in->read(buf, sizeof(buf))) ;
		}
		catch(const std::exception&) { }
	}

	Leaves coll;
	coll.add_source(packs);
	const Qor::DataFile::CollectionItemTypeBase* type = coll.get_type<Leaf>(std::string());
	for(const std::string& name: packs.get_names(*type))
	{
		try
		{
			coll.find_item(name, type);
		}
		catch(const std::exception&) { }
	}
	return 0;
}
