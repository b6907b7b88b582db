#ifndef QOR_GL_RENDER_ORDERED_SCENE_H
#define QOR_GL_RENDER_ORDERED_SCENE_H

#include <vector>
#include "gl/render/detail/listed_scene.h"

namespace Qor {
namespace GL {

/**
Renderables drawn in the order given, later ones over earlier ones.  One
renderable may be listed several times; each entry is drawn on its own.
*/
class OrderedScene: public Internal::ListedScene
{
public:
	/// Appends; std::invalid_argument for the scene itself.
	void add(Renderable&) override;
	/// Removes every entry of the renderable.
	void remove(Renderable&) override;
	void prepend(Renderable&);
	/// Before the entry at index; at the end when index is past it.
	void insert(unsigned index, Renderable&);
	/// Before the first entry of pos; at the end when pos is absent.
	void insert_before(Renderable& pos, Renderable&);

private:
	void insert_at(std::vector<Renderable*>::iterator, Renderable&);
};

} // namespace GL
} // namespace Qor

#endif
