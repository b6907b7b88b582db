#ifndef QOR_GL_MATERIAL_MATERIAL_H
#define QOR_GL_MATERIAL_MATERIAL_H

#include <cstdint>
#include <map>
#include <string>
#include "datafile/collection_object_loader.h"
#include "datafile/derived_object_loader.h"
#include "datafile/dynamic_object_loader.h"
#include "gl/color.h"
#include "gl/material/program_data.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Program;
class Sampler;
class Texture;

/**
How a surface is shaded: its uniform values, its textures and sampler, and the
shader program that draws it.  A class names one module and specialisation
values derived from its properties; every material that asks for the same pair
shares one program through the global resources.
*/
class Material
{
public:
	/// The keywords of every material; only the concrete classes' loaders are used.
	class Loader: public DataFile::CollectionObjectLoader<Material>
	{
	protected:
		Loader(Material& material, DataFile::Collection* collection): CollectionObjectLoader<Material>(material, collection) { }

		void init_actions() override;

		/// The named texture of the collection, of any kind.
		const Texture& get_texture(const std::string& name) const;

	private:
		void alpha_cutoff(float cutoff);
		void alpha_cutoff_feather(float cutoff, float feather);
		void sampler(const std::string& name);
	};

	template<typename T>
	class PropertyLoader;

	/// Reads a material whose class ("basic", "unlit", …) a "type" statement names.
	class GenericLoader: public DataFile::DynamicObjectLoader<Material>
	{
	public:
		explicit GenericLoader(DataFile::Collection& collection): DynamicObjectLoader<Material>(&collection) { }

		/// The material made by the "type" statement, until it is stored; null before.
		Material* get_created() const { return object.get(); }

		static const TypeRegistry& get_material_types();

	protected:
		const TypeRegistry& get_type_registry() const override { return get_material_types(); }
	};

	using SpecValues = std::map<std::string, int>;

private:
	const Sampler* sampler = nullptr;
	float alpha_cutoff = 0.0f;
	float alpha_feather = 1.0f;

protected:
	ProgramData shader_data;

	Material();

public:
	virtual ~Material() = default;

	/** The program for the module and values of this material with the extra
	values laid over them, named "_material_<hash>.shader" in the global
	resources and made there on first request. */
	virtual const Program* get_shader_program(const SpecValues& extra) const;
	/// The module name and the class's specialisation values.
	virtual void get_program_setup(std::string& module, SpecValues& values) const = 0;
	/// The tags of every texture the class can bind, ended by a zero tag.
	virtual const Tag* get_texture_tag_list() const = 0;
	/// Null for a tag that is not the class's or has nothing bound.
	virtual const Texture* get_texture(Tag tag) const = 0;
	/// The material's sampler, for every tag.
	virtual const Sampler* get_sampler(Tag tag) const;
	virtual void set_debug_name(const std::string&) { }

	void set_alpha_cutoff(float cutoff);
	float get_alpha_cutoff() const { return alpha_cutoff; }
	void set_alpha_feather(float feather);
	float get_alpha_feather() const { return alpha_feather; }
	void set_sampler(const Sampler* s) { sampler = s; }
	const ProgramData& get_shader_data() const { return shader_data; }

	/// The final values and the program name that get_shader_program would use.
	SpecValues get_spec_values(const SpecValues& extra, std::string& module) const;
	static std::string make_program_name(const std::string& module, const SpecValues& values);
};


/** The keywords of one property of T: a colour or float value with an optional
"_map" texture, or a texture alone. */
template<typename T>
class Material::PropertyLoader: public DataFile::DerivedObjectLoader<T, Material::Loader>
{
public:
	using ColorSetter = void (T::*)(const Color&);
	using FloatSetter = void (T::*)(float);
	using TextureSetter = void (T::*)(const Texture*);

protected:
	PropertyLoader(T& material, DataFile::Collection* collection):
		DataFile::DerivedObjectLoader<T, Material::Loader>(material, collection)
	{ }

	void add_property(const std::string& name, ColorSetter value, TextureSetter map, bool allow_alpha)
	{
		this->add(name, &PropertyLoader::color3, value);
		this->add(name+"_srgb", &PropertyLoader::color3_srgb, value);
		if(allow_alpha)
		{
			this->add(name, &PropertyLoader::color4, value);
			this->add(name+"_srgb", &PropertyLoader::color4_srgb, value);
		}
		if(map)
			this->add(name+"_map", &PropertyLoader::texture, map);
	}

	void add_property(const std::string& name, FloatSetter value, TextureSetter map)
	{
		this->add(name, &PropertyLoader::scalar, value);
		if(map)
			this->add(name+"_map", &PropertyLoader::texture, map);
	}

	void add_property(const std::string& name, TextureSetter map)
	{
		this->add(name+"_map", &PropertyLoader::texture, map);
	}

	/// The texture handler under a keyword of the class's own choice.
	void add_texture(const std::string& keyword, TextureSetter map)
	{
		this->add(keyword, &PropertyLoader::texture, map);
	}

private:
	void color3(ColorSetter set, float r, float g, float b) { (this->obj.*set)(Color(r, g, b, 1.0f)); }
	void color3_srgb(ColorSetter set, float r, float g, float b) { (this->obj.*set)(Color(r, g, b, 1.0f).to_linear()); }
	void color4(ColorSetter set, float r, float g, float b, float a) { (this->obj.*set)(Color(r, g, b, a)); }
	void color4_srgb(ColorSetter set, float r, float g, float b, float a) { (this->obj.*set)(Color(r, g, b, a).to_linear()); }
	void scalar(FloatSetter set, float v) { (this->obj.*set)(v); }
	void texture(TextureSetter set, const std::string& name) { (this->obj.*set)(&this->get_texture(name)); }
};

} // namespace GL
} // namespace Qor

#endif
