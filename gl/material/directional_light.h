#ifndef QOR_GL_MATERIAL_DIRECTIONAL_LIGHT_H
#define QOR_GL_MATERIAL_DIRECTIONAL_LIGHT_H

#include "datafile/derived_object_loader.h"
#include "gl/material/light.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

/**
A light at infinity that travels along its direction.  Its placement matrix is
always the rotation whose Z axis points against the direction.
*/
class DirectionalLight: public Light
{
public:
	class Loader: public DataFile::DerivedObjectLoader<DirectionalLight, Light::Loader>
	{
	public:
		explicit Loader(DirectionalLight& light);

	protected:
		void init_actions() override;

	private:
		void direction(float x, float y, float z);
	};

private:
	Color transmittance = Color(1.0f, 1.0f, 1.0f, 1.0f);
	Vector3 direction = Vector3(0.0f, 0.0f, -1.0f);

public:
	DirectionalLight() = default;

	/** Stores the unit vector; std::invalid_argument "DirectionalLight::set_direction"
	for a zero or non-finite vector, which has no direction. */
	void set_direction(const Vector3& d);
	const Vector3& get_direction() const { return direction; }
	/// The factor by which the scene receives the colour.
	void set_transmittance(const Color& t);
	const Color& get_transmittance() const { return transmittance; }

	/** Keeps only the direction: the negated Z axis of the matrix.  std::invalid_argument
	"DirectionalLight::set_matrix" when that column has no direction. */
	void set_matrix(const Matrix& m) override;

	using Light::update_shader_data;
	void update_shader_data(ProgramData& data, const std::string& base) const override;

private:
	/// The unit vector of d, or invalid_argument naming the method.
	static Vector3 unit_direction(const Vector3& d, const char* method);
	void place(const Vector3& unit);
};

} // namespace GL
} // namespace Qor

#endif
