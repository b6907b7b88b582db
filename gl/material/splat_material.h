#ifndef QOR_GL_MATERIAL_SPLAT_MATERIAL_H
#define QOR_GL_MATERIAL_SPLAT_MATERIAL_H

#include <cstdint>
#include <string>
#include <vector>
#include "core/non_copyable.h"
#include "gl/material/material.h"
#include "gl/pixel_format.h"

namespace Qor {
namespace GL {

class Texture2D;
class Texture2DArray;

/**
Several physically based surfaces blended over one mesh, as terrain is
painted: each vertex names up to three sub-materials by its groups and mixes
them by its weights.  The images of one map kind, across all sub-materials,
are packed into one 2D texture array that the material owns.  Its content
comes only from its loader.
*/
class SplatMaterial: public Material, private NonCopyable
{
public:
	/// The sub-materials the shader block has room for.
	static constexpr unsigned max_sub_materials = 128;

	struct SubMap
	{
		std::string image;
		std::int32_t layer = -1;
	};

	struct SubMaterial
	{
		class Loader: public DataFile::ObjectLoader<SubMaterial>
		{
		public:
			explicit Loader(SubMaterial& sub);

		protected:
			void init_actions() override;

		private:
			void base_color(float r, float g, float b);
			void emission(float r, float g, float b);
			void map_image(SubMap SubMaterial::*member, const std::string& name);
			void tint(float r, float g, float b, float a);
		};

		Color base_color{ 0.8f, 0.8f, 0.8f, 1.0f };
		Color tint{ 1.0f, 1.0f, 1.0f, 1.0f };
		float metalness = 0.0f;
		float roughness = 0.5f;
		Color emission{ 0.0f, 0.0f, 0.0f, 1.0f };
		SubMap base_color_map;
		SubMap normal_map;
		SubMap metalness_map;
		SubMap roughness_map;
		SubMap occlusion_map;
		SubMap emission_map;
	};

	struct MapArray
	{
		Texture2DArray* texture = nullptr;
		PixelFormat format = PixelFormat();
		std::uint32_t width = 0;
		std::uint32_t height = 0;
		std::uint32_t n_layers = 0;

		void create_texture();
	};

	class Loader: public DataFile::DerivedObjectLoader<SplatMaterial, Material::PropertyLoader<SplatMaterial>>
	{
	public:
		Loader(SplatMaterial& material, DataFile::Collection& collection): Loader(material, &collection) { }
		/// Without a collection the finish step raises DataFile::no_collection.
		Loader(SplatMaterial& material, DataFile::Collection* collection);

	protected:
		void init_actions() override;
		void finish() override;

	private:
		void map_storage(MapArray SplatMaterial::*array, PixelFormat fmt, unsigned width, unsigned height);
		void sub();
	};

private:
	std::vector<SubMaterial> sub_materials;
	MapArray base_color_array;
	MapArray normal_array;
	MapArray metalness_array;
	MapArray roughness_array;
	MapArray occlusion_array;
	MapArray emission_array;
	const Texture2D* fresnel_lookup = nullptr;
	const Sampler* fresnel_sampler = nullptr;

public:
	/// Needs the global resources and a current GL context: it may render the lookup.
	SplatMaterial();
	~SplatMaterial() override;

	const std::vector<SubMaterial>& get_sub_materials() const { return sub_materials; }

	void get_program_setup(std::string& module, SpecValues& values) const override;
	const Tag* get_texture_tag_list() const override;
	const Texture* get_texture(Tag tag) const override;
	const Sampler* get_sampler(Tag tag) const override;

private:
	void check_storages() const;
	void update_uniforms();
	void load_sub_maps(DataFile::Collection& collection, unsigned index);
	void load_sub_map(DataFile::Collection& collection, unsigned index, SubMap SubMaterial::*member, MapArray& array);
};

} // namespace GL
} // namespace Qor

#endif
