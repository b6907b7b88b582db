/*
 * Tells the collection which GL classes it can hold, by suffix, keyword and creator, and makes the
 * objects that are asked for by name. Creators come in two kinds: those for modules, programs and
 * meshes return the new object, while those for textures, materials, lights and scenes store it in
 * the collection themselves and return null. When a resource manager is set, meshes and textures
 * are created empty with a location to load from later, except for names that start with an
 * underscore. Without a manager, textures are read at once and create_mesh makes nothing.
 */
#include "gl/resources/resources.h"
#include <map>
#include "core/fs/path.h"
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "datafile/collection_item_type.h"
#include "datafile/parser.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/detail/collection_image.h"
#include "gl/error.h"
#include "gl/graphics_api.h"
#include "gl/material/basic_material.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/pbr_material.h"
#include "gl/material/point_light.h"
#include "gl/material/splat_material.h"
#include "gl/material/technique.h"
#include "gl/material/unlit_material.h"
#include "gl/mesh.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/generic_resource_loader.h"
#include "gl/sequence/sequence_template.h"
#include "gl/texture_1d.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"
#include "gl/texture_generic_loader.h"
#include "graphics/image.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/// Stores nothing and tells nobody; registered so that a type has its notify hook.
template<typename T>
void ignore_item(const string&, T&)
{ }

/// The one hook of every material class.
void ignore_material(const string&, Material&)
{ }

/// The creator of a family's type: the family's function stores the object, the type returns none.
template<typename T, typename R>
typename DataFile::CollectionItemType<T>::Creator family_creator(Resources& r, R (Resources::*create)(const string&))
{
	// The returned pointer is null on purpose: the file decides the class, so a ".mat" file
	// requested as BasicMaterial may hold a PbrMaterial, which a unique_ptr<BasicMaterial> could
	// not carry. The Resources object is captured by reference, so the creator must not outlive
	// it.
	return [&r, create](const string& n) {
		(r.*create)(n);
		return unique_ptr<T>();
	};
}

// Private names, such as "_fullscreen_quad.mesh", are kept away from the resource manager by
// create_mesh and create_texture. An empty name is not private.
bool is_private_name(const string& name)
{
	return !name.empty() && name[0]=='_';
}

/// Reads the whole file with a family's generic loader and stores what its "type" statement made.
template<typename L>
void load_generic(L& ldr, IO::Seekable& stream, DataFile::Collection& coll, const string& name)
{
	DataFile::Parser parser(stream, name);
	ldr.load(parser);
	// Storing comes last, so a file that fails to load with an exception leaves nothing under the
	// name.
	ldr.store_object(coll, name);
}

} // namespace

Resources* Resources::global = nullptr;

Resources::Resources(bool set_as_global)
{
	register_types();
	add_source(get_builtins());
	// A later instance that also asks to be global leaves the first one in place, without an
	// error.
	if(set_as_global && !global)
		global = this;
}

Resources::~Resources()
{
	// Destroying an instance that is not the global one must not clear the pointer. Once the
	// global one is gone, no existing instance takes over; only a new one built with set_as_global
	// does.
	if(global==this)
		global = nullptr;
}

Resources& Resources::get_global()
{
	if(!global)
		throw invalid_operation("no global resources");
	return *global;
}

