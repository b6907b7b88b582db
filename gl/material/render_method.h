#ifndef QOR_GL_MATERIAL_RENDER_METHOD_H
#define QOR_GL_MATERIAL_RENDER_METHOD_H

#include <map>
#include <memory>
#include <string>
#include <vector>
#include "datafile/collection_object_loader.h"
#include "gl/pipeline/blend.h"
#include "gl/pipeline/cull_mode.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Material;
class Program;
class ProgramData;
class Renderer;
class Sampler;
class Texture;

/**
One way of drawing a surface in one kind of pass: program, own uniform values,
material, textures with samplers, culling and blending.  Copies share the
uniform store; a method that changes its values first takes a private copy.
Without a program of its own, the program is the material's variant for the
method's shadow, image-based lighting and instancing flags.
*/
class RenderMethod
{
public:
	/// One texture bound to the sampler uniform of its tag.
	struct TextureSlot
	{
		class Loader: public DataFile::CollectionObjectLoader<TextureSlot>
		{
		private:
			std::string auto_slot_name;

		public:
			/// Without a collection "texture" and "sampler" raise DataFile::no_collection.
			Loader(TextureSlot& slot, const std::string& uniform_name, DataFile::Collection* collection);

		private:
			void sampler(const std::string& name);
			void slot_auto();
			void slot(const std::string& name);
			void texture(const std::string& name);
		};

		Tag tag;
		/// The name under which technique inheritance replaces the texture.
		std::string slot_name;
		const Texture* texture = nullptr;
		/// Null leaves the sampler to the renderer.
		const Sampler* sampler = nullptr;

		explicit TextureSlot(Tag t): tag(t) { }
	};

	class Loader: public DataFile::CollectionObjectLoader<RenderMethod>
	{
	public:
		/// Without a collection "shader", "material" and "texture" blocks raise DataFile::no_collection.
		Loader(RenderMethod& method, DataFile::Collection* collection);
		Loader(RenderMethod& method, DataFile::Collection& collection): Loader(method, &collection) { }

	protected:
		void init_actions() override;
		/// Makes the material program once the whole block is read.
		void finish() override;

	private:
		void blend_block();
		void blend(BlendFactor src, BlendFactor dst);
		void face_cull(CullMode mode);
		void shader(const std::string& name);
		void image_based_lighting(bool on);
		void instancing(bool on);
		void material_inline();
		void material(const std::string& name);
		void material_slot(const std::string& name);
		void receive_shadows(bool on);
		void texture(const std::string& name);
		void uniforms();
		void uniform_slot(const std::string& name);
		void uniform_slot2(const std::string& uniform_name, const std::string& slot_name);
	};

private:
	const Program* shader_program = nullptr;
	bool program_from_material = false;
	std::shared_ptr<ProgramData> shader_data;
	std::map<Tag, Tag> uniform_slots;
	const Material* material = nullptr;
	std::string material_slot;
	std::vector<TextureSlot> texture_slots;
	CullMode face_cull = NO_CULL;
	Blend blend;
	bool receive_shadows = false;
	bool image_based_lighting = false;
	bool instancing = false;

public:
	RenderMethod();
	RenderMethod(const RenderMethod&);
	RenderMethod& operator=(const RenderMethod&);
	~RenderMethod();

	/// An explicit program, with a private copy of data's values (none for null data).
	void set_shader_program(const Program* program, const ProgramData* data);
	const Program* get_shader_program() const { return shader_program; }
	/// Whether the program is the material's variant rather than one chosen explicitly.
	bool is_program_from_material() const { return program_from_material; }
	const ProgramData* get_shader_data() const { return shader_data.get(); }

	/// Also binds the material's textures.
	void set_material(const Material* m);
	const Material* get_material() const { return material; }
	const std::string& get_material_slot_name() const { return material_slot; }

	/// A null sampler keeps the slot's sampler; the slot name is never touched.
	void set_texture(Tag tag, const Texture* texture, const Sampler* sampler = nullptr);
	/// Null when the method has no slot for the tag.
	const Texture* get_texture(Tag tag) const;
	const Sampler* get_sampler(Tag tag) const;
	/// The tag of the first slot of that name; 0 when none.
	Tag get_texture_tag(const std::string& slot_name) const;
	const std::vector<TextureSlot>& get_texture_slots() const { return texture_slots; }
	/// The uniform that the slot stands for; 0 when unmapped.
	Tag get_slotted_uniform_tag(Tag slot) const;

	void set_face_cull(CullMode c) { face_cull = c; }
	CullMode get_face_cull() const { return face_cull; }
	void set_blend(const Blend& b) { blend = b; }
	const Blend& get_blend() const { return blend; }
	void set_receive_shadows(bool r);
	bool get_receive_shadows() const { return receive_shadows; }
	void set_image_based_lighting(bool i);
	bool get_image_based_lighting() const { return image_based_lighting; }
	bool get_instancing() const { return instancing; }

	/** Hands textures, program, uniform stores, culling and blending to the
	renderer's current state, which keeps pointers into this method until the
	caller pops it. */
	void apply(Renderer& renderer) const;

private:
	TextureSlot& get_texture_slot(Tag tag);
	void update_material_program();
	void bind_material_textures();
	/// The store for the "uniforms" keyword: owned by this method alone.
	ProgramData& get_writable_shader_data();
	/// A new store for program, holding the values of the current one.
	void rebase_shader_data(const Program* program);
};

} // namespace GL
} // namespace Qor

#endif
