// The splat material on llvmpipe: its loader, the texture arrays it fills from PNG files
// that python3 writes, and a blend of two sub-materials read back from the window.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/exceptions.h"
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/framebuffer.h"
#include "gl/material/lighting.h"
#include "gl/material/render_method.h"
#include "gl/material/splat_material.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/camera.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d_array.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/material/run_python.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/material/uniform_reader.h"

using namespace Qor::GL;

namespace {

/* A 2×2 PNG of one RGBA colour, encoded by python3's zlib.  It comes back
as hex on stdout: a file in the working directory would be shared with the
other build of these tests that ctest runs at the same time. */
std::string make_png(int r, int g, int b, int a)
{
	// The four numbers end up in Python's bytes([...]), which accepts 0 to 255 only. Anything else
	// makes the script fail without printing, and the signature check below then throws.
	const std::string rgba = std::to_string(r)+","+std::to_string(g)+","+std::to_string(b)+","+std::to_string(a);
	// A PNG chunk is length, type, data and a CRC taken over type and data together. The pixel
	// rows start with filter byte 0, so raw is 2*(1+2*4) = 18 bytes before compression.
	// Double-quoted Python strings are a must here, because run_python wraps the script in single
	// quotes for the shell.
	const std::string hex = QorTest::run_python(
		"import struct, zlib\n"
		"def chunk(t, d): return struct.pack(\">I\", len(d))+t+d+struct.pack(\">I\", zlib.crc32(t+d))\n"
		"raw = b\"\".join(b\"\\0\"+bytes(["+rgba+"])*2 for _ in range(2))\n"
		"png = b\"\\x89PNG\\r\\n\\x1a\\n\"+chunk(b\"IHDR\", struct.pack(\">IIBBBBB\", 2, 2, 8, 6, 0, 0, 0))"
		"+chunk(b\"IDAT\", zlib.compress(raw))+chunk(b\"IEND\", b\"\")\n"
		"print(png.hex())\n");
	std::string bytes;
	// Two hex digits make one byte: "89" becomes 0x89. The loop ends at the newline that print
	// adds, and i+1 keeps it from reading half a pair.
	for(std::size_t i=0; i+1<hex.size() && hex[i]!='\n'; i+=2)
		bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
	// compare returns 0 only on a match, so empty output from a failed python3 run throws here
	// too, before a test can load it as an image.
	if(bytes.compare(0, 4, "\x89PNG"))
		throw std::runtime_error("python3 made no PNG");
	return bytes;
}

/// Raw data with a hand-made header: magic, big-endian size, no flags.
std::string make_raw(const std::string& payload)
{
	// Four bytes of magic, eight of size and two of flags make a 14-byte header.
	std::string header = "QDR\x01";
	// Most significant byte first: a payload of 4 bytes gives seven zero bytes and then 04.
	for(int i=7; i>=0; --i)
		header += static_cast<char>((payload.size()>>(i*8))&0xFF);
	// Built by count, since a "\0\0" literal would be cut at its first NUL and add nothing.
	header += std::string(2, '\0');
	return header+payload;
}

class SplatMaterialTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	// Numbers the technique files, so that each load reads its own text instead of getting an
	// earlier technique back from res.
	unsigned n_files = 0;

	/// The material of the empty tag's method of a technique read from text.
	const SplatMaterial& load(const std::string& material_text)
	{
		// The counter goes up before anything can throw, so a refused material uses up its number
		// as well.
		const std::string name = "splat"+std::to_string(n_files++)+".tech";
		res.add_file(name, "method \"\" { material { type splat; "+material_text+" }; };\n");
		// res owns the technique and its material; the returned reference is good only as long as
		// the fixture.
		const Material* m = res.get<Technique>(name).get_method(Tag()).get_material();
		// The cast gives null both for another material type and for a method without a material.
		const SplatMaterial* splat = dynamic_cast<const SplatMaterial*>(m);
		if(!splat)
			throw std::runtime_error("not a splat material");
		return *splat;
	}

	// The first count elements of an integer uniform. A shorter array stays short instead of being
	// padded with zeros, so a comparison against it fails visibly.
	static std::vector<int> ints(const SplatMaterial& m, const std::string& name, unsigned count)
	{
		std::vector<int> v = QorTest::read_uniform(m.get_shader_data(), name).ints;
		v.resize(std::min<std::size_t>(v.size(), count));
		return v;
	}
};

