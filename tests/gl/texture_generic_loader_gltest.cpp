// Texture files that name their kind: every kind loads through the generic loader into a collection.
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"
#include "gl/texture_1d.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"
#include "gl/texture_generic_loader.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;

namespace {

// A collection that serves files from memory, so that texture texts can refer to pictures by bare
// names.
class Files: public Qor::DataFile::Collection
{
	Qor::DataFile::BuiltinSource source;
	// Holds the file data for as long as the collection exists. Adding further names does not move
	// the strings already in a map.
	std::map<std::string, std::string> contents;

public:
	Files() { add_source(source); }

	void put(const std::string& name, const std::string& data)
	{
		// The source is given a pointer into the kept string, not into the caller's, which may be
		// a temporary.
		const std::string& kept = contents[name] = data;
		source.add_object(name, kept.data(), kept.size());
	}
};

class GenericLoaderTest: public QorTest::GLDeviceTest
{
protected:
	Files files;

	void SetUp() override
	{
		// These are the pictures that the external_image statements below ask for.
		for(const char* name: { "layer_4.png", "face_128.png" })
		{
			std::ifstream in(std::string(QOR_TEST_GL_IMAGES "/")+name, std::ios::binary);
			files.put(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
		}
	}

	// Loads the text as a texture file and stores the texture under the name.
	void load(const std::string& name, const std::string& text, bool with_collection = true)
	{
		Qor::IO::Memory mem(text.data(), text.size());
		Qor::DataFile::Parser parser(mem, name);
		// The collection can be withheld from the loader, but the result is still stored in files.
		Texture::GenericLoader loader(with_collection ? &files : nullptr);
		loader.load(parser);
		// Storing comes after loading, because the type statement decides what kind of object
		// there is to store.
		loader.store_object(files, name);
	}

	std::string load_error(const std::string& text, bool with_collection = true)
	{
		try
		{
			// All failing texts use one name, so a single lookup can show that none of them stored
			// anything.
			load("bad.tex", text, with_collection);
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
		return std::string();
	}
};

} // namespace

TEST_F(GenericLoaderTest, EveryKindLoads)
{
	// Keywords that begin with a digit are written with a backslash in the file, which C++ needs
	// doubled. The word cube goes without.
	load("a.tex", "type \\1d;\nstorage RGBA8 4;\n");
	load("b.tex", "type \\2d;\nstorage RGBA8 4 2;\n");
	load("c.tex", "type \\3d;\nstorage RGBA8 4 4 2 1;\n");
	load("d.tex", "type \\2d_array;\nstorage RGBA8 4 4 3;\nexternal_image 1 \"layer_4.png\";\n");
	// No storage statement is needed here: the picture of the first face sets the edge to 128.
	load("e.tex", "type cube;\nexternal_image POSITIVE_Z \"face_128.png\";\n");

	// Each texture is fetched by its own class, which checks the kind as well as the size.
	EXPECT_EQ(4U, files.get<Texture1D>("a.tex").get_width());
	EXPECT_EQ(2U, files.get<Texture2D>("b.tex").get_height());
	EXPECT_EQ(1U, files.get<Texture3D>("c.tex").get_n_levels());
	EXPECT_EQ(3U, files.get<Texture2DArray>("d.tex").get_depth());
	EXPECT_EQ(128U, files.get<TextureCube>("e.tex").get_size());
}

TEST_F(GenericLoaderTest, TypeStatementErrors)
{
	EXPECT_NE(std::string::npos, load_error("type \\2d;\ntype \\2d;\n").find("duplicate type statement"));
	// An empty text loads without complaint, and the error comes from storing an object whose kind
	// was never chosen.
	EXPECT_NE(std::string::npos, load_error("").find("no store function"));
	// Before the type is known, the loader does not accept the statements of any kind, so type has
	// to come first.
	EXPECT_NE(std::string::npos, load_error("storage RGBA8 4 4;\ntype \\2d;\n").find("storage"));
	// The multisample kind has no keyword; the loader reports the key error with the line.
	EXPECT_NE(std::string::npos, load_error("type \\2d_multisample;\n").find("Qor::key_error (\"2d_multisample\")"));
	// Without a collection the chosen kind is named.
	EXPECT_NE(std::string::npos, load_error("type cube;\n", false).find("TextureCube"));
	EXPECT_EQ(nullptr, files.find<Texture>("bad.tex"));
}
