/*
 * Keeps a point light's position, placement matrix and attenuation, reports each change through
 * changed(), and writes the light as uniforms under a prefix given by the caller.
 */
#include "gl/material/point_light.h"
#include "gl/material/program_data.h"

using namespace std;

namespace Qor {
namespace GL {

PointLight::Loader::Loader(PointLight& l):
	DerivedObjectLoader<PointLight, Light::Loader>(l)
{
	static ActionMap shared;
	set_actions(shared);
}

void PointLight::Loader::init_actions()
{
	add("color", &Loader::color);
	add("position", &Loader::position);
	add("attenuation", &Loader::attenuation);
}

void PointLight::Loader::position(float x, float y, float z)
{
	obj.set_position(Vector3(x, y, z));
}

void PointLight::Loader::attenuation(float c, float l, float q)
{
	obj.set_attenuation(c, l, q);
}

void PointLight::set_position(const Vector3& p)
{
	position = p;
	matrix = Matrix::translation(p);
	changed();
}

void PointLight::set_attenuation(float c, float l, float q)
{
	// With the default factors 1, 0 and 1, a distance of 2 gives 1 / (1 + 0 + 4) = 0.2 of the
	// intensity.
	attenuation = Vector3(c, l, q);
	changed();
}

void PointLight::set_matrix(const Matrix& m)
{
	// Column 3 holds the translation. set_position then rebuilds the matrix, which drops any
	// rotation or scale.
	set_position(Vector3(m(0, 3), m(1, 3), m(2, 3)));
}

void PointLight::update_shader_data(ProgramData& data, const string& base) const
{
	data.uniform(Tag(base+".type"), 2);
	// A base of "light" gives "light.position"; w is 1 because this is a point and not a
	// direction.
	data.uniform(Tag(base+".position"), position.x, position.y, position.z, 1.0f);
	data.uniform(Tag(base+".color"), color.r, color.g, color.b);
	data.uniform(Tag(base+".attenuation"), attenuation);
}

} // namespace GL
} // namespace Qor
