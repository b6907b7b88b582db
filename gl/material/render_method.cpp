/*
 * Builds the state for drawing with one program, from setters or from a data file, and hands it to
 * a Renderer. The program is either chosen explicitly or asked from the material, and
 * program_from_material tells which; a change to the material or the flags asks for a new variant
 * unless an explicit program is set. Setters refresh the variant at once, whereas the loader only
 * records the material and flags and leaves that to its finish. Textures live in slots found by
 * tag, filled from the material or one by one.
 */
#include "gl/material/render_method.h"
#include <stdexcept>
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "gl/material/material.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/texture.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/// A store meant for program (none: no checks against a program), holding the values of source.
shared_ptr<ProgramData> make_store(const Program* program, const ProgramData* source)
{
	auto store = make_shared<ProgramData>();
	(void)program;
	if(source)
		store->copy_uniforms(*source);
	return store;
}

} // namespace

RenderMethod::RenderMethod() = default;
RenderMethod::RenderMethod(const RenderMethod&) = default;
RenderMethod& RenderMethod::operator=(const RenderMethod&) = default;
RenderMethod::~RenderMethod() = default;

void RenderMethod::set_shader_program(const Program* program, const ProgramData* data)
{
	shader_program = program;
	// The flag must be cleared before update_material_program, which would otherwise take the
	// program for a material variant and replace it. With a null program and a material set, the
	// material's variant is used instead.
	program_from_material = false;
	shader_data = (data ? make_store(nullptr, data) : nullptr);
	update_material_program();
}

void RenderMethod::set_material(const Material* m)
{
	material = m;
	update_material_program();
	bind_material_textures();
}

void RenderMethod::set_receive_shadows(bool r)
{
	receive_shadows = r;
	update_material_program();
}

void RenderMethod::set_image_based_lighting(bool i)
{
	image_based_lighting = i;
	update_material_program();
}

// Finds or creates, so a tag has at most one slot. The reference points into the vector and can go
// stale once another slot is added.
RenderMethod::TextureSlot& RenderMethod::get_texture_slot(Tag tag)
{
	for(TextureSlot& s: texture_slots)
		if(s.tag==tag)
			return s;
	texture_slots.emplace_back(tag);
	return texture_slots.back();
}

void RenderMethod::set_texture(Tag tag, const Texture* texture, const Sampler* sampler)
{
	TextureSlot& slot = get_texture_slot(tag);
	slot.texture = texture;
	if(sampler)
		slot.sampler = sampler;
}

const Texture* RenderMethod::get_texture(Tag tag) const
{
	for(const TextureSlot& s: texture_slots)
		if(s.tag==tag)
			return s.texture;
	return nullptr;
}

const Sampler* RenderMethod::get_sampler(Tag tag) const
{
	for(const TextureSlot& s: texture_slots)
		if(s.tag==tag)
			return s.sampler;
	return nullptr;
}

Tag RenderMethod::get_texture_tag(const string& slot_name) const
{
	for(const TextureSlot& s: texture_slots)
		if(s.slot_name==slot_name)
			return s.tag;
	return Tag();
}

Tag RenderMethod::get_slotted_uniform_tag(Tag slot) const
{
	auto i = uniform_slots.find(slot);
	return (i!=uniform_slots.end() ? i->second : Tag());
}

void RenderMethod::apply(Renderer& renderer) const
{
	for(const TextureSlot& s: texture_slots)
		renderer.set_texture(s.tag, s.texture, s.sampler);
	renderer.set_shader_program(shader_program, shader_data.get());
	if(material)
		renderer.add_shader_data(material->get_shader_data());
	renderer.set_face_cull(face_cull);
	renderer.set_blend(&blend);
}

void RenderMethod::update_material_program()
{
	// An explicit program wins over the material. A program that came from the material does not
	// stop here, so a changed flag or material leads to a new request.
	if(!material || (shader_program && !program_from_material))
		return;

	map<string, int> extra;
	if(receive_shadows)
		extra["use_shadow_map"] = 1;
	if(image_based_lighting)
		extra["use_image_based_lighting"] = 1;
	if(instancing)
		extra["use_instancing"] = 1;

	const Program* program = material->get_shader_program(extra);
	if(shader_data)
		rebase_shader_data(program);
	shader_program = program;
	program_from_material = true;
}

void RenderMethod::rebase_shader_data(const Program* program)
{
	// The old store is read before the assignment lets go of it, and other methods that still
	// share it keep it unchanged.
	shader_data = make_store(program, shader_data.get());
}

void RenderMethod::bind_material_textures()
{
	if(!material)
		return;
	// The list ends with an empty Tag. Each entry replaces the texture set earlier for that tag,
	// while a null sampler leaves the slot's sampler as it was.
	for(const Tag* t=material->get_texture_tag_list(); *t!=Tag(); ++t)
		set_texture(*t, material->get_texture(*t), material->get_sampler(*t));
}

