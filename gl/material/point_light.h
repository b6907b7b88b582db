#ifndef QOR_GL_MATERIAL_POINT_LIGHT_H
#define QOR_GL_MATERIAL_POINT_LIGHT_H

#include "datafile/derived_object_loader.h"
#include "gl/material/light.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

/**
A light at a position whose intensity falls off with distance d as
1 / (constant + linear d + quadratic d²).  Its placement matrix is always the
translation to its position.
*/
class PointLight: public Light
{
public:
	class Loader: public DataFile::DerivedObjectLoader<PointLight, Light::Loader>
	{
	public:
		explicit Loader(PointLight& light);

	protected:
		void init_actions() override;

	private:
		void position(float x, float y, float z);
		void attenuation(float constant, float linear, float quadratic);
	};

private:
	Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
	Vector3 attenuation = Vector3(1.0f, 0.0f, 1.0f);

public:
	PointLight() = default;

	void set_position(const Vector3& p);
	const Vector3& get_position() const { return position; }
	void set_attenuation(float constant, float linear, float quadratic);
	/// Constant, linear and quadratic factor.
	const Vector3& get_attenuation() const { return attenuation; }

	/// Keeps only the translation.
	void set_matrix(const Matrix& m) override;

	using Light::update_shader_data;
	void update_shader_data(ProgramData& data, const std::string& base) const override;
};

} // namespace GL
} // namespace Qor

#endif