std::string repeat(const std::string& text, unsigned n)
{
	std::string out;
	for(unsigned i=0; i<n; ++i)
		out += text;
	return out;
}

// Returns the specialisation values and hands the module name back through the reference.
Material::SpecValues setup_of(const Material& m, std::string& module)
{
	Material::SpecValues values;
	m.get_program_setup(module, values);
	return values;
}

} // namespace

TEST_F(SplatMaterialTest, SpecialisationFollowsStoragesAndEmission)
{
	const struct
	{
		// Material text put after "type splat;", followed by the flags it must produce.
		const char* text;
		int base_color_map;
		int use_emission;
		int use_emission_map;
	} cases[] = {
		{ "", 0, 0, 0 },
		// A storage without images still switches its flag on.
		{ "base_color_storage RGBA8 4 4; sub { };", 1, 0, 0 },
		{ "sub { }; sub { emission 0 0 0.2; };", 0, 1, 0 },
		{ "emission_storage RGBA8 4 4;", 0, 1, 1 },
	};
	for(const auto& c: cases)
	{
		const SplatMaterial& m = load(c.text);
		std::string module;
		Material::SpecValues values = setup_of(m, module);
		EXPECT_EQ("splat.glsl", module);
		// Counted before the lookups below, because [] on a map adds a missing key with value 0,
		// which would pass for a flag that is off.
		EXPECT_EQ(7u, values.size()) << c.text;
		EXPECT_EQ(c.base_color_map, values["use_base_color_map"]) << c.text;
		EXPECT_EQ(0, values["use_normal_map"]) << c.text;
		EXPECT_EQ(c.use_emission, values["use_emission"]) << c.text;
		EXPECT_EQ(c.use_emission_map, values["use_emission_map"]) << c.text;
		// Holds for the cases with a storage too: the flag follows the storage, but no array
		// texture exists until a sub-material names an image.
		EXPECT_EQ(nullptr, m.get_texture(Tag("base_color_array"))) << c.text;
		EXPECT_EQ(nullptr, m.get_texture(Tag("emission_array"))) << c.text;
	}

	// The whole block is written whatever the count: two alpha values and eleven arrays.
	const SplatMaterial& two = load("sub { base_color 1 0 0; metalness 0.5; }; sub { tint 0 1 0 0.5; };");
	EXPECT_EQ(13u, two.get_shader_data().get_uniform_tags().size());
	const std::vector<float> base = QorTest::read_floats(two.get_shader_data(), "splat_base_color");
	// An assertion that stops the test, as the iterators below would run past the end of a shorter
	// vector.
	ASSERT_LE(12u, base.size());
	// Three RGBA entries. The first has its three given components and an alpha of 1; the second
	// sub-material sets no base colour and gets the 0.8 grey; the third lies beyond the two
	// sub-materials and holds the same default.
	EXPECT_EQ(std::vector<float>({ 1, 0, 0, 1, 0.8f, 0.8f, 0.8f, 1, 0.8f, 0.8f, 0.8f, 1 }),
		std::vector<float>(base.begin(), base.begin()+12));
	const std::vector<float> tint = QorTest::read_floats(two.get_shader_data(), "splat_tint");
	ASSERT_LE(8u, tint.size());
	// An unset tint is opaque white. A given one has four components, the last being 0.5 here.
	EXPECT_EQ(std::vector<float>({ 1, 1, 1, 1, 0, 1, 0, 0.5f }), std::vector<float>(tint.begin(), tint.begin()+8));
	// -1 stands for no layer, in used and unused entries alike.
	EXPECT_EQ(std::vector<int>({ -1, -1, -1 }), ints(two, "splat_normal_layer", 3));
}

