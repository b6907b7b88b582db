#ifndef QOR_GL_RENDER_DETAIL_RENDERABLE_SET_H
#define QOR_GL_RENDER_DETAIL_RENDERABLE_SET_H

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/render/renderable.h"

namespace Qor {
namespace GL {
namespace Internal {

/// A scene inside itself would recurse without end when drawn.
inline void check_not_self(const Renderable& scene, const Renderable& r, const char* caller)
{
	if(&r==&scene)
		throw std::invalid_argument(caller);
}

/// Inserts into a list kept unique in address order; false when already present.
inline bool insert_by_address(std::vector<Renderable*>& list, Renderable& r)
{
	auto i = std::lower_bound(list.begin(), list.end(), &r);
	if(i!=list.end() && *i==&r)
		return false;
	list.insert(i, &r);
	return true;
}

/// Removes from a list kept in address order; false when absent.
inline bool erase_by_address(std::vector<Renderable*>& list, Renderable& r)
{
	auto i = std::lower_bound(list.begin(), list.end(), &r);
	if(i==list.end() || *i!=&r)
		return false;
	list.erase(i);
	return true;
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
