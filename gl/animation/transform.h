#ifndef QOR_GL_ANIMATION_TRANSFORM_H
#define QOR_GL_ANIMATION_TRANSFORM_H

#include "datafile/object_loader.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

/**
A placement split into position, Euler angles (radians) and scale, with a mask
of the components that were written.  The matrix is T * Rz * Ry * Rx * S.
*/
class Transform
{
public:
	/// Reads a transform from data-file statements; angles are in degrees.
	class Loader: public DataFile::ObjectLoader<Transform>
	{
	public:
		explicit Loader(Transform&);

	private:
		void position_x(float);
		void position_y(float);
		void position_z(float);
		void position(float, float, float);
		void euler_x(float);
		void euler_y(float);
		void euler_z(float);
		void euler(float, float, float);
		void rotation(float, float, float, float);
		void scale_x(float);
		void scale_y(float);
		void scale_z(float);
		void scale_uniform(float);
		void scale(float, float, float);
	};

	enum ComponentMask: unsigned
	{
		POSITION_X = 0x001,
		POSITION_Y = 0x002,
		POSITION_Z = 0x004,
		POSITION = 0x007,
		EULER_X = 0x008,
		EULER_Y = 0x010,
		EULER_Z = 0x020,
		EULER = 0x038,
		SCALE_X = 0x040,
		SCALE_Y = 0x080,
		SCALE_Z = 0x100,
		SCALE = 0x1C0
	};

private:
	Vector3 position{ 0.0f, 0.0f, 0.0f };
	Vector3 euler{ 0.0f, 0.0f, 0.0f };
	Vector3 scale{ 1.0f, 1.0f, 1.0f };
	unsigned mask = 0;

public:
	void set_position(const Vector3&);
	void set_euler(const Vector3&);
	/// Replaces the Euler angles with those of the rotation of angle about axis.
	void set_rotation(float angle, const Vector3& axis);
	void set_scale(float);
	void set_scale(const Vector3&);

	const Vector3& get_position() const { return position; }
	const Vector3& get_euler() const { return euler; }
	const Vector3& get_scale() const { return scale; }
	unsigned get_mask() const { return mask; }

	Matrix to_matrix() const;
	/// Splits m into translation, Z-Y-X rotation and the diagonal of what remains; shear is lost.
	static Transform from_matrix(const Matrix& m);
};

} // namespace GL
} // namespace Qor

#endif
