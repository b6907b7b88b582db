/*
 * Turns a direction, given as a vector or as the Z axis of a matrix, into a unit vector and a
 * matching rotation, and writes the light into a uniform slot. Both setters go through
 * unit_direction, then place, then changed, and that last step is what makes a lighting rewrite
 * the slot.
 */
#include "gl/material/directional_light.h"
#include <cmath>
#include <stdexcept>
#include "gl/material/program_data.h"

using namespace std;

namespace Qor {
namespace GL {

DirectionalLight::Loader::Loader(DirectionalLight& l):
	DerivedObjectLoader<DirectionalLight, Light::Loader>(l)
{
	static ActionMap shared;
	set_actions(shared);
}

void DirectionalLight::Loader::init_actions()
{
	add("color", &Loader::color);
	add("direction", &Loader::direction);
}

void DirectionalLight::Loader::direction(float x, float y, float z)
{
	obj.set_direction(Vector3(x, y, z));
}

Vector3 DirectionalLight::unit_direction(const Vector3& d, const char* method)
{
	float len = LinAl::length(d);
	// The negated comparison also catches NaN, for which every ordering test is false.
	if(!(len>0.0f) || !isfinite(len))
		throw invalid_argument(method);
	return d/len;
}

void DirectionalLight::set_direction(const Vector3& d)
{
	// unit_direction throws before anything is stored, so a bad vector leaves direction, matrix
	// and change count as they were.
	place(unit_direction(d, "DirectionalLight::set_direction"));
	changed();
}

void DirectionalLight::set_transmittance(const Color& t)
{
	transmittance = t;
	changed();
}

void DirectionalLight::set_matrix(const Matrix& m)
{
	Vector3 unit = unit_direction(Vector3(-m(0, 2), -m(1, 2), -m(2, 2)), "DirectionalLight::set_matrix");
	place(unit);
	changed();
}

void DirectionalLight::place(const Vector3& d)
{
	direction = d;
	// Near the Z axis the cross product with Z loses precision: take Y there.
	Vector3 reference = (abs(d.z)*20.0f>abs(d.x)+abs(d.y) ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f));
	// For d = (0, 0, -1) the reference is Y, side becomes (1, 0, 0) and up (0, 1, 0), which gives
	// the identity matrix.
	Vector3 side = LinAl::normalize(LinAl::cross(d, reference));
	Vector3 up = LinAl::cross(side, d);
	const float columns[16] = {
		side.x, side.y, side.z, 0.0f,
		up.x, up.y, up.z, 0.0f,
		-d.x, -d.y, -d.z, 0.0f,
		0.0f, 0.0f, 0.0f, 1.0f };
	matrix = Matrix(columns);
}

void DirectionalLight::update_shader_data(ProgramData& data, const string& base) const
{
	data.uniform(Tag(base+".type"), 1);
	// Points towards the light, hence the minus signs; w = 0 marks a direction, not a place.
	data.uniform(Tag(base+".position"), -direction.x, -direction.y, -direction.z, 0.0f);
	data.uniform(Tag(base+".color"), color.r*transmittance.r, color.g*transmittance.g, color.b*transmittance.b);
	data.uniform(Tag(base+".attenuation"), 1.0f, 0.0f, 0.0f);
}

} // namespace GL
} // namespace Qor
