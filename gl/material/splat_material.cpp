/*
 * Packs the maps of up to max_sub_materials sub-materials into one array texture per map kind, and
 * their plain values into uniform arrays indexed by sub-material. Loading runs in two stages: the
 * blocks only record storages, values and image names and count the layers, then the loader's
 * finish allocates the textures, uploads the images, publishes the uniforms and builds mipmaps.
 * The tables of tags and map kinds and the local lists of arrays share one order of kinds, so an
 * index means the same kind in each of them.
 */
#include "gl/material/splat_material.h"
#include <memory>
#include <stdexcept>
#include "core/format.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "datafile/raw_data.h"
#include "gl/error.h"
#include "gl/material/detail/is_not_black.h"
#include "gl/material/pbr_material.h"
#include "gl/pipeline/sampler.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "graphics/image.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// get_texture pairs these by index with its own list, so both need the same order. The empty Tag
// ends the list for code that walks it.
const Tag splat_texture_tags[] = { Tag("base_color_array"), Tag("normal_array"), Tag("metalness_array"),
	Tag("roughness_array"), Tag("occlusion_array"), Tag("emission_array"), Tag("fresnel_lookup"), Tag() };

using SubMapMember = SplatMaterial::SubMap SplatMaterial::SubMaterial::*;

/// The map kinds in texture tag order.
struct MapKind
{
	// Goes into error texts and into uniform names, as in splat_normal_layer.
	const char* name;
	// A pointer to member, so one loop can reach the same kind of map in any sub-material.
	SubMapMember map;
};

const MapKind map_kinds[] = {
	{ "base_color", &SplatMaterial::SubMaterial::base_color_map },
	{ "normal", &SplatMaterial::SubMaterial::normal_map },
	{ "metalness", &SplatMaterial::SubMaterial::metalness_map },
	{ "roughness", &SplatMaterial::SubMaterial::roughness_map },
	{ "occlusion", &SplatMaterial::SubMaterial::occlusion_map },
	{ "emission", &SplatMaterial::SubMaterial::emission_map },
};

} // namespace

SplatMaterial::SplatMaterial():
	fresnel_lookup(PbrMaterial::get_or_create_fresnel_lookup()),
	fresnel_sampler(&Resources::get_global().get<Sampler>("_linear_clamp.samp"))
{ }

SplatMaterial::~SplatMaterial()
{
	// Only the six array textures are deleted here, null ones without effect; the Fresnel texture
	// and its sampler come from elsewhere and are left alone.
	for(MapArray* a: { &base_color_array, &normal_array, &metalness_array, &roughness_array, &occlusion_array, &emission_array })
		delete a->texture;
}

void SplatMaterial::get_program_setup(string& module, SpecValues& values) const
{
	// Emission is on with an emission storage or with at least one sub-material whose emission is
	// not black; the loop stops at the first such one.
	bool emissive = (emission_array.format!=PixelFormat());
	for(auto i=sub_materials.begin(); (!emissive && i!=sub_materials.end()); ++i)
		emissive = Internal::is_not_black(i->emission);

	module = "splat.glsl";
	values["use_base_color_map"] = (base_color_array.format!=PixelFormat());
	values["use_normal_map"] = (normal_array.format!=PixelFormat());
	values["use_metalness_map"] = (metalness_array.format!=PixelFormat());
	values["use_roughness_map"] = (roughness_array.format!=PixelFormat());
	values["use_occlusion_map"] = (occlusion_array.format!=PixelFormat());
	values["use_emission"] = emissive;
	values["use_emission_map"] = (emission_array.format!=PixelFormat());
}

const Tag* SplatMaterial::get_texture_tag_list() const
{
	return splat_texture_tags;
}

const Texture* SplatMaterial::get_texture(Tag tag) const
{
	const Texture* const textures[] = { base_color_array.texture, normal_array.texture, metalness_array.texture,
		roughness_array.texture, occlusion_array.texture, emission_array.texture, fresnel_lookup };
	for(unsigned i=0; splat_texture_tags[i]!=Tag(); ++i)
		if(splat_texture_tags[i]==tag)
			return textures[i];
	return nullptr;
}

const Sampler* SplatMaterial::get_sampler(Tag tag) const
{
	if(tag==Tag("fresnel_lookup"))
		return fresnel_sampler;
	return Material::get_sampler(tag);
}

// Has to pass before the images are uploaded: a kind without a storage gets no texture, and
// load_sub_map uses the texture without a test.
void SplatMaterial::check_storages() const
{
	const MapArray* const arrays[] = { &base_color_array, &normal_array, &metalness_array,
		&roughness_array, &occlusion_array, &emission_array };
	for(const SubMaterial& s: sub_materials)
		for(unsigned k=0; k<6; ++k)
		{
			const SubMap& m = s.*map_kinds[k].map;
			if(!m.image.empty() && arrays[k]->format==PixelFormat())
				throw incompatible_data(format("SplatMaterial: %s image '%s' without %s_storage",
					map_kinds[k].name, m.image, map_kinds[k].name));
		}
}

