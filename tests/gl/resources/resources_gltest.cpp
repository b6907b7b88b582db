// The resource collection on Mesa: textures made from images and texture files by name, collection
// files, and texture blocks over the tests' resource manager.
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>
#include <zlib.h>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/io/memory.h"
#include "datafile/collection_item_type.h"
#include "datafile/directory_source.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/arb_gl_spirv.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/material/material.h"
#include "gl/mesh.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/resources/resources.h"
#include "gl/resources/resources_loader.h"
#include "gl/texture_2d.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"
#include "graphics/image_loader.h"
#include "gl/managed_resource.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/pipeline/spirv_fixtures.h"

using namespace Qor::GL;
using Bytes = std::vector<unsigned char>;

namespace {

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Resources over one data directory, after the built-in files.
class DataResources: public Resources
{
	Qor::DataFile::DirectorySource dir;

public:
	explicit DataResources(const std::string& path): Resources(false) { dir.add_directory(Qor::FS::Path(path), false); add_source(dir); }
};

class ResourcesTest: public QorTest::GLDeviceTest
{
protected:
	std::string dir;
	std::vector<std::string> written;
	std::unique_ptr<DataResources> res;

	ResourcesTest()
	{
		char tmpl[] = "/tmp/qor-resources-XXXXXX";
		if(mkdtemp(tmpl))
			dir = tmpl;
	}

	~ResourcesTest() override
	{
		res.reset();
		for(const std::string& n: written)
			unlink((dir+"/"+n).c_str());
		rmdir(dir.c_str());
	}

	void put(const std::string& name, const std::string& data)
	{
		std::ofstream(dir+"/"+name, std::ios::binary) << data;
		written.push_back(name);
	}

	/// The resources over the files written so far.
	DataResources& open()
	{
		res = std::make_unique<DataResources>(dir);
		return *res;
	}

	/// Reads collection-file text with the resources' loader.
	void load_collection(const std::string& text, const std::string& source = "things.qdc")
	{
		Qor::IO::Memory mem(text.data(), text.size());
		Qor::DataFile::Parser parser(mem, source);
		Resources::Loader loader(*res);
		loader.load(parser);
	}

