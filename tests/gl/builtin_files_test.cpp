// Built-in files: the compiled-in tables, the one source that serves them, and their contents
// read back through the PNG loader.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "gl/detail/builtin_table.h"
#include "gl/resources/resources.h"
#include "graphics/image.h"

using namespace Qor;
using Qor::GL::Internal::BuiltinFile;

namespace {

// Reads in chunks until read returns 0, which ends the loop. Each chunk is appended with its
// length, so zero bytes inside a file such as the PNG survive instead of cutting the text short.
std::string read_stream(IO::Base& in)
{
	std::string text;
	char buf[256];
	while(std::size_t n = in.read(buf, sizeof(buf)))
		text.append(buf, n);
	return text;
}

// Fetches a file through the shared source, as engine code would, and not from the tables
// directly. The throw turns a null stream into a test failure that names the file, where the
// dereference below would be undefined behaviour.
std::string open_builtin(const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = GL::Resources::get_builtins().open(name);
	if(!in)
		throw std::runtime_error("no built-in file " + name);
	return read_stream(*in);
}

// A table has no stored length: it ends at the first entry whose name is null. The result points
// into the table itself, so nothing is copied.
std::vector<const BuiltinFile*> table_entries(const BuiltinFile* table)
{
	std::vector<const BuiltinFile*> entries;
	for(; table->name; ++table)
		entries.push_back(table);
	return entries;
}

} // namespace

TEST(BuiltinFilesTest, TablesHoldTheFilesInRegistrationOrder)
{
	// The vectors are compared element by element, so a file that is added, removed or moved in a
	// table needs the same change at the same position here.
	const std::vector<std::string> expected_data = {
		"_pbr_fresnel_lookup.glsl", "_sky_transmittance.glsl", "_envmap_irradiance.glsl",
		"_envmap_specular.glsl", "_bloom_blur.glsl", "_occluder.mesh", "_colorcurve.glsl", "_builtin.glsl",
		"_linear_clamp.samp", "_fullscreen_quad.mesh", "_nearest.samp", "_sky_backdrop.glsl",
		"_ambientocclusion_occlude.glsl", "_linear_clamp_v.samp", "_linear_clamp_shadow.samp",
		"_nearest_clamp.samp", "_placeholder.png", "_ambientocclusion.glsl", "_bloom_combine.glsl", "_sky.glsl",
		"_bloom.glsl", "_mip_clamp.samp", "_ambientocclusion_combine.glsl", "_pbr_prefilter.glsl",
		"_sky_distant.glsl" };
	const std::vector<std::string> expected_shaderlib = {
		"environment.glsl", "common.glsl", "cooktorrance.glsl", "occluder_thsm.glsl", "phong.glsl",
		"lighting.glsl", "splat.glsl", "pbr_material.glsl", "occluder.glsl", "shadow.glsl", "unlit.glsl",
		"flat_effect.glsl", "qor_interface.glsl", "cubemap_effect.glsl" };
	std::vector<std::string> data_names;
	for(const BuiltinFile* f: table_entries(GL::Internal::builtin_data_files))
		data_names.push_back(f->name);
	EXPECT_EQ(expected_data, data_names);
	std::vector<std::string> shaderlib_names;
	for(const BuiltinFile* f: table_entries(GL::Internal::shaderlib_files))
		shaderlib_names.push_back(f->name);
	EXPECT_EQ(expected_shaderlib, shaderlib_names);
}

// The embedded bytes are the files of gl/builtin/, each followed by a zero the size leaves out.
TEST(BuiltinFilesTest, EmbeddedBytesEqualTheSourceFiles)
{
	for(const auto* table: { GL::Internal::builtin_data_files, GL::Internal::shaderlib_files })
		for(const BuiltinFile* f: table_entries(table))
		{
			// Names the file in the message of any failure below, since the same checks run for
			// each entry of both tables.
			SCOPED_TRACE(f->name);
			std::ifstream file(std::string(QOR_BUILTIN_DIR "/") + f->name, std::ios::binary);
			ASSERT_TRUE(file.is_open());
			std::string disk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
			// The length is passed explicitly because the PNG contains zero bytes, at which a
			// plain C string would end.
			EXPECT_EQ(disk, std::string(f->data, f->size));
			EXPECT_EQ('\0', f->data[f->size]);
			// strcmp returns nonzero for every name but the PNG's, so this branch covers the text
			// files. For these, strlen has to reach the recorded size: a smaller result means a
			// zero byte inside the text.
			if(std::strcmp(f->name, "_placeholder.png"))
			{
				EXPECT_EQ(f->size, std::strlen(f->data)) << "a text holds a zero byte";
			}
			// The same bytes must come out of the shared source, which shows that each table entry
			// was registered with its right size.
			EXPECT_EQ(disk, open_builtin(f->name));
		}
}

