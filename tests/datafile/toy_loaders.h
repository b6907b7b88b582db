/*
 * Small helpers for loader tests: an enum read from its name, a store of named items, and a
 * function that runs a loader over a text and returns the error as a string.
 */
#ifndef QOR_TESTS_DATAFILE_TOY_LOADERS_H
#define QOR_TESTS_DATAFILE_TOY_LOADERS_H

#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/io/memory.h"
#include "datafile/collection_object_loader.h"
#include "datafile/parser.h"

namespace QorTest {

enum class Shape: int
{
	ROUND,
	SQUARE
};

inline void operator>>(const Qor::ConversionBuffer& buf, Shape& shape)
{
	// Names match exactly, case included; on a failure shape keeps its value.
	if(buf.get()=="ROUND")
		shape = Shape::ROUND;
	else if(buf.get()=="SQUARE")
		shape = Shape::SQUARE;
	else
		throw Qor::lexical_error(Qor::format("conversion of '%s' to Shape", buf.get()));
}

/// Named items of any type, enough for the loaders' lookups and stores.
class ToyCollection
{
private:
	std::map<std::string, std::shared_ptr<void>> items;

public:
	// The cast is unchecked: T must be the very type the item was added with. An unknown name
	// throws key_error.
	template<typename T>
	T& get(const std::string& name)
	{
		auto i = items.find(name);
		if(i==items.end())
			throw Qor::key_error(name);
		return *static_cast<T*>(i->second.get());
	}

	template<typename T>
	void add(const std::string& name, std::unique_ptr<T> item)
	{
		// The shared_ptr<T> remembers how to delete a T even when held as void. Adding under a
		// name in use replaces the old item, and references from get() to it may dangle.
		items[name] = std::shared_ptr<T>(std::move(item));
	}
};

/// Every statement of a text loaded with a loader: "" or the error text.
inline std::string load_text(Qor::DataFile::Loader& loader, const std::string& text, const std::string& source = "t")
{
	Qor::IO::Memory mem(text.data(), text.size());
	Qor::DataFile::Parser parser(mem, source);
	try
	{
		loader.load(parser);
		return std::string();
	}
	catch(const std::exception& e)
	{
		return e.what();
	}
}

} // namespace QorTest

#endif
