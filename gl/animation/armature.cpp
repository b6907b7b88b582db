/*
 * Builds an armature link by link, from add_link or a data file, and finds links by a linear scan,
 * so where an index or name occurs twice the earlier link is returned.
 */
#include "gl/animation/armature.h"
#include "core/exceptions.h"

namespace Qor {
namespace GL {

Armature::Link& Armature::add_link()
{
	links.emplace_back(std::string(), links.size());
	return links.back();
}

const Armature::Link& Armature::get_link(unsigned index) const
{
	for(const Link& l: links)
		if(l.get_index()==index)
			return l;
	throw key_error(index);
}

const Armature::Link& Armature::get_link(const std::string& name) const
{
	for(const Link& l: links)
		if(l.get_name()==name)
			return l;
	throw key_error(name);
}

unsigned Armature::get_max_link_index() const
{
	unsigned max = 0;
	for(const Link& l: links)
		if(l.get_index()>max)
			max = l.get_index();
	return max;
}


Armature::Loader::Loader(Armature& a):
	ObjectLoader<Armature>(a)
{
	add("link", &Loader::link);
}

void Armature::Loader::link(const std::string& name)
{
	// Read aside and appended only when the block loaded, so a failed link is not kept.
	Link l(name, obj.links.size());
	Link::Loader ldr(l, obj);
	load_sub(ldr);
	obj.links.push_back(l);
}


Armature::Link::Loader::Loader(Link& l, const Armature& a):
	ObjectLoader<Link>(l),
	armature(a)
{
	add("base", &Loader::base);
	add("index", &Loader::index);
	add("parent", &Loader::parent);
}

void Armature::Link::Loader::base(float x, float y, float z)
{
	obj.base = Vector3(x, y, z);
}

void Armature::Link::Loader::index(int i)
{
	obj.index = static_cast<unsigned>(i);
}

void Armature::Link::Loader::parent(const std::string& name)
{
	// The link being read is not in the armature yet, so it cannot find itself here, and a parent
	// has to come earlier in the file.
	obj.parent = &armature.get_link(name);
}

} // namespace GL
} // namespace Qor