TEST_F(SplatMaterialTest, ImagesArePackedIntoLayersInOrder)
{
	res.add_file("red.png", make_png(255, 0, 0, 255));
	res.add_file("blue.png", make_png(0, 0, 255, 255));
	// The roughness storage comes after the sub-material that needs it, so this also checks that
	// storages may follow their users in the text.
	const SplatMaterial& m = load("base_color_storage RGBA8 2 2;"
		"sub { base_color_map \"red.png\"; }; sub { }; sub { base_color_map \"blue.png\"; roughness_map \"blue.png\"; };"
		"roughness_storage RGBA8 2 2;");

	// Layers are handed out in order of the images, not of the sub-materials: red gets 0, the one
	// without a map gets -1, blue gets 1. The fourth entry is unused.
	EXPECT_EQ(std::vector<int>({ 0, -1, 1, -1 }), ints(m, "splat_base_color_layer", 4));
	// Counting starts anew for each kind of map, so blue.png is layer 0 here although it is layer
	// 1 of the base colours.
	EXPECT_EQ(std::vector<int>({ -1, -1, 0 }), ints(m, "splat_roughness_layer", 3));

	const Texture2DArray* array = dynamic_cast<const Texture2DArray*>(m.get_texture(Tag("base_color_array")));
	ASSERT_NE(nullptr, array);
	// Two images make two layers, although there are three sub-materials.
	EXPECT_EQ(2u, array->get_depth());
	EXPECT_NE(nullptr, m.get_texture(Tag("roughness_array")));
	EXPECT_EQ(nullptr, m.get_texture(Tag("normal_array")));

	// 2×2 texels, 2 layers and 4 channels are 32 bytes. glGetTexImage writes all layers of the
	// level at once, so the buffer must hold the whole array.
	std::vector<unsigned char> texels(2*2*2*4);
	glBindTexture(GL_TEXTURE_2D_ARRAY, array->get_id());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	EXPECT_EQ(std::vector<unsigned char>({ 255, 0, 0, 255 }), std::vector<unsigned char>(texels.begin(), texels.begin()+4));
	// A layer takes 2*2*4 = 16 bytes, so the first texel of layer 1 starts at byte 16.
	EXPECT_EQ(std::vector<unsigned char>({ 0, 0, 255, 255 }), std::vector<unsigned char>(texels.begin()+16, texels.begin()+20));

	// The lookup keeps its own sampler; the arrays take the material's.
	EXPECT_EQ(&res.get<Sampler>("_linear_clamp.samp"), m.get_sampler(Tag("fresnel_lookup")));
	EXPECT_EQ(nullptr, m.get_sampler(Tag("base_color_array")));
}

TEST_F(SplatMaterialTest, RawDataFillsALayerAndMustCoverIt)
{
	// One RGBA8 texel is 4 bytes, exactly one layer of the 1×1 storage below.
	res.add_file("full.raw", make_raw(std::string("\x10\x20\x30\x40", 4)));
	res.add_file("short.raw", make_raw(std::string("\x10\x20\x30", 3)));
	const SplatMaterial& m = load("metalness_storage RGBA8 1 1; sub { metalness_map \"full.raw\"; };");
	const Texture2DArray* array = dynamic_cast<const Texture2DArray*>(m.get_texture(Tag("metalness_array")));
	ASSERT_NE(nullptr, array);
	// Large enough only because the array has a single layer of one texel.
	unsigned char texel[4] = { };
	glBindTexture(GL_TEXTURE_2D_ARRAY, array->get_id());
	glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
	EXPECT_EQ(0x10, texel[0]);
	EXPECT_EQ(0x40, texel[3]);

	// Three bytes cannot cover the four of the layer, and this must fail while loading.
	EXPECT_THROW(load("metalness_storage RGBA8 1 1; sub { metalness_map \"short.raw\"; };"), std::exception);
}

TEST_F(SplatMaterialTest, RefusedMaterials)
{
	res.add_file("red.png", make_png(255, 0, 0, 255));
	const struct
	{
		// A string of its own, since repeat builds one of the texts at run time and a bare pointer
		// to it would dangle.
		std::string text;
		// An empty string is found in any text, so those cases only require that some exception is
		// thrown.
		const char* expected_in_message;
	} cases[] = {
		{ "sub { tint 1 1 1; };", "" },
		{ "sub { base_color 1 1 1 1; };", "" },
		{ "sub { base_color_srgb 1 1 1; };", "" },
		{ "base_color_storage NOT_A_FORMAT 2 2;", "PixelFormat" },
		// An image whose kind has no storage has no array to go to.
		{ "sub { normal_map \"red.png\"; };", "red.png" },
		{ "normal_storage RGBA8 2 2; sub { normal_map \"missing.png\"; };", "missing.png" },
		// The image is 2×2.
		{ "normal_storage RGBA8 4 4; sub { normal_map \"red.png\"; };", "Texture2DArray::layer_image" },
		{ repeat("sub { };", SplatMaterial::max_sub_materials+1), "SplatMaterial::Loader::sub" },
	};
	for(const auto& c: cases)
	{
		try
		{
			load(c.text);
			// Reached only if load returned. The text is cut to 80 characters to keep the repeated
			// sub-materials out of the log, and the loop goes on to the next case.
			ADD_FAILURE() << c.text.substr(0, 80) << " was accepted";
		}
		catch(const std::exception& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find(c.expected_in_message)) << e.what();
		}
	}

	// The other side of the limit: one more was refused above, exactly the maximum must load.
	const SplatMaterial& full = load(repeat("sub { };", SplatMaterial::max_sub_materials));
	EXPECT_EQ(SplatMaterial::max_sub_materials, full.get_sub_materials().size());
}