TEST(BuiltinFilesTest, SourceIsMadeAndFilledOnce)
{
	// This object is shared by the tests of the process, so the replacement made below has to be
	// undone before the test ends.
	DataFile::BuiltinSource& first = GL::Resources::get_builtins();
	// The array has 16 bytes with its final zero. The size passed below is sizeof-1, so 15
	// characters are registered.
	const char other[] = "filter LINEAR;\n";
	std::pair<const char*, std::size_t> saved;
	// Remembers where the original bytes are, taken from the table and not from the source,
	// because the source is about to hold another text under this name.
	for(const BuiltinFile* f: table_entries(GL::Internal::builtin_data_files))
		if(!std::strcmp(f->name, "_nearest.samp"))
			saved = { f->data, f->size };
	// Adding an object under a name that is already present replaces the earlier one, as the read
	// after the second get_builtins() call confirms.
	first.add_object("_nearest.samp", other, sizeof(other)-1);

	// A second call that registered the files again would bring the original back.
	EXPECT_EQ(&first, &GL::Resources::get_builtins());
	EXPECT_EQ(other, open_builtin("_nearest.samp"));
	// Puts the original back. Other tests read this sampler through the same source and expect its
	// two statements.
	first.add_object("_nearest.samp", saved.first, saved.second);
	EXPECT_EQ("filter NEAREST;\nwrap REPEAT;\n", open_builtin("_nearest.samp"));
}

TEST(BuiltinFilesTest, CollectionAsksItsOtherSourcesForUnknownNames)
{
	// Declared before the collection, so it is destroyed after it and outlives the collection that
	// was given a reference to it.
	DataFile::BuiltinSource user;
	const char user_text[] = "filter NEAREST;\n";
	user.add_object("mine.samp", user_text);
	// The same name as a built-in file but with a shorter text, so the content read back tells
	// which source answered.
	user.add_object("_nearest.samp", user_text);

	DataFile::Collection coll;
	coll.add_source(GL::Resources::get_builtins());
	coll.add_source(user);

	// Adding both sources to one collection must not mix them: the built-in source still doesn't
	// know the user's file.
	EXPECT_FALSE(GL::Resources::get_builtins().open("mine.samp"));
	std::unique_ptr<IO::Seekable> mine = coll.open_raw("mine.samp");
	ASSERT_TRUE(mine);
	EXPECT_EQ(user_text, read_stream(*mine));
	// The built-in source comes first and wins.
	std::unique_ptr<IO::Seekable> nearest = coll.open_raw("_nearest.samp");
	ASSERT_TRUE(nearest);
	EXPECT_EQ("filter NEAREST;\nwrap REPEAT;\n", read_stream(*nearest));
	// Names have to match in full; leaving out the extension finds nothing in either source.
	EXPECT_FALSE(coll.open_raw("_nearest"));
}

TEST(BuiltinFilesTest, SamplersHoldTheirStatements)
{
	const std::map<std::string, std::string> samplers = {
		{ "_linear_clamp.samp", "filter LINEAR;\nwrap CLAMP_TO_EDGE;\n" },
		{ "_linear_clamp_shadow.samp", "filter LINEAR;\nwrap CLAMP_TO_EDGE;\ncompare LEQUAL;\n" },
		{ "_linear_clamp_v.samp", "filter LINEAR;\nwrap_s REPEAT;\nwrap_t CLAMP_TO_EDGE;\n" },
		{ "_mip_clamp.samp", "filter LINEAR_MIPMAP_LINEAR;\nwrap CLAMP_TO_EDGE;\n" },
		{ "_nearest.samp", "filter NEAREST;\nwrap REPEAT;\n" },
		{ "_nearest_clamp.samp", "filter NEAREST;\nwrap CLAMP_TO_EDGE;\n" } };
	for(const auto& s: samplers)
		EXPECT_EQ(s.second, open_builtin(s.first)) << s.first;
}

// Rows of a decoded image lie bottom row first; y here counts from the top row of the picture.
TEST(BuiltinFilesTest, PlaceholderDecodesToTheGreyPattern)
{
	std::unique_ptr<IO::Seekable> in = GL::Resources::get_builtins().open("_placeholder.png");
	ASSERT_TRUE(in);
	Graphics::Image image;
	image.load_io(*in);
	ASSERT_EQ(Graphics::RGB, image.get_format());
	ASSERT_EQ(16u, image.get_width());
	ASSERT_EQ(16u, image.get_height());

	// Grey levels indexed by x^y. For example, the pixel at x=5, y=3 has index 6 and so the level
	// 179 in all three channels.
	const unsigned char grey[16] = { 255, 246, 236, 227, 198, 189, 179, 170, 85, 76, 66, 57, 28, 19, 9, 0 };
	// Turns the y from the top into a memory row: y=0 reads row 15, the last one stored. The
	// stride is used instead of 16*3 because rows may be padded. The cast to unsigned char matters
	// where char is signed, as 255 would otherwise become -1 and then a huge unsigned value.
	auto pixel = [&](unsigned x, unsigned y) {
		const char* p = image.get_pixels()+(15-y)*image.get_stride()+x*3;
		return std::vector<unsigned>{ (unsigned char)p[0], (unsigned char)p[1], (unsigned char)p[2] };
	};
	for(unsigned y=0; y<16; ++y)
		for(unsigned x=0; x<16; ++x)
			ASSERT_EQ(std::vector<unsigned>(3, grey[x^y]), pixel(x, y)) << x << "," << y;

	// The corners are checked without the table: 0^0 and 15^15 give index 0, white, while 15^0
	// gives index 15, black. A picture turned upside down would swap the two colours.
	const std::vector<unsigned> white(3, 255), black(3, 0);
	EXPECT_EQ(white, pixel(0, 0));
	EXPECT_EQ(white, pixel(15, 15));
	EXPECT_EQ(black, pixel(15, 0));
	EXPECT_EQ(black, pixel(0, 15));
}
