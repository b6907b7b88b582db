#ifndef QOR_GL_ANIMATION_POSE_H
#define QOR_GL_ANIMATION_POSE_H

#include <string>
#include <vector>
#include "datafile/collection_object_loader.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

class Armature;

/**
One posture of an armature: per link index its own turn about its base point
and its matrix combined with its parent's at the time it was turned.
*/
class Pose
{
public:
	/// The largest link index a pose makes entries for.
	static constexpr unsigned MAX_LINK_INDEX = 0xFFFF;

	/// Reads "armature" and "link" statements; armatures are looked up in the collection.
	class Loader: public DataFile::CollectionObjectLoader<Pose>
	{
	public:
		Loader(Pose&, DataFile::Collection&);
		Loader(Pose&, DataFile::Collection*);

	private:
		void armature(const std::string&);
		void link(const std::string&);
	};

	/// Reads the "rotation" statements of one link's block.
	class LinkLoader: public DataFile::ObjectLoader<Pose>
	{
	private:
		unsigned link_index;

	public:
		LinkLoader(Pose&, unsigned index);

	private:
		void rotation(float, float, float, float);
	};

	struct LinkMatrices
	{
		Matrix matrix;
		Matrix local_matrix;
	};

private:
	const Armature* armature = nullptr;
	std::vector<LinkMatrices> links;

public:
	Pose() = default;
	explicit Pose(const Armature&);

	/// Once only: invalid_operation "Pose::set_armature" the second time; std::length_error
	/// "Pose::set_armature" when the armature's largest index is above MAX_LINK_INDEX.
	void set_armature(const Armature&);
	const Armature* get_armature() const { return armature; }

	/** Turns the link about its base point after its earlier turns and recomputes its matrix
	from its parent's current one; the children keep theirs.  Links added to the armature
	since get their entries first; std::length_error "Pose::rotate_link" when the
	armature's largest index is then above MAX_LINK_INDEX. */
	void rotate_link(unsigned index, float angle, const Vector3& axis);
	const Matrix& get_link_matrix(unsigned index) const;
	unsigned get_n_links() const { return links.size(); }

private:
	/// Grows the entries to the armature's largest link index; never shrinks them.
	void cover_links(const Armature&, const char* caller);
};

} // namespace GL
} // namespace Qor

#endif