/* Every member of the block for every slot, so that the block is complete
whatever the number of sub-materials; unused slots keep the defaults. */
void SplatMaterial::update_uniforms()
{
	const SubMaterial defaults;
	vector<float> base_color(max_sub_materials*4);
	vector<float> tint(max_sub_materials*4);
	vector<float> emission(max_sub_materials*4);
	vector<float> metalness(max_sub_materials);
	vector<float> roughness(max_sub_materials);
	vector<int> layers[6];
	for(vector<int>& l: layers)
		l.assign(max_sub_materials, -1);

	for(unsigned i=0; i<max_sub_materials; ++i)
	{
		const SubMaterial& s = (i<sub_materials.size() ? sub_materials[i] : defaults);
		const Color* colors[] = { &s.base_color, &s.tint, &s.emission };
		vector<float>* targets[] = { &base_color, &tint, &emission };
		for(unsigned j=0; j<3; ++j)
		{
			// Four floats a slot, so slot 2 fills elements 8 to 11.
			float* out = targets[j]->data()+i*4;
			out[0] = colors[j]->r;
			out[1] = colors[j]->g;
			out[2] = colors[j]->b;
			out[3] = colors[j]->a;
		}
		metalness[i] = s.metalness;
		roughness[i] = s.roughness;
		for(unsigned k=0; k<6; ++k)
			layers[k][i] = (s.*map_kinds[k].map).layer;
	}

	shader_data.uniform4_array(Tag("splat_base_color"), max_sub_materials, base_color.data());
	shader_data.uniform4_array(Tag("splat_tint"), max_sub_materials, tint.data());
	shader_data.uniform4_array(Tag("splat_emission"), max_sub_materials, emission.data());
	shader_data.uniform1_array(Tag("splat_metalness"), max_sub_materials, metalness.data());
	shader_data.uniform1_array(Tag("splat_roughness"), max_sub_materials, roughness.data());
	for(unsigned k=0; k<6; ++k)
		shader_data.uniform1_array(Tag(format("splat_%s_layer", map_kinds[k].name)), max_sub_materials, layers[k].data());
}

void SplatMaterial::load_sub_maps(DataFile::Collection& collection, unsigned index)
{
	MapArray* const arrays[] = { &base_color_array, &normal_array, &metalness_array,
		&roughness_array, &occlusion_array, &emission_array };
	for(unsigned k=0; k<6; ++k)
		load_sub_map(collection, index, map_kinds[k].map, *arrays[k]);
}

void SplatMaterial::load_sub_map(DataFile::Collection& collection, unsigned index, SubMap SubMaterial::*member, MapArray& array)
{
	SubMap& m = sub_materials[index].*member;
	if(m.image.empty())
		return;

	// Layers go to the sub-materials with an image of this kind in list order.
	int layer = 0;
	// With images in sub-materials 0 and 2 only, index 2 counts one earlier image and gets layer
	// 1. Loader::sub counts the same images in n_layers, so the layer stays below the allocated
	// number.
	for(unsigned i=0; i<index; ++i)
		if(!(sub_materials[i].*member).image.empty())
			++layer;
	m.layer = layer;

	unique_ptr<IO::Seekable> io = collection.open_raw(m.image);
	if(!io)
		throw IO::file_not_found(m.image);

	// The first bytes decide how the image is read. A file shorter than 4 bytes gives a smaller n,
	// and the seek lets either reader start from the beginning.
	char sig[4] = { };
	const unsigned n = io->read(sig, sizeof(sig));
	io->seek(0, IO::SEEK_FROM_START);
	if(DataFile::RawData::detect(string(sig, n)))
	{
		DataFile::RawData raw;
		raw.open_io(*io, m.image);
		raw.load();
		// The upload reads a whole layer, so shorter data would be read past its end.
		const uint64_t layer_size = uint64_t(array.width)*array.height*get_pixel_size(array.texture->get_storage_format());
		// A 256x256 layer at 4 bytes a pixel needs 262144 bytes; the cast in the product keeps the
		// sum in 64 bits. Longer data passes.
		if(raw.get_size()<layer_size)
			throw incompatible_data("Texture2DArray::layer_image");
		array.texture->layer_image(0, layer, raw.get_data());
	}
	else
	{
		Graphics::Image img;
		img.load_io(*io);
		array.texture->layer_image(0, layer, img);
	}
}


void SplatMaterial::MapArray::create_texture()
{
	// A kind with a storage but no images stays without a texture, as there are no layers to
	// allocate.
	if(texture || format==PixelFormat() || !n_layers)
		return;
	// The unique_ptr frees the texture if storage throws; the member is set only once the storage
	// exists.
	auto t = make_unique<Texture2DArray>();
	t->storage(format, width, height, n_layers, 0);
	texture = t.release();
}