// Sub-material 0 at the left edge blends into 1 at the right; the emission carries the colour.
TEST_F(SplatMaterialTest, QuadBlendsTwoSubMaterials)
{
	const SplatMaterial& splat = load("sub { base_color 0 0 0; emission 1 0 0; roughness 1; };"
		"sub { base_color 0 0 0; emission 0 0 1; roughness 1; };");
	(void)splat;
	// load returns only the material, so the technique is fetched again by the name of the last
	// load. Another load in between would make n_files-1 point to the wrong file.
	const Technique& technique = res.get<Technique>("splat"+std::to_string(n_files-1)+".tech");

	auto mesh = std::make_unique<Mesh>((VERTEX3, NORMAL3, TEXCOORD2, GROUP4, WEIGHT4));
	{
		MeshBuilder builder(*mesh);
		builder.begin(TRIANGLE_STRIP);
		// In strip order the first triangle runs bottom left, bottom right, top left, which is
		// counterclockwise seen from the camera at +z and matches the winding set below.
		const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
		for(const auto& c: corners)
		{
			// Maps x from -1..1 to 0..1, so the weights are (1, 0) on the left edge and (0, 1) on
			// the right, and add up to 1 between them.
			const float u = (c[0]+1)/2;
			builder.normal(0, 0, 1);
			builder.texcoord(u, (c[1]+1)/2);
			// The same pair at all four corners: only the weights vary across the quad.
			builder.group(0, 1);
			builder.weight(1-u, u);
			builder.vertex(c[0], c[1], 0);
		}
		builder.end();
	}
	mesh->set_winding(COUNTERCLOCKWISE);

	Framebuffer window_fb = Framebuffer::system();
	window_fb.resize_system(64, 64);
	Camera camera;
	// A 2 by 2 view covers the quad from -1 to 1, so it fills the window. The quad lies at
	// distance 1, within the clip range of 0.1 to 10.
	camera.set_orthographic(2, 2);
	camera.set_depth_clip(0.1f, 10.0f);
	camera.set_position(Vector3(0, 0, 1));
	camera.set_look_direction(Vector3(0, 0, -1));
	Lighting lighting;

	Renderer renderer;
	renderer.begin();
	renderer.set_framebuffer(&window_fb);
	renderer.set_camera(camera);
	const ClearValue values[3] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f), ClearValue(1.0f) };
	renderer.clear(values);
	renderer.push_state();
	// Lighting and method are set after push_state, and the draw must come before pop_state to use
	// them.
	renderer.add_shader_data(lighting.get_shader_data());
	technique.get_method(Tag()).apply(renderer);
	mesh->draw(renderer);
	renderer.pop_state();
	unsigned char row[64*4] = { };
	// Read before end(): OpenGL leaves the back buffer undefined once the buffers are swapped.
	glReadBuffer(GL_BACK);
	glReadPixels(0, 32, 64, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
	renderer.end();

	// Pixel centres give u = 1.5/64 = 0.02, 32.5/64 = 0.51 and 62.5/64 = 0.98. By the weights
	// alone red would be about 249, 125 and 6, which the bounds below allow for along with some
	// ambient light.
	const unsigned char* left = row+1*4;
	const unsigned char* middle = row+32*4;
	const unsigned char* right = row+62*4;
	// Black surfaces reflect a little ambient light; the emission dominates at each end.
	EXPECT_GT(left[0], 230);
	EXPECT_LT(left[2], 40);
	EXPECT_LT(right[0], 40);
	EXPECT_GT(right[2], 230);
	EXPECT_NEAR(128, middle[0], 30);
	EXPECT_NEAR(128, middle[2], 30);
}
