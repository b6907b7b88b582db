/*
 * Builds a resource collection from layered sources: the shared built-in files come first, then
 * either the "data" directory or a pack file. Besides the instances an application makes, one
 * global instance is created on demand and lasts until release_global. The UI font and technique
 * are kept as plain pointers to what get returned, and their getters throw until
 * set_ui_text_resources has run.
 */
#include "demoscene/resources.h"
#include <memory>
#include <stdexcept>
#include "core/fs/dir.h"
#include "core/fs/stat.h"
#include "core/io/buffered_file.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/parser.h"
#include "demoscene/builtin_files.h"
#include "gl/material/technique.h"
#include "gl/render/font.h"
#include "gl/resources/resources_loader.h"

namespace Qor {
namespace DemoScene {

namespace {

const char data_dir[] = "data";

// The holder is never destroyed: the launcher's destructor releases the instance, and when exit()
// ends the run that destructor runs among the exit-time destructors, in an order nobody controls.
std::unique_ptr<Resources>& global_instance()
{
	static auto* const instance = new std::unique_ptr<Resources>();
	return *instance;
}

} // namespace

Resources::Resources():
	GL::Resources(true)
{
	add_source(get_builtins());
}

Resources::Resources(const std::string& pack_name):
	Resources()
{
	// The directory takes precedence over the pack: when it exists, pack_name is not used at all.
	// Only the directory branch loads collection files here, those directly named by the listing.
	if(FS::exists(data_dir))
	{
		dir_source.add_directory(data_dir, true);
		add_source(dir_source);
		for(const std::string& name: FS::list_filtered(data_dir, "\\.qdc$"))
			load_collection_file((FS::Path(data_dir)/name).str());
	}
	else
	{
		pack_source.add_pack_file(pack_name);
		add_source(pack_source);
	}
}

Resources::~Resources() = default;

DataFile::BuiltinSource& Resources::get_builtins()
{
	// Both statics are initialised once, even when threads race on the first call.
	static DataFile::BuiltinSource builtins;
	// Initialising a static from a lambda ties the filling to its one-time guard. If
	// init_builtin_files throws, the guard stays open and the next call fills again.
	static const bool filled = [] {
		init_builtin_files(builtins);
		return true;
	}();
	static_cast<void>(filled);
	return builtins;
}

Resources& Resources::get_global()
{
	// A reference to the holder, not a copy of its pointer, so a call after release_global finds
	// it empty and makes a new instance.
	std::unique_ptr<Resources>& instance = global_instance();
	if(!instance)
		instance = std::make_unique<Resources>();
	return *instance;
}

void Resources::release_global()
{
	// References obtained from get_global earlier dangle from here on.
	global_instance().reset();
}

void Resources::set_ui_text_resources(const std::string& font, const std::string& technique)
{
	// When the second lookup throws, the new font is already in place and the technique keeps its
	// former value.
	ui_font = &get<GL::Font>(font);
	ui_text_technique = &get<GL::Technique>(technique);
}

GL::Font& Resources::get_ui_font() const
{
	if(!ui_font)
		throw std::runtime_error("no ui font");
	return *ui_font;
}

GL::Technique& Resources::get_ui_text_technique() const
{
	if(!ui_text_technique)
		throw std::runtime_error("no ui text technique");
	return *ui_text_technique;
}

void Resources::add_subdirectory(const std::string& name)
{
	// Tests for "data" itself, not the subdirectory; without "data" the call does nothing.
	if(FS::exists(data_dir))
		dir_source.add_directory(FS::Path(data_dir)/name, true);
}

void Resources::load_collection_file(const std::string& path)
{
	IO::BufferedFile file(path);
	DataFile::Parser parser(file, path);
	GL::Resources::Loader loader(*this);
	loader.load(parser);
}

} // namespace DemoScene
} // namespace Qor
