#ifndef QOR_DEMOSCENE_RESOURCES_H
#define QOR_DEMOSCENE_RESOURCES_H

#include <string>
#include "datafile/directory_source.h"
#include "datafile/pack_source.h"
#include "gl/resources/resources.h"

namespace Qor {
namespace DataFile {
class BuiltinSource;
}

namespace GL {
class Font;
class Technique;
}

namespace DemoScene {

/**
A demo's resource collection: the GL collection with the framework's built-in files and the demo's
data, either the collection files of the directory "data" or one pack file, plus the font and
technique in which the framework draws its texts.
*/
class Resources: public GL::Resources
{
private:
	DataFile::DirectorySource dir_source;
	DataFile::PackSource pack_source;
	GL::Font* ui_font = nullptr;
	GL::Technique* ui_text_technique = nullptr;

public:
	/// Built-in files only.
	Resources();
	/// Reads "data" when it exists, otherwise opens the pack file.
	explicit Resources(const std::string& pack_name);
	~Resources() override;

	/// The framework's built-in files, shared by every instance and filled once.
	static DataFile::BuiltinSource& get_builtins();
	/// An instance with the built-in files only, for the framework's own passes; made on the first
	/// call and destroyed only by release_global, never by an exit-time destructor.
	static Resources& get_global();
	/// Destroys get_global's instance; the launcher calls it while the GL context still exists.
	static void release_global();

	/// Loads the named font and technique now; key_error for a name nothing provides.
	void set_ui_text_resources(const std::string& font, const std::string& technique);
	/// std::runtime_error "no ui font" before set_ui_text_resources.
	GL::Font& get_ui_font() const;
	/// std::runtime_error "no ui text technique" before set_ui_text_resources.
	GL::Technique& get_ui_text_technique() const;

	/// Maps the files of a subdirectory of "data" too, over names already mapped.
	void add_subdirectory(const std::string& name);
	/// Declares the items of one collection file.
	void load_collection_file(const std::string& path);
};

} // namespace DemoScene
} // namespace Qor

#endif