ProgramData& RenderMethod::get_writable_shader_data()
{
	// A material's variant is refused too, so in a file the shader statement must come before
	// uniforms unless the method already has an explicit program.
	if(!shader_program || program_from_material)
		throw runtime_error("Shader is required for uniforms");
	// A count above 1 means a copy of this method holds the same store, and writing there would
	// change that copy's uniforms too. A store with a single owner is reused, so a second uniforms
	// block adds to the first.
	if(!shader_data)
		shader_data = make_store(shader_program, nullptr);
	else if(shader_data.use_count()>1)
		shader_data = make_store(nullptr, shader_data.get());
	return *shader_data;
}


RenderMethod::Loader::Loader(RenderMethod& m, DataFile::Collection* c):
	CollectionObjectLoader<RenderMethod>(m, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void RenderMethod::Loader::init_actions()
{
	add("blend", &Loader::blend_block);
	add("blend", &Loader::blend);
	add("face_cull", &Loader::face_cull);
	add("shader", &Loader::shader);
	add("image_based_lighting", &Loader::image_based_lighting);
	add("instancing", &Loader::instancing);
	add("material", &Loader::material_inline);
	add("material", &Loader::material);
	add("material_slot", &Loader::material_slot);
	add("receive_shadows", &Loader::receive_shadows);
	add("texture", &Loader::texture);
	add("uniforms", &Loader::uniforms);
	add("uniform_slot", &Loader::uniform_slot);
	add("uniform_slot", &Loader::uniform_slot2);
}

void RenderMethod::Loader::finish()
{
	// Waiting until here lets the material and the flags appear in any order, with one variant
	// requested for the final state.
	if(obj.material)
		obj.update_material_program();
}

void RenderMethod::Loader::blend_block()
{
	Blend::Loader ldr(obj.blend);
	load_sub(ldr);
}

void RenderMethod::Loader::blend(BlendFactor src, BlendFactor dst)
{
	obj.blend = Blend(src, dst);
	obj.blend.enabled = true;
}

void RenderMethod::Loader::face_cull(CullMode mode)
{
	obj.face_cull = mode;
}

void RenderMethod::Loader::shader(const string& name)
{
	const Program& program = get_collection().get<Program>(name);
	if(obj.shader_data)
		obj.rebase_shader_data(&program);
	obj.shader_program = &program;
	obj.program_from_material = false;
}

void RenderMethod::Loader::image_based_lighting(bool on)
{
	obj.image_based_lighting = on;
}

void RenderMethod::Loader::instancing(bool on)
{
	obj.instancing = on;
}

void RenderMethod::Loader::material_inline()
{
	DataFile::Collection& c = get_collection();
	string name = get_source()+": material.mat";
	Material::GenericLoader ldr(c);
	ldr.set_source(name);
	load_sub(ldr);
	const Material* created = ldr.get_created();
	ldr.store_object(c, name);
	obj.material = created;
	obj.bind_material_textures();
}

void RenderMethod::Loader::material(const string& name)
{
	obj.material = &get_collection().get<Material>(name);
	// Binding here rather than in finish lets a later texture block override one of the material's
	// textures; a texture block placed earlier has its texture replaced for the tags the material
	// lists.
	obj.bind_material_textures();
}

void RenderMethod::Loader::material_slot(const string& name)
{
	obj.material_slot = name;
}

void RenderMethod::Loader::receive_shadows(bool on)
{
	obj.receive_shadows = on;
}

void RenderMethod::Loader::texture(const string& name)
{
	TextureSlot& slot = obj.get_texture_slot(Tag(name));
	// The pointer is passed on as it is because it may be null. The name doubles as the slot name
	// for a bare slot statement.
	TextureSlot::Loader ldr(slot, name, coll);
	load_sub(ldr);
}

void RenderMethod::Loader::uniforms()
{
	ProgramData::Loader ldr(obj.get_writable_shader_data());
	load_sub(ldr);
}

void RenderMethod::Loader::uniform_slot(const string& name)
{
	obj.uniform_slots[Tag(name)] = Tag(name);
}

void RenderMethod::Loader::uniform_slot2(const string& uniform_name, const string& slot_name)
{
	// The map runs from slot to uniform, the reverse of the argument order: with "tint" and
	// "main", get_slotted_uniform_tag(Tag("main")) returns Tag("tint").
	obj.uniform_slots[Tag(slot_name)] = Tag(uniform_name);
}


RenderMethod::TextureSlot::Loader::Loader(TextureSlot& s, const string& uniform_name, DataFile::Collection* c):
	CollectionObjectLoader<TextureSlot>(s, c),
	auto_slot_name(uniform_name)
{
	add("sampler", &Loader::sampler);
	add("slot", &Loader::slot_auto);
	add("slot", &Loader::slot);
	add("texture", &Loader::texture);
}

void RenderMethod::TextureSlot::Loader::sampler(const string& name)
{
	obj.sampler = &get_collection().get<Sampler>(name);
}

void RenderMethod::TextureSlot::Loader::slot_auto()
{
	obj.slot_name = auto_slot_name;
}

void RenderMethod::TextureSlot::Loader::slot(const string& name)
{
	obj.slot_name = name;
}

void RenderMethod::TextureSlot::Loader::texture(const string& name)
{
	obj.texture = &get_collection().get<Texture>(name);
}

} // namespace GL
} // namespace Qor
