#ifndef QOR_TESTS_GL_MATERIAL_TEXT_RESOURCES_H
#define QOR_TESTS_GL_MATERIAL_TEXT_RESOURCES_H

#include <map>
#include <string>
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"

namespace QorTest {

/// Resources over the built-in files and data files given as texts.
class TextResources: public Qor::GL::Resources
{
	std::map<std::string, std::string> texts;
	Qor::DataFile::BuiltinSource files;

public:
	explicit TextResources(bool global = false): Resources(global) { add_source(files); }

	void add_file(const std::string& name, const std::string& text)
	{
		std::string& stored = texts[name] = text;
		files.add_object(name, stored.data(), stored.size());
	}
};

} // namespace QorTest

#endif