	template<typename F>
	static std::string error_of(F func)
	{
		try
		{
			func();
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
		return "no error";
	}
};

/// Level 0 as GL holds it, RGBA8, bottom row first.
Bytes read_back(const Texture2D& tex)
{
	Bytes pixels(std::size_t(tex.get_width())*tex.get_height()*4);
	OpenGLTexture::unbind_scratch();
	glBindTexture(GL_TEXTURE_2D, tex.get_id());
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	return pixels;
}

/// ImageMagick's decoding of a file, bottom row first.
Bytes magick_rgba(const std::string& path)
{
	std::string cmd = "convert '"+path+"' -flip rgba:- 2>/dev/null";
	std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
	Bytes out;
	if(!pipe)
		return out;
	unsigned char buf[4096];
	while(std::size_t n = std::fread(buf, 1, sizeof(buf), pipe.get()))
		out.insert(out.end(), buf, buf+n);
	return out;
}

const char flat_source[] =
	"#pragma QOR stage(vertex)\n"
	"layout(location=0) in vec4 position;\n"
	"void main()\n"
	"{\n"
	"  gl_Position = position;\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"  frag_color = vec4(1.0, 0.5, 0.25, 1.0);\n"
	"}\n";

// Both stages draw without vertex data: one triangle covers the window.
const char fullscreen_vertex[] =
	"#version 450\n"
	"void main()\n"
	"{\n"
	"  vec2 p = vec2(float(gl_VertexID&1), float(gl_VertexID>>1));\n"
	"  gl_Position = vec4(p*4.0-1.0, 0.0, 1.0);\n"
	"}\n";

const char orange_fragment[] =
	"#version 450\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"  frag_color = vec4(1.0, 0.5, 0.25, 1.0);\n"
	"}\n";

const char fullscreen_source[] =
	"#pragma QOR stage(vertex)\n"
	"void main()\n"
	"{\n"
	"  vec2 p = vec2(float(gl_VertexID&1), float(gl_VertexID>>1));\n"
	"  gl_Position = vec4(p*4.0-1.0, 0.0, 1.0);\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"  frag_color = vec4(0.25, 1.0, 0.5, 1.0);\n"
	"}\n";

std::string to_bytes(const Words& words)
{
	return std::string(reinterpret_cast<const char*>(words.data()), words.size()*4);
}

} // namespace

TEST_F(ResourcesTest, SpirVProgramsFromCodeOrFromSource)
{
	if(!GL_ARB_gl_spirv)
		GTEST_SKIP() << "the driver takes no SPIR-V";
	// The reference compiler's code, both stages linked into one module.
	put("orange.spv", to_bytes(link_spirv({ glslang_spirv(fullscreen_vertex, ".vert", GLSLANG_OPENGL),
		glslang_spirv(orange_fragment, ".frag", GLSLANG_OPENGL) })));
	// Only the source exists: the ".spv" name is compiled from it.
	put("green.glsl", fullscreen_source);
	put("broken.spv", "\x03\x02\x23\x07");
	open();

	const Program& orange = res->get<Program>("orange.spv.shader");
	EXPECT_NE(nullptr, dynamic_cast<SpirVModule*>(&res->get<Module>("orange.spv")));
	EXPECT_EQ((std::array<unsigned char, 4>{ 255, 128, 64, 255 }), draw_centre(orange));

	const Program& green = res->get<Program>("green.spv.shader");
	EXPECT_NE(nullptr, dynamic_cast<SpirVModule*>(&res->get<Module>("green.spv")));
	EXPECT_EQ((std::array<unsigned char, 4>{ 64, 255, 128, 255 }), draw_centre(green));

	// No fallback from ".glsl" to ".spv".
	EXPECT_THROW(res->get<Module>("orange.glsl"), Qor::key_error);
	// Nothing is stored: the code is read again, and refused again.
	for(int i=0; i<2; ++i)
		EXPECT_THROW(res->get<Program>("broken.spv.shader"), invalid_module);
}

TEST_F(ResourcesTest, ProgramsAreMadeFromTheirModules)
{
	put("kaleidoscope.glsl", flat_source);
	put("flat.glsl", flat_source);
	put("a.frag.shader", "module \"flat.glsl\";\n");
	put("a.frag", flat_source);
	open();

	Program& program = res->get<Program>("kaleidoscope.glsl.shader");
	EXPECT_NE(0U, program.get_id());
	EXPECT_NE(nullptr, dynamic_cast<GlslModule*>(&res->get<Module>("kaleidoscope.glsl")));

	// Any other ".shader" name is a program file.
	EXPECT_NE(0U, res->get<Program>("a.frag.shader").get_id());
	EXPECT_NE(nullptr, res->find<Module>("flat.glsl"));

	for(const char* name: { "x.glsl.shader", "x.spv.shader", "x.shader", "x.glsl", "flat" })
		EXPECT_THROW(res->get<Program>(name), Qor::key_error) << name;
	// A module is only ever made by its creator, never read by a source.
	for(const char* name: { "x.glsl", "x.spv", "kaleidoscope" })
		EXPECT_THROW(res->get<Module>(name), Qor::key_error) << name;
	EXPECT_EQ("this type cannot be loaded", error_of([this]{ res->get<Module>("a.frag"); }));
}

TEST_F(ResourcesTest, ModuleErrorsStoreNothing)
{
	put("broken.glsl", "#pragma QOR stage(vertex)\nvoid main()\n{\n  gl_Position = undeclared;\n}\n");
	open();
	std::string err = error_of([this]{ res->get<Program>("broken.glsl.shader"); });
	EXPECT_NE(std::string::npos, err.find("broken.glsl")) << err;
	EXPECT_NE(std::string::npos, err.find("undeclared")) << err;
	EXPECT_EQ(err, error_of([this]{ res->get<Program>("broken.glsl.shader"); }));
}

TEST_F(ResourcesTest, ImagesBecome2DTextures)
{
	// The built-in file wins over a data file of the same name.
	put("_placeholder.png", read_file(QOR_TEST_IMAGES "/rgb.png"));
	open();
	Texture& tex = res->get<Texture>("_placeholder.png");
	const Texture2D* tex2d = dynamic_cast<const Texture2D*>(&tex);
	ASSERT_NE(nullptr, tex2d);
	EXPECT_EQ(&tex, &res->get<Texture2D>("_placeholder.png"));
	const Bytes expected = magick_rgba(QOR_BUILTIN_DIR "/_placeholder.png");
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(expected, read_back(*tex2d));
}

TEST_F(ResourcesTest, AnImageAsAnotherKindIsStoredAs2D)
{
	put("photo.jpg", read_file(QOR_TEST_IMAGES "/photo.jpg"));
	open();
	std::string err = error_of([this]{ res->get<Texture3D>("photo.jpg"); });
	EXPECT_NE(std::string::npos, err.find("std::shared_ptr<Qor::GL::Texture3D>")) << err;
	EXPECT_NE(nullptr, res->find<Texture2D>("photo.jpg"));
}

TEST_F(ResourcesTest, TextureFilesNameTheirKind)
{
	put("sky.tex", "type cube;\nstorage RGBA8 8;\n");
	put("untyped.tex", "");
	put("untyped.mat", "");
	put("twice.tex", "type \\2d;\ntype \\2d;\n");
	put("late.tex", "storage RGBA8 4 4;\ntype \\2d;\n");
	open();

	EXPECT_EQ(8U, dynamic_cast<TextureCube&>(res->get<Texture>("sky.tex")).get_size());
	// A file without a "type" statement reaches the caller as the loader's own logic error.
	EXPECT_THROW(res->get<Texture>("untyped.tex"), std::logic_error);
	EXPECT_THROW(res->get<Material>("untyped.mat"), std::logic_error);
	EXPECT_EQ("no store function", error_of([this]{ res->get<Material>("untyped.mat"); }));
	const struct
	{
		const char* name;
		const char* error;
	} failures[] = {
		{ "untyped.tex", "no store function" },
		{ "twice.tex", "twice.tex:2: std::logic_error (duplicate type statement)" },
		{ "late.tex", "late.tex:1: " },
	};
	for(const auto& f: failures)
	{
		std::string err = error_of([&]{ res->get<Texture>(f.name); });
		EXPECT_EQ(0U, err.find(f.error)) << err;
		// Nothing was stored: asking again runs the file again.
		EXPECT_EQ(err, error_of([&]{ res->get<Texture>(f.name); }));
	}
}

TEST_F(ResourcesTest, OversizedImageFailsBeforeItsPixels)
{
	// A PNG header claiming a width beyond the device's limit, height 2, and
	// no pixel data at all.
	const std::uint32_t max_size = device.get_info().limits.max_texture_size;
	const std::uint32_t width = max_size+1;
	if(width>Qor::Graphics::ImageLoader::max_side)
		GTEST_SKIP() << "the device takes every size the image loaders accept";
	std::string header = read_file(QOR_BUILTIN_DIR "/_placeholder.png").substr(0, 33);
	for(int i=0; i<4; ++i)
		header[16+i] = static_cast<char>(width>>(24-8*i));
	header[20] = header[21] = header[22] = 0;
	header[23] = 2;
	const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()+12), 17);
	for(int i=0; i<4; ++i)
		header[29+i] = static_cast<char>(crc>>(24-8*i));
	// The headers end where the pixel data would start.
	header += std::string("\0\0\0\x10IDAT", 8);
	put("huge.png", header);
	put("huge.tex", "type \\2d;\nexternal_image \"huge.png\";\n");
	open();

	for(const char* name: { "huge.png", "huge.tex" })
	{
		std::string err = error_of([&]{ res->get<Texture>(name); });
		EXPECT_EQ(0U, err.find(name)) << err;
		EXPECT_NE(std::string::npos, err.find("huge.png: image of")) << err;
		EXPECT_NE(std::string::npos, err.find("exceeds the maximum texture size")) << err;
	}
}