void Resources::register_types()
{
	// The rows in their fixed order; a lookup by base class takes the first type whose suffix fits.
	const auto texture_family = &Resources::create_texture;
	// All types of a family share one function, so it does not matter which row a lookup picks:
	// for "wood.mat" the rows of BasicMaterial, PbrMaterial, SplatMaterial and UnlitMaterial all
	// run create_generic<Material>, and the file's "type" statement settles the class.
	const auto material_family = &Resources::create_generic<Material>;
	const auto light_family = &Resources::create_generic<Light>;
	const auto scene_family = &Resources::create_generic<Scene>;

	// 1
	add_type<Animation>().add_suffix(".anim").set_keyword("animation");

	// 2
	add_type<Armature>().add_suffix(".arma").set_keyword("armature");

	// 3
	add_type<BasicMaterial>().add_base<Material>().add_suffix(".mat")
		.set_creator(family_creator<BasicMaterial>(*this, material_family))
		.add_notify(&ignore_material);

	// 4
	add_type<Camera>().set_keyword("camera")
		.add_notify(&ignore_item<Camera>);

	// 5
	add_type<DirectionalLight>().add_base<Light>().add_suffix(".light")
		.set_creator(family_creator<DirectionalLight>(*this, light_family));

	// 6
	add_type<Font>().set_keyword("font");

	// 7
	add_type<KeyFrame>().add_suffix(".kframe").set_keyword("keyframe");

	// 8
	add_type<Lighting>().add_suffix(".lightn").set_keyword("lighting")
		.add_notify(&ignore_item<Lighting>);

	// 9
	add_type<Mesh>().set_keyword("mesh")
		.set_creator([this](const string& n) { return create_mesh(n); })
		.add_notify(&ignore_item<Mesh>);

	// 10
	add_type<Module>().add_suffix(".glsl").add_suffix(".spv")
		.set_creator([this](const string& n) { return create_module(n); })
		.add_notify(&ignore_item<Module>);

	// 11
	add_type<Object>().add_base<Renderable>().set_keyword("object");

	// 12
	add_type<OccludedScene>().add_base<Scene>().add_base<Renderable>().add_suffix(".scene")
		.set_creator(family_creator<OccludedScene>(*this, scene_family));

	// 13
	add_type<OrderedScene>().add_base<Scene>().add_base<Renderable>().add_suffix(".scene")
		.set_creator(family_creator<OrderedScene>(*this, scene_family));

	// 14
	add_type<PbrMaterial>().add_base<Material>().add_suffix(".mat")
		.set_creator(family_creator<PbrMaterial>(*this, material_family))
		.add_notify(&ignore_material);

	// 15
	add_type<PointLight>().add_base<Light>().add_suffix(".light")
		.set_creator(family_creator<PointLight>(*this, light_family));

	// 16
	add_type<SequenceTemplate>().add_suffix(".seq").set_keyword("sequence")
		.add_notify(&ignore_item<SequenceTemplate>);

	// 17
	add_type<Pose>().set_keyword("pose");

	// 18
	add_type<Program>().set_keyword("shader")
		.set_creator([this](const string& n) { return create_program(n); })
		.add_notify(&ignore_item<Program>);

	// 19
	add_type<Sampler>().add_suffix(".samp").set_keyword("sampler")
		.add_notify(&ignore_item<Sampler>);

	// 20
	add_type<SimpleScene>().add_base<Scene>().add_base<Renderable>().add_suffix(".scene")
		.set_creator(family_creator<SimpleScene>(*this, scene_family));

	// 21
	add_type<SplatMaterial>().add_base<Material>().add_suffix(".mat")
		.set_creator(family_creator<SplatMaterial>(*this, material_family))
		.add_notify(&ignore_material);

	// 22
	add_type<Technique>().add_suffix(".tech").set_keyword("technique")
		.add_notify(&ignore_item<Technique>);

	// 23
	add_type<Texture1D>().add_base<Texture>().add_suffix(".tex")
		.set_creator(family_creator<Texture1D>(*this, texture_family))
		.add_notify(&ignore_item<Texture1D>);

	// 24
	add_type<Texture2D>().add_base<Texture>().add_suffix(".tex").add_suffix(".png").add_suffix(".jpg")
		.set_creator(family_creator<Texture2D>(*this, texture_family))
		.add_notify(&ignore_item<Texture2D>);

	// 25
	add_type<Texture3D>().add_base<Texture>().add_suffix(".tex")
		.set_creator(family_creator<Texture3D>(*this, texture_family))
		.add_notify(&ignore_item<Texture3D>);

	// 26
	add_type<TextureCube>().add_base<Texture>().add_suffix(".tex")
		.set_creator(family_creator<TextureCube>(*this, texture_family))
		.add_notify(&ignore_item<TextureCube>);

	// 27
	add_type<Texture2DArray>().add_base<Texture>().add_suffix(".tex")
		.set_creator(family_creator<Texture2DArray>(*this, texture_family))
		.add_notify(&ignore_item<Texture2DArray>);

	// 28
	add_type<UnlitMaterial>().add_base<Material>().add_suffix(".mat")
		.set_creator(family_creator<UnlitMaterial>(*this, material_family))
		.add_notify(&ignore_material);

	// 29
	add_type<ZSortedScene>().add_base<Scene>().add_base<Renderable>().add_suffix(".scene")
		.set_creator(family_creator<ZSortedScene>(*this, scene_family));
}

// An existing ".spv" file is loaded as finished code, whatever the backend. When it is missing,
// "a.spv" falls back to compiling "a.glsl". A ".glsl" name is compiled into the module class that
// suits the backend. Other extensions are turned away before any source is searched.
unique_ptr<Module> Resources::create_module(const string& name)
{
	const string ext = FS::get_extension(name);
	if(ext!=".glsl" && ext!=".spv")
		return nullptr;

	unique_ptr<IO::Seekable> stream = open_raw(name);
	if(ext==".spv" && !stream)
	{
		// No code of that name: compile the source of the same base, under the requested name.
		stream = open_raw(FS::strip_extension(name)+".glsl");
		if(!stream)
			return nullptr;
		auto module = make_unique<SpirVModule>();
		module->load_source(*stream, this, name);
		return module;
	}
	if(!stream)
		return nullptr;
	if(ext==".spv")
	{
		auto module = make_unique<SpirVModule>();
		module->load_code(*stream);
		return module;
	}

	unique_ptr<Module> module;
	// The class is chosen at run time, hence the base pointer; load_source is then called the same
	// way for both.
	if(get_backend_api()==VULKAN)
		module = make_unique<SpirVModule>();
	else
		module = make_unique<GlslModule>();
	module->load_source(*stream, this, name);
	return module;
}

