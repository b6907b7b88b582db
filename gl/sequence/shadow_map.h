#ifndef QOR_GL_SEQUENCE_SHADOW_MAP_H
#define QOR_GL_SEQUENCE_SHADOW_MAP_H

#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "datafile/derived_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/framebuffer.h"
#include "gl/linal/vector.h"
#include "gl/material/program_data.h"
#include "gl/matrix.h"
#include "gl/pipeline/rect.h"
#include "gl/render/camera.h"
#include "gl/sequence/effect.h"
#include "gl/texture_2d.h"

namespace Qor {
namespace GL {

class DirectionalLight;
class Light;
class Lighting;
class PointLight;
class Sampler;

/**
Shadows for the lights of one lighting.  Once per frame the casters of every
light are rendered, seen from the light, into that light's square of one depth
atlas; the content is then rendered with the atlas bound as "shadow_map" and
the "ShadowMap" block filled, indexed like the lighting's lights.  A
directional light has one orthographic view snapped to whole texels; a point
light four perspective views that tile its square as triangles.
*/
class ShadowMap: public Effect
{
public:
	class Template: public Effect::Template
	{
	public:
		/// A light entry of a template: the light, its square's edge and the caster's slot.
		struct ShadowedLight
		{
			class Loader: public DataFile::ObjectLoader<ShadowedLight>
			{
			public:
				explicit Loader(ShadowedLight&);
			};

			const Light* light = nullptr;
			/// 0 until a "size" statement; a light without one is refused at load.
			unsigned size = 0;
			std::string shadow_caster;
		};

		class Loader: public DataFile::DerivedObjectLoader<Template, Effect::Template::Loader>
		{
		public:
			Loader(Template&, DataFile::Collection&);

		private:
			void light(const std::string&);
			void lighting(const std::string&);
			void size(unsigned);
			void target(float, float, float);
		};

		unsigned width = 2048;
		unsigned height = 2048;
		const Lighting* lighting = nullptr;
		std::vector<ShadowedLight> lights;
		LinAl::Vector3 target;
		float radius = 1.0f;
		float depth_bias = 4.0f;
		float darkness = 1.0f;

		std::unique_ptr<Effect> create(const std::map<std::string, Renderable*>&) const override;
	};

	struct ShadowedLight
	{
		const Light* light;
		/// The light's index in the lighting, and of its "shadows" entry.
		int shadow_index;
		Rect region;
		/// 1 directional, 2 point, as the shader reads it.
		int type;
		/// First view in views, and first matrix in "shd_world_matrix".
		int view_index;
		Renderable* shadow_caster;
	};

	struct ShadowView
	{
		int light;
		int face;
		Camera camera;
		Matrix face_matrix;
	};

	/// As many "shadows" entries as the shader block has.
	static constexpr unsigned MAX_SHADOWS = 6;

private:
	unsigned width;
	unsigned height;
	const Lighting* lighting;
	std::vector<ShadowedLight> lights;
	// A deque keeps every camera at its address while lights are added.
	std::deque<ShadowView> views;
	Framebuffer fbo;
	Texture2D depth_buf;
	const Sampler* sampler;
	LinAl::Vector3 target;
	float radius = 1.0f;
	float depth_bias = 4.0f;
	float darkness = 1.0f;
	ProgramData shdata;
	bool rendered = false;

public:
	ShadowMap(unsigned width, unsigned height, Renderable& content, const Lighting& lighting);
	/// A size × size atlas without a lighting, for this one light.
	ShadowMap(unsigned size, Renderable& content, const DirectionalLight& light, Renderable& caster);
	~ShadowMap() override;

	/// The point the directional views centre on, and their half extent and the point views' range.
	void set_target(const LinAl::Vector3& target, float radius);
	/// In texel widths; std::invalid_argument "ShadowMap::set_depth_bias" below 0.
	void set_depth_bias(float bias);
	/// 0 leaves shadows unseen, 1 black; std::invalid_argument "ShadowMap::set_darkness" outside.
	void set_darkness(float darkness);

	/** Adds the light with its square of size texels in the atlas.  std::invalid_argument
	"ShadowMap::add_light" for a light the lighting lacks or a zero size; invalid_operation
	"ShadowMap::add_light" for a second light without a lighting, a shadow index beyond the
	block or a square that finds no place.  Nothing is added on failure. */
	void add_light(const DirectionalLight& light, unsigned size, Renderable& caster);
	void add_light(const PointLight& light, unsigned size, Renderable& caster);

	const std::vector<ShadowedLight>& get_lights() const { return lights; }
	const std::deque<ShadowView>& get_views() const { return views; }
	const Texture2D& get_depth_texture() const { return depth_buf; }
	const ProgramData& get_shader_data() const { return shdata; }

	void setup_frame(Renderer&) override;
	void finish_frame() override;
	void render(Renderer&, Tag) override;
	void set_debug_name(const std::string&) override { }

private:
	void init();
	void add_light(const Light& light, int type, unsigned size, Renderable& caster);
	int find_shadow_index(const Light& light) const;
	Rect allocate_region(unsigned size) const;
	void setup_point_views(std::size_t first);
	void place_view(ShadowView& view);
	void render_view(Renderer&, const ShadowView& view);
	static std::string entry_name(int index, const char* member);
};

} // namespace GL
} // namespace Qor

#endif
