#ifndef QOR_GL_ANIMATION_ARMATURE_H
#define QOR_GL_ANIMATION_ARMATURE_H

#include <deque>
#include <string>
#include "datafile/object_loader.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

/**
The skeleton of a posable object: named, indexed links, each with an optional
parent added before it and a base point about which it turns.  Links never
move once added, so references to them stay valid as the armature grows.
*/
class Armature
{
public:
	class Link
	{
	public:
		/// Reads one link's block; parents are looked up among the links already in the armature.
		class Loader: public DataFile::ObjectLoader<Link>
		{
		private:
			const Armature& armature;

		public:
			Loader(Link&, const Armature&);

		private:
			void base(float, float, float);
			void index(int);
			void parent(const std::string&);
		};

	private:
		std::string name;
		unsigned index;
		const Link* parent = nullptr;
		Vector3 base{ 0.0f, 0.0f, 0.0f };

	public:
		Link(const std::string& n, unsigned i): name(n), index(i) { }

		void set_parent(const Link* p) { parent = p; }
		void set_base(const Vector3& b) { base = b; }

		const std::string& get_name() const { return name; }
		unsigned get_index() const { return index; }
		const Link* get_parent() const { return parent; }
		const Vector3& get_base() const { return base; }
	};

	/// Reads "link" statements.
	class Loader: public DataFile::ObjectLoader<Armature>
	{
	public:
		explicit Loader(Armature&);

	private:
		void link(const std::string&);
	};

private:
	std::deque<Link> links;

public:
	/// A link with an empty name, numbered by the count of links before it.
	Link& add_link();

	/// The first link with the index; key_error when none has it.
	const Link& get_link(unsigned index) const;
	/// The first link with the name; key_error when none has it.
	const Link& get_link(const std::string& name) const;
	/// The largest index, 0 without links.
	unsigned get_max_link_index() const;
	unsigned get_n_links() const { return links.size(); }
};

} // namespace GL
} // namespace Qor

#endif