unique_ptr<Program> Resources::create_program(const string& name)
{
	// Two extensions are peeled off: "a.glsl.shader" gives the base "a.glsl" with the extension
	// ".glsl" and is accepted, while "a.shader" gives the base "a", which has neither module
	// extension, and yields null.
	const string base = FS::strip_extension(name);
	const string base_ext = FS::get_extension(base);
	if(FS::get_extension(name)!=".shader" || (base_ext!=".glsl" && base_ext!=".spv"))
		return nullptr;

	// Going through the collection instead of calling create_module directly leaves the module
	// owned by the collection, where other requests for the same name find it.
	const Module& module = get<Module>(base);
	auto program = make_unique<Program>();
	program->add_stages(module, map<string, int>());
	return program;
}

unique_ptr<Mesh> Resources::create_mesh(const string& name)
{
	if(!resource_manager || is_private_name(name))
		return nullptr;
	// The stream only proves that the file exists; the manager reads it later.
	if(!open_raw(name))
		return nullptr;

	auto mesh = make_unique<Mesh>();
	// The manager is set first because the location is kept in the manager's entry of this
	// resource. A location holds a pointer to its collection, so this collection must stay alive
	// for as long as the manager may load the mesh.
	mesh->set_manager(resource_manager);
	resource_manager->set_resource_location(*mesh, *this, name);
	return mesh;
}

unique_ptr<Texture> Resources::create_texture(const string& name)
{
	// Decides for both branches below whether the pixel data may wait for the manager or has to be
	// read now.
	bool deferred = resource_manager && !is_private_name(name);
	if(FS::get_extension(name)==".tex")
	{
		// Both calls store the texture themselves and return null, so their results are dropped.
		if(deferred)
			create_generic_resource<Texture>(name);
		else
			create_generic<Texture>(name);
		return nullptr;
	}

	// The image is opened even when loading is deferred, so that a missing file yields null here
	// and not an empty texture that can never be filled.
	unique_ptr<IO::Seekable> stream = open_raw(name);
	if(!stream)
		return nullptr;

	auto texture = make_unique<Texture2D>();
	if(deferred)
	{
		texture->set_manager(resource_manager);
		resource_manager->set_resource_location(*texture, *this, name);
	}
	else
	{
		// Without a manager nothing would fill the texture later, so the image is decoded and
		// uploaded before the texture is stored.
		Graphics::Image image;
		Internal::load_texture_image(*stream, name, image);
		texture->image(image, 0);
	}
	// The texture is stored under the full name, extension included. Null is returned because the
	// collection already owns it.
	add(name, move(texture));
	return nullptr;
}

template<typename T>
unique_ptr<T> Resources::create_generic(const string& name)
{
	// A missing file and a successful load both return null, so a caller can tell them apart only
	// by looking the name up in the collection afterwards.
	unique_ptr<IO::Seekable> stream = open_raw(name);
	if(!stream)
		return nullptr;
	typename T::GenericLoader ldr(static_cast<DataFile::Collection&>(*this));
	load_generic(ldr, *stream, *this, name);
	return nullptr;
}

template<typename T>
unique_ptr<T> Resources::create_generic_resource(const string& name)
{
	unique_ptr<IO::Seekable> stream = open_raw(name);
	if(!stream)
		return nullptr;
	// This loader sets the manager as soon as the "type" statement has made the object, before the
	// statements that follow it are read. create_texture comes here only with a manager set;
	// without one, the loader would pass null to set_manager.
	GenericResourceLoader<T> ldr(*this);
	load_generic(ldr, *stream, *this, name);
	return nullptr;
}

// The template bodies are defined in this source file, so other source files can link only against
// the instantiations listed here. A new family that is used elsewhere needs its own line.
template unique_ptr<Light> Resources::create_generic<Light>(const string&);
template unique_ptr<Material> Resources::create_generic<Material>(const string&);
template unique_ptr<Scene> Resources::create_generic<Scene>(const string&);
template unique_ptr<Texture> Resources::create_generic<Texture>(const string&);
template unique_ptr<Texture> Resources::create_generic_resource<Texture>(const string&);

} // namespace GL
} // namespace Qor
