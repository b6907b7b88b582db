/*
 * Turns projection and placement parameters into matrices, shader data and culling planes. Setters
 * store their values, then run update_projection for the lens or update_view for position and
 * directions. Both finish in update_frustum_planes, because the world-space planes depend on the
 * two groups together. Culling and point conversion read these results, so a field changed without
 * its rebuild leaves them stale.
 */
#include "gl/render/camera.h"
#include <cmath>
#include <stdexcept>
#include "gl/geometry/bounding_sphere.h"
#include "gl/render/renderable.h"

namespace Qor {
namespace GL {

namespace {

const Tag eye_world_matrix_tag("eye_world_matrix");
const Tag world_eye_matrix_tag("world_eye_matrix");
const Tag clip_eye_matrix_tag("clip_eye_matrix");
const Tag eye_clip_matrix_tag("eye_clip_matrix");

Vector4 scaled_plane(float a, float b, float c, float d, float len)
{
	return Vector4(a/len, b/len, c/len, d/len);
}

Vector3 xyz(const Vector4& v)
{
	return Vector3(v.x, v.y, v.z);
}

} // namespace

Camera::Camera():
	fov(static_cast<float>(M_PI/4)),
	aspect(4.0f/3.0f),
	look_dir(0, 0, -1),
	up_dir(0, 1, 0)
{
	update_projection();
	update_view();
}

void Camera::set_field_of_view(float f)
{
	fov = f;
	update_projection();
}

void Camera::set_orthographic(float w, float h)
{
	fov = 0;
	height = h;
	// A 16 by 9 volume gives an aspect of 1.78, from which update_projection gets back the half
	// width 8.
	if(w)
		aspect = w/h;
	update_projection();
}

void Camera::set_aspect_ratio(float a)
{
	aspect = a;
	update_projection();
}

void Camera::set_depth_clip(float n, float f)
{
	clip_near = n;
	clip_far = f;
	update_projection();
}

void Camera::set_frustum_axis(float x, float y)
{
	frustum_x = x;
	frustum_y = y;
	update_projection();
}

void Camera::set_frustum_rotation(float r)
{
	rotate = r;
	update_projection();
}

void Camera::set_position(const Vector3& p)
{
	position = p;
	update_view();
}

void Camera::set_look_direction(const Vector3& d)
{
	look_dir = normalize(d);
	update_view();
}

void Camera::look_at(const Vector3& p)
{
	// Aims from the current position, so that has to be set first; a later set_position does not
	// aim again.
	set_look_direction(p-position);
}

void Camera::set_up_direction(const Vector3& d)
{
	up_dir = normalize(d);
	update_view();
}

void Camera::set_object_matrix(const Matrix& m)
{
	// Mirrors how update_view fills the columns: 1 is up, 2 is backwards, 3 is the position.
	// Normalising drops any scale, and column 0 is rebuilt rather than read.
	position = xyz(m.column(3));
	look_dir = normalize(-xyz(m.column(2)));
	up_dir = normalize(xyz(m.column(1)));
	update_view();
}

void Camera::copy_parameters(const Camera& o)
{
	fov = o.fov;
	height = o.height;
	aspect = o.aspect;
	clip_near = o.clip_near;
	clip_far = o.clip_far;
	frustum_x = o.frustum_x;
	frustum_y = o.frustum_y;
	rotate = o.rotate;
	position = o.position;
	look_dir = o.look_dir;
	up_dir = o.up_dir;
	update_projection();
	update_view();
}

void Camera::update_projection()
{
	// The perspective half height is measured at the near plane: 0.1 and 45 degrees give about
	// 0.041.
	float hh = (fov ? clip_near*std::tan(fov/2) : height/2);
	float hw = aspect*hh;
	float left = (frustum_x-1)*hw;
	float right = (frustum_x+1)*hw;
	float bottom = (frustum_y-1)*hh;
	float top = (frustum_y+1)*hh;
	Matrix projection = (fov ? Matrix::frustum(left, right, bottom, top, clip_near, clip_far)
		: Matrix::ortho(left, right, bottom, top, clip_near, clip_far));
	proj_matrix = Matrix::rotation(rotate, Vector3(0, 0, 1))*projection;
	shdata.uniform(clip_eye_matrix_tag, proj_matrix);
	shdata.uniform(eye_clip_matrix_tag, Matrix(invert(static_cast<const Matrix::Base&>(proj_matrix))));
	update_frustum_planes();
}

void Camera::update_view()
{
	// The two directions must not be parallel, or the cross product is zero and cannot be
	// normalised. They need not be perpendicular, since up is recomputed below.
	Vector3 right = normalize(cross(look_dir, up_dir));
	Vector3 up = cross(right, look_dir);
	Matrix m;
	for(unsigned i=0; i<3; ++i)
	{
		m(i, 0) = right[i];
		m(i, 1) = up[i];
		m(i, 2) = -look_dir[i];
		m(i, 3) = position[i];
	}
	matrix = m;
	view_matrix = invert(static_cast<const Matrix::Base&>(matrix));
	shdata.uniform(world_eye_matrix_tag, matrix);
	shdata.uniform(eye_world_matrix_tag, view_matrix);
	update_frustum_planes();
}

void Camera::update_frustum_planes()
{
	Vector4 eye[N_PLANES];
	if(fov)
	{
		// Dividing by lt or lu makes the normals unit length, so plane values are distances. At
		// z=-1 the bottom plane is zero at y=-t.
		float t = std::tan(fov/2);
		float u = t*aspect;
		float lt = std::sqrt(1+t*t);
		float lu = std::sqrt(1+u*u);
		eye[0] = scaled_plane(0, 1, -t, 0, lt);
		eye[1] = scaled_plane(0, -1, -t, 0, lt);
		eye[2] = scaled_plane(1, 0, -u, 0, lu);
		eye[3] = scaled_plane(-1, 0, -u, 0, lu);
	}
	else
	{
		float hh = height/2;
		float hw = aspect*hh;
		eye[0] = Vector4(0, 1, 0, hh);
		eye[1] = Vector4(0, -1, 0, hh);
		eye[2] = Vector4(1, 0, 0, hw);
		eye[3] = Vector4(-1, 0, 0, hw);
	}
	eye[4] = Vector4(0, 0, 1, clip_far);
	eye[5] = Vector4(0, 0, -1, -clip_near);

	for(unsigned i=0; i<N_PLANES; ++i)
	{
		// A w of 0 keeps the translation out of the normal; the offset below brings it in. For a
		// camera at z=5 looking down -Z with far 10, the far plane gets d=10-5=5 and lies at z=-5.
		Vector3 n = xyz(matrix*Vector4(eye[i].x, eye[i].y, eye[i].z, 0));
		frustum_planes[i] = Vector4(n, eye[i].w-dot(n, position));
	}
}

bool Camera::is_in_frustum(const Renderable& renderable) const
{
	const Matrix* m = renderable.get_matrix();
	const Geometry::BoundingSphere<float, 3>* sphere = renderable.get_bounding_sphere();
	if(!m || !sphere || sphere->is_empty())
		return true;

	const Vector3& sc = sphere->get_center();
	Vector4 c = *m*Vector4(sc.x, sc.y, sc.z, 1);
	float r = sphere->get_radius()*length(xyz(m->column(0)));
	for(const Vector4& p: frustum_planes)
	{
		float s = p.x*c.x+p.y*c.y+p.z*c.z+p.w*c.w;
		// Rejects only a sphere whose centre is more than r behind a plane: with r 2, s=-3 is out
		// (9>4) and s=-1 stays.
		if(s<0 && s*s>r*r)
			return false;
	}
	return true;
}

Vector3 Camera::project(const Vector4& p) const
{
	Vector4 q = proj_matrix*(view_matrix*p);
	return Vector3(q.x/q.w, q.y/q.w, q.z/q.w);
}

Vector4 Camera::unproject(const Vector4& p) const
{
	Matrix inverse = invert(static_cast<const Matrix::Base&>(proj_matrix));
	Vector4 e = inverse*Vector4(p.x, p.y, p.z, 1);
	// p.w takes no part in undoing the projection; it decides here whether the camera's
	// translation is added.
	return matrix*Vector4(e.x/e.w, e.y/e.w, e.z/e.w, p.w);
}

} // namespace GL
} // namespace Qor