TEST_F(ResourcesTest, StorageBeyondTheDeviceLimitIsRefusedWithItsLine)
{
	// The driver would fail the allocation without a word and the texture would stay empty.
	const std::uint32_t max_size = device.get_info().limits.max_texture_size;
	auto refusal = [&](unsigned w, unsigned h){
		return Qor::format(":3: Qor::GL::incompatible_data (storage of %dx%d exceeds the maximum texture size %d)", w, h, max_size);
	};
	put("wide.tex", Qor::format("type \\2d;\n\nstorage RGBA8 %d 1;\n", max_size+1));
	put("tall.tex", Qor::format("type \\2d;\n\nstorage RGBA8 1 %d 1;\n", max_size+1));
	put("vast.tex", "type \\2d;\n\nstorage RGBA8 65536 65536;\n");
	put("edge.tex", Qor::format("type \\2d;\n\nstorage RGBA8 %d 1 1;\n", max_size));
	open();

	EXPECT_EQ("wide.tex"+refusal(max_size+1, 1), error_of([&]{ res->get<Texture>("wide.tex"); }));
	EXPECT_EQ("tall.tex"+refusal(1, max_size+1), error_of([&]{ res->get<Texture>("tall.tex"); }));
	if(max_size<65536)
	{
		EXPECT_EQ("vast.tex"+refusal(65536, 65536), error_of([&]{ res->get<Texture>("vast.tex"); }));
	}
	EXPECT_EQ(max_size, res->get<Texture2D>("edge.tex").get_width());
}

