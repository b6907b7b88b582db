#ifndef QOR_GL_MATERIAL_LIGHTING_H
#define QOR_GL_MATERIAL_LIGHTING_H

#include <cstdint>
#include <string>
#include <vector>
#include "datafile/collection_object_loader.h"
#include "gl/color.h"
#include "gl/material/program_data.h"

namespace Qor {
namespace GL {

class Light;

/**
The lighting of a render pass: ambient colour, fog and up to six lights, kept
as the uniform values of the "Lighting" block.  A light's slot is its place in
attach order; lights are rewritten only when their change count moved.
*/
class Lighting
{
public:
	class Loader: public DataFile::CollectionObjectLoader<Lighting>
	{
	public:
		Loader(Lighting& lighting, DataFile::Collection& collection);
		/// Without a collection "light" raises DataFile::no_collection.
		Loader(Lighting& lighting, DataFile::Collection* collection);

	protected:
		void init_actions() override;

	private:
		void ambient(float r, float g, float b);
		void fog_color(float r, float g, float b);
		void fog_density(float d);
		void fog_half_distance(float d);
		void light_inline();
		void light(const std::string& name);
	};

	static constexpr unsigned MAX_LIGHTS = 6;

private:
	struct LightEntry
	{
		const Light* light;
		/// The light's change count at its last write into its slot.
		std::uint32_t generation;
		bool written;
	};

	Color ambient;
	Color fog_color;
	float fog_density = 0.0f;
	mutable std::vector<LightEntry> lights;
	mutable ProgramData shader_data;

public:
	Lighting();

	void set_ambient(const Color& c);
	const Color& get_ambient() const { return ambient; }
	void set_fog_color(const Color& c);
	const Color& get_fog_color() const { return fog_color; }
	/// std::invalid_argument "Lighting::set_fog_density" for a negative or NaN density.
	void set_fog_density(float d);
	float get_fog_density() const { return fog_density; }
	/// The density at which half of a surface's colour remains at that eye distance.
	void set_fog_half_distance(float distance);

	/** Appends the light unless it is attached already; invalid_operation
	"Lighting::attach" for a seventh light, since the block has six slots. */
	void attach(const Light& light);
	/// Lights behind it move one slot forward; the slot freed at the end is switched off.
	void detach(const Light& light);
	/// The light's slot, or -1.
	int find_light_index(const Light& light) const;

	/// The uniform values, with the slots of changed lights rewritten first.
	const ProgramData& get_shader_data() const;

private:
	static std::string slot_name(unsigned index, const char* member);
};

} // namespace GL
} // namespace Qor

#endif
