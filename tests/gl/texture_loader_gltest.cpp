// Texture files and the stepwise loader, with a collection of in-memory files and the test manager.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <zlib.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"
#include "gl/error.h"
#include "gl/texture_2d.h"
#include "gl/managed_resource.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string, so
// the failure shows up later in the comparison or load that uses it.
std::string read_file(const std::string& name)
{
	std::ifstream in(std::string(QOR_TEST_IMAGES "/")+name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes bytes(const std::string& s)
{
	// Copies by iterators, so embedded zero bytes survive.
	return Bytes(s.begin(), s.end());
}

// Text of a quoted data-file string holding the bytes.
std::string quoted(const std::string& data)
{
	static const char hex[] = "0123456789ABCDEF";
	std::string text = "\"";
	// The unsigned loop variable keeps c>>4 within 0 to 15. With a signed char, a byte such as
	// 0xAB would give a negative index into hex; here it becomes \xAB.
	for(unsigned char c: data)
	{
		text += "\\x";
		text += hex[c>>4];
		text += hex[c&15];
	}
	return text+"\"";
}

// A raw-data blob: "QDR", version 1, big-endian size and flags, then the data.
std::string blob(const std::string& data, bool compress = false)
{
	std::string payload = data;
	if(compress)
	{
		// compressBound gives the worst-case length for the buffer. compress2 then replaces size
		// with the length it really wrote, and the second resize cuts the payload to that.
		uLongf size = compressBound(data.size());
		payload.resize(size);
		compress2(reinterpret_cast<Bytef*>(&payload[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
		payload.resize(size);
	}
	std::string header = "QDR\x01";
	// The header carries the unpacked length even for a compressed payload. Sixteen bytes of data
	// give seven zero bytes followed by 0x10.
	for(int i=7; i>=0; --i)
		header += static_cast<char>((std::uint64_t(data.size())>>(i*8))&0xFF);
	// High byte of the 16-bit flags. It is appended as a character, since appending "\0" as a
	// string would add nothing. Bit 0 in the low byte marks a compressed payload.
	header += '\0';
	header += static_cast<char>(compress);
	return header+payload;
}

// An in-memory collection: the map owns the bytes and the source is handed pointers into it.
class Files: public Qor::DataFile::Collection
{
	Qor::DataFile::BuiltinSource source;
	std::map<std::string, std::string> contents;

public:
	Files() { add_source(source); }

	void add(const std::string& name, const std::string& data)
	{
		// The pointer has to refer to the stored copy, because data may be a temporary. Map nodes
		// stay in place when other names are added, so earlier pointers remain good. Use each name
		// once per object, since assigning over a stored string can free the bytes already
		// registered.
		const std::string& kept = contents[name] = data;
		source.add_object(name, kept.data(), kept.size());
	}
};

// Copies the pixels inside the callback, so the pointer passed to it is not kept. The length
// assumes tightly packed rows: 2x2 RGBA8 gives 2*2*4 = 16 bytes.
Bytes read_back(const Texture2D& tex, unsigned level = 0)
{
	const Texture2D::LevelSize size = tex.get_level_size(level);
	Bytes pixels;
	tex.get_image(level, 0, 0, size.width, size.height, [&](const void* data) {
		const unsigned char* p = static_cast<const unsigned char*>(data);
		pixels.assign(p, p+std::size_t(size.width)*size.height*get_pixel_size(tex.get_storage_format()));
	});
	return pixels;
}

// Loading is split in two: load() runs the statements of a texture file, and for a managed texture
// with external data load_managed() then does the part that fetches and uploads. Textures are
// locals of the tests, so they are destroyed before the manager and the files.
class TextureLoaderTest: public QorTest::GLDeviceTest
{
protected:
	Files files;
	ResourceManager manager;

	void load(Texture2D& tex, const std::string& text, bool with_collection = true)
	{
		Qor::IO::Memory mem(text.data(), text.size());
		Qor::DataFile::Parser parser(mem, "test.tex");
		// Without a collection the loader has nowhere to look up external files, which
		// ImageStatements uses to provoke an error.
		if(with_collection)
		{
			Texture2D::Loader loader(tex, files);
			loader.load(parser);
		}
		else
		{
			Texture2D::Loader loader(tex);
			loader.load(parser);
		}
	}

	// The message of the error a load raises, or "" when it succeeds.
	std::string load_error(Texture2D& tex, const std::string& text)
	{
		try
		{
			load(tex, text);
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
		return std::string();
	}

	struct LoadResult
	{
		/// needs_sync before each step that ran.
		std::vector<bool> sides;
		// Empty when every step succeeded.
		std::string error;
	};

	// Runs the loader from the recorded location as the manager does; a failed step unloads.
	LoadResult load_managed(Texture2D& tex)
	{
		LoadResult result;
		// The location is used unchecked, so the texture must have had its manager set and an
		// external statement loaded before this call.
		const ResourceManager::ResourceLocation* loc = manager.get_resource_location(tex);
		std::unique_ptr<Qor::IO::Seekable> io = loc->collection->open_raw(loc->name);
		if(!io)
		{
			result.error = "open failed";
			return result;
		}
		try
		{
			// The stream is declared outside the try block and so outlives the loader reading from
			// it. needs_sync is recorded before process runs, which means a step that throws is
			// still counted in sides.
			std::unique_ptr<Resource::AsyncLoader> loader = tex.load(*io, nullptr);
			do
				result.sides.push_back(loader->needs_sync());
			while(!loader->process());
			// The steps were run here and not by the manager, so its record is updated by hand.
			manager.get_managed_resource(tex).state = ResourceManager::ManagedResource::LOADED;
		}
		catch(const std::exception& e)
		{
			// Leaving the try block has already destroyed the loader, so unload comes after
			// whatever its destructor does.
			tex.unload();
			result.error = e.what();
		}
		return result;
	}
};

// Prints both strings on failure, which a plain EXPECT_TRUE on find would not.
testing::AssertionResult contains(const std::string& text, const std::string& part)
{
	if(text.find(part)!=std::string::npos)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "'" << text << "' lacks '" << part << "'";
}

// Four RGBA8 pixels, enough for a 2x2 level. All bytes differ, so shifted or swapped data is
// noticed, and none is zero, which would end the literal early.
const std::string quad_pixels = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10";

} // namespace

TEST_F(TextureLoaderTest, RawData)
{
	Texture2D tex;
	// The level takes the first 16 bytes and the seven of "surplus" are ignored.
	load(tex, "storage RGBA8 2 2 1;\nraw_data "+quoted(quad_pixels+"surplus")+";");
	EXPECT_EQ(bytes(quad_pixels), read_back(tex));

	Texture2D short_data;
	// Fifteen bytes are one short of the level and must be refused.
	EXPECT_TRUE(contains(load_error(short_data, "storage RGBA8 2 2 1;\nraw_data "+quoted(quad_pixels.substr(1))+";"),
		"Texture2D::image"));
	Texture2D no_storage;
	// The failed load leaves this texture without storage, so it can be used again for the unknown
	// format name.
	EXPECT_TRUE(contains(load_error(no_storage, "raw_data "+quoted(quad_pixels)+";"), "Texture2D::sub_image"));
	EXPECT_TRUE(contains(load_error(no_storage, "storage RGBA9 2 2;"), "conversion of 'RGBA9' to PixelFormat"));
}

TEST_F(TextureLoaderTest, ExternalData)
{
	files.add("plain.raw", blob(quad_pixels));
	files.add("packed.raw", blob(quad_pixels, true));
	// Fourteen bytes, two short of a 2x2 RGBA8 level.
	files.add("short.raw", blob(quad_pixels.substr(2)));
	for(const char* name: { "plain.raw", "packed.raw" })
	{
		Texture2D tex;
		load(tex, std::string("storage RGBA8 2 2 1;\nexternal_data \"")+name+"\";");
		EXPECT_EQ(bytes(quad_pixels), read_back(tex)) << name;
	}
	Texture2D tex;
	EXPECT_TRUE(contains(load_error(tex, "storage RGBA8 2 2 1;\nexternal_data \"short.raw\";"), "Texture2D::image"));
	// The message has to name the file that was not found.
	EXPECT_TRUE(contains(load_error(tex, "external_data \"missing.raw\";"), "missing.raw"));
}

TEST_F(TextureLoaderTest, ImageStatements)
{
	files.add("rgba.png", read_file("rgba.png"));
	// A levels value of 0 stands for the full mipmap chain. The third and fourth rows show that
	// order matters: mipmap_levels limits the chain only when it comes before the image.
	const struct { std::string text; PixelFormat format; unsigned levels; } cases[] =
	{
		{ "external_image \"rgba.png\";", RGBA8, 0 },
		{ "external_image_srgb \"rgba.png\";", SRGB8_ALPHA8, 0 },
		{ "mipmap_levels 1;\nexternal_image \"rgba.png\";", RGBA8, 1 },
		{ "external_image \"rgba.png\";\nmipmap_levels 1;", RGBA8, 0 },
		{ "image_data "+quoted(read_file("rgba.png"))+";", RGBA8, 0 }
	};
	const Bytes ref = bytes(read_file("rgba.ref"));
	for(const auto& c: cases)
	{
		// Cut short to keep the long hexadecimal text of the image_data case out of the trace.
		SCOPED_TRACE(c.text.substr(0, 40));
		Texture2D tex;
		load(tex, c.text);
		EXPECT_EQ(c.format, tex.get_format());
		EXPECT_EQ(c.levels ? c.levels : Texture::count_levels(std::max(tex.get_width(), tex.get_height())), tex.get_n_levels());
		EXPECT_EQ(ref, read_back(tex));
	}

	Texture2D tex;
	try
	{
		load(tex, "external_image \"rgba.png\";", false);
		ADD_FAILURE() << "loaded without a collection";
	}
	catch(const std::exception& e)
	{
		EXPECT_TRUE(contains(e.what(), "Qor::GL::Texture"));
	}
}

// Level 1 is filled with zeros first, so whether mipmaps were generated can be read from it
// afterwards.
TEST_F(TextureLoaderTest, MipmapsOnlyAfterSuccess)
{
	// A uniform colour averages to itself, so a generated level 1 holds 0x80 in every byte.
	const std::string grey(4*4*4, '\x80');
	const Bytes zeros(2*2*4, 0);
	const std::string file = "generate_mipmap true;\nraw_data "+quoted(grey)+";";

	Texture2D failed;
	// Zero levels asks for the full chain, here 4x4, 2x2 and 1x1, so that level 1 exists.
	failed.storage(RGBA8, 4, 4, 0);
	failed.image(1, zeros.data(), zeros.size());
	// The pixels are accepted before the unknown statement fails the load. Generation waits for
	// the end of a successful load, so level 1 keeps its zeros.
	EXPECT_NE("", load_error(failed, file+"\nbogus;"));
	EXPECT_EQ(zeros, read_back(failed, 1));

	Texture2D ok;
	ok.storage(RGBA8, 4, 4, 0);
	ok.image(1, zeros.data(), zeros.size());
	load(ok, file);
	EXPECT_EQ(Bytes(2*2*4, 0x80), read_back(ok, 1));
}

TEST_F(TextureLoaderTest, AsyncImage)
{
	const struct { const char* file; const char* ref; } cases[] =
	{
		{ "rgba.png", "rgba.ref" },
		{ "photo.jpg", "photo.ref" },
		// Rows padded to four bytes: the decoder writes more than the texture holds.
		{ "narrow24.bmp", "narrow24.ref" },
		{ "rgb24.bmp", "rgb24.ref" }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.file);
		files.add(c.file, read_file(c.file));
		Texture2D tex;
		// The manager must be set before loading. With it, external_image records only where the
		// file is, so the width stays 0 until the steps have run.
		tex.set_manager(&manager);
		load(tex, std::string("external_image \"")+c.file+"\";");
		ASSERT_NE(nullptr, manager.get_resource_location(tex));
		EXPECT_EQ(c.file, manager.get_resource_location(tex)->name);
		EXPECT_EQ(0U, tex.get_width());
		EXPECT_FALSE(tex.is_loaded());

		const LoadResult result = load_managed(tex);
		EXPECT_EQ("", result.error);
		EXPECT_TRUE(tex.is_loaded());
		// The steps alternate between work that can run off the GL thread and work that needs it,
		// ending with a synchronous one.
		EXPECT_EQ((std::vector<bool>{ false, true, false, true }), result.sides);
		EXPECT_EQ(bytes(read_file(c.ref)), read_back(tex));
	}
}

TEST_F(TextureLoaderTest, AsyncRawData)
{
	files.add("quad.raw", blob(quad_pixels));
	files.add("packed.raw", blob(quad_pixels, true));
	for(const char* name: { "quad.raw", "packed.raw" })
	{
		SCOPED_TRACE(name);
		Texture2D tex;
		tex.set_manager(&manager);
		// The storage statement sets the dimensions at once, while the GL object is created only
		// by the later steps. With a single level, generate_mipmap has nothing to fill and must
		// leave the base pixels alone.
		load(tex, std::string("storage RGBA8 2 2 1;\ngenerate_mipmap true;\nexternal_data \"")+name+"\";");
		// A managed texture allocates when its data arrives.
		EXPECT_EQ(2U, tex.get_width());
		EXPECT_EQ(0U, tex.get_id());
		EXPECT_EQ("", load_managed(tex).error);
		EXPECT_EQ(bytes(quad_pixels), read_back(tex));
	}
}

TEST_F(TextureLoaderTest, AsyncMismatchFailsInFirstGLStep)
{
	files.add("rgba.png", read_file("rgba.png"));
	// Twelve bytes, where a 2x2 RGBA8 level needs sixteen.
	files.add("short.raw", blob(quad_pixels.substr(4)));
	const struct { const char* text; const char* error; } cases[] =
	{
		{ "storage RGBA8 4 4;\nexternal_image \"rgba.png\";", "Texture2D::storage" },
		{ "storage RGB8 4 4;\nexternal_image \"rgba.png\";", "Texture2D::storage" },
		{ "storage RGBA8 2 2;\nexternal_data \"short.raw\";", "Texture2D::load" },
		{ "external_data \"short.raw\";", "Texture2D::load" }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.text);
		Texture2D tex;
		tex.set_manager(&manager);
		load(tex, c.text);
		const LoadResult result = load_managed(tex);
		EXPECT_EQ(c.error, result.error);
		// One background step passed and the following synchronous step threw; both were recorded
		// before they ran.
		EXPECT_EQ(2U, result.sides.size());
		EXPECT_EQ(0U, tex.get_id());
		EXPECT_FALSE(tex.is_loaded());
	}
}

TEST_F(TextureLoaderTest, InlineDataLeavesManager)
{
	Texture2D tex;
	tex.set_manager(&manager);
	load(tex, "storage RGBA8 2 2 1;\nraw_data "+quoted(quad_pixels)+";");
	// Inline pixels are uploaded during the load itself, so the texture leaves the manager and
	// counts as loaded without any further step.
	EXPECT_EQ(nullptr, tex.get_manager());
	EXPECT_TRUE(tex.is_loaded());
	EXPECT_EQ(bytes(quad_pixels), read_back(tex));
}

TEST_F(TextureLoaderTest, LoaderDestroyedMidwayStillUploads)
{
	const std::string data = blob(quad_pixels);
	Qor::IO::Memory mem(data.data(), data.size());
	Texture2D tex;
	tex.storage(RGBA8, 2, 2, 1);
	{
		std::unique_ptr<Resource::AsyncLoader> loader = tex.load(mem, nullptr);
		// Three steps leave at least one unfinished. The end of the block destroys the loader, and
		// the pixels must still have reached the texture by the read-back below.
		for(int i=0; i<3; ++i)
			EXPECT_FALSE(loader->process());
	}
	EXPECT_EQ(bytes(quad_pixels), read_back(tex));
}