TEST_F(ResourcesTest, CollectionFilesDeclareItems)
{
	put("grid.png", read_file(QOR_TEST_IMAGES "/rgb.png"));
	put("flat.glsl", flat_source);
	open();
	load_collection(
		"sampler \"clamp\"\n{\n\tfilter NEAREST;\n\twrap CLAMP_TO_EDGE;\n};\n"
		"shader \"flat\"\n{\n\tmodule \"flat.glsl\";\n};\n"
		"texture \"ramp\"\n{\n\ttype \\2d;\n\tstorage RGBA8 4 2;\n};\n"
		"texture \"wall\"\n{\n\ttype \\2d;\n\texternal_image \"grid.png\";\n};\n"
		"mesh \"point\"\n{\n\tvertices VERTEX3\n\t{\n\t\tvertex 0 0 0;\n\t};\n};\n");
	EXPECT_EQ(2U, res->get<Texture2D>("ramp").get_height());
	EXPECT_LT(0U, res->get<Texture2D>("wall").get_width());
	EXPECT_EQ(1U, res->get<Mesh>("point").get_vertex_count());
	EXPECT_EQ(NEAREST, res->get<Sampler>("clamp").get_min_filter());
	EXPECT_NE(0U, res->get<Program>("flat").get_id());
}

TEST_F(ResourcesTest, CollectionFileErrors)
{
	open();
	const struct
	{
		const char* text;
		const char* error;
	} cases[] = {
		// The bad block is not read: its statement would fail otherwise.
		{ "texture \"a\" { type \\2d; storage RGBA8 4 4; };\ntexture \"\" { bogus; };\n", "things.qdc:2: Qor::invalid_state (missing name)" },
		{ "texture \"b\" { type \\2d; storage RGBA8 4 4; };\nmesh \"\" { bogus; };\n", "things.qdc:2: Qor::invalid_state (missing name)" },
		{ "texture \"c\" { type \\2d; storage RGBA8 4 4; };\ntexture \"c\"\n{\n\ttype \\3d;\n};\n", "things.qdc:2: Qor::key_error" },
		{ "texture \"d\" { type \\2d; storage RGBA8 4 4; };\ntexture \"e\" { storage RGBA8 4 4; };\n", "things.qdc:2: " },
		{ "texture \"f\" { type \\2d; storage RGBA8 4 4; };\ntexture \"g\" { };\n", "things.qdc:2: std::logic_error (no store function)" },
		{ "texture \"h\" { type \\2d; storage RGBA8 4 4; };\ntexture \"i\" { type \\2d; type cube; };\n", "duplicate type statement" },
	};
	for(const auto& c: cases)
	{
		std::string err = error_of([&]{ load_collection(c.text); });
		EXPECT_NE(std::string::npos, err.find(c.error)) << c.text << "\n" << err;
	}
	// The items before each failing statement stay, as they were.
	for(const char* name: { "a", "b", "c", "d", "f", "h" })
		EXPECT_EQ(4U, res->get<Texture2D>(name).get_width()) << name;
	for(const char* name: { "", "e", "g", "i" })
		EXPECT_EQ(nullptr, res->find<Texture>(name)) << name;
}

