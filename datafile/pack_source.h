#ifndef QOR_DATAFILE_PACK_SOURCE_H
#define QOR_DATAFILE_PACK_SOURCE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "datafile/collection_source.h"
#include "datafile/object_loader.h"

namespace Qor {
namespace DataFile {

/**
Serves the files of pack files: an index in the data-file format at the start of each pack names
the packed files, where their bytes lie and which items each provides.  A file that provides
named objects is a collection file and is loaded whole on the first request for any of them.
Each index is read once, when its pack is first added.
*/
class PackSource: public CollectionSource
{
public:
	struct FileInfo
	{
		std::string name;
		std::int64_t size = 0;
	};

	struct File;
	struct Pack;

	struct Object
	{
		const File* file = nullptr;
		std::string name;
		/// Empty for the one object of a plain file.
		std::string keyword;
	};

	struct File
	{
		class Loader: public ObjectLoader<File>
		{
		public:
			explicit Loader(File& f);

		private:
			void init_actions() override;
			void finish() override;
			void object(const std::string& name, const std::string& kw);
		};

		const Pack* pack = nullptr;
		std::string name;
		std::int64_t offset = 0;
		std::int64_t length = 0;
		bool collection = false;
		std::vector<std::unique_ptr<Object>> objects;
	};

	struct Pack
	{
		class Loader: public ObjectLoader<Pack>
		{
		public:
			explicit Loader(Pack& p);

		private:
			void init_actions() override;
			void file(const std::string& name);
		};

		std::string file_name;
		/// A pack added as a stream; the caller owns it.
		IO::Seekable* stream = nullptr;
		std::int64_t base_offset = 0;
		std::vector<std::unique_ptr<File>> files;
	};

private:
	std::vector<std::unique_ptr<Pack>> packs;
	std::map<std::string, const File*> files;
	std::map<std::string, const Object*> objects;

public:
	PackSource();
	~PackSource() override;

	/// Adds the pack file of this name; the filter, a regular expression, selects its files by name.
	void add_pack_file(const std::string& name, const std::string& filter = std::string());
	/// Adds a pack read from an open stream positioned at its start; the caller keeps it open.
	void add_pack_io(IO::Seekable& stream, const std::string& name, const std::string& filter = std::string());

	/// Every file this source serves, in name order.
	std::vector<FileInfo> list_files() const;

	bool is_loadable(const CollectionItemTypeBase& type, const std::string& name) const override;
	std::vector<std::string> get_names(const CollectionItemTypeBase& type) const override;
	void load(Collection& coll, const CollectionItemTypeBase& type, const std::string& name) const override;
	std::unique_ptr<IO::Seekable> open(const std::string& name) const override;

private:
	void add_pack(IO::Seekable* stream, const std::string& name, const std::string& filter);
	static void read_index(Pack& pack);
	/// The packed file's bytes as a stream owned by the caller; data_error when they lie outside the pack.
	static std::unique_ptr<IO::Seekable> open_file(const File& file);
};

} // namespace DataFile
} // namespace Qor

#endif
