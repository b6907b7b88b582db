#ifndef QOR_GL_MATERIAL_LIGHT_H
#define QOR_GL_MATERIAL_LIGHT_H

#include <cstdint>
#include <string>
#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/color.h"
#include "gl/matrix.h"
#include "gl/render/placeable.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class ProgramData;

/**
A light source that writes itself into one slot of a lighting's uniforms.
Every change raises the change count by one, so that a lighting rewrites the
slot only when the light moved on since its last write.
*/
class Light: public Placeable
{
public:
	/// The keyword that every light has; the kinds' loaders register it in their own tables.
	class Loader: public DataFile::ObjectLoader<Light>
	{
	protected:
		explicit Loader(Light& light): ObjectLoader<Light>(light) { }

		void color(float r, float g, float b);
	};

	/// Reads a light whose kind ("directional" or "point") a "type" statement names.
	class GenericLoader: public DataFile::DynamicObjectLoader<Light>
	{
	public:
		explicit GenericLoader(DataFile::Collection& collection): DynamicObjectLoader<Light>(&collection) { }

		/// The light made by the "type" statement, until it is stored; null before.
		Light* get_created() const { return object.get(); }

		static const TypeRegistry& get_light_types();

	protected:
		const TypeRegistry& get_type_registry() const override { return get_light_types(); }
	};

protected:
	Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
	std::uint32_t generation = 0;

	Light() = default;

public:
	void set_color(const Color& c);
	const Color& get_color() const { return color; }
	std::uint32_t get_generation() const { return generation; }

	/// Writes the light into slot index, under the names "light_sources[index].*".
	void update_shader_data(ProgramData& data, unsigned index) const;
	/// Writes type, position, colour and attenuation under base + ".<member>".
	virtual void update_shader_data(ProgramData& data, const std::string& base) const = 0;

protected:
	void changed() { ++generation; }
	/// Writes the four members of a slot in the order type, position, colour, attenuation.
	static void write_slot(ProgramData& data, const std::string& base, int type, const float (&position)[4],
		const Color& color, const Vector3& attenuation);
private:
	static void write_members(ProgramData& data, const Tag (&tags)[4], int type, const float (&position)[4],
		const Color& color, const Vector3& attenuation);
};

} // namespace GL
} // namespace Qor

#endif