TEST_F(ResourcesTest, TextureBlockGetsTheManagerAtItsType)
{
	put("grid.png", read_file(QOR_TEST_IMAGES "/rgb.png"));
	open();
	ResourceManager manager;
	res->set_resource_manager(&manager);
	load_collection("texture \"wall\"\n{\n\ttype \\2d;\n\texternal_image \"grid.png\";\n};\n");
	Texture2D& wall = res->get<Texture2D>("wall");
	EXPECT_EQ(&manager, wall.get_manager());
	// The image is left to the manager: nothing was uploaded.
	ASSERT_NE(nullptr, manager.get_resource_location(wall));
	EXPECT_EQ("grid.png", manager.get_resource_location(wall)->name);
	EXPECT_FALSE(wall.is_loaded());
	EXPECT_EQ(0U, wall.get_width());
	// Private names are made at once, managed or not.
	EXPECT_EQ(nullptr, res->get<Texture>("_placeholder.png").get_manager());
	res->set_resource_manager(nullptr);
	res.reset();
}

TEST_F(ResourcesTest, ManagedMeshes)
{
	// Nothing of this is a mesh file: reading it would fail.
	put("rock.mesh", "not a mesh {");
	put("_rock.mesh", "not a mesh {");
	open();
	EXPECT_EQ(nullptr, res->create_mesh("rock.mesh"));

	ResourceManager manager;
	res->set_resource_manager(&manager);
	Mesh& mesh = res->get<Mesh>("rock.mesh");
	EXPECT_EQ(0U, mesh.get_vertex_count());
	EXPECT_EQ(&manager, mesh.get_manager());
	const ResourceManager::ResourceLocation* loc = manager.get_resource_location(mesh);
	ASSERT_NE(nullptr, loc);
	EXPECT_EQ("rock.mesh", loc->name);
	EXPECT_EQ(res.get(), loc->collection);

	// Private names and missing files are never deferred.
	EXPECT_EQ(nullptr, res->create_mesh("_rock.mesh"));
	EXPECT_EQ(nullptr, res->create_mesh("absent.mesh"));

	// Clearing the manager leaves what was made with it.
	res->set_resource_manager(nullptr);
	EXPECT_EQ(nullptr, res->create_mesh("rock.mesh"));
	EXPECT_EQ(&manager, mesh.get_manager());
	res.reset();
}

