#ifndef QOR_GL_RENDER_CAMERA_H
#define QOR_GL_RENDER_CAMERA_H

#include "datafile/object_loader.h"
#include "gl/material/program_data.h"
#include "gl/matrix.h"
#include "gl/render/placeable.h"

namespace Qor {
namespace GL {

class Renderable;

/**
How the world is seen: a perspective or orthographic projection, shifted and
rotated when asked, and a view from a position along a look and an up
direction.  Every setter rebuilds the matrices, their inverses, the shader
data ("CameraTransform") and six world-space culling planes at once, so draws
and culling read ready values.  The Placeable matrix is the object matrix,
eye to world.
*/
class Camera: public Placeable
{
public:
	/** Reads a camera's statements in file order.  A statement that would
	make the camera's directions zero is refused at its line. */
	class Loader: public DataFile::ObjectLoader<Camera>
	{
	public:
		explicit Loader(Camera&);

	private:
		void init_actions() override;
		void aspect_ratio(float);
		void depth_clip(float, float);
		void field_of_view(float);
		void look_at(float, float, float);
		void look_direction(float, float, float);
		void orthographic(float, float);
		void position(float, float, float);
		void up_direction(float, float, float);
	};

	/// Culling planes, in the order bottom, top, left, right, far, near.
	static constexpr unsigned N_PLANES = 6;

private:
	float fov;
	float height = 0;
	float aspect;
	float clip_near = 0.1f;
	float clip_far = 10;
	float frustum_x = 0;
	float frustum_y = 0;
	float rotate = 0;
	Vector3 position;
	Vector3 look_dir;
	Vector3 up_dir;
	Matrix view_matrix;
	Matrix proj_matrix;
	ProgramData shdata;
	Vector4 frustum_planes[N_PLANES];

public:
	/// Perspective, 45 degrees, aspect 4/3, depth 0.1 to 10, at the origin looking down -Z.
	Camera();

	/// Vertical angle in radians; 0 selects the orthographic projection.
	void set_field_of_view(float);
	/// A width of 0 keeps the aspect ratio.
	void set_orthographic(float width, float height);
	void set_aspect_ratio(float);
	void set_depth_clip(float near, float far);
	/// Shifts the view volume in units of its half width and half height; culling ignores it.
	void set_frustum_axis(float x, float y);
	/// Turns the image about the view axis; culling ignores it.
	void set_frustum_rotation(float);

	void set_position(const Vector3&);
	/// Stored normalised; a zero vector gives non-number matrices.
	void set_look_direction(const Vector3&);
	void look_at(const Vector3&);
	void set_up_direction(const Vector3&);
	void set_object_matrix(const Matrix&);
	void set_matrix(const Matrix& m) override { set_object_matrix(m); }

	/// Projection and view parameters of another camera.
	void copy_parameters(const Camera&);

	float get_field_of_view() const { return fov; }
	/// The height of the orthographic view volume.
	float get_orthographic_height() const { return height; }
	float get_aspect_ratio() const { return aspect; }
	float get_near_clip() const { return clip_near; }
	float get_far_clip() const { return clip_far; }
	const Vector3& get_position() const { return position; }
	const Vector3& get_look_direction() const { return look_dir; }
	const Vector3& get_up_direction() const { return up_dir; }
	const Matrix& get_projection_matrix() const { return proj_matrix; }
	const Matrix& get_view_matrix() const { return view_matrix; }
	const Matrix& get_object_matrix() const { return matrix; }
	const ProgramData& get_shader_data() const { return shdata; }
	/** World-space plane i (a, b, c, d) in the order bottom, top, left, right,
	far, near; a point is inside when a*x + b*y + c*z + d >= 0. */
	const Vector4& get_frustum_plane(unsigned i) const { return frustum_planes[i]; }

	/// A renderable without a placement or without known bounds is always inside.
	bool is_in_frustum(const Renderable&) const;

	/// World point to normalised device coordinates.
	Vector3 project(const Vector4&) const;
	Vector3 project(const Vector3& p) const { return project(Vector4(p.x, p.y, p.z, 1)); }
	/// With w 1 a world point, with w 0 a world direction.
	Vector4 unproject(const Vector4&) const;
	Vector4 unproject(const Vector3& p) const { return unproject(Vector4(p.x, p.y, p.z, 1)); }

private:
	void update_projection();
	void update_view();
	void update_frustum_planes();
};

} // namespace GL
} // namespace Qor

#endif
