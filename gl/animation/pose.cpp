/*
 * Holds the matrices of a posed armature, indexed by link index. An armature must be set before
 * links are turned, and parents turned before their children, since a child takes its parent's
 * matrix as it stands at that moment.
 */
#include "gl/animation/pose.h"
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "gl/animation/armature.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

Pose::Pose(const Armature& a)
{
	set_armature(a);
}

void Pose::set_armature(const Armature& a)
{
	if(armature)
		throw invalid_operation("Pose::set_armature");
	// Runs before the pointer is stored, so a refused armature leaves the pose without one.
	cover_links(a, "Pose::set_armature");
	armature = &a;
}

void Pose::cover_links(const Armature& a, const char* caller)
{
	// An index near 2^32 would otherwise ask for gigabytes, or wrap to no entries at all.
	unsigned max = a.get_max_link_index();
	if(max>MAX_LINK_INDEX)
		throw std::length_error(caller);
	// New entries are identity, as for links never turned.
	if(max>=links.size())
		links.resize(max+1);
}

void Pose::rotate_link(unsigned index, float angle, const Vector3& axis)
{
	// Links the armature gained since the pose was made get their entries now.
	if(armature)
		cover_links(*armature, "Pose::rotate_link");
	// This also stops a pose without an armature, which has no entries, before the pointer is used
	// below.
	if(index>=links.size())
		throw std::out_of_range("Pose::rotate_link");
	const Armature::Link& link = armature->get_link(index);
	const Vector3& b = link.get_base();

	Matrix local = links[index].local_matrix*Matrix::rotation(angle, axis);
	// The base point must stay put, so the shift it suffered is undone. With base (1,0,0) and a
	// first half turn about z, p is (-1,0,0) and the translation (2,0,0).
	Vector4 p = local*Vector4(b, 1.0f);
	local = Matrix::translation(Vector3(b.x-p.x, b.y-p.y, b.z-p.z))*local;

	LinkMatrices& entry = links[index];
	entry.local_matrix = local;
	if(const Armature::Link* parent = link.get_parent())
		entry.matrix = links[parent->get_index()].matrix*local;
	else
		entry.matrix = local;
}

const Matrix& Pose::get_link_matrix(unsigned index) const
{
	if(index>=links.size())
		throw std::out_of_range("Pose::get_link_matrix");
	// The reference lasts only until rotate_link or set_armature grows the entries.
	return links[index].matrix;
}


Pose::Loader::Loader(Pose& p, DataFile::Collection& c):
	Loader(p, &c)
{ }

Pose::Loader::Loader(Pose& p, DataFile::Collection* c):
	CollectionObjectLoader<Pose>(p, c)
{
	add("armature", &Loader::armature);
	add("link", &Loader::link);
}

void Pose::Loader::armature(const std::string& name)
{
	obj.set_armature(get_collection().get<Armature>(name));
}

void Pose::Loader::link(const std::string& name)
{
	// Link names are resolved through the armature, so its statement has to precede the links.
	if(!obj.armature)
		throw std::logic_error("Armature must be specified first");
	LinkLoader ldr(obj, obj.armature->get_link(name).get_index());
	load_sub(ldr);
}


Pose::LinkLoader::LinkLoader(Pose& p, unsigned index):
	ObjectLoader<Pose>(p),
	link_index(index)
{
	add("rotation", &LinkLoader::rotation);
}

void Pose::LinkLoader::rotation(float angle, float x, float y, float z)
{
	obj.rotate_link(link_index, angle, Vector3(x, y, z));
}

} // namespace GL
} // namespace Qor