SplatMaterial::Loader::Loader(SplatMaterial& m, DataFile::Collection* c):
	DerivedObjectLoader<SplatMaterial, Material::PropertyLoader<SplatMaterial>>(m, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void SplatMaterial::Loader::init_actions()
{
	Material::Loader::init_actions();
	add("base_color_storage", &Loader::map_storage, &SplatMaterial::base_color_array);
	add("emission_storage", &Loader::map_storage, &SplatMaterial::emission_array);
	add("metalness_storage", &Loader::map_storage, &SplatMaterial::metalness_array);
	add("normal_storage", &Loader::map_storage, &SplatMaterial::normal_array);
	add("occlusion_storage", &Loader::map_storage, &SplatMaterial::occlusion_array);
	add("roughness_storage", &Loader::map_storage, &SplatMaterial::roughness_array);
	add("sub", &Loader::sub);
}

void SplatMaterial::Loader::map_storage(MapArray SplatMaterial::*array, PixelFormat fmt, unsigned width, unsigned height)
{
	// Only records the layout. The layer count is not final until the whole block is read, so
	// storage and sub statements can come in any order.
	MapArray& a = obj.*array;
	a.format = fmt;
	a.width = width;
	a.height = height;
}

void SplatMaterial::Loader::sub()
{
	// Checked before reading, as update_uniforms has max_sub_materials slots and a further
	// sub-material would be left out of the uniforms.
	if(obj.sub_materials.size()>=max_sub_materials)
		throw invalid_operation("SplatMaterial::Loader::sub");

	SubMaterial s;
	SubMaterial::Loader ldr(s);
	load_sub(ldr);

	MapArray* const arrays[] = { &obj.base_color_array, &obj.normal_array, &obj.metalness_array,
		&obj.roughness_array, &obj.occlusion_array, &obj.emission_array };
	// Each image counts as a layer, even when two sub-materials name the same file. Counting comes
	// before the move, which may empty the names in s.
	for(unsigned k=0; k<6; ++k)
		if(!(s.*map_kinds[k].map).image.empty())
			++arrays[k]->n_layers;
	obj.sub_materials.push_back(move(s));
}

// The order matters: textures need the final layer counts, uploads need the textures, and
// update_uniforms needs the layer numbers that load_sub_map assigns.
void SplatMaterial::Loader::finish()
{
	obj.check_storages();

	MapArray* const arrays[] = { &obj.base_color_array, &obj.normal_array, &obj.metalness_array,
		&obj.roughness_array, &obj.occlusion_array, &obj.emission_array };
	for(MapArray* a: arrays)
		a->create_texture();

	DataFile::Collection& c = get_collection();
	for(unsigned i=0; i<obj.sub_materials.size(); ++i)
		obj.load_sub_maps(c, i);
	obj.update_uniforms();

	// Mipmaps are derived from level 0, so this has to follow the uploads.
	for(MapArray* a: arrays)
		if(a->texture)
			a->texture->generate_mipmap();
}


SplatMaterial::SubMaterial::Loader::Loader(SubMaterial& s):
	ObjectLoader<SubMaterial>(s)
{
	static ActionMap shared;
	set_actions(shared);
}

void SplatMaterial::SubMaterial::Loader::init_actions()
{
	add("base_color", &Loader::base_color);
	add("base_color_map", &Loader::map_image, &SubMaterial::base_color_map);
	add("emission", &Loader::emission);
	add("emission_map", &Loader::map_image, &SubMaterial::emission_map);
	add("metalness", &SubMaterial::metalness);
	add("metalness_map", &Loader::map_image, &SubMaterial::metalness_map);
	add("normal_map", &Loader::map_image, &SubMaterial::normal_map);
	add("occlusion_map", &Loader::map_image, &SubMaterial::occlusion_map);
	add("roughness", &SubMaterial::roughness);
	add("roughness_map", &Loader::map_image, &SubMaterial::roughness_map);
	add("tint", &Loader::tint);
}

void SplatMaterial::SubMaterial::Loader::base_color(float r, float g, float b)
{
	// Alpha is fixed at 1 because the statement gives three components; tint is the one colour
	// that takes four.
	obj.base_color = Color(r, g, b, 1.0f);
}

void SplatMaterial::SubMaterial::Loader::emission(float r, float g, float b)
{
	obj.emission = Color(r, g, b, 1.0f);
}

// Stores only the name; the image is opened in load_sub_map, once the array texture exists.
void SplatMaterial::SubMaterial::Loader::map_image(SubMap SubMaterial::*member, const string& name)
{
	(obj.*member).image = name;
}

void SplatMaterial::SubMaterial::Loader::tint(float r, float g, float b, float a)
{
	obj.tint = Color(r, g, b, a);
}

} // namespace GL
} // namespace Qor