TEST_F(ResourcesTest, BackgroundLoadsTakeEveryPngTheSynchronousPathTakes)
{
	// ImageMagick's fixtures of each PNG colour type, with its raw pixels bottom row first, and
	// which reference channel lands in which read-back channel. Grey reads back as R (its swizzle
	// is not applied to a read-back), grey with alpha as R and G.
	using Channels = std::vector<std::pair<unsigned, unsigned>>;
	struct Case { const char* file; const char* ref; unsigned ref_channels; Channels channels; const char* error; };
	const Case cases[] =
	{
		{ "gray.png", "gray.ref", 1, { { 0, 0 } }, nullptr },
		{ "gray_alpha.png", "gray_alpha.ref", 4, { { 0, 0 }, { 3, 1 } }, nullptr },
		{ "rgb.png", "rgb.ref", 3, { { 0, 0 }, { 1, 1 }, { 2, 2 } }, nullptr },
		{ "rgba.png", "rgba.ref", 4, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }, nullptr },
		// Palette indexes have no texture format: both paths refuse them alike, in words.
		{ "palette.png", nullptr, 0, { }, "palette image; a texture needs the colours, not palette indexes" },
		// No image at all: refused as the loader is made, before any step.
		{ "junk.png", nullptr, 0, { }, "4A 55 4E 4B 2C 20 6E 6F" },
	};
	for(const Case& c: cases)
		if(std::string(c.file)!="junk.png")
			put(c.file, read_file(std::string(QOR_TEST_IMAGES "/")+c.file));
	put("junk.png", "JUNK, not an image");

	struct Outcome { Bytes pixels; std::string error; };
	std::map<std::string, Outcome> sync;
	{
		DataResources plain(dir);
		for(const Case& c: cases)
		{
			Outcome& o = sync[c.file];
			o.error = error_of([&]{ o.pixels = read_back(plain.get<Texture2D>(c.file)); });
		}
	}

	open();
	ResourceManager manager;
	res->set_resource_manager(&manager);
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.file);
		Texture2D& tex = res->get<Texture2D>(c.file);
		std::string error = "no error";
		for(int i=0; i<5000 && !tex.is_loaded() && error=="no error"; ++i)
		{
			manager.resource_used(tex);
			error = error_of([&]{ manager.tick(); });
			usleep(200);
		}
		const Outcome& expected = sync.at(c.file);
		if(!c.ref)
		{
			EXPECT_EQ(0u, expected.error.find(std::string(c.file)+": ")) << expected.error;
			EXPECT_NE(std::string::npos, expected.error.find(c.error)) << expected.error;
			EXPECT_EQ(std::string(c.file)+": Qor::Graphics::unsupported_image_format: "+c.error, error);
			// The failed entry is given up, not half-loaded, and the next tick runs clean.
			EXPECT_EQ("no error", error_of([&]{ manager.tick(); }));
			EXPECT_FALSE(tex.is_loaded());
			EXPECT_EQ(0u, tex.get_id());
			continue;
		}

		ASSERT_EQ("no error", expected.error);
		ASSERT_EQ("no error", error);
		ASSERT_TRUE(tex.is_loaded());
		const Bytes pixels = read_back(tex);
		EXPECT_EQ(expected.pixels, pixels);
		const std::string ref = read_file(std::string(QOR_TEST_IMAGES "/")+c.ref);
		ASSERT_EQ(pixels.size()/4*c.ref_channels, ref.size());
		for(std::size_t p=0; p<pixels.size()/4; ++p)
			for(const auto& ch: c.channels)
				ASSERT_EQ(static_cast<unsigned char>(ref[p*c.ref_channels+ch.first]), pixels[p*4+ch.second])
					<< "pixel " << p << " channel " << ch.first;
	}
	res->set_resource_manager(nullptr);
}

TEST_F(ResourcesTest, ManagedLoadsMatchSynchronousOnes)
{
	const char* images[] = { "rgb.png", "gray.png", "rgba.png" };
	for(const char* name: images)
		put(name, read_file(std::string(QOR_TEST_IMAGES "/")+name));
	put("quad.mesh", "vertices VERTEX3 { vertex -1 -1 0; vertex 1 -1 0; vertex -1 1 0; vertex 1 1 0; };\n"
		"batch TRIANGLES { indices 0 1 2 2 1 3; };\n");

	std::vector<Bytes> expected;
	{
		DataResources plain(dir);
		for(const char* name: images)
			expected.push_back(read_back(plain.get<Texture2D>(name)));
	}

	open();
	ResourceManager manager;
	res->set_resource_manager(&manager);
	std::vector<Resource*> all;
	std::vector<Texture2D*> textures;
	for(const char* name: images)
	{
		textures.push_back(&res->get<Texture2D>(name));
		all.push_back(textures.back());
	}
	Mesh& mesh = res->get<Mesh>("quad.mesh");
	all.push_back(&mesh);

	// Used every frame, as a drawn scene uses them: with a short retain window a
	// queue that waits unused for two frames is dropped as stale.
	auto load_all = [&]{
		for(int i=0; i<5000; ++i)
		{
			for(Resource* r: all)
				manager.resource_used(*r);
			manager.tick();
			bool done = true;
			for(Resource* r: all)
				done = done && r->is_loaded();
			if(done)
				return true;
			usleep(200);
		}
		return false;
	};
	auto check = [&]{
		for(std::size_t i=0; i<textures.size(); ++i)
			EXPECT_EQ(expected[i], read_back(*textures[i])) << images[i];
		EXPECT_EQ(4u, mesh.get_vertex_count());
		// Four vertices of three floats and six 16-bit indices, in buffers.
		EXPECT_EQ(48u+12u, mesh.get_data_size());
	};

	for(Resource* r: all)
		EXPECT_FALSE(r->is_loaded());
	ASSERT_TRUE(load_all());
	check();

	// Over the size limit and idle: everything goes, and the next use brings it back.
	manager.set_min_retain_frames(2);
	manager.set_size_limit(1);
	for(int i=0; i<4; ++i)
		manager.tick();
	for(Resource* r: all)
		EXPECT_FALSE(r->is_loaded());
	EXPECT_EQ(0u, manager.get_total_data_size());
	manager.set_size_limit(0);
	ASSERT_TRUE(load_all());
	check();
	res->set_resource_manager(nullptr);
}

