#ifndef QOR_TESTS_GL_ANIMATION_MEMORY_COLLECTION_H
#define QOR_TESTS_GL_ANIMATION_MEMORY_COLLECTION_H

#include <map>
#include <string>
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/resources/resources.h"

namespace QorTest {

/// GL resources whose files are texts held in memory.
class MemoryCollection
{
private:
	std::map<std::string, std::string> texts;
	Qor::DataFile::BuiltinSource source;
	Qor::GL::Resources resources{ false };

public:
	MemoryCollection() { resources.add_source(source); }

	void add_file(const std::string& name, const std::string& text)
	{
		std::string& stored = texts[name];
		stored = text;
		source.add_object(name, stored.data(), stored.size());
	}

	Qor::GL::Resources& get() { return resources; }

	template<typename T>
	T& get(const std::string& name) { return resources.get<T>(name); }

	/// The message of the data_error that loading the name raises, or "" when it loads.
	template<typename T>
	std::string load_error(const std::string& name)
	{
		try
		{
			resources.get<T>(name);
		}
		catch(const Qor::DataFile::data_error& e)
		{
			return e.what();
		}
		return std::string();
	}
};

} // namespace QorTest

#endif
