#ifndef QOR_GL_MATERIAL_TECHNIQUE_H
#define QOR_GL_MATERIAL_TECHNIQUE_H

#include <map>
#include <string>
#include "datafile/collection_object_loader.h"
#include "gl/material/render_method.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Material;
class ProgramData;
class Texture;

/**
How one kind of surface is drawn in each kind of pass: a render method per
render tag.  A technique may inherit another's methods and replace their
materials, textures and uniform values by the slot names the methods declare.
*/
class Technique
{
public:
	class Loader: public DataFile::CollectionObjectLoader<Technique>
	{
	public:
		/// Without a collection "method" and "inherit" raise DataFile::no_collection.
		Loader(Technique& technique, DataFile::Collection* collection);
		Loader(Technique& technique, DataFile::Collection& collection): Loader(technique, &collection) { }

	protected:
		void init_actions() override;

	private:
		void inherit(const std::string& parent);
		void method(const std::string& tag_name);
	};

	/// Reads the overrides of an "inherit" block.
	class InheritLoader: public DataFile::CollectionObjectLoader<Technique>
	{
	public:
		InheritLoader(Technique& technique, DataFile::Collection* collection);

	private:
		void material(const std::string& slot, const std::string& name);
		void texture(const std::string& slot, const std::string& name);
		void uniforms();
	};

	using MethodMap = std::map<Tag, RenderMethod>;

private:
	MethodMap methods;

public:
	/// A default method under the tag; key_error when the tag has one already.
	RenderMethod& add_method(Tag tag);
	bool has_method(Tag tag) const { return methods.count(tag); }
	/// Null when there is none.
	const RenderMethod* find_method(Tag tag) const;
	/// key_error when there is none.
	const RenderMethod& get_method(Tag tag) const;
	const MethodMap& get_methods() const { return methods; }

	/// Sets the texture of every slot of that name, keeping samplers; whether any changed.
	bool replace_texture(const std::string& slot, const Texture* texture);
	/// Sets the material of every method of that material slot; whether any changed.
	bool replace_material(const std::string& slot, const Material* material);
	/// Sets the slotted uniforms of every method from values; whether any was set.
	bool replace_uniforms(const ProgramData& values);
};

} // namespace GL
} // namespace Qor

#endif
