#ifndef QOR_GL_MATERIAL_BASIC_MATERIAL_H
#define QOR_GL_MATERIAL_BASIC_MATERIAL_H

#include "gl/material/material.h"

namespace Qor {
namespace GL {

/**
The Phong material: diffuse, specular with shininess, emission and
reflectivity, each replaceable by a texture map, and an optional normal map.
Setting a map, or a value that switches a term on or off, changes the program.
*/
class BasicMaterial: public Material
{
public:
	class Loader: public DataFile::DerivedObjectLoader<BasicMaterial, Material::PropertyLoader<BasicMaterial>>
	{
	public:
		Loader(BasicMaterial& material, DataFile::Collection& collection): Loader(material, &collection) { }
		/// Without a collection "sampler" and the "_map" keywords raise DataFile::no_collection.
		Loader(BasicMaterial& material, DataFile::Collection* collection);

	protected:
		void init_actions() override;
	};

private:
	Color diffuse;
	const Texture* diffuse_map = nullptr;
	Color specular;
	const Texture* specular_map = nullptr;
	float shininess = 0.0f;
	const Texture* shininess_map = nullptr;
	const Texture* normal_map = nullptr;
	Color emission;
	const Texture* emission_map = nullptr;
	float reflectivity = 0.0f;
	const Texture* reflectivity_map = nullptr;

public:
	BasicMaterial();

	void set_diffuse(const Color& c);
	const Color& get_diffuse() const { return diffuse; }
	void set_specular(const Color& c);
	const Color& get_specular() const { return specular; }
	void set_emission(const Color& c);
	const Color& get_emission() const { return emission; }
	void set_shininess(float s);
	float get_shininess() const { return shininess; }
	void set_reflectivity(float r);
	float get_reflectivity() const { return reflectivity; }

	void set_diffuse_map(const Texture* t) { diffuse_map = t; }
	void set_specular_map(const Texture* t) { specular_map = t; }
	void set_shininess_map(const Texture* t) { shininess_map = t; }
	void set_normal_map(const Texture* t) { normal_map = t; }
	void set_emission_map(const Texture* t) { emission_map = t; }
	void set_reflectivity_map(const Texture* t) { reflectivity_map = t; }

	void get_program_setup(std::string& module, SpecValues& values) const override;
	const Tag* get_texture_tag_list() const override;
	const Texture* get_texture(Tag tag) const override;
};

} // namespace GL
} // namespace Qor

#endif