TEST_F(ResourcesTest, ManagedTextureFilesKeepTheirLevels)
{
	// A 7x5 image: a full chain has three levels.
	put("grid.png", read_file(QOR_TEST_IMAGES "/rgb.png"));
	const std::map<std::string, std::string> files = {
		{ "one.tex", "type \\2d;\nmipmap_levels 1;\nexternal_image \"grid.png\";\n" },
		{ "two.tex", "type \\2d;\nmipmap_levels 2;\nexternal_image_srgb \"grid.png\";\n" },
		{ "many.tex", "type \\2d;\nmipmap_levels 9;\nexternal_image \"grid.png\";\n" },
		{ "late.tex", "type \\2d;\nexternal_image \"grid.png\";\nmipmap_levels 1;\n" },
	};
	for(const auto& f: files)
		put(f.first, f.second);
	auto gl_levels = [](const Texture2D& tex) {
		GLint n = -1;
		OpenGLTexture::unbind_scratch();
		glBindTexture(GL_TEXTURE_2D, tex.get_id());
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &n);
		glBindTexture(GL_TEXTURE_2D, 0);
		return n;
	};

	std::map<std::string, unsigned> direct;
	{
		DataResources plain(dir);
		for(const auto& f: files)
			direct[f.first] = plain.get<Texture2D>(f.first).get_n_levels();
	}
	EXPECT_EQ((std::map<std::string, unsigned>{ { "late.tex", 3 }, { "many.tex", 3 }, { "one.tex", 1 }, { "two.tex", 2 } }), direct);

	open();
	ResourceManager manager;
	res->set_resource_manager(&manager);
	std::vector<Texture2D*> textures;
	for(const auto& f: files)
		textures.push_back(&res->get<Texture2D>(f.first));
	auto load_all = [&]{
		for(int i=0; i<5000; ++i)
		{
			bool done = true;
			for(Texture2D* t: textures)
			{
				manager.resource_used(*t);
				done = done && t->is_loaded();
			}
			if(done)
				return true;
			manager.tick();
			usleep(200);
		}
		return false;
	};
	// Loaded, then unloaded and loaded again: the count stays what the file asked for.
	for(int round=0; round<2; ++round)
	{
		SCOPED_TRACE(round);
		ASSERT_TRUE(load_all());
		std::size_t i = 0;
		for(const auto& f: files)
		{
			const Texture2D& tex = *textures[i++];
			EXPECT_EQ(direct[f.first], tex.get_n_levels()) << f.first;
			// Storage made level by level is not immutable and reports none.
			if(GL_ARB_texture_storage)
			{
				EXPECT_EQ(static_cast<GLint>(direct[f.first]), gl_levels(tex)) << f.first;
			}
		}
		manager.set_min_retain_frames(2);
		manager.set_size_limit(1);
		for(int j=0; j<4; ++j)
			manager.tick();
		manager.set_size_limit(0);
	}
	res->set_resource_manager(nullptr);
}
