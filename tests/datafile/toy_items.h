#ifndef QOR_TESTS_DATAFILE_TOY_ITEMS_H
#define QOR_TESTS_DATAFILE_TOY_ITEMS_H

#include <string>
#include "datafile/collection_item_type.h"
#include "datafile/collection_object_loader.h"

namespace QorTest {

/// A collection whose tests register the types themselves.
class Items: public Qor::DataFile::Collection
{
public:
	using Collection::add_type;
};

struct Item
{
	virtual ~Item() = default;
};

/// Loaded with a loader that wants the derived collection.
struct Part: Item
{
	int size = 0;
	Part* needs = nullptr;

	class Loader: public Qor::DataFile::CollectionObjectLoader<Part, Items>
	{
	public:
		Loader(Part& p, Items& c): CollectionObjectLoader<Part, Items>(p, c)
		{
			static ActionMap shared_actions;
			set_actions(shared_actions);
		}

	private:
		void init_actions() override
		{
			add("size", &Part::size);
			add("needs", &Part::needs);
		}
	};
};

/// Loaded with a loader that takes no collection.
struct Tool: Item
{
	float weight = 0;

	class Loader: public Qor::DataFile::ObjectLoader<Tool>
	{
	public:
		explicit Loader(Tool& t): ObjectLoader<Tool>(t) { add("weight", &Tool::weight); }
	};
};

/// No loader: made by creators only.
struct Gadget
{
	int serial = 0;
};

} // namespace QorTest

#endif
