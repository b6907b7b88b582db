// Feeds arbitrary text to the physically based and splat materials as a material file of an
// in-memory collection, on a GL device of a private X server.  The first byte picks the type
// (even "pbr", odd "splat"); the collection also holds a PNG and a raw-data file to name as maps.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "fuzz/gl_fuzz_context.h"
#include "gl/material/material.h"
#include "gl/resources/resources.h"

namespace {

// 2×2 RGBA8, every texel (200, 100, 50, 255).
const char png[] =
	"\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
	"\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x38\x91\x62\xf4"
	"\x1f\x84\x19\x60\x0c\x00\x54\x40\x09\x75\xa6\x68\x90\xc2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
	"\x60\x82";

// Raw data of 16 bytes: magic, big-endian size, no flags, then the bytes (one 2×2 RGBA8 layer).
const char raw[] =
	"QDR\x01\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00"
	"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10";

/** The global resources live for the whole run, so that the shared fresnel lookup is rendered
once; each input gets a collection of its own over these files. */
struct MaterialFuzzContext
{
	Qor::GL::Resources global{ true };
};

void touch(const Qor::GL::Material& material)
{
	std::string module;
	Qor::GL::Material::SpecValues values;
	material.get_program_setup(module, values);
	for(const Qor::GL::Tag* tag = material.get_texture_tag_list(); tag && *tag!=Qor::GL::Tag(); ++tag)
	{
		material.get_texture(*tag);
		material.get_sampler(*tag);
	}
	material.get_shader_data().get_uniform_tags();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QorFuzz::open_gl_fuzz_context();
	static std::unique_ptr<MaterialFuzzContext> context = std::make_unique<MaterialFuzzContext>();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	if(!size)
		return 0;
	const std::string text = std::string(data[0]%2 ? "type splat;\n" : "type pbr;\n")+
		std::string(reinterpret_cast<const char*>(data+1), size-1);

	Qor::DataFile::BuiltinSource files;
	files.add_object("fuzz.mat", text.data(), text.size());
	files.add_object("a.png", png, sizeof(png)-1);
	files.add_object("b.raw", raw, sizeof(raw)-1);
	Qor::GL::Resources resources(false);
	resources.add_source(files);
	try
	{
		touch(resources.get<Qor::GL::Material>("fuzz.mat"));
	}
	catch(const std::exception&)
	{ }
	return 0;
}
